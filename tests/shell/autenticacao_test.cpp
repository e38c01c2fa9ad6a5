// The operator login on a real station database in a temporary folder, with the real login library,
// the archive stand-in as the carrier's web login and query service, scripted message answers and
// the login dialog filled in on screen (offscreen).
#include "shell/autenticacao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "foundation/ui/untPopUp.h"
#include "foundation/untDialog.h"
#include "platform/ui/icone_bandeja.h"
#include "platform/ui/panel.h"
#include "platform/ui/progresso.h"
#include "shell/bandeja.h"
#include "shell/controles_codigo.h"
#include "shell/globais.h"
#include "shell/inicializacao_estacao.h"
#include "shell/senha_offline.h"
#include "shell/solicitar_login.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/demo_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/pasta_propria.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/temp_dir.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/operador.h"

namespace fs = std::filesystem;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

namespace {

const std::string kChave = "chave de dados de teste";
const std::string kPerguntaOffline = "\r\nDeseja logar off-line?";
const std::string kSemLoginOnline =
    "Para logar off-line o usuário tem que ter feito pelo menos uma autenticação on-line.";
const std::string kSuporte = "Você deve entrar em contato com o suporte e solicitar que a informação seja corrigida.";
const std::string kRecusa = "Usuário e/ou Senha inválido.";

// Fills in and closes the login dialog once it is on screen. The login lets pending events run
// before the dialog opens (its progress window), so the dialog is waited for, within a bound.
void responderLogin(const std::string& usuario, const std::string& senha, bool ok, int tentativas = 500) {
  QTimer::singleShot(10, [=] {
    auto* d = dynamic_cast<TFormLogin*>(QApplication::activeModalWidget());
    if (d == nullptr) {
      if (tentativas > 0) {
        responderLogin(usuario, senha, ok, tentativas - 1);
      } else {
        ADD_FAILURE() << "no login dialog";
      }
      return;
    }
    EXPECT_EQ(d->windowTitle().toStdString(), "Zaltor QZ - Autenticação");
    d->usuario()->setText(QString::fromStdString(usuario));
    d->senha()->setText(QString::fromStdString(senha));
    (ok ? d->botaoOk() : d->botaoCancelar())->click();
  });
}

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFileBytes(dir.file("zaltor.conf"),
                   "[login]\nconta_teste=TESTE\npagina_entrada_web=https://ged.example/entrada?a=1&b=2\n"
                   "[produto]\nendereco_web=https://produto.example/\n");
    setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);

    UsarPastaTeste(dir);
    UsarCredenciaisBancoTeste();
    gloSessaoServidor = "sesServidor_PC";
    ChaveDados = kChave;
    gloEstacaoIsolada = true;
    gloEstacaoServidor = false;
    gloScannerRede = false;
    gloModoQuiosque = false;
    gloConfigurando = false;
    gloTipoCA = 1;
    gloUrlCA = servico.url("/login/entrar");
    gloDominioCA.clear();
    gloValidaPDV = 0;
    gloUrlConsulta = servico.url("/consulta") + "?usuario=zaltor&senha=s";
    gloAmbiente = "Operadora";
    gloUsuario.clear();
    gloSenha.clear();
    gloCodigoUsuario.clear();
    gloCodigoPDV.clear();
    gloNomePDV.clear();
    gloTipoInfPDV = 2;
    gloLogado = false;
    gloBotaoBandeja = BotaoBandeja::Meio;
    InstalarRedeDB();

    std::vector<std::string> script;
    MontarScriptBanco(script);
    ASSERT_EQ(AbrirBancoEstacao("PC", kChave, script), "True");

    // A desktop with a tray, where the program lives in it between logins.
    criarFormulario();
    AtivarIconeBandeja();

    ResponderDialogos(dialogos, respostas);
    // The web login accepts "maria" with "s3nh&a=1" (and a second password when told to).
    servico->addRule([this](const ReceivedRequest& req) -> std::optional<ServiceReply> {
      if (req.endpoint != "login") return std::nullopt;
      const bool aceita = req.value("username") == "maria" &&
                          (req.value("password") == "s3nh&a=1" || req.value("password") == outraSenhaAceita);
      return ServiceReply::text(aceita && servicoAceita ? "ok:U77|1234|" : kRecusa);
    });
    servico->addRule([this](const ReceivedRequest& req) -> std::optional<ServiceReply> {
      if (req.endpoint != "consulta") return std::nullopt;
      return ServiceReply::text(respostaPDV);
    });
  }

  void TearDown() override {
    DefinirRespondedorDialogo(nullptr);
    FecharProgresso();
    formulario.reset();
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    Rotinas() = {};
    unsetenv("ZALTOR_CONF");
  }

  // The main form, running Ligacoes on its close and its hide, on a desktop with a tray when
  // temBandeja says so.
  void criarFormulario(LigacoesFormulario Ligacoes = {}) {
    Ligacoes.TemBandeja = [this] { return temBandeja; };
    formulario = std::make_unique<TfrmZaltorQZ>(nullptr, std::function<void()>{}, std::move(Ligacoes));
    frmZaltorQZ = formulario.get();
  }

  void logar(const std::string& usuario, const std::string& senha) {
    gloUsuario = usuario;
    gloSenha = senha;
    gloLogado = false;
    Autenticar();
  }

  std::string alterar(const std::string& sql) {
    std::string r;
    AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados, sql, r);
    return r;
  }

  // The operator's row of tab_log_offline, deciphered: code, point of sale, its name, its kind.
  std::vector<std::string> linhaOffline(const std::string& usuario) {
    auto q = CriarQueryDB("qryTesteOffline");
    std::string r;
    ConsultarDB(nullptr,
                "SELECT off_codigo, off_codigo_pdv, off_nome_pdv, off_tipo_inf_pdv FROM tab_log_offline WHERE "
                "off_usuario = '" +
                    usuario + "'",
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    if (r != "True" || q->eof()) return {};
    return {q->fieldByName("off_codigo").asString(), q->fieldByName("off_codigo_pdv").asString(),
            q->fieldByName("off_nome_pdv").asString(), q->fieldByName("off_tipo_inf_pdv").asString()};
  }

  // Texts (title and message) of the notices shown over the main form.
  std::vector<std::string> toasts() const {
    std::vector<std::string> textos;
    for (auto* janela : formulario->findChildren<JanelaPopUp*>("MSNPopUp")) {
      std::string texto;
      for (auto* l : janela->findChildren<QLabel*>()) texto += l->text().toStdString() + "|";
      textos.push_back(texto);
    }
    return textos;
  }

  std::vector<std::string> mensagens() const {
    std::vector<std::string> m;
    for (const auto& d : dialogos) m.push_back(d.Mensagem);
    return m;
  }

  PortasDBTeste portasLivres;
  TempDir dir;
  HttpsTestService servico;
  bool temBandeja = true;
  std::unique_ptr<TfrmZaltorQZ> formulario;
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
  bool servicoAceita = true;
  std::string outraSenhaAceita = "-";
  std::string respostaPDV = "ok:1234|Loja Centro|";
};

}  // namespace

