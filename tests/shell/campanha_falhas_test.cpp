// The fault campaign: packages built and sent while things go wrong (the program killed while it
// builds, while it uploads, in the middle of the request's body and between the post and the
// row's update; the archive service answering 500, hanging, dropping the connection half-way; the
// work folder's file system full; a damaged database file at start-up; another operator's password
// after an outage and at mass indexing; the scan server's resend ticking while a client station
// sends; a resend queued during the closing screen's send; a database that cannot take the
// archive; a client station killed mid-scan while it holds the scan server's scanner; the resend's
// timer ticking while the closing screen sends with its progress window).
// After each fault the station starts
// again as it would (the last cases through the program's own start-up run on an installed
// station) and its sends run with the service healthy. Every package must then be at status 3 and
// received by the stand-in exactly once. The figures are printed at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "database/manutencao_db.h"
#include "foundation/rotinas.h"
#include "foundation/thread_ui.h"
#include "platform/engine/server/engine_server.h"
#include "platform/os/version_block_reader.h"
#include "platform/ui/code_button.h"
#include "platform/ui/progresso.h"
#include "platform/web/web_client.h"
#include "shell/digitalizacao.h"
#include "shell/grupos/grupo_classificador.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/inicializacao.h"
#include "shell/inicializacao_estacao.h"
#include "shell/pool_timers.h"
#include "shell/reserva_scanner.h"
#include "shell/servidor_scanner.h"
#include "shell/timers_estacao.h"
#include "shell/untClassifica.h"
#include "shell/untZaltor.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/banco_teste.h"
#include "tests/support/dropping_proxy.h"
#include "tests/support/esperar_eventos.h"
#include "tests/support/estacao_cliente_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/fake_scanner.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/transporte_apos_resposta.h"
#include "tests/workflow/pacote_teste.h"
#include "tests/workflow/visao_falsa.h"
#include "tools/archive-service/package_reception.h"
#include "tools/rules-script/rules_script_writer.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/reenviar_pacote.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"
#include "workflow/untDispositivo.h"

namespace {

using namespace pacote_teste;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;
using namespace std::chrono_literals;

// The station installed as a shop has it: the program folder with its settings, its rules script
// (the demo rules and station row, the services pointing at this test's archive stand-in) and a
// program file of its own; the work and data folders under TEMP and ALLUSERSPROFILE. Partida() is
// one start of the program: its real start-up run, which keeps the archives of packages built and
// never sent, opens the database and sends the stored packages again. The role's initialisation
// that follows the run (timers, tray, login) is left out: the campaign sends in the background
// itself.
class EstacaoInstalada {
 public:
  EstacaoInstalada(const TempDir& dir, int portaServico, const std::string& caServico) : dir_(dir) {
    using namespace std::string_literals;
    programa_ = dir_.file("instalacao/programa") + "/";
    fs::create_directories(programa_);
    fs::create_directories(dir_.file("instalacao/temp"));
    fs::create_directories(dir_.file("instalacao/todos"));
    writeFileBytes(programa_ + "Zaltor",
                   "\x7f"
                   "ELF..."s +
                       os::versionBlockMarker() +
                       "CompanyName\0Zaltor\0FileVersion\0"
                       "2.0.15.3\0ProductName\0Zaltor QZ\0\0"s);
    writeFileBytes(programa_ + "zaltor.conf",
                   "[cifra]\nchave_base="s + kFrase +
                       "\n[banco]\nsenha_criptografia=cifra-campanha\nsenha_usuario=usuario-campanha\n"
                       "[web]\nca_extra=" +
                       caServico + "\n");
    std::string regras;
    for (const char* arquivo : {"/demo/regras-demo.sql", "/demo/estacao-demo.sql"}) {
      std::ifstream entrada(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + arquivo);
      for (std::string linha; std::getline(entrada, linha);) {
        if (linha.empty() || linha.rfind("--", 0) == 0) continue;
        for (auto p = linha.find("@PORTA@"); p != std::string::npos; p = linha.find("@PORTA@"))
          linha.replace(p, 7, std::to_string(portaServico));
        regras += linha + "\n";
      }
    }
    writeFileBytes(programa_ + "script.zlt", CifrarScriptRegras(regras, kFrase));
    setenv("TEMP", dir_.file("instalacao/temp").c_str(), 1);
    setenv("ALLUSERSPROFILE", dir_.file("instalacao/todos").c_str(), 1);
    setenv("ZALTOR_CONF", (programa_ + "zaltor.conf").c_str(), 1);
  }
  ~EstacaoInstalada() { unsetenv("ZALTOR_CONF"); }

  // One start of the program. False (with a failure of the test) when the run ended the program.
  bool Partida() {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    // The routines the program installs for its start-up run; the run stops short of the update
    // check and of the station's role.
    InstalarRedeDB();
    OpcoesInicializacao opcoes;
    opcoes.ArquivoPrograma = programa_ + "Zaltor";
    opcoes.EsperaPastaTrabalhoMs = 0;
    opcoes.VerificarEspacoDisco = [](const std::string&, std::int64_t) { return true; };
    opcoes.VerificarAtualizacao = [] {};
    opcoes.PapelEstacao = [] {};
    const os::ScopedEndThrows fimLancaExcecao;
    try {
      FormCreate(&form_, opcoes);
    } catch (const os::ProcessEndRequested&) {
      ADD_FAILURE() << "the start-up run ended the program";
      return false;
    }
    return true;
  }

