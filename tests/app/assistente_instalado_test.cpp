// The wizard on the main form as the program wires it: its install step fills every routine, the
// test fills none. A client station reserves the scan server's scanner and moves on by itself
// once its last page lands, whether the server scans it on SANE's test device at a press of the
// box's green button or a network scanner delivers it into the server's FTP folder; a mass scan
// whose operator chooses to index now moves on to the indexing screen; closing the contract form
// still sends the stored contracts and starts the wizard again. The client runs as a child
// process of this program with its own computer name, folders and remote session.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/instalar_zaltor.h"
#include "contract/untContratoVexa.h"
#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/rotinas.h"
#include "platform/engine/server/engine_server.h"
#include "platform/ui/code_button.h"
#include "shell/botoes_assistente.h"
#include "shell/digitalizacao.h"
#include "shell/globais.h"
#include "shell/pool_timers.h"
#include "shell/servidor_scanner.h"
#include "shell/untZaltor.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/banco_teste.h"
#include "tests/support/esperar_eventos.h"
#include "tests/support/estacao_cliente_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/nome_computador_teste.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/paginas_teste.h"
#include "tests/workflow/regras_teste.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"
#include "workflow/untDispositivo.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace paginas_teste;
using namespace regras_teste;

const std::string kChaveBase = "frase base do teste do programa";

std::string tela(int codigo, const std::string& titulo) {
  return "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (" +
         std::to_string(codigo) + ", '" + titulo + "', 'Siga as instruções.', '');" +
         "INSERT INTO tab_regra_tela (reg_codigo, tel_codigo) VALUES (1, " + std::to_string(codigo) + ")";
}

std::string acaoOpcao(int codigo, int opcao, int tipo, int destino) {
  return "INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino, opa_menssagem) VALUES (" +
         std::to_string(codigo) + ", " + std::to_string(opcao) + ", " + std::to_string(tipo) + ", " +
         std::to_string(destino) + ", '')";
}

std::string acaoGrupo(int codigo, int grupo, int destino) {
  return "INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (" +
         std::to_string(codigo) + ", " + std::to_string(grupo) + ", 1, " + std::to_string(destino) + ")";
}

// The rules: on screen 1 the first option leads to the scanning screen 2, the second to the
// mass-scan screen 4, the third to screen 6, whose option opens contract form 001. Screen 2 moves
// on to screen 3, screen 4 to the mass-indexing screen 5.
std::vector<std::string> regras() {
  return {
      "INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini, par_codigo) "
      "VALUES (1, 1, 0, 7, 1, 1)",
      "INSERT INTO tab_parametros (par_codigo, par_nome, par_imei) VALUES (1, 'Demo', False)",
      tela(1, "Atendimento"),
      grupo(10, "Serviço", 1, "RADIO", 1),
      opcao(101, "Digitalizar no servidor"),
      opcao(102, "Digitalização em massa"),
      opcao(103, "Contrato"),
      ligar(10, 101, 1),
      ligar(10, 102, 2),
      ligar(10, 103, 3),
      acaoOpcao(1, 101, 1, 2),
      acaoOpcao(2, 102, 1, 4),
      acaoOpcao(3, 103, 1, 6),
      tela(2, "Digitalização"),
      grupo(20, "Páginas", 1, "DIGITALIZADOR", 2),
      acaoGrupo(1, 20, 3),
      tela(3, "Conferência"),
      grupo(30, "Conferência", 1, "RADIO", 3),
      opcao(301, "Conferido"),
      ligar(30, 301, 1),
      tela(4, "Digitalização em massa"),
      grupo(40, "Lote", 1, "DIGMASSA", 4),
      acaoGrupo(2, 40, 5),
      tela(5, "Indexação"),
      grupo(50, "Indexação", 1, "INDMASSA", 5),
      tela(6, "Contrato"),
      grupo(60, "Contrato", 1, "RADIO", 6),
      opcao(601, "Preencher contrato"),
      ligar(60, 601, 1),
      acaoOpcao(4, 601, 8, 0),
      "INSERT INTO tab_documentos VALUES (7, 'RG', 2)",
      "INSERT INTO tab_documentos VALUES (9, 'CPF', 1)",
  };
}