TEST_F(Login, OnlineWebLoginKeepsAHashForLaterOfflineUse) {
  formulario->show();
  logar("maria", "s3nh&a=1");
  EXPECT_TRUE(gloLogado);
  EXPECT_EQ(gloCodigoUsuario, "U77");
  EXPECT_EQ(gloCodigoPDV, "1234");
  EXPECT_EQ(formulario->pnlUsuario->text().toStdString(), "  Usuário: MARIA");
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(toasts(), std::vector<std::string>{"Zaltor QZ - Inicialização|Usuário autenticado on-line.|"});
  EXPECT_FALSE(gloAguardeAtivo);

  // The form post: every typed value arrives as typed, none can add a field.
  const auto posts = servico->received("login");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, "/login/entrar");
  EXPECT_EQ(posts[0].value("username"), "maria");
  EXPECT_EQ(posts[0].value("password"), "s3nh&a=1");
  EXPECT_EQ(posts[0].value("proxypath"), "reverse");
  EXPECT_EQ(posts[0].value("url"), "https://ged.example/entrada?a=1&b=2");
  EXPECT_EQ(posts[0].fields.size(), 4u);

  const auto linha = linhaOffline("maria");
  ASSERT_EQ(linha.size(), 4u);
  EXPECT_NE(linha[0], "s3nh&a=1");
  EXPECT_TRUE(ConferirSenhaOffline("s3nh&a=1", linha[0]));
  EXPECT_EQ(linha[1], "1234");
  EXPECT_EQ(linha[3], "");  // not confirmed by the point-of-sale check
}