 private:
  static constexpr const char* kFrase = "frase-base da campanha de falhas";
  const TempDir& dir_;
  std::string programa_;
  TfrmZaltorQZ form_;
};

// The closing screen confirms the package PacId of the station Dono (it builds it and sends it
// within TempoLimite seconds), with the timer Tique running meanwhile; answers the screen's text.
std::string fecharPacote(const std::string& PacId, const std::string& Dono, const std::function<void()>& Tique,
                         int TempoLimite = kTempoLimiteEnvio) {
  InstalarGrupoClassificador(
      [&](std::string& id, std::string& dono) {
        id = PacId;
        dono = Dono;
        return mrOk;
      },
      TempoLimite);
  QTimer relogio;
  relogio.setInterval(0);
  QObject::connect(&relogio, &QTimer::timeout, Tique);
  QWidget tela;
  tela.resize(652, 380);
  TGrupo grupo;
  grupo.Tipo = "CLASSIFICADOR";
  relogio.start();
  std::unique_ptr<QWidget> fechamento(MontarGrupo(grupo, 0, &tela));
  relogio.stop();
  InstalarGrupoClassificador();
  auto* painel = dynamic_cast<TPainelFechamento*>(fechamento.get());
  return painel ? painel->Texto() : "<sem painel>";
}

// A client station of the campaign's scan server, run as a child process (skipped when run
// directly): it opens its customer (package row 7000, far from the campaign's own numbers, and two
// pages to scan), reserves the scanner and holds it until it is killed.
TEST(CampanhaFalhasCliente, ReservaEAguarda) {
  const char* pasta = std::getenv("ZALTOR_CF_PASTA");
  if (!pasta) GTEST_SKIP() << "só roda como estação cliente da campanha de falhas";
  const std::string nome = std::getenv("ZALTOR_CF_NOME");
  os::ScopedEndThrows fim;
  const PortasDBTeste portasDB(std::atoi(std::getenv("ZALTOR_CF_PORTA")), std::atoi(std::getenv("ZALTOR_CF_ADMIN")));
  UsarEstacaoClienteTeste(nome, pasta, std::getenv("ZALTOR_CF_CHAVE"), "joana");
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);
  InstalarRedeDB();
  ASSERT_EQ(ConectarBancoCliente(), "True");
  std::string r;
  const std::string eu = TextoSQL(nome);
  AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados,
            "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status, pac_cpfcnpj) VALUES (7000, " + eu +
                ", -1, '11144477735');" +
                "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, "
                "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) VALUES "
                "(77, 1, " +
                eu + ", 'jpg', True, 50, 1, 80, 0, 0);" +
                "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, "
                "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) VALUES "
                "(77, 2, " +
                eu + ", 'jpg', True, 50, 1, 80, 0, 0);",
            r);
  ASSERT_EQ(r, "True");
  VisaoFalsa visao;
  gloVisaoAssistente = &visao;
  QWidget painel;
  painel.resize(600, 300);
  TVisaoReserva* v = MontarReservaScanner(&painel);
  ASSERT_TRUE(EsperarEventos([v] { return v->btnReservar->isEnabled(); }, 30s));
  v->btnReservar->click();
  EsperarEventos([] { return false; }, 120s);
  gloVisaoAssistente = nullptr;
}

class CampanhaFalhas : public PacoteTeste {
 public:
  void SetUp() override {
    PacoteTeste::SetUp();
    if (HasFatalFailure()) return;
    gloSenha = "senha-do-operador";
    gloUrlDestinoPacote = servico.url("/recepcao");
    gloUrlConsulta = servico.url("/consulta?origem=zaltor");
    // Faults of the service come first; the stand-in's own reception answers everything else.
    servico->addRule([this](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      return falhaServico ? falhaServico(r) : std::nullopt;
    });
    // The reception of the station in use: the test station's, then the installed station's,
    // whose data key its own start-up makes.
    servico->addRule([this](const ReceivedRequest& r) { return recepcaoAtual->uploadRule()(r); });
    servico->addRule([this](const ReceivedRequest& r) { return recepcaoAtual->statusRule()(r); });
    // The database's network side as the program installs it. A damaged file is repaired when a
    // statement meets the damage (its notice is answered).
    InstalarRedeDB();
    ResponderDialogos(dialogos, respostas);
  }
  void TearDown() override {
    EXPECT_TRUE(AguardarThreadsEnvio(60s));
    gloUrlConsulta.clear();
    PacoteTeste::TearDown();
    Rotinas() = {};
    DefinirRespondedorDialogo(nullptr);
  }

  // An open package with one page of its own and its own customer.
  void novoPacote(int numero, int largura = 160, int altura = 120) {
    pacId = std::to_string(numero);
    sql("DELETE FROM tab_documentos_digitalizados");
    criarPacote({{"pac_cpfcnpj", std::to_string(40000000000LL + numero)}});
    pagina({10, 1, 1, "jpg", jpegRuido(largura, altura, static_cast<quint32>(numero)), largura, altura});
    paginasDe[numero] = {paginas.back()};
  }

  std::string enviar(const std::string& url = "", int tempoLimite = kTempoLimiteEnvio) {
    return EnviarPacoteMontado(nullptr, pacId, url.empty() ? gloUrlDestinoPacote : url, false, false, false,
                               tempoLimite)
        .Resultado;
  }