std::string executar(const std::vector<std::string>& linhas) {
  for (const std::string& sql : linhas) {
    std::string r;
    AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog,
              sql.find("tab_parametros") != std::string::npos ? ChaveBase : ChaveDados, sql, r);
    if (r != "True") return sql + ": " + r;
  }
  return "True";
}

// The main form of this station with the rules loaded and the first screen shown, as the
// initialisation leaves it.
std::string abrirFormulario() {
  frmZaltorQZ = new TfrmZaltorQZ;
  std::string r;
  CarregarTelas(frmZaltorQZ, gloArquivoLog, gloNomeDB, r, {});
  if (r != "True") return r;
  IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
  MostrarPrimeiraTela(LocalizarTela(gloTelaInicial));
  return "True";
}

void fecharFormulario() {
  delete frmZaltorQZ;
  frmZaltorQZ = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  gloTelas.clear();
  gloSequencia.clear();
  gloTopo = 0;
}

// The code of the screen the wizard shows.
int telaMostrada() {
  const int t = TelaAtual();
  return t < 0 ? -1 : gloTelas[static_cast<std::size_t>(t)].Codigo;
}

// A button of the shown screen, by its object name.
QAbstractButton* botaoDaTela(const char* nome) {
  return frmZaltorQZ->sbxCentral->widget()->findChild<QAbstractButton*>(QString::fromLatin1(nome));
}

// Chooses option Item of the first screen's radio group and clicks Avançar.
void escolherEAvancar(int Item) {
  gloVisaoAssistente->Marcar(0, Item, true);
  frmZaltorQZ->btnAvancar->click();
}

// ---- The client station ------------------------------------------------------------------------

// The client station, run as a child process of this program (skipped when run directly): it
// walks to the scanning screen, reserves the server's scanner and waits for the wizard to move on.
TEST(ClienteInstalado, Filho) {
  const char* pastaAmbiente = std::getenv("ZALTOR_CLIENTE_PASTA");
  if (!pastaAmbiente) GTEST_SKIP() << "só roda como estação cliente de outro teste";
  const std::string pasta = pastaAmbiente;
  const std::string nome = std::getenv("ZALTOR_CLIENTE_NOME");
  std::ofstream saida(pasta + "/resultado.txt");
  // The program's own wiring, before the test's stand-ins take their places in it.
  InstalarZaltor(Rotinas());
  os::ScopedEndThrows fim;
  const PortasDBTeste portasDB(std::atoi(std::getenv("ZALTOR_CLIENTE_PORTA")),
                               std::atoi(std::getenv("ZALTOR_CLIENTE_ADMIN")));
  UsarEstacaoClienteTeste(nome, pasta, kChaveTeste, "maria");
  ChaveBase = kChaveBase;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);

  std::string r;
  r = ConectarBancoCliente();
  ASSERT_EQ(r, "True");
  ASSERT_EQ(abrirFormulario(), "True");
  ASSERT_EQ(executar({sqlPaginas(nome)}), "True");

  escolherEAvancar(0);
  QCoreApplication::processEvents();
  saida << "tela=" << telaMostrada() << "\n" << std::flush;
  QAbstractButton* reservar = botaoDaTela("btnReservarScanner");
  ASSERT_NE(reservar, nullptr);
  ASSERT_TRUE(EsperarEventos([reservar] { return reservar->isEnabled(); }));
  reservar->click();
  EsperarEventos([] { return telaMostrada() == 3; }, 90s);
  saida << "tela=" << telaMostrada() << "\n";
  for (const auto& p : pedidos) saida << "mensagem=" << p.Mensagem << "\n";
  saida.close();
  fecharFormulario();
  InicializaDB(nullptr, false, 1, r);
}

// ---- The scan server and the stand-alone station ----------------------------------------------