TEST_F(Login, RefusalThenOfflineLoginWithTheRightAndTheWrongPassword) {
  logar("maria", "s3nh&a=1");
  ASSERT_TRUE(gloLogado);
  servicoAceita = false;
  dialogos.clear();

  // Refused, then the off-line question: "Não" leaves the form hidden.
  formulario->show();
  respostas = {"mrNo"};
  logar("maria", "s3nh&a=1");
  EXPECT_FALSE(gloLogado);
  EXPECT_FALSE(formulario->isVisible());
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem, kRecusa + kPerguntaOffline);
  EXPECT_EQ(dialogos[0].Icone, idPergunta);
  EXPECT_EQ(dialogos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));

  // "Sim" with the password of the on-line login.
  dialogos.clear();
  respostas = {"mrYes"};
  logar("maria", "s3nh&a=1");
  EXPECT_TRUE(gloLogado);
  EXPECT_EQ(gloCodigoPDV, "INVÁLIDO");
  EXPECT_EQ(gloCodigoUsuario, "");
  EXPECT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(toasts().back(), "Zaltor QZ - Inicialização|Usuário autenticado off-line.|");

  // A wrong password: the message, then a new login dialog; cancelling it hides the form.
  dialogos.clear();
  formulario->show();
  respostas = {"mrYes"};
  responderLogin("", "", false);
  logar("maria", "errada");
  EXPECT_FALSE(gloLogado);
  EXPECT_EQ(mensagens(), (std::vector<std::string>{kRecusa + kPerguntaOffline, kSemLoginOnline}));
  EXPECT_EQ(gloCodigoPDV, "INVÁLIDO");
  EXPECT_FALSE(formulario->isVisible());

  // A wrong password, then the right one typed in the new dialog: logged in and shown.
  dialogos.clear();
  respostas = {"mrYes", "mrOk", "mrYes"};
  responderLogin("maria", "s3nh&a=1", true);
  logar("maria", "errada");
  EXPECT_TRUE(gloLogado);
  EXPECT_TRUE(formulario->isVisible());
  EXPECT_EQ(gloSenha, "s3nh&a=1");
}

TEST_F(Login, TheDemoRefusesAWrongPasswordForItsTestAccountAtOnce) {
  // The demo installation as the demo run writes it: its settings, the web login of its parameter
  // row through the login library, and the archive stand-in answering from its reply script.
  const int porta = servico->port();
  writeFileBytes(dir.file("zaltor.conf"), demo_teste::ConfiguracaoDemo(porta, servico.certificates().caFile));
  servico->setScript(archive_service::ReplyScript::load((demo_teste::PastaDemo() / "respostas-demo.txt").string()));
  gloTipoCA = std::stoi(demo_teste::ParametroDemo("par_tipo_ca", porta));
  gloUrlCA = demo_teste::ParametroDemo("par_url_ca", porta);
  gloDominioCA = demo_teste::ParametroDemo("par_dominio_ca", porta);
  ASSERT_EQ(gloTipoCA, 0);

  formulario->show();
  respostas = {"mrNo"};
  const auto inicio = std::chrono::steady_clock::now();
  logar("demo", "errada");
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
  EXPECT_FALSE(gloLogado);
  EXPECT_EQ(mensagens(), std::vector<std::string>{kRecusa + kPerguntaOffline});
  ASSERT_EQ(servico->received("authentication").size(), 2u);  // the login page, then its form
  EXPECT_EQ(servico->received("authentication")[1].value("UsuLogin"), "demo");

  // The demo's own account still logs in without the web.
  dialogos.clear();
  logar("demo", "demo");
  EXPECT_TRUE(gloLogado);
  EXPECT_EQ(servico->received("authentication").size(), 2u);
}