  // The row's texts as the pending-package query reads them.
  PacoteGuardado linha() {
    auto q = CriarQueryDB("qryCampanha");
    std::string r;
    ConsultarDB(nullptr, "SELECT * FROM tab_pacotes WHERE pac_id = " + pacId, gloArquivoLog, "zaltor", ChaveDados,
                q.get(), r);
    EXPECT_EQ(r, "True");
    q->first();
    return LerPacoteGuardado(*q);
  }

  int status(const std::string& id) {
    engine::ResultSet rs = cru("SELECT pac_status FROM tab_pacotes WHERE pac_id = " + id);
    if (rs.rows.empty()) return -99;
    return static_cast<int>(engine::Field(rs.columns[0], &rs.rows[0][0]).asInteger());
  }

  // Runs corpo in a child process that works on the station's database as the program would,
  // and waits for it (bounded). The child is killed matarApos after it started (when above zero),
  // or as soon as matarQuando answers true. Answers the child's wait status.
  // Without reiniciar, the station starts again as the test's own steps say (below); with it,
  // reiniciar starts it.
  int emFilho(const std::function<int()>& corpo, std::chrono::milliseconds matarApos = 0ms,
              const std::function<bool()>& matarQuando = {}, const std::function<void()>& reiniciar = {}) {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    EXPECT_EQ(r, "True");
    const pid_t filho = fork();
    if (filho == 0) {
      if (AbrirBancoEstacao(servidorBanco, ChaveDados) != "True") _exit(90);
      _exit(corpo());
    }
    EXPECT_GT(filho, 0);
    if (matarApos > 0ms) {
      std::this_thread::sleep_for(matarApos);
      kill(filho, SIGKILL);
    }
    int estado = 0;
    pid_t fim = 0;
    for (int i = 0; i < 3000 && fim == 0; ++i) {
      fim = waitpid(filho, &estado, WNOHANG);
      if (fim == 0 && matarQuando && matarQuando()) kill(filho, SIGKILL);
      if (fim == 0) std::this_thread::sleep_for(20ms);
    }
    if (fim == 0) {
      kill(filho, SIGKILL);
      waitpid(filho, &estado, 0);
      ADD_FAILURE() << "the child process did not end";
    }
    if (reiniciar) {
      reiniciar();
      return estado;
    }
    // The program starts again: the archives of packages built and never sent are kept aside, the
    // work folder starts empty, and once the database is open those archives join their rows.
    SepararPacotesNaoEnviados(gloDiretorioTemp);
    fs::remove_all(gloDiretorioTemp);
    fs::create_directories(gloDiretorioTemp);
    EXPECT_EQ(AbrirBancoEstacao("PC", ChaveDados), "True");
    GuardarPacotesNaoEnviados(nullptr, gloDiretorioTemp, estacao);
    return estado;
  }

  // What the station does once it runs again with the service healthy: a package whose building
  // never finished is confirmed again by the operator (the organisation form writes its pages into
  // the work folder again from their rows), every built or stored package goes to the background
  // resend.
  void retomar(const std::vector<int>& pacotes) {
    falhaServico = {};
    for (int numero : pacotes) {
      pacId = std::to_string(numero);
      if (status(pacId) == -1) {
        fs::create_directories(pasta());
        for (const auto& p : paginasDe[numero]) {
          std::string r;
          RecuperarArquivoDB(
              nullptr, gloArquivoLog, std::to_string(p.documento) + "-" + std::to_string(p.pagina) + "." + p.extensao,
              "zaltor", "tab_documentos_digitalizados",
              "doc_codigo = " + std::to_string(p.documento) + " AND dod_pagina = " + std::to_string(p.pagina),
              "dod_arquivo", pasta(), ChaveDados, r);
          ASSERT_EQ(r, "True");
        }
        ASSERT_EQ(montar(), "True") << "package " << pacId << " could not be built again";
        EXPECT_EQ(enviar(), "True");
      }
    }
    for (int volta = 0; volta < 3 && IniciarReenvioPendentes() > 0; ++volta) ASSERT_TRUE(AguardarThreadsEnvio(120s));
  }

  // Counts this case's packages: lost (not at status 3) and duplicated (received more than once).
  void conferir(const std::string& caso, const std::vector<int>& pacotes) {
    std::map<std::string, int> recebidos;
    for (const auto& p : recepcaoAtual->packages()) {
      const std::string id = p.fileName.substr(0, p.fileName.find('.'));
      recebidos[id] += p.receptions;
    }
    int perdidosCaso = 0, duplicadosCaso = 0;
    for (int numero : pacotes) {
      const std::string id = std::to_string(numero);
      if (status(id) != 3 || recebidos[id] == 0) ++perdidosCaso;
      if (recebidos[id] > 1) ++duplicadosCaso;
      EXPECT_EQ(status(id), 3) << caso << ": package " << id;
      EXPECT_EQ(recebidos[id], 1) << caso << ": package " << id;
    }
    ++casos;
    totalPacotes += static_cast<int>(pacotes.size());
    perdidos += perdidosCaso;
    duplicados += duplicadosCaso;
    std::printf("  %-58s pacotes %2zu  perdidos %d  duplicados %d\n", caso.c_str(), pacotes.size(), perdidosCaso,
                duplicadosCaso);
  }

  // The reception answering every upload with an error of its own.
  void recepcaoComErro() {
    falhaServico = [](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      return ServiceReply::text("erro interno", 500);
    };
  }