class ProgramaInstalado : public BancoTeste {
 protected:
  void SetUp() override {
    // The program's wiring, before the database first opens (as main does); then free ports in
    // place of the network's that it installed.
    InstalarZaltor(Rotinas());
    portasDB.emplace();
    BancoTeste::SetUp();
    std::vector<std::string> script;
    MontarScriptBanco(script);
    ASSERT_EQ(abrirServidor(script), "True");
    ChaveDados = kChaveTeste;
    ChaveBase = kChaveBase;
    gloUsuario = "operador";
    gloVersaoSistema = 312;
    gloDiretorioTemp = dir.file("tmp") + "/";
    gloDiretorioFTP = dir.file("FTP") + "/";
    fs::create_directories(gloDiretorioTemp);
    fs::create_directories(gloDiretorioFTP);
    ASSERT_EQ(executar(regras()), "True");
    ASSERT_EQ(alterar("INSERT INTO tab_reserva VALUES (0, 'servidor', 'PC', '2026-12-17', 0, 312, '0')"), "True");
    ResponderDialogos(pedidos, respostas);
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const auto& p : pedidos) std::cerr << "mensagem: " << p.Mensagem << "\n";
      std::cerr << log();
    }
    EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }, 30s);
    AguardarThreadsEnvio(30s);
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    if (frmZaltorQZ) fecharFormulario();
    gloLPT.reset();
    DefinirRespondedorDialogo(nullptr);
    DefinirNomeComputador("");
    BancoTeste::TearDown();
    engine::server::uninstall();
  }

  // Starts the client station named nome in a folder of its own.
  std::unique_ptr<ChildProcess> cliente(const std::string& nome) {
    const auto portas = engine::server::listeningPorts(*gloDBEngine);
    EXPECT_TRUE(portas);
    pastaCliente = dir.file("cliente-" + nome);
    fs::create_directories(pastaCliente);
    setenv("ZALTOR_CLIENTE_PASTA", pastaCliente.c_str(), 1);
    setenv("ZALTOR_CLIENTE_NOME", nome.c_str(), 1);
    setenv("ZALTOR_CLIENTE_PORTA", std::to_string(portas->main).c_str(), 1);
    setenv("ZALTOR_CLIENTE_ADMIN", std::to_string(portas->admin).c_str(), 1);
    auto filho = std::make_unique<ChildProcess>(
        std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=ClienteInstalado.Filho"});
    for (const char* v :
         {"ZALTOR_CLIENTE_PASTA", "ZALTOR_CLIENTE_NOME", "ZALTOR_CLIENTE_PORTA", "ZALTOR_CLIENTE_ADMIN"})
      unsetenv(v);
    return filho;
  }

  std::string resultadoCliente() {
    std::error_code ec;
    const std::string arquivo = pastaCliente + "/resultado.txt";
    return fs::exists(arquivo, ec) ? readFileBytes(arquivo) : "";
  }
  std::string registroCliente() {
    std::error_code ec;
    const std::string arquivo = pastaCliente + "/zaltor.log";
    return fs::exists(arquivo, ec) ? windows1252ToUtf8(readFileBytes(arquivo)) : "(sem log)";
  }

  int paginasSemImagem(const std::string& dono) {
    auto q = CriarQueryDB("qryFaltam");
    EXPECT_EQ(
        consultar("SELECT doc_codigo FROM tab_documentos_digitalizados WHERE dod_arquivo is null AND dod_owner = " +
                      TextoSQL(dono),
                  q.get()),
        "True");
    return q->recordCount();
  }
  // The clients' reservations; only those in that state when it is given.
  int reservas(int estado = -1) {
    auto q = CriarQueryDB("qryReservas");
    EXPECT_EQ(consultar("SELECT res_status FROM tab_reserva WHERE res_id <> 0" +
                            (estado < 0 ? std::string() : " AND res_status = " + std::to_string(estado)),
                        q.get()),
              "True");
    return q->recordCount();
  }

  // The station becomes a scan server: its timer items watch the reservations.
  void ligarServidor(bool ModoFTP) {
    gloEstacaoServidor = true;
    gloEstacaoIsolada = false;
    gloModoFTP = ModoFTP;
    gloScanner = "test:0";
    if (!ModoFTP) {
      fabricaPorta.emplace(&porta);
      ASSERT_TRUE(CarregarDriverCaixa());
    }
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    pool.Adicionar(kItemReserva, 500);
  }

  lpt::FakePortState porta;
  std::optional<FabricaPortaFalsa> fabricaPorta;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  std::string pastaCliente;
  os::ScopedEndThrows fimLancaExcecao;
  std::optional<PortasDBTeste> portasDB;
};