TEST_F(Login, OfflineAcceptsOnlyTheFirstOnlinePassword) {
  logar("maria", "s3nh&a=1");
  outraSenhaAceita = "nova";
  logar("maria", "nova");
  ASSERT_TRUE(gloLogado);
  servicoAceita = false;
  respostas = {"mrYes"};
  responderLogin("", "", false);
  logar("maria", "nova");
  EXPECT_FALSE(gloLogado);
  respostas = {"mrYes"};
  logar("maria", "s3nh&a=1");
  EXPECT_TRUE(gloLogado);
}

TEST_F(Login, OfflineWithoutAnOnlineLoginAsksAgain) {
  servicoAceita = false;
  respostas = {"mrYes"};
  responderLogin("", "", false);
  logar("joao", "x'; DELETE FROM tab_log_offline; --");
  EXPECT_FALSE(gloLogado);
  EXPECT_EQ(mensagens(), (std::vector<std::string>{kRecusa + kPerguntaOffline, kSemLoginOnline}));

  // A user name with a quote is only a name.
  servicoAceita = true;
  gloTipoCA = 0;  // the login library with neither domain nor address answers nothing
  gloUrlCA.clear();
  dialogos.clear();
  respostas = {"mrYes"};
  responderLogin("", "", false);
  logar("o'brien", "x");
  EXPECT_EQ(mensagens(), (std::vector<std::string>{kPerguntaOffline, kSemLoginOnline}));
}

// Each failed off-line login asks for the login again; the new attempt runs after the failed one
// ended, not inside it: the login dialog opens at the same depth of the stack every time.
TEST_F(Login, FailedOfflineLoginsFollowOneAnotherWithoutNesting) {
  servicoAceita = false;
  constexpr int kTentativas = 6;
  for (int i = 0; i < kTentativas; ++i) {
    respostas.push_back("mrYes");  // log in off-line
    respostas.push_back("mrOk");   // no on-line login before
  }
  std::vector<std::uintptr_t> profundidades;
  std::function<void(int)> responder = [&](int restantes) {
    QTimer::singleShot(10, [&, restantes] {
      auto* d = dynamic_cast<TFormLogin*>(QApplication::activeModalWidget());
      if (d == nullptr) return responder(restantes);
      volatile char marca = 0;
      profundidades.push_back(reinterpret_cast<std::uintptr_t>(&marca));
      d->usuario()->setText(QStringLiteral("joao"));
      d->senha()->setText(QStringLiteral("errada"));
      if (restantes > 0) responder(restantes - 1);
      (restantes > 0 ? d->botaoOk() : d->botaoCancelar())->click();
    });
  };
  responder(kTentativas - 1);
  logar("joao", "errada");
  EXPECT_FALSE(gloLogado);
  ASSERT_EQ(profundidades.size(), static_cast<std::size_t>(kTentativas));
  for (std::uintptr_t p : profundidades) EXPECT_EQ(p, profundidades.front());
  std::vector<std::string> esperadas;
  for (int i = 0; i < kTentativas; ++i) {
    esperadas.push_back(kRecusa + kPerguntaOffline);
    esperadas.push_back(kSemLoginOnline);
  }
  EXPECT_EQ(mensagens(), esperadas);
  EXPECT_EQ(servico->received("login").size(), static_cast<std::size_t>(kTentativas));
}

TEST_F(Login, OfflineCheckThatCannotReadTheTable) {
  ASSERT_EQ(alterar("DROP TABLE tab_log_offline"), "True");
  servicoAceita = false;
  formulario->show();
  respostas = {"mrYes"};
  logar("maria", "s3nh&a=1");
  EXPECT_FALSE(gloLogado);
  EXPECT_FALSE(formulario->isVisible());
  EXPECT_EQ(mensagens().back(),
            "Erro consultando dados do usuário.\r\nAo persistir o problema entre em contato com o suporte técnico.");
  EXPECT_NE(readFileBytes(gloArquivoLog).find("AUTENTICAR"), std::string::npos);
}

