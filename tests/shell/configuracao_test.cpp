// The station configuration dialog on a real station database in a temporary folder: the role
// buttons and the OK-button rules, the scan-server check against a real database server on
// loopback, the store and "config.bkp" with its restore, and the dialog's pictures in each role.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTimer>
#include <deque>
#include <filesystem>

#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/windows1252.h"
#include "shell/config_backup.h"
#include "shell/controles_codigo.h"
#include "shell/globais.h"
#include "shell/inicializacao_estacao.h"
#include "shell/lista_scanners.h"
#include "shell/untConfig.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/loopback_names.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/pasta_propria.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/workflow/captura_tela.h"
#include "workflow/configuracao_estacao.h"

namespace fs = std::filesystem;

namespace {

const std::string kChave = "chave de dados de teste";
// The apostrophe sends the stores and backups that use this name through quote doubling; a name
// without one would not show a missing escape.
const std::string kScannerAspas = "Scanner d'Ouro";

// The station keeps its role, scanner, paths and database in globals, so SetUp gives them known
// values before each test and TearDown closes the database and removes the hooks. SetUp does not
// open the database; tests that need it call abrirBanco first.
class Configuracao : public ::testing::Test {
 protected:
  void SetUp() override {
    gloDiretorioExe = dir.file("programa") + "/";
    fs::create_directories(gloDiretorioExe);
    UsarPastaTeste(dir);
    gloDiretorioFTP = dir.file("FTP") + "/";
    UsarCredenciaisServidorTeste();
    gloDescricaoDB.clear();
    gloServidorDB = NomeComputadorTeste();
    gloSessaoServidor = "sesServidor_" + gloServidorDB;
    gloSessaoCliente = "sesClient_" + gloServidorDB;
    gloVersaoWindows = ObterVersaoWindows();
    ChaveDados = kChave;
    // Tests start as a stand-alone station and call definirPapel again, before the dialog loads
    // its configuration, when they need another role.
    definirPapel(true, false, false, false);
    gloScanner = "Nenhum (Rede)";
    gloAguardarEnvio = true;
    gloUsarServico = false;
    gloConfigurando = false;
    MontarScriptBanco(gloScriptBanco);
    InstalarRedeDB();
    // The dialog puts "Nenhum (Rede)" in front of these two names, so the list has three items:
    // index 0 is no scanner, 1 is "Scanner A" and 2 is kScannerAspas. The index numbers in the
    // tests below rely on this order.
    DefinirFonteScanners([] { return std::vector<std::string>{"Scanner A", kScannerAspas}; });
    // Message dialogs are not shown to anyone: each request is recorded in dialogos and answered
    // from respostas. A test that expects a question must fill respostas before the call that asks
    // it.
    ResponderDialogos(dialogos, respostas);
  }

  void TearDown() override {
    std::string r;
    // This short form of InicializaDB closes the database. Several tests use the same call to take
    // the database away in the middle of a run.
    InicializaDB(nullptr, true, 1, r);
    Rotinas() = {};
    // The responder works on dialogos and respostas, which are members of this fixture, so it must
    // be removed before they are destroyed.
    DefinirRespondedorDialogo(nullptr);
    DefinirFonteScanners(nullptr);
    gloScriptBanco.clear();
  }

  // The role is spread over four flags. An FTP server is servidor and ftp together, servidor alone
  // is the local scan server, and all four false means that no role has been chosen yet.
  static void definirPapel(bool isolada, bool cliente, bool servidor, bool ftp) {
    gloEstacaoIsolada = isolada;
    gloScannerRede = cliente;
    gloEstacaoServidor = servidor;
    gloModoFTP = ftp;
  }

  // The station's own database, opened as every station opens it at start.
  void abrirBanco() { ASSERT_EQ(AbrirBancoEstacao(NomeComputadorTeste(), ChaveDados, gloScriptBanco), "True"); }

  // Returns the database layer's answer, which is "True" on success. Callers compare it, because a
  // failed statement does not throw here.
  std::string alterar(const std::string& sql) {
    std::string r;
    AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados, sql, r);
    return r;
  }