// The operator at the server presses the green button while the ready lamp is on; each press
// scans one page of the client's request on SANE's test device.
TEST_F(ProgramaInstalado, TheClientMovesOnByItselfWhenTheServerScannedItsLastPage) {
  SaneTestFolder sane;
  ligarServidor(false);
  auto filho = cliente("CLIENTE1");
  std::size_t escritasAoApertar = 0;
  const bool acabou = EsperarEventos(
      [&] {
        const bool pronta = !porta.writes.empty() && porta.writes.back() == 0x01;
        const bool pressionado = (porta.status & lpt::kStatusAcknowledge) == 0;
        if (!pressionado && pronta && paginasSemImagem("CLIENTE1") > 0) {
          porta.SetPin(10, false);
          escritasAoApertar = porta.writes.size();
        } else if (pressionado && porta.writes.size() > escritasAoApertar) {
          porta.SetPin(10, true);
        }
        return filho->waitExit(2ms).has_value();
      },
      150s);
  ASSERT_TRUE(acabou) << registroCliente();
  porta.SetPin(10, true);
  EXPECT_EQ(resultadoCliente(), "tela=2\ntela=3\n") << registroCliente();
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 0);
  EXPECT_EQ(reservas(), 0);
  EXPECT_TRUE(pedidos.empty());
}

// A network scanner delivers every page into the FTP folder; the server stores each one as the
// reserving client's current page.
TEST_F(ProgramaInstalado, TheClientMovesOnByItselfWhenTheLastPageArrivedOverFTP) {
  ligarServidor(true);
  auto filho = cliente("CLIENTE1");
  // A page of noise, well over the 10 KB below which a delivery is thrown away.
  QImage pagina(400, 300, QImage::Format_RGB32);
  QRandomGenerator ruido(7);
  for (int y = 0; y < pagina.height(); ++y)
    for (int x = 0; x < pagina.width(); ++x) pagina.setPixel(x, y, ruido.generate() | 0xFF000000u);
  int entregues = 0;
  const bool acabou = EsperarEventos(
      [&] {
        // One page at a time, while the reservation waits for its pages and the folder is empty
        // (a bounded number of deliveries: three pages, and a spare for one that the server's
        // hand-over to its intake clears away).
        std::error_code ec;
        if (reservas(1) == 1 && paginasSemImagem("CLIENTE1") > 0 && fs::is_empty(gloDiretorioFTP, ec) &&
            entregues < 3 + 2) {
          const std::string nome = gloDiretorioFTP + "pagina" + std::to_string(++entregues) + ".jpg";
          pagina.save(QString::fromStdString(nome + ".parte"), "JPG");
          fs::rename(nome + ".parte", nome, ec);
        }
        return filho->waitExit(2ms).has_value();
      },
      150s);
  ASSERT_TRUE(acabou) << registroCliente();
  EXPECT_EQ(resultadoCliente(), "tela=2\ntela=3\n") << registroCliente();
  EXPECT_EQ(paginasSemImagem("CLIENTE1"), 0);
  EXPECT_EQ(reservas(), 0);
}