TEST_F(Login, TestAccountThroughTheWebLoginAndTheLoginLibrary) {
  ASSERT_EQ(alterar("INSERT INTO tab_log_offline (off_usuario, off_codigo, off_codigo_pdv, off_nome_pdv) VALUES "
                    "('teste', 'x', '9090', 'Loja Teste')"),
            "True");
  const std::string aviso =
      "Você logou o Zaltor no modo TESTE. Essas digitalizações serão excluídas da base periodicamente.";
  for (int tipo : {1, 0}) {
    SCOPED_TRACE(tipo);
    gloTipoCA = tipo;
    dialogos.clear();
    logar("teste", "Teste");
    EXPECT_TRUE(gloLogado);
    EXPECT_EQ(gloCodigoUsuario, "TESTE");
    EXPECT_EQ(gloCodigoPDV, "9090");
    EXPECT_EQ(gloNomePDV, "Loja Teste");
    EXPECT_EQ(mensagens(), std::vector<std::string>{aviso});
    EXPECT_EQ(toasts().back(), "Zaltor QZ - Inicialização|Usuário autenticado off-line.|");
  }
  EXPECT_TRUE(servico->received("login").empty());  // the test account never leaves the station
  EXPECT_EQ(linhaOffline("teste")[0], "x");         // and keeps nothing

  // Without a test account in the settings the same words are an ordinary login.
  writeFileBytes(dir.file("zaltor.conf"), "[login]\n");
  gloTipoCA = 1;
  dialogos.clear();
  respostas = {"mrNo"};
  logar("teste", "teste");
  EXPECT_FALSE(gloLogado);
  EXPECT_EQ(servico->received("login").size(), 1u);
}

TEST_F(Login, KioskNeedsNoDialogAndNoNotice) {
  gloModoQuiosque = true;
  gloValidaPDV = 5;
  gloBotaoBandeja = BotaoBandeja::Esquerdo;
  TrayIconClick();
  EXPECT_TRUE(gloLogado);
  EXPECT_EQ(gloUsuario, "KodakSS500");
  EXPECT_EQ(gloCodigoUsuario, "KodakSS500");
  EXPECT_EQ(gloCodigoPDV, "KodakSS500");
  EXPECT_TRUE(formulario->isVisible());
  EXPECT_EQ(formulario->pnlUsuario->text().toStdString(), "  Usuário: KODAKSS500");
  EXPECT_TRUE(dialogos.empty());
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(servico->received().empty());
  EXPECT_TRUE(linhaOffline("KodakSS500").empty());
}

TEST_F(Login, PointOfSaleReplies) {
  gloValidaPDV = 7;
  ASSERT_EQ(alterar("INSERT INTO tab_log_offline (off_usuario, off_codigo, off_codigo_pdv, off_nome_pdv, "
                    "off_tipo_inf_pdv) VALUES ('maria', 'h', '1234', 'Loja Centro', 1)"),
            "True");
  struct Caso {
    std::string resposta;
    std::deque<std::string> respostas;
    std::vector<std::string> mensagens;
    std::string codigo, nome, tipo;
  };
  const std::string umPonto =
      "Atualmente você está associado ao ponto de venda 5678 - \"Loja Sul\".\r\nEssa informação está correta?";
  const std::string doisPontos =
      "Atualmente você está associado aos pontos de venda 5678 - \"Loja Sul\", 91 - \"Loja Norte\".\r\nEssa "
      "informação está correta?";
  const Caso casos[] = {
      {"ok:1234|Loja Centro|", {}, {}, "1234", "Loja Centro", "1"},  // the same point of sale: no question
      {"ok:5678|Loja Sul|", {"mrNo"}, {umPonto, kSuporte}, "1234", "Loja Centro", "1"},
      {"ok:5678|Loja Sul|", {"mrYes"}, {umPonto}, "5678", "Loja Sul", "0"},
      {"ok:5678|Loja Sul|", {}, {}, "5678", "Loja Sul", "0"},  // the stored one is the new one now
      {"ok:5678|Loja Sul|91|Loja Norte|", {"mrNo"}, {doisPontos, kSuporte}, "5678", "Loja Sul", "0"},
      {"ok:5678|Loja Sul|91|Loja Norte|", {"mrYes"}, {doisPontos}, "5678", "Loja Sul", "0"},
      {"ok:4444|Loja Leste", {}, {}, "5678", "Loja Sul", "0"},  // malformed: nothing changes
      {"ok:", {}, {}, "5678", "Loja Sul", "0"},
      {"OK:4444|Loja Leste|", {}, {}, "5678", "Loja Sul", "0"},
      {"Serviço indisponível", {}, {}, "5678", "Loja Sul", "0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta);
    respostaPDV = c.resposta;
    respostas = c.respostas;
    dialogos.clear();
    logar("maria", "s3nh&a=1");
    EXPECT_TRUE(gloLogado);
    EXPECT_EQ(mensagens(), c.mensagens);
    for (const auto& d : dialogos) EXPECT_EQ(d.Icone, idInformacao);
    EXPECT_EQ(gloCodigoPDV, c.codigo);
    EXPECT_EQ(gloNomePDV, c.nome);
    const auto linha = linhaOffline("maria");
    EXPECT_EQ(linha[0], "h");  // the stored password stays
    EXPECT_EQ(linha[1], c.codigo);
    EXPECT_EQ(linha[2], c.nome);
    EXPECT_EQ(linha[3], c.tipo);
  }
  const auto pedidos = servico->received("consulta");
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos[0].value("usuario"), "zaltor");
  EXPECT_EQ(pedidos[0].value("senha"), "s");
  EXPECT_EQ(pedidos[0].value("cod"), "7");
  EXPECT_EQ(pedidos[0].value("codUsuario"), "maria");
  EXPECT_EQ(pedidos[0].value("codPDV"), "");
}