  // A package Numero built and stored for the resend, as a first send that the reception refused
  // leaves it.
  void pacoteParaReenvio(int numero) {
    novoPacote(numero);
    ASSERT_EQ(montar(), "True");
    recepcaoComErro();
    EXPECT_NE(enviar(), "True");
    falhaServico = {};
  }

  // The logged-in operator: the package's own (the test packages' pac_usuario), another one, or
  // nobody.
  void logar(const std::string& usuario, const std::string& senha) {
    gloUsuario = usuario;
    gloSenha = senha;
    gloLogado = !usuario.empty();
  }

  // One tick of the resend's timer item that acts (the scanner reserved by a client, so that it
  // only resends), and the sends it queued.
  void tiqueReenvio() {
    PoolTimersZaltor().Tag = 5;
    tmrZaltorTimer(kItemEnviarPendentes);
    PoolTimersZaltor().Tag = 0;
  }
  void reservaDeCliente(bool ha) {
    if (ha)
      sql("INSERT INTO tab_reserva (res_usuario, res_computador, res_hora, res_status, res_versaoexe, res_statusbkp) "
          "VALUES ('outro', 'CLIENTE9', '2026-12-17', 0, 1, '0')");
    else
      sql("DELETE FROM tab_reserva WHERE res_id <> 0");
  }

  std::string fecharCom(const std::string& fechado, const std::function<void()>& tique) {
    return fecharPacote(fechado, estacao, tique);
  }
  // The same, the package sent within tempoLimite seconds.
  std::string fecharCom(const std::string& fechado, int tempoLimite, const std::function<void()>& tique) {
    return fecharPacote(fechado, estacao, tique, tempoLimite);
  }