  // Rows of a query, every field as text, deciphered by the database layer.
  std::vector<std::vector<std::string>> linhas(const std::string& sql) {
    auto q = CriarQueryDB("qryTeste");
    std::string r;
    ConsultarDB(nullptr, sql, gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    // The failure is reported here because the method then returns no rows. Without it, a test
    // that expects an empty table would also pass when the query itself failed.
    EXPECT_EQ(r, "True") << sql;
    std::vector<std::vector<std::string>> resultado;
    if (r != "True") return resultado;
    for (q->first(); !q->eof(); q->next()) {
      std::vector<std::string> linha;
      for (int i = 0; i < q->fieldCount(); ++i) linha.push_back(q->field(i).asString());
      resultado.push_back(linha);
    }
    return resultado;
  }

  // Tests address these fields by position: 0 is con_scaner, 2 con_servidor, 5 con_modo_ftp, 6
  // con_servico and 8 con_aguardar_envio. The backup statement orders its columns differently,
  // with con_aguardar_envio fourth, so the two lists cannot share an expected value.
  std::vector<std::vector<std::string>> linhaConfiguracao() {
    return linhas(
        "SELECT con_scaner, con_scaner_rede, con_servidor, con_envio_agendado, con_servidor_host, con_modo_ftp, "
        "con_servico, con_caminho_ftp, con_aguardar_envio FROM tab_config_sistema");
  }

  std::string backup() const { return gloDiretorioExe + kArquivoConfigBkp; }

  std::string log() const {
    std::error_code ec;
    // A log that was never written reads as empty text, so a search in it simply finds nothing.
    if (!fs::exists(gloArquivoLog, ec)) return {};
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }

  // Runs Acao on the configuration dialog once ConfigurarSistema has it on screen (waited for
  // within a bound).
  static void quandoAberto(std::function<void(TFormConfiguracao*)> acao, int tentativas = 500) {
    QTimer::singleShot(10, [acao, tentativas] {
      // The cast gives null both when no modal window is open and when the open one is of another
      // type; either way the wait goes on.
      auto* d = qobject_cast<TFormConfiguracao*>(QApplication::activeModalWidget());
      if (d != nullptr) {
        acao(d);
      } else if (tentativas > 0) {
        quandoAberto(acao, tentativas - 1);
      } else {
        ADD_FAILURE() << "no configuration dialog";
      }
    });
  }

  PortasDBTeste portasLivres;
  TempDir dir;
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
};

// A listener that counts the connections it is offered.
class OuvinteContador {
 public:
  OuvinteContador() {
    // Port 0 lets the system choose a free port, which porta then reports.
    servidor_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&servidor_, &QTcpServer::newConnection, [this] {
      // One newConnection signal can stand for several waiting connections, so the queue is
      // emptied each time to keep the count exact.
      while (auto* s = servidor_.nextPendingConnection()) {
        ++conexoes;
        s->deleteLater();
      }
    });
  }
  int porta() const { return servidor_.serverPort(); }
  int conexoes = 0;

 private:
  QTcpServer servidor_;
};

// A loopback port on which nothing listens.
int portaFechada() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  // The number must be read before close, because a server that is not listening reports port 0.
  const int porta = s.serverPort();
  s.close();
  return porta;
}

}  // namespace