TEST_F(Login, NewOperatorConfirmedByThePointOfSaleCheck) {
  gloValidaPDV = 7;
  respostaPDV = "ok:5678|Loja Sul|";
  respostas = {"mrYes"};
  logar("maria", "s3nh&a=1");
  EXPECT_TRUE(gloLogado);
  const auto linha = linhaOffline("maria");
  ASSERT_EQ(linha.size(), 4u);
  EXPECT_TRUE(ConferirSenhaOffline("s3nh&a=1", linha[0]));
  EXPECT_EQ(linha[1], "5678");
  EXPECT_EQ(linha[3], "0");
}

TEST_F(Login, LoginLibraryWithoutItsExportEndsTheProgram) {
  if (!NaPastaPropria()) return;
  gloTipoCA = 0;
  os::ScopedEndThrows fim;
  EXPECT_THROW(logar("maria", "x"), os::ProcessEndRequested);
  EXPECT_EQ(mensagens(), std::vector<std::string>{"Sistema corrompido.(COD050301)\r\nFinalizando o Zaltor.\r\nEntre "
                                                  "em contato com o suporte técnico para a solução do problema."});
  EXPECT_FALSE(gloAguardeAtivo);
  EXPECT_FALSE(gloLogado);
}

TEST_F(Login, TrayClicks) {
  // Quiet while the configuration is open or the progress window is shown.
  gloBotaoBandeja = BotaoBandeja::Esquerdo;
  gloConfigurando = true;
  TrayIconClick();
  gloConfigurando = false;
  MostrarProgresso(nullptr, "espera");
  TrayIconClick();
  FecharProgresso();
  EXPECT_FALSE(formulario->isVisible());
  EXPECT_EQ(gloBotaoBandeja, BotaoBandeja::Esquerdo);  // nothing ran at all

  // The right button opens the tray menu.
  TrayIconMouseDown(BotaoBandeja::Direito);
  TrayIconClick();
  EXPECT_TRUE(formulario->PopupMenu->isVisible());
  formulario->PopupMenu->hide();
  EXPECT_EQ(gloBotaoBandeja, BotaoBandeja::Meio);

  // Left button, nobody logged in: the login dialog; cancelling changes nothing.
  gloCodigoPDV = "1234";
  TrayIconMouseDown(BotaoBandeja::Esquerdo);
  responderLogin("", "", false);
  TrayIconClick();
  EXPECT_FALSE(gloLogado);
  EXPECT_FALSE(formulario->isVisible());
  EXPECT_EQ(gloCodigoPDV, "INVÁLIDO");
  EXPECT_TRUE(servico->received().empty());

  // OK: the login runs and the main form shows.
  TrayIconMouseDown(BotaoBandeja::Esquerdo);
  responderLogin("maria", "s3nh&a=1", true);
  TrayIconClick();
  EXPECT_TRUE(gloLogado);
  EXPECT_TRUE(formulario->isVisible());
  EXPECT_EQ(gloBotaoBandeja, BotaoBandeja::Meio);

  // Logged in: a left click does nothing more.
  TrayIconMouseDown(BotaoBandeja::Esquerdo);
  TrayIconClick();
  EXPECT_EQ(servico->received("login").size(), 1u);
}