// A stand-alone station scans a stack through SANE's test feeder and builds its waiting packages;
// "Sim" to indexing now shows the mass-indexing screen, ready to index the first package.
TEST_F(ProgramaInstalado, AFinishedMassScanMovesOnToTheIndexingScreen) {
  SaneTestFolder sane("test-picture \"Color pattern\"\n");
  gloEstacaoServidor = false;
  gloEstacaoIsolada = true;
  gloScanner = "test:0";
  const std::string eu = NomeComputadorTeste();
  ASSERT_EQ(executar({sqlPaginas(eu, 150, 2),
                      "INSERT INTO tab_pacotes (pac_owner, pac_status, pac_tipo, pac_usuario, pac_pdv, "
                      "pac_versao, pac_tentativas) VALUES (" +
                          TextoSQL(eu) + ", -1, 'N', 'operador', 'PDV1', '5.1', 0)"}),
            "True");
  ASSERT_EQ(abrirFormulario(), "True");
  escolherEAvancar(1);
  ASSERT_EQ(telaMostrada(), 4);
  QAbstractButton* digitalizar = botaoDaTela("btnDigitalizar");
  QAbstractButton* finalizar = botaoDaTela("btnFinalizar");
  ASSERT_NE(digitalizar, nullptr);
  ASSERT_NE(finalizar, nullptr);
  digitalizar->click();
  ASSERT_TRUE(finalizar->isEnabled()) << (pedidos.empty() ? std::string() : pedidos.back().Mensagem);
  respostas.push_back("mrYes");
  finalizar->click();
  QCoreApplication::processEvents();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos.back().Mensagem, "Deseja indexar digitalizações agora?");
  EXPECT_EQ(telaMostrada(), 5);
  EXPECT_TRUE(gloIndexacaoMassa);
  EXPECT_TRUE(frmZaltorQZ->btnAvancar->isEnabled());
  EXPECT_TRUE(frmZaltorQZ->btnVoltar->isEnabled());
}

// Closing the contract form without completing it still sends the stored contracts and starts
// the wizard again.
TEST_F(ProgramaInstalado, ClosingTheContractFormStillSendsTheContractsAndRestarts) {
  HttpsTestService servico;
  servico->addRule([](const archive_service::ReceivedRequest& r) -> std::optional<archive_service::ServiceReply> {
    if (r.endpoint != "recepcao" || r.value("cod") != "21") return std::nullopt;
    return archive_service::ServiceReply::text("recebido@enviook900|15/12/2026|08:00:00");
  });
  gloUrlDestinoPacote = servico.url("/recepcao");
  gloTamanhoPacote = 5000000;
  gloEstacaoServidor = false;
  gloEstacaoIsolada = true;
  gloDiretorioExe = dir.file("programa") + "/";
  fs::create_directories(gloDiretorioExe);
  writeFileBytes(gloDiretorioExe + "001.zlt", "%PDF-1.4\n");
  // A contract the form stored earlier, waiting for its upload.
  ASSERT_EQ(alterar("INSERT INTO tab_contrato (con_tipo, con_cpfcnpj) VALUES (1, '52998224725')"), "True");
  writeFileBytes(dir.file("script.sql"), std::string(3000, 'c'));
  std::string r;
  InserirArquivoDB(nullptr, gloNomeDB, "tab_contrato", "con_tipo = 1", "con_arquivo", dir.file("script.sql"),
                   gloArquivoLog, ChaveDados, r);
  ASSERT_EQ(r, "True");

  ASSERT_EQ(abrirFormulario(), "True");
  escolherEAvancar(2);
  ASSERT_EQ(telaMostrada(), 6);
  // The operator closes the form as soon as it shows.
  bool fechado = false;
  QTimer fechar;
  QObject::connect(&fechar, &QTimer::timeout, [&fechado] {
    if (auto* contrato = qobject_cast<TfrmContratoVexa*>(QApplication::activeModalWidget())) {
      contrato->imgExitHOClick();
      fechado = true;
    }
  });
  fechar.start(20);
  frmZaltorQZ->btnAvancar->click();
  fechar.stop();
  EXPECT_TRUE(fechado);
  EXPECT_EQ(telaMostrada(), 1);
  EXPECT_EQ(gloTopo, 0);
  ASSERT_TRUE(AguardarThreadsEnvio(60s));
  const auto envios = servico->received("recepcao");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(envios[0].value("cpfcnpj"), "52998224725");
  gloUrlDestinoPacote.clear();
}

}  // namespace