TEST(BotaoOKPermitido, Matrix) {
  using P = PapelEstacao;
  struct Caso {
    P papel;
    int scanner;
    std::string memo;
    std::string ftp;
    bool ok;
  };
  // Each role looks at one thing only: the stand-alone station and the local server at a scanner
  // index above 0, the client at the exact success text, the FTP server at its folder. Rows that
  // expect false often fill in the fields the role ignores, to prove they do not help: a client
  // with a scanner and a folder but an empty message stays refused.
  const Caso casos[] = {
      {P::Nenhum, 1, kMensagemConexaoOK, "/ftp/", false},
      {P::Isolada, 0, "", "", false},
      {P::Isolada, 1, "", "", true},
      {P::ServidorLocal, 0, kMensagemConexaoOK, "/ftp/", false},
      {P::ServidorLocal, 2, "", "", true},
      {P::Cliente, 1, "", "/ftp/", false},
      {P::Cliente, 0, kMensagemConexaoOK, "", true},
      {P::Cliente, 0, "Conexão OK.", "", false},  // exactly the text with its two blanks
      {P::Cliente, 0, kMensagemConexaoOK + " ", "", false},
      {P::ServidorFTP, 0, "", "/ftp/", true},
      {P::ServidorFTP, 1, kMensagemConexaoOK, "", false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(BotaoOKPermitido(c.papel, c.scanner, c.memo, c.ftp), c.ok)
        << static_cast<int>(c.papel) << " " << c.scanner << " '" << c.memo << "' '" << c.ftp << "'";
  }
}

TEST_F(Configuracao, ScannerListComesFromTheScannerLayer) {
  SaneTestFolder sane;
  ScannerSaneInstalado scannerSane;
  // This replaces the fixed names that SetUp installed, so the two devices expected below can only
  // come from the scanner layer.
  InstalarListaScanners();
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  ASSERT_EQ(d.cbxScanner->count(), 3);
  EXPECT_EQ(d.cbxScanner->itemText(0).toStdString(), "Nenhum (Rede)");
  EXPECT_EQ(d.cbxScanner->itemText(1).toStdString(), "test:0");
  EXPECT_EQ(d.cbxScanner->itemText(2).toStdString(), "test:1");
}

TEST_F(Configuracao, RoleButtonsShowTheirControlsAndDecideOK) {
  definirPapel(false, false, false, false);
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  // isVisible answers false for every control of a window that is not on screen, so the visibility
  // checks below need the dialog shown.
  d.show();
  ASSERT_EQ(d.cbxScanner->count(), 3);
  EXPECT_EQ(d.cbxScanner->itemText(0).toStdString(), "Nenhum (Rede)");
  EXPECT_EQ(d.cbxScanner->itemText(2).toStdString(), kScannerAspas);
  // No role yet: only the scanner row, and nothing to confirm.
  EXPECT_EQ(d.PapelSelecionado(), PapelEstacao::Nenhum);
  EXPECT_TRUE(d.cbxScanner->isVisible());
  EXPECT_FALSE(d.edtComputador->isVisible());
  EXPECT_FALSE(d.rgpAtivarServico->isVisible());
  EXPECT_FALSE(d.mmoMensagem->isVisible());
  EXPECT_FALSE(d.btnOK->isEnabled());

  struct Caso {
    QRadioButton* botao;
    bool scanner, computador, servico;
  };
  // The scanner row belongs to the stand-alone station and the local server, the computer controls
  // to the client alone, and the service choice to both kinds of server.
  const Caso casos[] = {{d.rbtStandAlone, true, false, false},
                        {d.rbtCliente, false, true, false},
                        {d.rbtServidorLocal, true, false, true},
                        {d.rbtServidorFTP, false, false, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.botao->text().toStdString());
    c.botao->click();
    EXPECT_EQ(d.cbxScanner->isVisible(), c.scanner);
    EXPECT_EQ(d.lblScanner->isVisible(), c.scanner);
    for (QWidget* w : {static_cast<QWidget*>(d.lblComputador), static_cast<QWidget*>(d.edtComputador),
                       static_cast<QWidget*>(d.lstComputadores), static_cast<QWidget*>(d.btnVerificarConexao),
                       static_cast<QWidget*>(d.mmoMensagem)}) {
      EXPECT_EQ(w->isVisible(), c.computador);
    }
    EXPECT_EQ(d.rgpAtivarServico->isVisible(), c.servico);
    EXPECT_TRUE(d.rgpAguardarEnvio->isVisible());
  }

  // Scanner roles need a scanner other than "Nenhum (Rede)".
  for (QRadioButton* b : {d.rbtStandAlone, d.rbtServidorLocal}) {
    b->click();
    // The first round leaves the list on item 2. Going back to item 0 gives the second round a
    // real change, since setting the index a combo box already has sends no signal.
    d.cbxScanner->setCurrentIndex(0);
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.cbxScanner->setCurrentIndex(2);
    EXPECT_TRUE(d.btnOK->isEnabled());
  }
  // The FTP server ignores the scanner list but needs its folder.
  d.cbxScanner->setCurrentIndex(0);
  d.rbtServidorFTP->click();
  EXPECT_TRUE(d.btnOK->isEnabled());
  // A client needs a successful connection test; the failed one leaves OK off.
  d.rbtCliente->click();
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_EQ(d.edtComputador->text().toStdString(), gloServidorDB);  // filled with this computer
  // An empty name is answered with a request to fill it in. OK stays off, and the check button
  // must be usable again so that the operator can retry.
  d.edtComputador->clear();
  d.btnVerificarConexao->click();
  EXPECT_EQ(d.mmoMensagem->toPlainText().toStdString(), "Informe o nome ou IP do Servidor de Digitalização!");
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_TRUE(d.btnVerificarConexao->isEnabled());
}

TEST_F(Configuracao, FtpServerWithoutFolderCannotConfirm) {
  // The folder is emptied before the dialog loads, as it is the only thing the FTP role requires.
  gloDiretorioFTP.clear();
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  d.rbtServidorFTP->click();
  EXPECT_FALSE(d.btnOK->isEnabled());
}

TEST_F(Configuracao, OpensOnTheStationsCurrentConfiguration) {
  // Both server flags are set, so the dialog has to look at the FTP flag as well; going by the
  // server flag alone it would select the local server.
  definirPapel(false, false, true, true);  // an FTP scan server
  gloScanner = kScannerAspas;
  gloAguardarEnvio = false;
  gloUsarServico = true;
  gloServidorDB = "SERVIDOR9";
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  EXPECT_EQ(d.PapelSelecionado(), PapelEstacao::ServidorFTP);
  EXPECT_EQ(d.cbxScanner->currentIndex(), 2);
  EXPECT_TRUE(d.rbtAguardarNao->isChecked());
  EXPECT_TRUE(d.rbtServicoSim->isChecked());
  // The service choice is enabled only for an administrator, so the expected value depends on the
  // account that runs the test.
  EXPECT_EQ(d.rgpAtivarServico->isEnabled(), UsuarioAdministrador());
  EXPECT_EQ(d.edtComputador->text().toStdString(), "SERVIDOR9");
  // The dialog is never shown here. isVisibleTo tells whether the field would appear if its dialog
  // did, where isVisible would be false in any case.
  EXPECT_FALSE(d.edtComputador->isVisibleTo(&d));

  // A scanner name no longer offered leaves item 0.
  gloScanner = "Outro";
  definirPapel(false, true, false, false);
  TFormConfiguracao c(nullptr);
  c.CarregarConfiguracaoAtual();
  EXPECT_EQ(c.PapelSelecionado(), PapelEstacao::Cliente);
  EXPECT_EQ(c.cbxScanner->currentIndex(), 0);
  EXPECT_TRUE(c.edtComputador->isVisibleTo(&c));
}

TEST_F(Configuracao, ComputerFieldTakesUpperCaseAndListClicks) {
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  d.rbtCliente->click();
  d.edtComputador->clear();
  d.edtComputador->setFocus();
  for (QChar c : QStringLiteral("srv-a")) {
    // The event carries the letter as text with key code 0. It reaches the field as typed input,
    // which setText would not do.
    QKeyEvent prensa(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(d.edtComputador, &prensa);
  }
  EXPECT_EQ(d.edtComputador->text().toStdString(), "SRV-A");
  d.lstComputadores->addItem(QStringLiteral("OUTRO"));
  // The signal is sent by hand, so this checks what the dialog does with a click on an entry, not
  // the mouse handling of the list.
  emit d.lstComputadores->itemClicked(d.lstComputadores->item(0));
  EXPECT_EQ(d.edtComputador->text().toStdString(), "OUTRO");
}

TEST_F(Configuracao, OwnComputerIsRefusedWithoutAnyProbe) {
  OuvinteContador ouvinte;
  // The database port now leads to the counting listener, so a probe sent by mistake would be seen
  // there.
  portasLivres.Apontar(ouvinte.porta(), 0);
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  d.rbtCliente->click();
  // The lower-case name shows that letter case does not get around the comparison, and the
  // loopback address shows that the check covers more than the computer's name.
  std::string minusculas = QString::fromStdString(NomeComputadorTeste()).toLower().toStdString();
  for (const std::string& computador : {minusculas, std::string("127.0.0.1")}) {
    std::string resultado;
    d.VerificarServidor(computador, resultado);
    EXPECT_EQ(resultado, "Erro ao conectar em \"" + computador +
                             "\"! Selecione um computador diferente do atual ou desmarque a opção \"Scanner Em "
                             "Rede\" ou marque a opção \"Servidor de Digitalização\".");
    EXPECT_EQ(d.mmoMensagem->toPlainText().toStdString(), resultado);
    EXPECT_EQ(d.mmoMensagem->textColor(), QColor(255, 0, 0));
  }
  // The listener counts connections only while events are processed. Without this line the count
  // would be 0 even if a probe had been sent.
  QApplication::processEvents();
  EXPECT_EQ(ouvinte.conexoes, 0);
  EXPECT_FALSE(d.btnOK->isEnabled());
}

TEST_F(Configuracao, ServerCheckAgainstARealDatabaseServer) {
  if (!localhostResolves()) GTEST_SKIP() << "this machine does not resolve localhost";
  ServerFixture servidor;
  servidor.local().execute("zaltor", "CREATE TABLE tab_reserva (res_id INTEGER, res_computador VARCHAR(15))");
  // A scan server is recognised by its presence row, here the one with res_id 0. The test deletes
  // it further down to show that a reachable database is not enough.
  servidor.local().execute("zaltor", "INSERT INTO tab_reserva VALUES (0, 'SRV')");
  abrirBanco();
  portasLivres.Apontar(servidor.port(), servidor.adminPort());

  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  d.rbtCliente->click();
  d.edtComputador->setText(QStringLiteral("LOCALHOST"));
  d.btnVerificarConexao->click();
  EXPECT_EQ(d.mmoMensagem->toPlainText().toStdString(), kMensagemConexaoOK);
  EXPECT_EQ(d.mmoMensagem->textColor(), QColor(0, 128, 0));
  EXPECT_TRUE(d.btnOK->isEnabled());
  // The station serves its own database again after the probe.
  EXPECT_EQ(alterar("DELETE FROM tab_reserva"), "True");
  // Another name typed after a good test: the old result stands until the next test.
  d.edtComputador->setText(QStringLiteral("OUTRO"));
  EXPECT_TRUE(d.btnOK->isEnabled());

  const std::string indisponivel =
      "Erro ao conectar! Verifique se o Zaltor está sendo executado no computador \"LOCALHOST\" e se ele está "
      "configurado como servidor.";
  // A database server without a scan server's presence row is not a scan server.
  servidor.local().execute("zaltor", "DELETE FROM tab_reserva");
  // From here the check is called directly instead of through its button, so HabilitarBotaoOK has
  // to be called by hand before the state of OK means anything.
  std::string resultado;
  d.VerificarServidor("LOCALHOST", resultado);
  EXPECT_EQ(resultado, indisponivel);
  d.HabilitarBotaoOK();
  EXPECT_FALSE(d.btnOK->isEnabled());
  // Nothing listening on the port.
  servidor.stop();
  d.VerificarServidor("LOCALHOST", resultado);
  EXPECT_EQ(resultado, indisponivel);
  EXPECT_EQ(d.mmoMensagem->textColor(), QColor(255, 0, 0));
  // A computer that does not resolve.
  d.VerificarServidor("NAO-EXISTE.INVALID", resultado);
  EXPECT_EQ(resultado,
            "Erro ao conectar! Verifique se o Zaltor está sendo executado no computador \"NAO-EXISTE.INVALID\" e se "
            "ele está configurado como servidor.");
}

TEST_F(Configuracao, ClosedPortAnswersTheServerMessage) {
  // No database is opened in this test, so the check must also give its normal answer on a station
  // without one.
  portasLivres.Apontar(portaFechada(), 0);
  TFormConfiguracao d(nullptr);
  std::string resultado;
  d.VerificarServidor("localhost", resultado);
  EXPECT_EQ(resultado, MensagemServidorIndisponivel("localhost"));
}

TEST_F(Configuracao, StandAloneStoresTheRowAndABackupThatRestores) {
  abrirBanco();
  // The reservation and the old configuration row are planted so that the checks after OK prove
  // that the store clears the first and replaces the second, rather than adding to them.
  ASSERT_EQ(alterar("INSERT INTO tab_reserva (res_id, res_computador) VALUES (3, 'X')"), "True");
  ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner) VALUES ('antiga')"), "True");
  std::string resultado;
  quandoAberto([](TFormConfiguracao* d) {
    // The flag must be up while the dialog is open and down again once ConfigurarSistema has
    // returned, whether by OK or by cancel.
    EXPECT_TRUE(gloConfigurando);
    EXPECT_EQ(d->windowTitle().toStdString(), "Configuração do Sistema");
    d->cbxScanner->setCurrentIndex(2);
    d->rbtAguardarNao->click();
    d->btnOK->click();
  });
  ConfigurarSistema(nullptr, resultado);
  EXPECT_EQ(resultado, "mrOk");
  EXPECT_FALSE(gloConfigurando);
  // A stand-alone station stores without the warning that a scan server gets.
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(gloScanner, kScannerAspas);
  EXPECT_FALSE(gloAguardarEnvio);
  EXPECT_EQ(gloServidorDB, NomeComputadorTeste());

  const std::vector<std::string> esperado = {kScannerAspas, "False", "False",         "False", NomeComputadorTeste(),
                                             "False",       "False", gloDiretorioFTP, "False"};
  ASSERT_EQ(linhaConfiguracao(), std::vector<std::vector<std::string>>{esperado});
  EXPECT_TRUE(linhas("SELECT * FROM tab_reserva").empty());
  // Texts are stored enciphered like every text of the database.
  const auto cru = gloDBSession->execute("zaltor", "SELECT con_scaner FROM tab_config_sistema");
  EXPECT_NE(std::get<std::string>(cru.rows.at(0).at(0)), kScannerAspas);

  // The backup: one enciphered line holding the INSERT of the row.
  const std::string arquivo = readFileBytes(backup());
  ASSERT_TRUE(arquivo.ends_with("\r\n"));
  // The only line feed is the last byte of the file, which proves that the ciphertext itself
  // contains no line break.
  EXPECT_EQ(arquivo.find('\n'), arquivo.size() - 1);
  // The two bytes of the line end are not part of the ciphertext and must be cut off before
  // deciphering.
  const std::string instrucao = CryptString(false, arquivo.substr(0, arquivo.size() - 2), kChave);
  EXPECT_EQ(instrucao,
            "INSERT INTO tab_config_sistema (con_scaner,con_scaner_rede,con_servidor,con_aguardar_envio,"
            "con_envio_agendado,con_servidor_host,con_modo_ftp,con_servico,con_caminho_ftp) VALUES ('Scanner "
            "d''Ouro',False,False,False,False,'" +
                NomeComputadorTeste() + "',False,False,'" + gloDiretorioFTP + "')");

  // The row lost, the backup brings it back whole.
  ASSERT_EQ(alterar("DELETE FROM tab_config_sistema"), "True");
  RestaurarConfigBkp();
  EXPECT_EQ(linhaConfiguracao(), std::vector<std::vector<std::string>>{esperado});
}

TEST_F(Configuracao, BackupKeepsANullFlagAndSurvivesAnUnreadableRow) {
  abrirBanco();
  // Five columns are left out on purpose. In the backup the flags among them come out as NULL,
  // while the missing FTP folder comes out as empty text, which gives the ending 'H',NULL,NULL,''.
  ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner, con_scaner_rede, con_servidor, "
                    "con_servidor_host) VALUES ('S', False, True, 'H')"),
            "True");
  SalvarConfigBkp();
  const std::string primeiro = readFileBytes(backup());
  EXPECT_TRUE(CryptString(false, primeiro.substr(0, primeiro.size() - 2), kChave).ends_with("'H',NULL,NULL,'')"));
  ASSERT_EQ(alterar("DELETE FROM tab_config_sistema"), "True");
  RestaurarConfigBkp();
  const auto linha = linhaConfiguracao();
  ASSERT_EQ(linha.size(), 1u);
  EXPECT_EQ(linha[0][8], "");  // con_aguardar_envio still NULL, which reads as true

  // No row to read: the existing backup stays as it was.
  ASSERT_EQ(alterar("DELETE FROM tab_config_sistema"), "True");
  SalvarConfigBkp();
  EXPECT_EQ(readFileBytes(backup()), primeiro);
  std::string r;
  // First the table was empty, now the database is closed as well. Neither case may overwrite the
  // last good backup, as it is the only way to get the row back.
  InicializaDB(nullptr, true, 1, r);
  SalvarConfigBkp();
  EXPECT_EQ(readFileBytes(backup()), primeiro);
}

