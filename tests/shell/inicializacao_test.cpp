// The start-up run end to end: a real station database in a temporary folder, real folders, a
// real rules script and the real companion libraries; the dialogs answered by the test and the end
// of the program caught by the test seam.
#include "shell/inicializacao.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/manutencao_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/relogio.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/os/version_block_reader.h"
#include "platform/ui/progresso.h"
#include "shell/controles_codigo.h"
#include "shell/globais.h"
#include "shell/grupos/instalar_grupos.h"
#include "shell/inicializacao.h"
#include "shell/inicializacao_estacao.h"
#include "shell/inicializacao_regras.h"
#include "shell/instancia_unica.h"
#include "shell/script_regras.h"
#include "shell/solicitar_login.h"
#include "shell/status_estacao.h"
#include "shell/tela_assistente.h"
#include "shell/untZaltor.h"
#include "tests/shell/cancelar_logins.h"
#include "tests/support/banco_teste.h"
#include "tests/support/os/fake_service_manager.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/substituto.h"
#include "tests/support/temp_dir.h"
#include "tools/rules-script/rules_script_writer.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace fs = std::filesystem;

namespace {

const std::string kFrase = "frase-base da inicialização 31!";

// The demo rules without comments, the archive address pointing nowhere.
std::vector<std::string> regrasDemo() {
  std::ifstream arquivo(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/demo/regras-demo.sql");
  std::vector<std::string> linhas;
  std::string linha;
  while (std::getline(arquivo, linha)) {
    if (linha.empty() || linha.rfind("--", 0) == 0) continue;
    for (auto p = linha.find("@PORTA@"); p != std::string::npos; p = linha.find("@PORTA@")) linha.replace(p, 7, "9");
    linhas.push_back(linha);
  }
  return linhas;
}

std::string semBarra(std::string pasta) {
  while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
  return pasta;
}

std::string juntar(const std::vector<std::string>& linhas) {
  std::string texto;
  for (const auto& l : linhas) texto += l + "\n";
  return texto;
}

class Inicializacao : public ::testing::Test {
 public:
  // Each call starts from a fresh folder, so table cases can run one after the other.
  void SetUp() override {
    // The run's own TEMP must not decide where the test's folder goes.
    static const std::string tempOriginal = std::getenv("TEMP") ? std::getenv("TEMP") : "";
    if (tempOriginal.empty()) {
      unsetenv("TEMP");
    } else {
      setenv("TEMP", tempOriginal.c_str(), 1);
    }
    pasta.reset();
    pasta = std::make_unique<TempDir>();
    programa = arquivo("programa") + "/";
    fs::create_directories(programa);
    // A program file whose version block says 2.0.15.3.
    using namespace std::string_literals;
    writeFileBytes(programa + "Zaltor",
                   "\x7f"
                   "ELF..."s +
                       os::versionBlockMarker() +
                       "CompanyName\0Zaltor\0FileDescription\0Teste\0FileVersion\0"
                       "2.0.15.3\0ProductName\0Zaltor QZ\0\0"s);

    fs::create_directories(arquivo("temp"));
    fs::create_directories(arquivo("todos"));
    setenv("TEMP", arquivo("temp").c_str(), 1);
    setenv("ALLUSERSPROFILE", arquivo("todos").c_str(), 1);
    setenv("ZALTOR_CONF", arquivo("zaltor.conf").c_str(), 1);
    // The station's autostart entry and its watchdog unit stay inside the test's folder.
    fs::create_directories(arquivo("xdg") + "/autostart");
    setenv("XDG_CONFIG_DIRS", arquivo("xdg").c_str(), 1);
    conf = "[cifra]\nchave_base=" + kFrase + "\n[banco]\nsenha_criptografia=cifra-teste\nsenha_usuario=usuario-teste\n";
    regras = regrasDemo();

    dados = PastaDadosPadrao(ObterVersaoWindows(), programa, arquivo("todos"), ObterIdiomaSistema());
    opcoes.ArquivoPrograma = programa + "Zaltor";
    opcoes.EsperaPastaTrabalhoMs = 0;
    opcoes.VerificarEspacoDisco = [this](const std::string& caminho, std::int64_t kb) {
      pastaEspaco = caminho;
      kbPedidos = kb;
      return EspacoSuficiente(bytesLivres, kb);
    };

    DefinirRespondedorDialogo([this](const PedidoDialogo& p) {
      dialogos.push_back(p);
      return std::string("mrOk");
    });
    // The station's own steps stay out of these runs: the configuration row and the update check
    // do nothing, the initialisation in the station's role is only counted.
    opcoes.ConfiguracaoEstacao = [] {};
    opcoes.VerificarAtualizacao = [] {};
    opcoes.PapelEstacao = [this] {
      ++inicializacoes;
      EXPECT_TRUE(gloInicializando);
      EXPECT_FALSE(gloAguardeAtivo);
    };
  }

  void TearDown() override {
    opcoes.PapelEstacao = nullptr;
    dialogos.clear();
    inicializacoes = 0;
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    FecharProgresso();
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    if (frmZaltorQZ == &form) frmZaltorQZ = nullptr;
  }

  // Writes the settings and the rules script, then runs the start-up. True when the run ended the
  // program.
  bool executar() {
    writeFileBytes(arquivo("zaltor.conf"), conf);
    writeFileBytes(programa + "script.zlt", CifrarScriptRegras(juntar(regras), kFrase));
    os::ScopedEndThrows seam;
    try {
      FormCreate(&form, opcoes);
    } catch (const os::ProcessEndRequested&) {
      return true;
    }
    return false;
  }

  std::string log() const { return windows1252ToUtf8(readFileBytes(dados + "zaltor.log")); }
  // Whether the log holds the line, the date aside.
  bool logTem(const std::string& operacao, const std::string& texto) const {
    const std::string linha = LinhaLog(operacao, texto);
    return log().find(linha.substr(linha.find("] - ")) + "\r\n") != std::string::npos;
  }
  std::string ultimaMensagem() const { return dialogos.empty() ? std::string() : dialogos.back().Mensagem; }

  // The program's own steps: the configuration row, the update check and the initialisation.
  void passosDoPrograma() {
    opcoes.PapelEstacao = nullptr;
    opcoes.ConfiguracaoEstacao = nullptr;
    opcoes.VerificarAtualizacao = nullptr;
  }

  std::string arquivo(const std::string& nome) const { return pasta->file(nome); }

  PortasDBTeste portasLivres;
  std::unique_ptr<TempDir> pasta;
  std::string programa, dados, conf;
  std::vector<std::string> regras;
  OpcoesInicializacao opcoes;
  std::uint64_t bytesLivres = 100000ull * 1024;
  std::string pastaEspaco;
  std::int64_t kbPedidos = 0;
  TfrmZaltorQZ form;
  os::FakeServiceManager servicos;
  Substituto<os::ServiceManager> servicosInstalado_{colaboradores::GerenciadorServicos, servicos};
  std::vector<PedidoDialogo> dialogos;
  int inicializacoes = 0;
};

const std::string kFimSuporte =
    "\r\nFinalizando o Zaltor.\r\nAo persistir o problema entre em contato com o suporte técnico.";

}  // namespace

TEST(InicializacaoRegras, VersionNumberFromTheThirdVersionLine) {
  EXPECT_EQ(VersaoSistemaDasLinhas({"Zaltor", "Estação", "2.0.15.3"}), 20153);
  EXPECT_EQ(VersaoSistemaDasLinhas({"Zaltor", "Estação", "1.2.3.4", "Zaltor"}), 1234);
  EXPECT_EQ(VersaoSistemaDasLinhas({"Zaltor", "2.0.15.3"}), 0);
  EXPECT_EQ(VersaoSistemaDasLinhas({"a", "b", "versão"}), 0);
}

TEST(InicializacaoRegras, DataFolderByLanguageAndSystem) {
  EXPECT_EQ(PastaDadosPadrao(9, "/opt/Zaltor/", "/dados", "English"), "/dados/Application Data/Zaltor/");
  EXPECT_EQ(PastaDadosPadrao(9, "/opt/Zaltor/", "/dados/", "english (US)"), "/dados/Application Data/Zaltor/");
  EXPECT_EQ(PastaDadosPadrao(9, "/opt/Zaltor/", "/dados", "português"), "/dados/Dados de Aplicativos/Zaltor/");
  for (const int antigo : {1, 2, 3, 5}) {
    EXPECT_EQ(PastaDadosPadrao(static_cast<std::uint8_t>(antigo), "/opt/Zaltor", "/dados", "English"), "/opt/Zaltor/");
    EXPECT_TRUE(SistemaSemPermissoes(static_cast<std::uint8_t>(antigo)));
  }
  EXPECT_FALSE(SistemaSemPermissoes(4));
  EXPECT_FALSE(SistemaSemPermissoes(9));
}

TEST(InicializacaoRegras, ProgressTexts) {
  EXPECT_EQ(TextoProgressoIntegridade(40),
            "\r\n\r\nVerificando integridade do sistema. Aguarde...\r\n\r\n40% Concluído.");
}

TEST_F(Inicializacao, CompleteRunWithExactly100000KBFree) {
  ASSERT_FALSE(executar()) << ultimaMensagem();
  EXPECT_TRUE(dialogos.empty()) << ultimaMensagem();
  EXPECT_EQ(kbPedidos, 100000);
  EXPECT_EQ(pastaEspaco, programa);

  EXPECT_EQ(gloDiretorioExe, programa);
  EXPECT_EQ(gloVersaoSistema, 20153);
  ASSERT_GE(gloVersaoArquivo.size(), 3u);
  EXPECT_EQ(gloVersaoArquivo[2], "2.0.15.3");
  EXPECT_EQ(gloDiretorioTemp, arquivo("temp") + "/Zaltor/");
  EXPECT_EQ(fs::status(gloDiretorioTemp).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(gloDiretorioDados, dados);
  EXPECT_EQ(gloArquivoLog, dados + "zaltor.log");
  EXPECT_EQ(gloDiretorioFTP, dados + "FTP/");
  EXPECT_EQ(gloDiretorioDB, dados + "Data/");
  EXPECT_TRUE(fs::is_directory(gloDiretorioFTP));
  EXPECT_TRUE(fs::is_directory(gloDiretorioDB));

  EXPECT_EQ(ChaveBase, kFrase);
  EXPECT_EQ(gloSenhaCriptografiaDB, "cifra-teste");
  EXPECT_EQ(gloSenhaUsuarioDB, "usuario-teste");
  EXPECT_EQ(gloUsuarioDB, "zaltor");
  EXPECT_EQ(gloNomeDB, "zaltor");
  std::string computador;
  ObterNomeComputador(computador);
  EXPECT_EQ(gloServidorDB, computador);
  EXPECT_EQ(gloSessaoServidor, "sesServidor_" + computador);

  // The rules ran and the script became the backup.
  EXPECT_EQ(gloNomeCliente, "DEMO");
  EXPECT_EQ(gloVersaoRegra, "101");
  EXPECT_FALSE(fs::exists(programa + "script.zlt"));
  EXPECT_TRUE(fs::exists(programa + "script.bkp"));

  EXPECT_TRUE(gloEstacaoIsolada);
  EXPECT_FALSE(gloEstacaoServidor);
  EXPECT_EQ(inicializacoes, 1);
  EXPECT_FALSE(gloInicializando);
  EXPECT_TRUE(JanelaProgresso.isNull());
  EXPECT_TRUE(gloPermiteReconexao);
  EXPECT_EQ(log().find("ReenviarPacote"), std::string::npos);  // nothing stored to send again

  EXPECT_TRUE(logTem("Inicialização", kLogAjusteRede));
  // The two table resets of a stand-alone station ran without a complaint.
  EXPECT_EQ(log().find("TAB_DOCUMENTO_DIG"), std::string::npos) << log();
  EXPECT_EQ(log().find("TAB_RESERVA"), std::string::npos) << log();
}

// The work folder's pause after it was emptied is not spent idle: the data folders, the database's
// opening, the parameters and the rules run during it, and the folder is made again only once the
// rest of the pause has passed.
TEST_F(Inicializacao, TheDatabaseAndTheRulesRunDuringTheWorkFoldersPause) {
  // A clock that stands still and notes what a pause finds.
  class RelogioDaPausa final : public Relogio {
   public:
    RelogioDaPausa(std::string pasta, std::string copiaRegras)
        : pasta_(std::move(pasta)), copiaRegras_(std::move(copiaRegras)) {}
    Instante Agora() override { return Instante(std::chrono::seconds(1000)); }
    void Dormir(std::chrono::milliseconds Duracao) override {
      pausas.push_back(Duracao);
      bancoAberto.push_back(gloDBSession && gloDBSession->active());
      pastaExistia.push_back(fs::exists(pasta_));
      regrasAplicadas.push_back(fs::exists(copiaRegras_));
    }
    QDateTime DataHora() override { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); }
    std::vector<std::chrono::milliseconds> pausas;
    std::vector<bool> bancoAberto, pastaExistia, regrasAplicadas;

   private:
    std::string pasta_, copiaRegras_;
    Substituto<Relogio> instalado_{colaboradores::Relogio, *this};
  } relogio(arquivo("temp") + "/Zaltor", programa + "script.bkp");
  fs::create_directories(arquivo("temp") + "/Zaltor");
  opcoes.EsperaPastaTrabalhoMs = 500;
  ASSERT_FALSE(executar()) << ultimaMensagem();
  ASSERT_EQ(relogio.pausas.size(), 1u);
  EXPECT_EQ(relogio.pausas[0], std::chrono::milliseconds(500));
  EXPECT_TRUE(relogio.bancoAberto[0]);
  EXPECT_TRUE(relogio.regrasAplicadas[0]);  // the rules ran and their script became the backup
  EXPECT_FALSE(relogio.pastaExistia[0]);
  EXPECT_TRUE(fs::is_directory(arquivo("temp") + "/Zaltor"));
}

TEST_F(Inicializacao, EndsWith99999KBFree) {
  fs::create_directories(dados);  // a station that ran before: the log line reaches its log
  bytesLivres = 99999ull * 1024 + 1023;
  ASSERT_TRUE(executar());
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Caption, kCaptionAtencao);
  EXPECT_EQ(dialogos[0].Icone, idInformacao);
  EXPECT_EQ(dialogos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
  EXPECT_EQ(dialogos[0].Mensagem,
            "Espaço em disco livre menor que 100MB. Insuficiente para realizar digitalização.\r\n"
            "Finalizando o Zaltor.\r\nEntre em contato com o suporte técnico.");
  EXPECT_TRUE(logTem("Inicialização", "Espaço em disco livre menor que 100MB"));
  EXPECT_TRUE(JanelaProgresso.isNull());
  EXPECT_FALSE(gloAguardeAtivo);
  EXPECT_TRUE(fs::exists(programa + "script.zlt"));
}

// The form turns white before the first check, whatever colours it had.
TEST_F(Inicializacao, TheFormIsWhiteFromTheFirstStep) {
  frmZaltorQZ = &form;
  DefinirCores(1, 2, 3, 4, 5, 6);
  bytesLivres = 0;
  ASSERT_TRUE(executar());
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_EQ(form.pnlInformacoes->palette().color(QPalette::Window), QColor(255, 255, 255));
}

TEST_F(Inicializacao, FolderThatCannotBeCreatedEndsTheProgram) {
  struct Caso {
    const char* nome;
    std::function<std::string(Inicializacao&)> preparar;  // answers the folder that fails
    bool subpasta;
  };
  const std::vector<Caso> casos{
      {"work folder",
       [](Inicializacao& t) {
         writeFileBytes(t.arquivo("ocupado"), "um arquivo");
         setenv("TEMP", t.arquivo("ocupado").c_str(), 1);
         return t.arquivo("ocupado") + "/Zaltor/";
       },
       false},
      {"FTP folder",
       [](Inicializacao& t) {
         fs::create_directories(t.dados);
         writeFileBytes(t.dados + "FTP", "um arquivo");
         return t.dados + "FTP/";
       },
       true},
      {"database folder",
       [](Inicializacao& t) {
         fs::create_directories(t.dados);
         writeFileBytes(t.dados + "Data", "um arquivo");
         return t.dados + "Data/";
       },
       true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    SetUp();
    const std::string pasta = caso.preparar(*this);
    dialogos.clear();
    ASSERT_TRUE(executar());
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_EQ(dialogos[0].Mensagem, "Erro criando diretório: " + pasta + kFimSuporte);
    if (caso.subpasta) {
      EXPECT_TRUE(logTem("Inicialização", "Erro criando diretório." + pasta));
    }
    TearDown();
  }
}

TEST_F(Inicializacao, WorkFolderOfAnotherOwnerOrALinkIsRefused) {
  fs::create_directories(arquivo("outro"));
  fs::create_directory_symlink(arquivo("outro"), arquivo("temp") + "/Zaltor");
  writeFileBytes(arquivo("outro") + "/fica.txt", "de outro");
  // The link is removed in the old work folder's place, what it points at is left alone, and a
  // private folder is made.
  ASSERT_FALSE(executar()) << ultimaMensagem();
  EXPECT_FALSE(fs::is_symlink(arquivo("temp") + "/Zaltor"));
  EXPECT_TRUE(fs::is_directory(arquivo("temp") + "/Zaltor"));
  EXPECT_EQ(readFileBytes(arquivo("outro") + "/fica.txt"), "de outro");
}

TEST_F(Inicializacao, DataFolderGivenAsALinkToAFolderOfThisUserIsAccepted) {
  const std::string real = arquivo("dados-reais");
  fs::create_directories(real);
  fs::create_directories(fs::path(semBarra(dados)).parent_path());
  fs::create_directory_symlink(real, semBarra(dados));
  ASSERT_FALSE(executar()) << ultimaMensagem();
  EXPECT_TRUE(dialogos.empty()) << ultimaMensagem();
  EXPECT_TRUE(fs::is_symlink(semBarra(dados)));
  EXPECT_TRUE(fs::is_directory(real + "/Data"));
  EXPECT_TRUE(fs::is_directory(real + "/FTP"));
  EXPECT_TRUE(fs::exists(real + "/zaltor.log"));
}

TEST_F(Inicializacao, ActivationsWaitForTheEndOfTheStartUp) {
  gloLogado = false;
  const CancelarLogins logins;
  bool aguardandoNoMeio = false;
  opcoes.ConfiguracaoEstacao = [&] {
    // A later start while the progress window is up.
    aguardandoNoMeio = gloAguardeAtivo;
    form.AtivacaoSolicitada();
  };
  ASSERT_FALSE(executar()) << ultimaMensagem();
  EXPECT_TRUE(aguardandoNoMeio);
  EXPECT_EQ(logins.Cancelados(), 0);
  EXPECT_TRUE(logTem("Inicialização", "Pedido de ativação ignorado durante a inicialização."));
  form.AtivacaoSolicitada();  // once the start-up has ended: the login is asked
  EXPECT_EQ(logins.Cancelados(), 1);
  EXPECT_FALSE(gloLogado);
}

TEST_F(Inicializacao, MissingInstallationSettingEndsTheProgram) {
  struct Caso {
    const char* conf;
    const char* secao;
    const char* chave;
  };
  for (const Caso& caso :
       {Caso{"[banco]\nsenha_criptografia=a\nsenha_usuario=b\n", "cifra", "chave_base"},
        Caso{"[cifra]\nchave_base=frase\n[banco]\nsenha_usuario=b\n", "banco", "senha_criptografia"},
        Caso{"[cifra]\nchave_base=frase\n[banco]\nsenha_criptografia=a\n", "banco", "senha_usuario"}}) {
    SCOPED_TRACE(caso.chave);
    SetUp();
    conf = caso.conf;
    ASSERT_TRUE(executar());
    const std::string esperado = TextoConfiguracaoAusente(caso.secao, caso.chave, arquivo("zaltor.conf"));
    EXPECT_EQ(esperado, std::string("Configuração da instalação incompleta: falta \"") + caso.chave + "\" na seção [" +
                            caso.secao + "] de " + arquivo("zaltor.conf") + ".");
    EXPECT_EQ(ultimaMensagem(), esperado + kFimSuporte);
    EXPECT_TRUE(logTem("Inicialização", esperado));
    TearDown();
  }
}

TEST_F(Inicializacao, DatabaseThatOpensNeitherTimeEndsTheProgram) {
  regras[0] = "ESTA LINHA NAO E SQL";
  ASSERT_TRUE(executar());
  EXPECT_EQ(ultimaMensagem(), "Erro inicializando o banco de dados para consulta de parâmetros." + kFimSuporte);
}

// Another program listening on the database server's port: the message says so.
TEST_F(Inicializacao, ADatabasePortTakenByAnotherProgramIsNamed) {
  const int ocupante = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(ocupante, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(ocupante, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(ocupante, 1), 0);
  socklen_t n = sizeof a;
  ::getsockname(ocupante, reinterpret_cast<sockaddr*>(&a), &n);
  const int porta = ntohs(a.sin_port);
  portasLivres.Apontar(porta, 0);
  InstalarRedeDB();  // the station serves its database on the network
  const bool terminou = executar();
  ::close(ocupante);
  portasLivres.Apontar(0, 0);
  ASSERT_TRUE(terminou);
  EXPECT_EQ(ultimaMensagem(), "Erro inicializando o banco de dados para consulta de parâmetros.\r\nA porta " +
                                  std::to_string(porta) + " do banco de dados está em uso por outro programa." +
                                  kFimSuporte);
  EXPECT_EQ(PortaServidorEmUsoDB(), porta);
}

TEST_F(Inicializacao, BrokenBackupIsNotNeededWhenTheSecondOpeningWorks) {
  // A new script whose parameter lines fail; the last good script is put back and opens.
  writeFileBytes(programa + "script.bkp", CifrarScriptRegras(juntar(regras), kFrase));
  regras[0] = "ESTA LINHA NAO E SQL";
  ASSERT_FALSE(executar()) << ultimaMensagem();
  EXPECT_EQ(gloNomeCliente, "DEMO");
}

TEST_F(Inicializacao, FailingDatabaseStepsEndTheProgramWithTheirTexts) {
  struct Caso {
    const char* tabela;
    std::string mensagem;
    const char* operacao;
  };
  for (const Caso& caso : {Caso{"tab_regra", "Erro consultando última versão para a regra.", "AutoConfig"},
                           Caso{"tab_reserva", "Erro excluindo reservas.", "Inicialização"},
                           Caso{"tab_pacotes", "Erro consultando digitalizações não enviadas.", "Inicialização"}}) {
    SCOPED_TRACE(caso.tabela);
    SetUp();
    regras.push_back(std::string("DROP TABLE ") + caso.tabela);
    ASSERT_TRUE(executar());
    EXPECT_EQ(ultimaMensagem(), caso.mensagem + kFimSuporte);
    // The log line carries the database layer's message under the step's operation.
    EXPECT_TRUE(logTem(caso.operacao, "Erro executando query. Sessão \"" + gloSessaoServidor +
                                          "\": Engine Error # 20001 no such table: " + caso.tabela))
        << log();
    EXPECT_EQ(inicializacoes, 0);
    TearDown();
  }
}

TEST_F(Inicializacao, StoredPackagesWithFewerThan50AttemptsAreSentAgain) {
  const char* insercao =
      "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status, pac_tentativas, pac_arquivo, pac_usuario) VALUES ";
  for (const char* valores :
       {"(11, 'E', 2, 49, 'zip', 'ana')", "(12, 'E', 2, 50, 'zip', 'ana')", "(13, 'E', 1, NULL, 'zip', 'ana')",
        "(14, 'E', 2, 3, NULL, 'ana')", "(15, 'E', 3, 0, 'zip', 'ana')", "(16, 'E', 2, 51, 'zip', 'ana')"}) {
    regras.push_back(std::string(insercao) + valores);
  }
  ASSERT_FALSE(executar()) << ultimaMensagem();
  // Sent again in row order: each stored archive, far below a package's size, is refused for
  // good and its row says so; the other rows stay as they were.
  const std::string texto = log();
  const auto pacote11 = texto.find("Pacote 11: "), pacote13 = texto.find("Pacote 13: ");
  ASSERT_NE(pacote11, std::string::npos) << texto;
  ASSERT_NE(pacote13, std::string::npos) << texto;
  EXPECT_LT(pacote11, pacote13);
  for (const char* outro : {"Pacote 12: ", "Pacote 14: ", "Pacote 15: ", "Pacote 16: "})
    EXPECT_EQ(texto.find(outro), std::string::npos) << outro;
  engine::ResultSet linhas =
      gloDBSession->execute(gloNomeDB, "SELECT pac_id, pac_tentativas FROM tab_pacotes ORDER BY pac_id");
  std::vector<std::string> tentativas;
  for (const auto& linha : linhas.rows)
    tentativas.push_back(engine::Field(linhas.columns[0], &linha[0]).asString() + "/" +
                         engine::Field(linhas.columns[1], &linha[1]).asString());
  EXPECT_EQ(tentativas, (std::vector<std::string>{"11/99", "12/50", "13/50", "14/3", "15/0", "16/51"}));
  EXPECT_TRUE(gloPermiteReconexao);
}

TEST_F(Inicializacao, NewUpdaterReplacesTheOldOne) {
  writeFileBytes(programa + "Atualiza", "velho");
  writeFileBytes(programa + "Atualiza2", "novo");
  ASSERT_FALSE(executar()) << ultimaMensagem();
  EXPECT_EQ(readFileBytes(programa + "Atualiza"), "novo");
  EXPECT_FALSE(fs::exists(programa + "Atualiza2"));
}

TEST_F(Inicializacao, UpdaterThatCannotBeReplacedIsReportedAndTheRunGoesOn) {
  fs::create_directories(programa + "Atualiza/ocupado");
  writeFileBytes(programa + "Atualiza2", "novo");
  ASSERT_FALSE(executar());
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem.rfind(
                "Erro atualizando o Atualiza.exe, se o problema persistir entre em contato com o suporte.\r\n", 0),
            0u);
  EXPECT_GT(dialogos[0].Mensagem.size(), 90u);
  EXPECT_TRUE(fs::exists(programa + "Atualiza2"));
  EXPECT_FALSE(gloInicializando);
  EXPECT_EQ(inicializacoes, 1);
}

TEST_F(Inicializacao, StationInitialisedInItsRoleWithTheRealSteps) {
  // The real configuration row and initialisation; the first screen and the login are recorded.
  opcoes.ConfiguracaoEstacao = nullptr;
  std::vector<std::string> passos;
  PassosEstacao substitutos;
  substitutos.PrimeiraTela = [&](int) { passos.push_back("tela"); };
  substitutos.PedirLogin = [&] { passos.push_back("login"); };
  opcoes.PapelEstacao = [&substitutos] { Inicializar(substitutos); };
  frmZaltorQZ = &form;
  std::ifstream estacao(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/demo/estacao-demo.sql");
  for (std::string linha; std::getline(estacao, linha);) {
    if (!linha.empty() && linha.rfind("--", 0) != 0) regras.push_back(linha);
  }
  ASSERT_FALSE(executar()) << ultimaMensagem();
  EXPECT_TRUE(dialogos.empty()) << ultimaMensagem();
  // The configuration row of the demo station was read: a stand-alone station.
  EXPECT_EQ(gloScanner, "test:0");
  EXPECT_TRUE(gloEstacaoIsolada);
  EXPECT_FALSE(gloScannerRede);
  EXPECT_TRUE(gloAguardarEnvio);
  // The colours of the parameter row.
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_EQ(form.pnlInformacoes->palette().color(QPalette::Window), QColor(235, 242, 250));
  // The station initialisation loaded the rules and wrote the status line.
  EXPECT_FALSE(gloTelas.empty());
  EXPECT_TRUE(logTem("Inicializar", "  Stand-alone utilizando o escaner test:0"));
  EXPECT_EQ(passos, (std::vector<std::string>{"tela", "login"}));
  EXPECT_FALSE(gloInicializando);
}

TEST_F(Inicializacao, DemoStationAsksForTheLoginAndShowsItselfToTheTestAccount) {
  // The program's own wiring, as the demo run starts it.
  passosDoPrograma();
  InstalarGruposAssistente();
  conf += "[login]\nconta_teste=demo\n";
  std::ifstream estacao(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/demo/estacao-demo.sql");
  for (std::string linha; std::getline(estacao, linha);) {
    if (!linha.empty() && linha.rfind("--", 0) != 0) regras.push_back(linha);
  }
  frmZaltorQZ = &form;
  bool pedido = false;
  std::function<void()> responder;
  int tentativas = 0;
  responder = [&] {
    if (auto* login = dynamic_cast<TFormLogin*>(QApplication::activeModalWidget())) {
      pedido = true;
      login->usuario()->setText(QStringLiteral("demo"));
      login->senha()->setText(QStringLiteral("demo"));
      login->botaoOk()->click();
    } else if (++tentativas < 1000) {
      QTimer::singleShot(10, responder);
    }
  };
  QTimer::singleShot(0, responder);
  const bool terminou = executar();
  frmZaltorQZ = nullptr;
  ASSERT_FALSE(terminou) << ultimaMensagem();
  EXPECT_TRUE(pedido);
  EXPECT_TRUE(gloLogado);
  EXPECT_EQ(gloUsuario, "demo");
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(fs::exists(programa + "config.bkp"));
  // The first screen of the rules stands on the form, its choice group built.
  ASSERT_NE(form.Assistente(), nullptr);
  EXPECT_EQ(form.Assistente()->Componentes().size(), 1u);
  EXPECT_EQ(form.windowTitle().toStdString().rfind("Tipo de atendimento - ", 0), 0u)
      << form.windowTitle().toStdString();
  EXPECT_EQ(gloTopo, 0);
}

TEST_F(Inicializacao, SecondStartWhileTheLoginIsAskedThenLoggingInDoesNotCrash) {
  // The program's own wiring; the first instance listens on its socket as the program does.
  passosDoPrograma();
  conf += "[login]\nconta_teste=demo\n";
  std::ifstream estacao(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/demo/estacao-demo.sql");
  for (std::string linha; std::getline(estacao, linha);) {
    if (!linha.empty() && linha.rfind("--", 0) != 0) regras.push_back(linha);
  }
  const std::string runtime = arquivo("run");
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  InstanciaUnica primeira(QString::fromStdString(runtime + "/TfrmZaltorQZ"));
  ASSERT_TRUE(primeira.Iniciar());
  QObject::connect(&primeira, &InstanciaUnica::AtivacaoSolicitada, &form, &TfrmZaltorQZ::AtivacaoSolicitada);
  frmZaltorQZ = &form;
  gloLogado = false;
  gloUsuario.clear();

  // The login at the end of the start-up is cancelled: the station waits in the tray.
  std::function<void()> cancelar;
  int tentativas = 0;
  cancelar = [&] {
    if (auto* login = dynamic_cast<TFormLogin*>(QApplication::activeModalWidget())) {
      login->botaoCancelar()->click();
    } else if (++tentativas < 1000) {
      QTimer::singleShot(10, cancelar);
    }
  };
  QTimer::singleShot(0, cancelar);
  ASSERT_FALSE(executar()) << ultimaMensagem();
  ASSERT_FALSE(gloLogado);

  // The second start: the real program, which finds the first, asks it to come forward and ends.
  QProcess segunda;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
  ambiente.insert(QStringLiteral("ZALTOR_CONF"), QString::fromStdString(arquivo("nao-existe.conf")));
  ambiente.insert(QStringLiteral("TEMP"), QString::fromStdString(arquivo("temp-segunda")));
  ambiente.insert(QStringLiteral("ALLUSERSPROFILE"), QString::fromStdString(arquivo("dados-segunda")));
  segunda.setProcessEnvironment(ambiente);
  segunda.start(QString::fromUtf8(std::getenv("ZALTOR_PROGRAM_DIR")) + QStringLiteral("/Zaltor"), {});
  ASSERT_TRUE(segunda.waitForStarted(10000));

  // The activation asks for the login. The operator answers only after the second program has
  // gone and its connection has closed, then logs in.
  bool pedido = false;
  QElapsedTimer desdeOFim;
  std::function<void()> entrar;
  tentativas = 0;
  entrar = [&] {
    auto* login = dynamic_cast<TFormLogin*>(QApplication::activeModalWidget());
    if (login != nullptr && segunda.state() == QProcess::NotRunning) {
      if (!desdeOFim.isValid()) desdeOFim.start();
      if (desdeOFim.elapsed() >= 300) {
        pedido = true;
        login->usuario()->setText(QStringLiteral("demo"));
        login->senha()->setText(QStringLiteral("demo"));
        login->botaoOk()->click();
        return;
      }
    }
    if (++tentativas < 2000) QTimer::singleShot(10, entrar);
  };
  QTimer::singleShot(0, entrar);
  QElapsedTimer relogio;
  relogio.start();
  while (!gloLogado && relogio.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // A little more of the event loop after the login, where the read of the closed connection went on.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  frmZaltorQZ = nullptr;

  EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(segunda.exitCode(), 0);
  EXPECT_TRUE(pedido);
  EXPECT_TRUE(gloLogado);
  EXPECT_EQ(gloUsuario, "demo");
  EXPECT_TRUE(form.isVisible());
}