TEST_F(Login, ConnectionPanelExplanation) {
  const auto cor = [this](const QColor& c) {
    QPalette p = formulario->pnlStatusConexao->palette();
    p.setColor(QPalette::WindowText, c);
    formulario->pnlStatusConexao->setPalette(p);
  };
  cor(QColor(0, 128, 0));
  pnlStatusConexaoClick();
  cor(QColor(0x80, 0, 0));
  pnlStatusConexaoClick();
  ASSERT_EQ(dialogos.size(), 2u);
  EXPECT_EQ(dialogos[0].Mensagem,
            "O Usuário e Senha foram corretamente validados pelo Servidor.\r\n\r\nOs registros devem ser enviados logo "
            "após o término da digitalização.");
  EXPECT_EQ(dialogos[1].Mensagem,
            "O Usuário e Senha não puderam ser validados pelo Servidor. \r\n\r\nVerifique a conexão com a "
            "Operadora.\r\n\r\nOs registros serão automaticamente enviados após a conexão ser reestabelecida.");
  for (const auto& d : dialogos) {
    EXPECT_EQ(d.Caption, "Zaltor QZ - Atenção");
    EXPECT_EQ(d.Icone, idInformacao);
    EXPECT_EQ(d.Botoes, std::vector<TBotaoDialogo>{bdOk});
  }
}

TEST_F(Login, ASecondStartOfTheProgramAsksForTheLogin) {
  responderLogin("maria", "s3nh&a=1", true);
  formulario->AtivacaoSolicitada();
  EXPECT_TRUE(gloLogado);
  EXPECT_TRUE(formulario->isVisible());
}

// On a desktop without a tray "&Fechar" and a refused login leave the window minimised on the task
// bar; a second start then asks for the login and, once it succeeds, the window comes up restored
// and in front, every time.
TEST_F(Login, AfterFecharASecondStartBringsTheWindowBackRestoredAndInFront) {
  temBandeja = false;
  criarFormulario(LigacoesFormularioPrograma());
  AtivarIconeBandeja();
  ASSERT_TRUE(formulario->isMinimized());
  const auto janelaDeVolta = [this](const char* quando) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(gloLogado) << quando;
    EXPECT_TRUE(formulario->isVisible()) << quando;
    EXPECT_FALSE(formulario->isMinimized()) << quando;
    EXPECT_TRUE(formulario->isActiveWindow()) << quando;
  };

  responderLogin("maria", "s3nh&a=1", true);
  formulario->AtivacaoSolicitada();
  janelaDeVolta("first login");

  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    formulario->btnSair->click();
    EXPECT_FALSE(gloLogado);
    EXPECT_TRUE(formulario->isVisible());
    EXPECT_TRUE(formulario->isMinimized());
    responderLogin("maria", "s3nh&a=1", true);
    formulario->AtivacaoSolicitada();
    janelaDeVolta("after Fechar");
  }

  // A cancelled login keeps it minimised; a refused one that does not go off-line hides it, and
  // it still waits on the task bar.
  formulario->btnSair->click();
  responderLogin("", "", false);
  formulario->AtivacaoSolicitada();
  EXPECT_TRUE(formulario->isMinimized());
  servicoAceita = false;
  respostas = {"mrNo"};
  responderLogin("maria", "s3nh&a=1", true);
  formulario->AtivacaoSolicitada();
  EXPECT_FALSE(gloLogado);
  EXPECT_TRUE(formulario->isVisible());
  EXPECT_TRUE(formulario->isMinimized());
  servicoAceita = true;
  responderLogin("maria", "s3nh&a=1", true);
  formulario->AtivacaoSolicitada();
  janelaDeVolta("after a refused login");

  // A second start while someone is logged in brings the window forward too.
  formulario->showMinimized();
  formulario->AtivacaoSolicitada();
  EXPECT_FALSE(formulario->isMinimized());
  Rotinas() = {};
}