TEST_F(Configuracao, DamagedOrForeignBackupsOnlyEmptyTheTable) {
  abrirBanco();
  ASSERT_EQ(alterar("INSERT INTO tab_pacotes (pac_id, pac_status) VALUES (1, 1)"), "True");
  const std::string cabeca = "INSERT INTO tab_config_sistema (con_scaner) VALUES ";
  // The first two contents hold no ciphertext at all. The other three are enciphered with the
  // right key, so only the check of the statement stops them: a foreign DELETE, a second statement
  // after the INSERT, and a subquery in place of a literal.
  const std::string conteudos[] = {
      "garbage, not a ciphertext\r\n",
      "",
      CryptString(true, "DELETE FROM tab_pacotes", kChave) + "\r\n",
      CryptString(true, cabeca + "('x'); DELETE FROM tab_pacotes", kChave) + "\r\n",
      CryptString(true, cabeca + "((SELECT off_codigo FROM tab_log_offline))", kChave),
  };
  for (const auto& conteudo : conteudos) {
    SCOPED_TRACE(conteudo);
    // A current row is planted for each content, because the restore empties the table before it
    // replays anything; a refused backup therefore leaves no row behind. The row in tab_pacotes
    // must survive each round.
    ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner) VALUES ('atual')"), "True");
    writeFileBytes(backup(), conteudo);
    RestaurarConfigBkp();
    EXPECT_TRUE(linhaConfiguracao().empty());
    EXPECT_EQ(linhas("SELECT pac_id FROM tab_pacotes").size(), 1u);
  }
  EXPECT_NE(log().find("RESTAURARCONFIGBKP"), std::string::npos);

  // No backup: nothing happens at all.
  fs::remove(backup());
  ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner) VALUES ('atual')"), "True");
  RestaurarConfigBkp();
  EXPECT_EQ(linhaConfiguracao().size(), 1u);
  // A backup that cannot be read is the caller's problem.
  fs::create_directory(backup());
  EXPECT_THROW(RestaurarConfigBkp(), std::runtime_error);
}