  // A client station of this database, a process of its own named Nome, confirms the package
  // Numero at its closing screen (which builds and sends it) while this station, the database
  // server, ticks its resend's timer item. Answers the client's closing text.
  std::string enviarPorCliente(const std::string& nome, int numero) {
    const std::string propria = estacao;
    estacao = nome;
    novoPacote(numero);
    estacao = propria;
    const std::string pastaCliente = dir.file("cliente-" + nome + "-" + pacId);
    fs::create_directories(pastaCliente + "/tmp");
    fs::copy(pasta(), pastaCliente + "/tmp/" + pacId, fs::copy_options::recursive);
    const auto portas = engine::server::listeningPorts(*gloDBEngine);
    EXPECT_TRUE(portas);
    if (!portas) return "<sem servidor>";
    const std::vector<std::pair<std::string, std::string>> ambiente = {
        {"ZALTOR_CLIENTE_PASTA", pastaCliente},
        {"ZALTOR_CLIENTE_NOME", nome},
        {"ZALTOR_CLIENTE_PACOTE", pacId},
        {"ZALTOR_CLIENTE_PORTA", std::to_string(portas->main)},
        {"ZALTOR_CLIENTE_ADMIN", std::to_string(portas->admin)},
        {"ZALTOR_CLIENTE_CA", servico.certificates().caFile},
        {"ZALTOR_CLIENTE_URL", gloUrlDestinoPacote}};
    for (const auto& [k, v] : ambiente) setenv(k.c_str(), v.c_str(), 1);
    ChildProcess cliente({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=CampanhaFalhasCliente.Filho"});
    for (const auto& [k, v] : ambiente) unsetenv(k.c_str());
    reservaDeCliente(true);
    const auto limite = std::chrono::steady_clock::now() + 120s;
    while (!cliente.waitExit(1ms) && std::chrono::steady_clock::now() < limite) {
      tiqueReenvio();
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(20ms);
    }
    reservaDeCliente(false);
    EXPECT_TRUE(cliente.waitExit(1ms)) << "the client station did not end";
    EXPECT_TRUE(AguardarThreadsEnvio(120s));
    std::ifstream resultado(pastaCliente + "/resultado.txt");
    std::string texto((std::istreambuf_iterator<char>(resultado)), std::istreambuf_iterator<char>());
    return texto.empty() ? "<sem resultado>: " + readFileBytes(pastaCliente + "/zaltor.log") : texto;
  }

  // A client station named nome, run as a child process on this station's database server, that
  // holds the scanner (its reservation waits for the green button) once this answers.
  std::unique_ptr<ChildProcess> clienteComReserva(const std::string& nome) {
    const auto portas = engine::server::listeningPorts(*gloDBEngine);
    EXPECT_TRUE(portas) << "this station serves no network";
    if (!portas) return nullptr;
    const std::string pasta = dir.file("cliente-" + nome);
    fs::create_directories(pasta);
    const std::map<std::string, std::string> ambiente = {{"ZALTOR_CF_PASTA", pasta},
                                                         {"ZALTOR_CF_NOME", nome},
                                                         {"ZALTOR_CF_CHAVE", ChaveDados},
                                                         {"ZALTOR_CF_PORTA", std::to_string(portas->main)},
                                                         {"ZALTOR_CF_ADMIN", std::to_string(portas->admin)}};
    for (const auto& [variavel, valor] : ambiente) setenv(variavel.c_str(), valor.c_str(), 1);
    auto filho = std::make_unique<ChildProcess>(std::vector<std::string>{
        fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=CampanhaFalhasCliente.ReservaEAguarda"});
    for (const auto& [variavel, valor] : ambiente) unsetenv(variavel.c_str());
    const bool reservou = EsperarEventos(
        [&] {
          return !cru("SELECT res_id FROM tab_reserva WHERE res_status = 1 AND res_computador = '" +
                      CryptString(true, nome, ChaveDados) + "'")
                      .rows.empty();
        },
        60s);
    EXPECT_TRUE(reservou) << "the client did not reserve the scanner";
    return filho;
  }

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"frase dos dados de teste", "senha-do-operador"}};
  archive_service::PackageReception* recepcaoAtual = &recepcao;
  std::string servidorBanco = "PC";  // the station whose database the child processes open
  std::function<std::optional<ServiceReply>(const ReceivedRequest&)> falhaServico;
  std::map<int, std::vector<Pagina>> paginasDe;
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
  int casos = 0, totalPacotes = 0, perdidos = 0, duplicados = 0;
};

// A client station of the campaign's database, started as a process of its own by
// enviarPorCliente (skipped when run directly): its operator confirms the package at the closing
// screen, which builds and sends it.
TEST(CampanhaFalhasCliente, Filho) {
  const char* pastaEnv = std::getenv("ZALTOR_CLIENTE_PASTA");
  if (!pastaEnv) GTEST_SKIP() << "só roda como estação cliente da campanha de falhas";
  const std::string pasta = pastaEnv;
  const std::string nome = std::getenv("ZALTOR_CLIENTE_NOME");
  const std::string pacote = std::getenv("ZALTOR_CLIENTE_PACOTE");
  const os::ScopedEndThrows fim;
  const PortasDBTeste portasDB(std::atoi(std::getenv("ZALTOR_CLIENTE_PORTA")),
                               std::atoi(std::getenv("ZALTOR_CLIENTE_ADMIN")));
  UsarEstacaoClienteTeste(nome, pasta, "frase dos dados de teste", "operador1");
  DefinirPedidoTeste();
  gloSenha = "senha-do-operador";
  gloLogado = true;
  gloUrlDestinoPacote = std::getenv("ZALTOR_CLIENTE_URL");
  web::setExtraCaFile(std::getenv("ZALTOR_CLIENTE_CA"));
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);
  InstalarRedeDB();
  ASSERT_EQ(ConectarBancoCliente(), "True");
  std::ofstream(pasta + "/resultado.txt") << fecharPacote(pacote, nome, [] {});
  DefinirRespondedorDialogo(nullptr);
  std::string r;
  InicializaDB(nullptr, false, 1, r);
}

TEST_F(CampanhaFalhas, EveryPackageArrivesOnceOrWaitsForTheResend) {
  std::printf("Campanha de falhas:\n");
  int proximo = 500;

  // The program killed while it builds the package, at moments spread over the build.
  {
    std::vector<int> pacotes;
    for (auto momento : {3ms, 10ms, 25ms, 60ms, 150ms}) {
      novoPacote(proximo);
      pacotes.push_back(proximo++);
      emFilho(
          [this] {
            montar();
            return 0;
          },
          momento);
      retomar({pacotes.back()});
    }
    conferir("programa morto durante a montagem", pacotes);
  }

  // The program ends right after a package was built, before its first send.
  {
    novoPacote(proximo);
    const std::vector<int> pacotes{proximo++};
    const int estado = emFilho([this] { return montar() == "True" ? 0 : 1; });
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    EXPECT_EQ(status(pacId), 2);
    retomar(pacotes);
    conferir("programa encerrado entre a montagem e o envio", pacotes);
  }

  // The program killed while its upload waits for the service's answer: the service has the
  // package, the row never heard.
  {
    novoPacote(proximo);
    const std::vector<int> pacotes{proximo++};
    ASSERT_EQ(montar(), "True");
    auto receber = recepcao.uploadRule();
    falhaServico = [receber](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      auto resposta = receber(r);
      if (resposta) resposta->delay = 5s;
      return resposta;
    };
    const std::size_t antes = servico->received("recepcao").size();
    const int estado = emFilho([this] { return enviar() == "True" ? 0 : 1; }, 0ms,
                               [&] { return servico->received("recepcao").size() > antes; });
    EXPECT_TRUE(WIFSIGNALED(estado)) << "the child ended before its upload reached the service";
    retomar(pacotes);
    conferir("programa morto durante o envio", pacotes);
    EXPECT_GT(servico->received("recepcao").size(), antes);
  }

  // The program killed between the post and the row's update, on the first send and on a resend.
  {
    std::vector<int> pacotes;
    novoPacote(proximo);
    pacotes.push_back(proximo++);
    ASSERT_EQ(montar(), "True");
    emFilho([this] {
      const TransporteAposResposta morrer([] { ::raise(SIGKILL); });
      return enviar() == "True" ? 0 : 1;
    });
    pacoteParaReenvio(proximo);
    pacotes.push_back(proximo++);
    emFilho([this] {
      const TransporteAposResposta morrer([] { ::raise(SIGKILL); });
      std::string r;
      ReenviarPacote(nullptr, linha(), gloUrlDestinoPacote, false, false, r);
      return 0;
    });
    retomar(pacotes);
    conferir("programa morto entre o post e a atualização", pacotes);
  }

  // The service answering 500, hanging past the time-out, and dropping the connection half-way.
  {
    std::vector<int> pacotes;
    novoPacote(proximo);
    pacotes.push_back(proximo++);
    ASSERT_EQ(montar(), "True");
    recepcaoComErro();
    EXPECT_EQ(enviar(), "500 - HTTP error 500");

    novoPacote(proximo);
    pacotes.push_back(proximo++);
    ASSERT_EQ(montar(), "True");
    falhaServico = [](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      ServiceReply s = ServiceReply::text("erro tardio", 500);
      s.delay = 3s;
      return s;
    };
    EXPECT_NE(enviar("", 1).find("28 - "), std::string::npos);
    falhaServico = {};

    novoPacote(proximo);
    pacotes.push_back(proximo++);
    ASSERT_EQ(montar(), "True");
    DroppingProxy proxy(servico->port(), 8000);
    EXPECT_NE(enviar("https://127.0.0.1:" + std::to_string(proxy.port()) + "/recepcao"), "True");
    EXPECT_EQ(proxy.cuts(), 1);
    for (int numero : pacotes) EXPECT_EQ(status(std::to_string(numero)), 2) << numero;
    retomar(pacotes);
    conferir("serviço com erro 500, pendurado, conexão cortada", pacotes);
  }

  // The work folder's file system full: the program builds under a file-size limit, so that
  // every write past it fails as on a full disk.
  {
    novoPacote(proximo);
    const std::vector<int> pacotes{proximo++};
    const int estado = emFilho([this] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limite{8 * 1024, 8 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limite);
      return montar() == "True" ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 1) << "the build reported success on a full disk";
    EXPECT_EQ(status(pacId), -1);
    retomar(pacotes);
    conferir("sistema de arquivos cheio", pacotes);
  }

  // A damaged database file at start-up: packages stored for the resend in a database whose index
  // pages were overwritten while the program was down.
  {
    std::vector<int> pacotes;
    recepcaoComErro();
    for (int i = 0; i < 3; ++i) {
      novoPacote(proximo);
      pacotes.push_back(proximo++);
      ASSERT_EQ(montar(), "True");
      EXPECT_NE(enviar(), "True");
    }
    falhaServico = {};
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    int danificadas = 0;
    for (const auto& e : fs::directory_iterator(gloDiretorioDB)) {
      if (e.path().extension() != ".1zt") continue;
      sqlite3* db = nullptr;
      std::vector<std::pair<std::int64_t, int>> paginasIndice;  // page number, page size
      if (sqlite3_open_v2(e.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT d.pageno, d.pgsize FROM dbstat d JOIN sqlite_master m ON m.name = d.name "
                               "WHERE m.type = 'index' AND d.pagetype = 'leaf'",
                               -1, &st, nullptr) == SQLITE_OK) {
          while (sqlite3_step(st) == SQLITE_ROW)
            paginasIndice.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1));
          sqlite3_finalize(st);
        }
      }
      sqlite3_close(db);
      std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
      for (const auto& [pagina, tamanho] : paginasIndice) {
        f.seekp(static_cast<std::streamoff>((pagina - 1) * tamanho + 8));
        const std::string lixo(64, '\x5A');
        f.write(lixo.data(), static_cast<std::streamsize>(lixo.size()));
        ++danificadas;
      }
    }
    EXPECT_GT(danificadas, 0) << "no index page found to damage";
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados), "True");
    AguardarThreadsEnvio(60s);
    retomar(pacotes);
    conferir("arquivo .1zt danificado na partida", pacotes);
  }

  // A long outage, and then another operator logged in: each resend posts that operator's
  // password, which the service refuses for this package. It waits for its own operator.
  {
    logar("operador1", "senha-do-operador");
    pacoteParaReenvio(proximo);
    const std::vector<int> pacotes{proximo++};
    sql("UPDATE tab_pacotes SET pac_tentativas = 49 WHERE pac_id = " + pacId);  // the outage's resends
    logar("outro", "senha-do-outro");
    ASSERT_EQ(IniciarReenvioPendentes(), 1);
    ASSERT_TRUE(AguardarThreadsEnvio(60s));
    EXPECT_EQ(coluna("pac_ultimo_erro"), "Senha Inválida!");
    logar("", "");
    EXPECT_EQ(IniciarReenvioPendentes(), 1) << "set aside by another operator's password";
    ASSERT_TRUE(AguardarThreadsEnvio(60s));
    logar("operador1", "senha-do-operador");
    retomar(pacotes);
    logar("", "senha-do-operador");
    conferir("senha de outro operador depois de uma queda", pacotes);
  }

  // Mass indexing by another operator than the one who scanned: the first send posts the
  // indexing operator's password with the scanning operator's name.
  {
    novoPacote(proximo);
    const std::vector<int> pacotes{proximo++};
    ASSERT_EQ(montar(), "True");
    logar("indexador", "senha-do-indexador");
    ASSERT_TRUE(CriarThreadEnviarDigMassa(pacId, 0, PacoteGuardado{}));
    ASSERT_TRUE(AguardarThreadsEnvio(60s));
    EXPECT_EQ(coluna("pac_ultimo_erro"), "Senha Inválida!");
    logar("operador1", "senha-do-operador");
    retomar(pacotes);
    logar("", "senha-do-operador");
    conferir("indexação em massa por outro operador", pacotes);
  }

  // A client station confirms a package at its closing screen while the scan server's resend
  // ticks: the client stores the archive in the row before its post, and the service takes its
  // time to take it.
  {
    const std::vector<int> pacotes{proximo};
    const std::string arquivoCliente = std::to_string(proximo) + ".zlt";
    const auto receber = recepcao.uploadRule();
    falhaServico = [receber, arquivoCliente](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao" || r.files.empty() || r.files[0].fileName != arquivoCliente) return std::nullopt;
      std::this_thread::sleep_for(1500ms);
      return receber(r);
    };
    const std::string texto = enviarPorCliente("CLIENTE1", proximo++);
    falhaServico = {};
    EXPECT_EQ(texto.rfind("\r\n\r\nProcesso de digitalização finalizado com sucesso.", 0), 0u) << texto;
    retomar(pacotes);
    conferir("tique do servidor durante o envio de um cliente", pacotes);
  }

  // A resend queued while the closing screen sends: its post takes long, and under on-line
  // inspection an operator's post that stalled behind it would run out of time and be discarded.
  {
    std::vector<int> pacotes;
    pacoteParaReenvio(proximo);
    pacotes.push_back(proximo++);
    const PacoteGuardado guardado = linha();
    const auto receber = recepcao.uploadRule();
    falhaServico = [receber, trf = guardado.pac_id + ".trf"](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      // The services answer a fresh probe: a post that failed would be discarded.
      if (r.endpoint == "versao") return ServiceReply::text("ok:1|0|1");
      if (r.endpoint != "recepcao" || r.files.empty() || r.files[0].fileName != trf) return std::nullopt;
      auto resposta = receber(r);
      if (resposta) resposta->delay = 3s;
      return resposta;
    };
    novoPacote(proximo, 640, 480);
    pacotes.push_back(proximo++);
    const std::string fechado = pacId;
    gloInspecaoOnline = true;
    gloUrlVersaoExe = servico.url("/versao");
    bool enfileirado = false;
    const std::string texto = fecharCom(fechado, 2, [&] {
      // The upload's bar shows once the archive is on its way.
      const bool postando = !JanelaProgresso.isNull() && JanelaProgresso->barra()->isVisibleTo(JanelaProgresso);
      if (enfileirado || !postando) return;
      enfileirado = true;
      EXPECT_TRUE(CriarThreadEnviarDigMassa(guardado.pac_id, 1, guardado));
      for (int i = 0; i < 200 && TrabalhosNaFilaUI() == 0; ++i) std::this_thread::sleep_for(10ms);
    });
    gloUrlVersaoExe.clear();
    gloInspecaoOnline = false;
    EXPECT_TRUE(enfileirado) << "the closing screen never posted";
    EXPECT_EQ(texto.rfind("\r\n\r\nProcesso de digitalização finalizado com sucesso.", 0), 0u) << texto;
    EXPECT_TRUE(AguardarThreadsEnvio(120s));
    retomar(pacotes);
    conferir("reenvio enfileirado durante o envio do fechamento", pacotes);
  }

  // The database refuses the archive of the closing screen's package (the disk of the database is
  // full) and the service is down: the screen promises the resend, and the resend's timer item
  // keeps the promise once the database takes the archive.
  {
    novoPacote(proximo);
    const std::vector<int> pacotes{proximo++};
    gatilho(
        "CREATE TRIGGER recusa_arquivo BEFORE UPDATE ON tab_pacotes WHEN NEW.pac_arquivo IS NOT NULL AND "
        "NEW.pac_id = " +
        pacId + " BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    recepcaoComErro();
    EXPECT_EQ(fecharCom(pacId, [] {}), kTextoReenvio);
    gatilho("DROP TRIGGER recusa_arquivo");
    falhaServico = {};
    reservaDeCliente(true);
    tiqueReenvio();
    reservaDeCliente(false);
    EXPECT_TRUE(AguardarThreadsEnvio(120s));
    EXPECT_EQ(status(pacId), 3) << "the timer item sent it";
    retomar(pacotes);
    conferir("falha ao salvar o pacote no banco", pacotes);
  }

  // A client station killed in the middle of a scan while it holds the scanner: this station, its
  // scan server, stores none of its pages and frees its reservation, and the customer waiting here
  // reserves the scanner, has its page scanned and is sent.
  {
    const std::vector<int> pacotes{proximo};
    const std::string cliente = "CLIENTE7";
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (77, 'Comprovante', 2)");
    auto filho = clienteComReserva(cliente);
    ASSERT_TRUE(filho);
    lpt::FakePortState porta;
    std::optional<FabricaPortaFalsa> fabricaPorta(std::in_place, &porta);
    ASSERT_TRUE(CarregarDriverCaixa());
    auto scanner = std::make_shared<imaging::FakeScannerState>();
    std::optional<FabricaScannerFalsa> falso(std::in_place, scanner);
    gloScanner = "Fake Scanner";
    // The client dies while the server scans its first page.
    scanner->onRead = [&](int) {
      ::kill(filho->pid(), SIGKILL);
      for (int i = 0; i < 500 && EstacaoConectadaDB(cliente); ++i) std::this_thread::sleep_for(20ms);
    };
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    pool.Adicionar(kItemReserva, 500);
    pool.Habilitar(kItemReserva, false);
    tmrZaltorTimer(kItemReserva);
    porta.SetPin(10, false);
    pool.Habilitar(kItemDispositivo, false);
    tmrZaltorTimer(kItemDispositivo);
    EXPECT_TRUE(EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }, 60s));
    porta.SetPin(10, true);
    EXPECT_EQ(cru("SELECT doc_codigo FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL AND dod_owner = "
                  "'" +
                  CryptString(true, cliente, ChaveDados) + "'")
                  .rows.size(),
              0u)
        << "a page was stored as the dead client's";
    pool.RemoverTodos();
    falso.reset();
    gloLPT.reset();
    fabricaPorta.reset();

    // This station's customer: its scanning screen reserves the scanner once it is free.
    QWidget tela;
    tela.resize(600, 300);
    TVisaoReserva* v = MontarReservaScanner(&tela);
    ReservaTimer(v);
    v->Timer->stop();
    EXPECT_TRUE(v->btnReservar->isEnabled()) << "the dead client's reservation still holds the scanner";
    if (v->btnReservar->isEnabled()) {
      v->btnReservar->click();
      v->Timer->stop();
      novoPacote(proximo);
      ASSERT_EQ(montar(), "True");
      EXPECT_EQ(enviar(), "True");
      sql("DELETE FROM tab_reserva WHERE res_id <> 0");
    }
    ++proximo;
    conferir("cliente morto na digitalização, com o scanner reservado", pacotes);
  }

  // From here on the station is an installed one, and each start is the program's own start-up
  // run. Its data key comes from that run, and so does the reception's.
  {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
  }
  EstacaoInstalada instalada(dir, servico->port(), servico.certificates().caFile);
  ASSERT_TRUE(instalada.Partida());
  servidorBanco = gloServidorDB;
  estacao = NomeComputadorTeste();
  archive_service::PackageReception recepcaoInstalada{{ChaveDados, ""}};
  recepcaoAtual = &recepcaoInstalada;

  // The program killed in the middle of the request's body: the service never has the whole
  // package, the row holds the archive stored before the post. The next start sends it.
  {
    novoPacote(proximo, 480, 360);
    const std::vector<int> pacotes{proximo++};
    ASSERT_EQ(montar(), "True");
    const std::string arquivo = readFileBytes(arquivoPacote());
    const std::int64_t tamanho = static_cast<std::int64_t>(arquivo.size());
    DroppingProxy proxy(servico->port(), static_cast<std::size_t>(tamanho / 2), DroppingProxy::AfterBytes::Hold);
    const std::size_t antes = servico->received("recepcao").size();
    const int estado = emFilho(
        [this, &proxy] { return enviar("https://127.0.0.1:" + std::to_string(proxy.port()) + "/recepcao") == "True"; },
        0ms, [&proxy] { return proxy.cuts() > 0; }, [&] { instalada.Partida(); });
    EXPECT_TRUE(WIFSIGNALED(estado)) << "the child ended before it was killed in the middle of its upload";
    const auto recebidos = servico->received("recepcao");
    int inteiros = 0;
    for (std::size_t i = antes; i < recebidos.size(); ++i)
      if (!recebidos[i].files.empty() && recebidos[i].files[0].content == arquivo) ++inteiros;
    EXPECT_EQ(inteiros, 1) << "only the start-up's resend brought the whole archive";
    EXPECT_EQ(status(pacId), 3) << "the start-up run sent it";
    retomar(pacotes);
    conferir("programa morto no meio do corpo; reinício pela partida", pacotes);
  }

  // The program ends right after a package was built: the next start keeps the archive (it lives
  // only in the work folder, which the start-up empties) and sends it.
  {
    novoPacote(proximo);
    const std::vector<int> pacotes{proximo++};
    const int estado = emFilho([this] { return montar() == "True" ? 0 : 1; }, 0ms, {}, [&] { instalada.Partida(); });
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    EXPECT_EQ(status(pacId), 3) << "the start-up run sent it";
    retomar(pacotes);
    conferir("encerrado entre a montagem e o envio; reinício pela partida", pacotes);
  }

  // The closing screen builds and sends a package with its progress window (pending events run
  // during the post, the service takes its time to answer) while the resend's timer ticks on every
  // pass of the event loop, with another package stored and waiting.
  {
    std::vector<int> pacotes;
    pacoteParaReenvio(proximo);
    pacotes.push_back(proximo++);
    const auto receber = recepcaoInstalada.uploadRule();
    falhaServico = [receber](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      auto resposta = receber(r);
      if (resposta) resposta->delay = 700ms;
      return resposta;
    };
    novoPacote(proximo);
    pacotes.push_back(proximo++);
    const std::string fechado = pacId;
    // A client holds the scanner, so the timer item skips its update check and only resends.
    reservaDeCliente(true);
    int tiques = 0;
    fecharCom(fechado, [&] {
      ++tiques;
      const int antes = ThreadsEnvioAtivas();
      tiqueReenvio();
      // A worker started now is in the queue before the loop passes again (inside the post).
      for (int i = 0; i < 200 && ThreadsEnvioAtivas() > antes && TrabalhosNaFilaUI() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    });
    EXPECT_TRUE(AguardarThreadsEnvio(120s));
    reservaDeCliente(false);
    EXPECT_GT(tiques, 1) << "the timer ticked while the closing screen built and sent";
    EXPECT_EQ(status(fechado), 3);
    retomar(pacotes);
    conferir("tique do reenvio durante o envio com progresso", pacotes);
  }

  std::printf("Campanha de falhas: %d casos, %d pacotes, %d perdidos, %d duplicados\n", casos, totalPacotes, perdidos,
              duplicados);
  EXPECT_EQ(perdidos, 0);
  EXPECT_EQ(duplicados, 0);
}

}  // namespace