TEST_F(Configuracao, StationStartRestoresTheBackupWithoutAsking) {
  abrirBanco();
  ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner, con_servidor) VALUES ('Scanner A', True)"), "True");
  SalvarConfigBkp();
  ASSERT_EQ(alterar("DELETE FROM tab_config_sistema"), "True");
  // The start finds the table empty, replays the backup on its own and leaves gloDBQuery on the
  // restored row, so no question is asked.
  CarregarConfiguracao();
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(gloDBQuery->fieldByName("con_scaner").asString(), "Scanner A");

  // An unreadable backup is logged and counts as none: the operator is asked.
  ASSERT_EQ(alterar("DELETE FROM tab_config_sistema"), "True");
  fs::remove(backup());
  fs::create_directory(backup());
  respostas = {"mrNo"};
  {
    // Answering no ends the program. While this object lives, that end arrives as an exception, so
    // the test run itself goes on.
    os::ScopedEndThrows fim;
    EXPECT_THROW(CarregarConfiguracao(), os::ProcessEndRequested);
  }
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem,
            "A aplicação deve ser configurada, caso contrario será finalizada. Deseja configurar agora?");
  EXPECT_NE(log().find("RESTAURARCONFIGBKP"), std::string::npos);
}

TEST_F(Configuracao, ServerWarningDecidesWhetherAnythingIsStored) {
  abrirBanco();
  definirPapel(false, false, true, false);
  gloScanner = "Scanner A";
  ASSERT_EQ(alterar("INSERT INTO tab_config_sistema (con_scaner, con_servidor) VALUES ('Scanner A', True)"), "True");
  // This row stands for the scanned work that the warning is about: it must still be there after
  // "mrNo" and be gone after "mrYes".
  ASSERT_EQ(alterar("INSERT INTO tab_documentos_digitalizados (dod_owner) VALUES ('CLIENTE2')"), "True");

  respostas = {"mrNo"};
  std::string resultado;
  quandoAberto([](TFormConfiguracao* d) {
    d->rbtServidorFTP->click();
    d->btnOK->click();
  });
  ConfigurarSistema(nullptr, resultado);
  // OK was clicked, but refusing the warning counts as cancel. The role in the globals, the stored
  // row and the scanned documents all stay as they were.
  EXPECT_EQ(resultado, "mrCancel");
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_EQ(dialogos[0].Mensagem,
            "Caso exista alguma reserva ou digitalização, a mesma será finalizada.\r\n\r\nDeseja prosseguir?");
  EXPECT_EQ(dialogos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  EXPECT_FALSE(gloModoFTP);
  EXPECT_EQ(linhaConfiguracao().at(0).at(0), "Scanner A");
  EXPECT_EQ(linhas("SELECT dod_owner FROM tab_documentos_digitalizados").size(), 1u);

  respostas = {"mrYes"};
  quandoAberto([](TFormConfiguracao* d) {
    d->rbtServidorFTP->click();
    // setChecked works even where the service choice is disabled for lack of administrator rights;
    // a click on a disabled button would do nothing.
    d->rbtServicoSim->setChecked(true);
    d->btnOK->click();
  });
  ConfigurarSistema(nullptr, resultado);
  EXPECT_EQ(resultado, "mrOk");
  EXPECT_TRUE(gloModoFTP && gloEstacaoServidor && !gloEstacaoIsolada && !gloScannerRede);
  EXPECT_EQ(gloUsarServico, true);
  const auto linha = linhaConfiguracao().at(0);
  EXPECT_EQ(linha[2], "True");  // con_servidor
  EXPECT_EQ(linha[5], "True");  // con_modo_ftp
  EXPECT_EQ(linha[6], "True");  // con_servico
  EXPECT_TRUE(linhas("SELECT dod_owner FROM tab_documentos_digitalizados").empty());
}

TEST_F(Configuracao, CancelAndCloseBoxAnswerCancel) {
  abrirBanco();
  std::string resultado;
  quandoAberto([](TFormConfiguracao* d) { d->btnCancelar->click(); });
  ConfigurarSistema(nullptr, resultado);
  EXPECT_EQ(resultado, "mrCancel");
  // The window's close box must give the same answer as the cancel button and, like it, write no
  // backup.
  quandoAberto([](TFormConfiguracao* d) { d->close(); });
  ConfigurarSistema(nullptr, resultado);
  EXPECT_EQ(resultado, "mrCancel");
  EXPECT_FALSE(gloConfigurando);
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(Configuracao, AFormerClientStoresInItsOwnDatabase) {
  // The scan server's database already holds a configuration row of its own.
  ServerFixture servidor;
  servidor.local().execute("zaltor", "CREATE TABLE tab_config_sistema (con_scaner VARCHAR(200))");
  servidor.local().execute("zaltor", "INSERT INTO tab_config_sistema VALUES ('do servidor')");
  // This station's own database exists from an earlier start.
  abrirBanco();
  std::string r;
  // The own database is closed first, since the globals hold one connection and the next call
  // points it at the scan server.
  InicializaDB(nullptr, true, 1, r);

  definirPapel(false, true, false, false);
  gloServidorDB = "127.0.0.1";
  InicializaDB(nullptr, false, 0, false, 5, servidor.adminPort(), servidor.port(), gloArquivoLog, gloDiretorioDB,
               gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, "", gloSessaoCliente,
               gloServidorDB, ChaveDados, {}, r);
  ASSERT_EQ(r, "True");
  // The test depends on starting from a remote connection. With a local one the checks below would
  // pass without showing that the store moved away from the server.
  ASSERT_TRUE(gloDBSession->remote());

  std::string resultado;
  quandoAberto([](TFormConfiguracao* d) {
    d->rbtStandAlone->click();
    d->cbxScanner->setCurrentIndex(1);
    d->btnOK->click();
  });
  ConfigurarSistema(nullptr, resultado);
  EXPECT_EQ(resultado, "mrOk");
  EXPECT_EQ(gloSessaoServidor, "sesServidor_" + NomeComputadorTeste());
  EXPECT_EQ(gloServidorDB, NomeComputadorTeste());
  // The own database that OK opened is closed again for the caller's re-initialisation.
  EXPECT_FALSE(gloDBEngine && gloDBEngine->active());
  // The server's row is read from the server's side: it must be unchanged, since the station's new
  // configuration belongs in its own database.
  auto remoto = servidor.local().execute("zaltor", "SELECT con_scaner FROM tab_config_sistema");
  ASSERT_EQ(remoto.rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(remoto.rows[0][0]), "do servidor");

  // The own database is opened again to look for the new row there, because ConfigurarSistema left
  // it closed.
  abrirBanco();
  const auto linha = linhaConfiguracao();
  ASSERT_EQ(linha.size(), 1u);
  EXPECT_EQ(linha[0][0], "Scanner A");
  EXPECT_EQ(linha[0][1], "False");
  EXPECT_TRUE(fs::exists(backup()));
}

TEST_F(Configuracao, AFailedStoreShowsTheMessageAndEndsTheProgram) {
  abrirBanco();
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  d.cbxScanner->setCurrentIndex(1);
  std::string r;
  // The database is closed behind the dialog's back, so the store that follows must fail.
  InicializaDB(nullptr, true, 1, r);
  os::ScopedEndThrows fim;
  EXPECT_THROW(d.GravarConfiguracao(), os::ProcessEndRequested);
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_EQ(dialogos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
  EXPECT_FALSE(dialogos[0].Mensagem.empty());
  // A failed store must not leave a backup of a configuration that was never saved.
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(Configuracao, PicturesOfEachRole) {
  gloServidorDB = "SERVIDOR-SCAN";
  struct Papel {
    const char* nome;
    bool isolada, cliente, servidor, ftp;
  };
  const Papel papeis[] = {{"configuracao-stand-alone", true, false, false, false},
                          {"configuracao-cliente", false, true, false, false},
                          {"configuracao-servidor-local", false, false, true, false},
                          {"configuracao-servidor-ftp", false, false, true, true}};
  for (const auto& p : papeis) {
    definirPapel(p.isolada, p.cliente, p.servidor, p.ftp);
    // Only the stand-alone station and the local server get a scanner. The FTP server has the
    // server flag too, so !p.ftp is what keeps it on "Nenhum (Rede)".
    gloScanner = p.isolada || (p.servidor && !p.ftp) ? kScannerAspas : "Nenhum (Rede)";
    TFormConfiguracao d(nullptr);
    d.CarregarConfiguracaoAtual();
    d.show();
    // Pending layout and paint events are handled first, so that the picture shows the finished
    // dialog.
    QApplication::processEvents();
    EXPECT_FALSE(d.imgLogo->pixmap().isNull());
    EXPECT_FALSE(d.btnOK->icon().isNull());
    EXPECT_FALSE(SalvarCapturaTela(&d, p.nome).empty()) << p.nome;
  }
}

TEST_F(Configuracao, WithoutTheImageLibraryTheDialogStillWorks) {
  // The checks below run only when NaPastaPropria answers true; otherwise the test ends here.
  if (!NaPastaPropria()) return;
  TFormConfiguracao d(nullptr);
  d.CarregarConfiguracaoAtual();
  // Missing pictures must leave the logo and the icons empty without stopping the dialog from
  // loading.
  EXPECT_TRUE(d.imgLogo->pixmap().isNull());
  EXPECT_TRUE(d.btnOK->icon().isNull());
  d.show();
  EXPECT_EQ(d.PapelSelecionado(), PapelEstacao::Isolada);
  // The role is already selected, and clicking it again must keep it, as a radio button in a group
  // does not switch itself off.
  d.rbtStandAlone->click();
  EXPECT_EQ(d.PapelSelecionado(), PapelEstacao::Isolada);
  d.cbxScanner->setCurrentIndex(1);
  EXPECT_EQ(d.cbxScanner->currentIndex(), 1);
  EXPECT_TRUE(d.btnOK->isEnabled());
}
