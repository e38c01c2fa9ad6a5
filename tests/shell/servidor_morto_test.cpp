// The database server killed under a client mid-scan. The scan server (which serves the database)
// runs as a child process with the fake button box, an operator pressing green and the SANE test
// device; a client station, another child, has reserved the scanner. The server is killed with
// SIGKILL right after a press, while the page is being scanned and stored, and comes back on the
// same ports. Every page of the client must then be stored exactly once, or the client must have
// been told and its request discarded: no page silently lost, none scanned again into a row that
// already had its image, no reservation left stuck.
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/ui/code_button.h"
#include "shell/globais.h"
#include "shell/pool_timers.h"
#include "shell/reserva_scanner.h"
#include "shell/servidor_scanner.h"
#include "shell/timers_estacao.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/banco_teste.h"
#include "tests/support/esperar_eventos.h"
#include "tests/support/estacao_cliente_teste.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/porta_reservada.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/visao_falsa.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/operador.h"
#include "workflow/untDispositivo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kPaginas = 4;
const char* const kCliente = "CLIENTE1";

std::string env(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? v : "";
}

// The scan server station, run as a child process (skipped when run directly). It serves its
// database from ZALTOR_SM_PASTA on the ports given (0: free ones, written to portas.txt), and its
// operator presses green whenever the ready lamp is on and the reserving station has pages left.
// Each press writes "apertou <page>" to eventos.txt and each page seen stored afterwards
// "guardada <page>". It
// ends when the file "parar" appears (or after two minutes).
TEST(EstacaoServidorMorto, Servidor) {
  if (env("ZALTOR_SM_PAPEL") != "servidor") GTEST_SKIP() << "só roda como servidor de outro teste";
  const std::string pasta = env("ZALTOR_SM_PASTA");
  os::ScopedEndThrows fim;
  gloArquivoLog = pasta + "/servidor.log";
  gloDiretorioDB = pasta + "/Data/";
  UsarCredenciaisBancoTeste();
  gloEstacaoServidor = true;
  gloSessaoServidor = "sesServidor_PC";
  gloSessaoCliente = "sesClient_PC";
  ChaveDados = kChaveTeste;
  gloUsuario = "servidor";
  gloModoFTP = false;
  gloScanner = "test:0";
  gloDiretorioTemp = pasta + "/tmp/";
  fs::create_directories(gloDiretorioTemp);
  const PortasDBTeste portasDB(std::atoi(env("ZALTOR_SM_PORTA").c_str()), std::atoi(env("ZALTOR_SM_ADMIN").c_str()));
  SaneTestFolder sane("test-picture \"Color pattern\"\n");
  ScannerSaneInstalado scannerSane;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);
  InstalarRedeDB();
  std::vector<std::string> script;
  MontarScriptBanco(script);
  ASSERT_EQ(AbrirBancoEstacao("PC", kChaveTeste, script), "True");
  std::string r;
  if (env("ZALTOR_SM_SEMEAR") == "1") {
    std::string sql =
        "INSERT INTO tab_documentos VALUES (7, 'RG', 4);"
        "INSERT INTO tab_reserva VALUES (0, 'servidor', 'PC', '2026-12-17', 0, 312, '0');";
    for (int p = 1; p <= kPaginas; ++p)
      sql +=
          "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, "
          "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) VALUES (7, " +
          std::to_string(p) + ", " + TextoSQL(kCliente) + ", 'jpg', True, 150, 2, 90, 0, 0);";
    AlterarDB(nullptr, 3, "zaltor", gloArquivoLog, kChaveTeste, sql, r);
    ASSERT_EQ(r, "True");
  }
  const auto portas = engine::server::listeningPorts(*gloDBEngine);
  ASSERT_TRUE(portas);
  writeFileBytes(pasta + "/portas.tmp", std::to_string(portas->main) + " " + std::to_string(portas->admin));
  fs::rename(pasta + "/portas.tmp", pasta + "/portas.txt");

  lpt::FakePortState porta;
  FabricaPortaFalsa fabricaPorta(&porta);
  ASSERT_TRUE(CarregarDriverCaixa());
  auto& pool = PoolTimersZaltor();
  pool.RemoverTodos();
  InstalarTimersEstacao();
  pool.Adicionar(kItemReserva, 300);

  const auto faltando = [] {
    auto q = CriarQueryDB("qryFaltando");
    std::string res;
    ConsultarDB(nullptr,
                "SELECT d.dod_pagina FROM tab_documentos_digitalizados d, tab_reserva r WHERE r.res_id <> 0 AND "
                "r.res_status = 1 AND d.dod_owner = r.res_computador AND d.dod_arquivo is null",
                gloArquivoLog, "zaltor", kChaveTeste, q.get(), res);
    return res == "True" ? q->recordCount() : 0;
  };
  const auto guardada = [](const std::string& pagina) {
    auto q = CriarQueryDB("qryGuardada");
    std::string res;
    ConsultarDB(nullptr,
                "SELECT dod_pagina FROM tab_documentos_digitalizados WHERE doc_codigo = 7 AND dod_pagina = " + pagina +
                    " AND dod_arquivo is not null",
                gloArquivoLog, "zaltor", kChaveTeste, q.get(), res);
    return res == "True" && !q->isEmpty();
  };
  std::ofstream eventos(pasta + "/eventos.txt", std::ios::app);
  std::size_t escritasAoApertar = 0;
  std::string paginaApertada;
  EsperarEventos(
      [&] {
        const bool pronta = !porta.writes.empty() && porta.writes.back() == 0x01;
        const bool pressionado = (porta.status & lpt::kStatusAcknowledge) == 0;
        if (!paginaApertada.empty() && TThreadDigitalizar::Ativos() == 0 && guardada(paginaApertada)) {
          eventos << "guardada " << paginaApertada << std::endl;
          paginaApertada.clear();
        }
        if (!pressionado && pronta && TThreadDigitalizar::Ativos() == 0 && faltando() > 0 && !gloDBQuery4->eof()) {
          paginaApertada = std::to_string(gloDBQuery4->fieldByName("dod_pagina").asInteger());
          eventos << "apertou " << paginaApertada << std::endl;
          porta.SetPin(10, false);
          escritasAoApertar = porta.writes.size();
        } else if (pressionado && porta.writes.size() > escritasAoApertar) {
          porta.SetPin(10, true);
        }
        return fs::exists(pasta + "/parar");
      },
      120s);
  EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }, 30s);
  pool.RemoverTodos();
  pool.AoDisparar = nullptr;
  gloLPT.reset();
  Rotinas() = {};
  InicializaDB(nullptr, true, 1, r);
}

// The client station (skipped when run directly): reserves the scanner and waits for its pages;
// its operator answers "&Sim" when asked to try the connection again. Every message shown goes to
// resultado.txt at once (the program may end right after it).
TEST(EstacaoServidorMorto, Cliente) {
  if (env("ZALTOR_SM_PAPEL") != "cliente") GTEST_SKIP() << "só roda como cliente de outro teste";
  const std::string pasta = env("ZALTOR_SM_PASTA");
  std::ofstream saida(pasta + "/resultado.txt");
  os::ScopedEndThrows fim;
  const PortasDBTeste portasDB(std::atoi(env("ZALTOR_SM_PORTA").c_str()), std::atoi(env("ZALTOR_SM_ADMIN").c_str()));
  UsarEstacaoClienteTeste(kCliente, pasta, kChaveTeste, "maria");
  gloPermiteReconexao = true;
  gloServidorDB = "127.0.0.1";
  int falhas = 0;
  DefinirRespondedorDialogo([&](const PedidoDialogo& p) {
    saida << "mensagem=" << p.Mensagem.substr(0, p.Mensagem.find('\r')) << "\n" << std::flush;
    if (p.Mensagem.rfind("Falha de comunicação", 0) == 0) {
      ++falhas;
      std::this_thread::sleep_for(100ms);  // the operator reads before answering
      return std::string(falhas < 600 ? "mrYes" : "mrNo");
    }
    return std::string("mrOk");
  });
  InstalarRedeDB();
  std::string r;
  r = ConectarBancoCliente();
  ASSERT_EQ(r, "True");
  VisaoFalsa visao;
  gloVisaoAssistente = &visao;
  const int& avancos = visao.avancos;
  QWidget painel;
  painel.resize(600, 300);
  TVisaoReserva* v = MontarReservaScanner(&painel);
  ASSERT_TRUE(EsperarEventos([v] { return v->btnReservar->isEnabled(); }, 20s));
  v->btnReservar->click();
  saida << "reservou=1\n" << std::flush;
  // Until the pages are in, or the connection was found lost: the operator was told, the request
  // discarded and the view stopped (the wizard starts again).
  QPointer<QTimer> timer(v->Timer);
  const auto parado = [&] { return falhas > 0 && (!timer || !timer->isActive()); };
  try {
    EsperarEventos([&] { return avancos > 0 || (parado() && !EsperarEventos([&] { return !parado(); }, 2s)); }, 60s);
  } catch (const os::ProcessEndRequested&) {
    saida << "finalizado=1\n";
  }
  saida << "avancos=" << avancos << "\nfalhas=" << falhas << "\n" << std::flush;
  Rotinas() = {};
  gloVisaoAssistente = nullptr;
  InicializaDB(nullptr, false, 1, r);
}

class ServidorMorto : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> filho(const std::string& papel, const std::string& pasta, int porta, int admin,
                                      bool semear = false) {
    setenv("ZALTOR_SM_PAPEL", papel.c_str(), 1);
    setenv("ZALTOR_SM_PASTA", pasta.c_str(), 1);
    setenv("ZALTOR_SM_PORTA", std::to_string(porta).c_str(), 1);
    setenv("ZALTOR_SM_ADMIN", std::to_string(admin).c_str(), 1);
    setenv("ZALTOR_SM_SEMEAR", semear ? "1" : "0", 1);
    auto f = std::make_unique<ChildProcess>(std::vector<std::string>{
        fs::read_symlink("/proc/self/exe").string(),
        "--gtest_filter=EstacaoServidorMorto." + std::string(papel == "servidor" ? "Servidor" : "Cliente")});
    for (const char* v :
         {"ZALTOR_SM_PAPEL", "ZALTOR_SM_PASTA", "ZALTOR_SM_PORTA", "ZALTOR_SM_ADMIN", "ZALTOR_SM_SEMEAR"})
      unsetenv(v);
    return f;
  }

  // The server's events so far.
  std::vector<std::string> eventos(const std::string& pasta) {
    std::vector<std::string> r;
    std::ifstream f(pasta + "/eventos.txt");
    std::string linha;
    while (std::getline(f, linha)) r.push_back(linha);
    return r;
  }
  static int contar(const std::vector<std::string>& linhas, const std::string& prefixo) {
    return static_cast<int>(
        std::count_if(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.rfind(prefixo, 0) == 0; }));
  }

  void rodar(bool congelarCliente);

  TempDir dir;
};

// congelarCliente: the client is held still (SIGSTOP) from just before the kill until the server is
// back and has freed its reservation, so that it never sees the server gone meanwhile.
void ServidorMorto::rodar(bool congelarCliente) {
  const std::string pastaServidor = dir.file("servidor");
  const std::string pastaCliente = dir.file("cliente");
  fs::create_directories(pastaServidor);
  fs::create_directories(pastaCliente);

  auto servidor = filho("servidor", pastaServidor, 0, 0, true);
  ASSERT_TRUE(EsperarEventos([&] { return fs::exists(pastaServidor + "/portas.txt"); }, 60s)) << servidor->readLine(1s);
  std::istringstream portas(readFileBytes(pastaServidor + "/portas.txt"));
  int porta = 0, admin = 0;
  portas >> porta >> admin;
  auto cliente = filho("cliente", pastaCliente, porta, admin);

  // The second press: the server is killed while that page is scanned and stored.
  ASSERT_TRUE(EsperarEventos([&] { return contar(eventos(pastaServidor), "apertou") >= 2; }, 60s))
      << readFileBytes(pastaCliente + "/resultado.txt");
  if (congelarCliente) ::kill(cliente->pid(), SIGSTOP);
  std::this_thread::sleep_for(60ms);
  ::kill(servidor->pid(), SIGKILL);
  ASSERT_TRUE(servidor->waitExit(10s));
  // The ports stay the server's while it is down: nothing else on the machine, the client's own
  // reconnect attempts included, takes them meanwhile.
  PortaReservada reservaPorta(porta), reservaAdmin(admin);
  const std::size_t linhasAntes = eventos(pastaServidor).size();

  // The server comes back on the same ports and goes on.
  fs::remove(pastaServidor + "/portas.txt");
  servidor = filho("servidor", pastaServidor, porta, admin);
  ASSERT_TRUE(EsperarEventos([&] { return fs::exists(pastaServidor + "/portas.txt"); }, 60s));
  reservaPorta.liberar();
  reservaAdmin.liberar();
  if (congelarCliente) {
    // The client lost its session with the server that died: the server that came back scans
    // nothing for it and frees its reservation, in its log.
    const auto liberada = [&] {
      std::error_code ec;
      return fs::exists(pastaServidor + "/servidor.log", ec) &&
             windows1252ToUtf8(readFileBytes(pastaServidor + "/servidor.log"))
                     .find("Reserva do scanner liberada: estação \"CLIENTE1\"") != std::string::npos;
    };
    const bool livre = EsperarEventos(liberada, 60s);
    const auto depois = eventos(pastaServidor);
    int apertosDepois = 0;
    for (std::size_t i = linhasAntes; i < depois.size(); ++i)
      if (depois[i].rfind("apertou", 0) == 0) ++apertosDepois;
    ::kill(cliente->pid(), SIGCONT);
    EXPECT_TRUE(livre) << "the server that came back did not free the reservation of a client without session";
    EXPECT_EQ(apertosDepois, 0) << "the server scanned for a client without its session";
  }
  const bool clienteAcabou = EsperarEventos([&] { return cliente->waitExit(1ms).has_value(); }, 120s);
  // Let the server print what it stored last, then stop it and read the database it served.
  std::this_thread::sleep_for(1500ms);
  writeFileBytes(pastaServidor + "/parar", "");
  EXPECT_TRUE(servidor->waitExit(60s));
  const auto linhas = eventos(pastaServidor);
  ASSERT_TRUE(clienteAcabou) << "the client did not end";
  const std::string resultado = readFileBytes(pastaCliente + "/resultado.txt");

  // Pages seen stored before the kill are never pressed for again.
  std::set<std::string> guardadasAntes;
  for (std::size_t i = 0; i < linhasAntes; ++i)
    if (linhas[i].rfind("guardada ", 0) == 0) guardadasAntes.insert(linhas[i].substr(9));
  int reescaneadas = 0;
  for (std::size_t i = linhasAntes; i < linhas.size(); ++i)
    if (linhas[i].rfind("apertou ", 0) == 0 && guardadasAntes.count(linhas[i].substr(8))) ++reescaneadas;

  PortasDBTeste portasLivres;
  gloArquivoLog = dir.file("leitura.log");
  gloDiretorioDB = pastaServidor + "/Data/";
  UsarCredenciaisBancoTeste();
  gloEstacaoServidor = true;
  gloSessaoServidor = "sesLeitura";
  ASSERT_EQ(AbrirBancoEstacao("PC", kChaveTeste), "True");
  auto contarSql = [](const std::string& sql) {
    return static_cast<int>(std::get<std::int64_t>(gloDBSession->execute("zaltor", sql).rows.at(0).at(0)));
  };
  const int linhasPagina = contarSql("SELECT count(*) FROM tab_documentos_digitalizados");
  const int comImagem = contarSql("SELECT count(*) FROM tab_documentos_digitalizados WHERE dod_arquivo is not null");
  const int reservas = contarSql("SELECT count(*) FROM tab_reserva WHERE res_id <> 0");
  std::string r;
  InicializaDB(nullptr, true, 1, r);

  const bool avancou = resultado.find("avancos=1") != std::string::npos;
  const bool avisado = resultado.find("mensagem=Falha de comunicação") != std::string::npos;
  // The client's program ended on a statement that met the dead server: it said why first.
  const auto estadoCliente = cliente->waitExit(1ms);
  const bool encerrado =
      resultado.find("finalizado=1") != std::string::npos || (estadoCliente && WIFSIGNALED(*estadoCliente));
  std::printf(
      "Servidor de banco morto no meio da digitalização%s: %d páginas, %d guardadas pelo servidor (%d antes da "
      "queda), %d com imagem no fim, %d linhas restantes, %d redigitalizadas, cliente %s\n",
      congelarCliente ? " (cliente parado durante a queda)" : "", kPaginas, contar(linhas, "guardada"),
      static_cast<int>(guardadasAntes.size()), comImagem, linhasPagina, reescaneadas,
      avancou ? "concluiu"
              : (encerrado ? "avisado e encerrado" : (avisado ? "avisado e pedido descartado" : "sem aviso")));
  std::string todasLinhas;
  for (const auto& l : linhas) todasLinhas += l + "\n";
  EXPECT_EQ(reescaneadas, 0) << "a page stored before the kill was scanned again\n" << todasLinhas;
  if (avancou) {
    // Every page stored once, and the reservation ended.
    EXPECT_EQ(linhasPagina, kPaginas);
    EXPECT_EQ(comImagem, kPaginas);
    EXPECT_EQ(reservas, 0) << "a reservation was left behind\n" << resultado;
  } else if (encerrado) {
    // The program said why and ended: the request stays as it was for the next start, every page
    // row still there.
    EXPECT_NE(resultado.find("mensagem="), std::string::npos) << "the client ended without a word\n" << resultado;
    EXPECT_EQ(linhasPagina, kPaginas) << resultado;
  } else {
    // The client was told and discarded its request: no half-stored request, no reservation stays.
    EXPECT_TRUE(avisado) << "the client was never told\n" << resultado;
    EXPECT_EQ(linhasPagina, 0) << resultado;
    EXPECT_EQ(reservas, 0) << "a reservation was left behind\n" << resultado;
  }
}

TEST_F(ServidorMorto, PagesAreStoredOnceOrTheClientIsToldAfterTheServerIsKilledMidScan) { rodar(false); }

TEST_F(ServidorMorto, ServerBackOnItsPortsScansNothingForAClientWithoutItsSessionAndFreesItsReservation) {
  rodar(true);
}

// What the restarted server finds, in one process: a reservation left at state 2 by the server
// that died, and pages already stored.
class ServidorReiniciado : public BancoTeste {
 protected:
  void SetUp() override {
    BancoTeste::SetUp();
    std::vector<std::string> script;
    MontarScriptBanco(script);
    ASSERT_EQ(abrirServidor(script), "True");
    ChaveDados = kChaveTeste;
    gloModoFTP = false;
    std::string sql =
        "INSERT INTO tab_documentos VALUES (7, 'RG', 4);"
        "INSERT INTO tab_reserva (res_usuario, res_computador, res_hora, res_status, res_versaoexe, res_statusbkp) "
        "VALUES ('maria', 'CLIENTE1', '2026-12-17', 2, 312, '0');";
    for (int p = 1; p <= 3; ++p)
      sql +=
          "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, "
          "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) VALUES (7, " +
          std::to_string(p) + ", 'CLIENTE1', 'jpg', True, 50, 1, 80, 0, 0);";
    ASSERT_EQ(alterar(sql), "True");
    ResponderDialogos(pedidos, respostas);
    ASSERT_TRUE(CarregarDriverCaixa());
    porta.writes.clear();
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    pool.Adicionar(kItemReserva, 500);
    pool.Habilitar(kItemReserva, false);
  }
  void TearDown() override {
    PoolTimersZaltor().RemoverTodos();
    gloLPT.reset();
    DefinirRespondedorDialogo(nullptr);
    BancoTeste::TearDown();
  }
  int status() {
    return static_cast<int>(
        std::get<std::int64_t>(cru("SELECT res_status FROM tab_reserva WHERE res_id <> 0").rows.at(0).at(0)));
  }

  lpt::FakePortState porta;
  FabricaPortaFalsa fabricaPorta{&porta};
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
};

TEST_F(ServidorReiniciado, AReservationLeftScanningWaitsAgainAtTheFirstPageWithoutImage) {
  ASSERT_EQ(alterar("UPDATE tab_documentos_digitalizados SET dod_arquivo = 'x' WHERE dod_pagina = 1"), "True");
  tmrZaltorTimer(kItemReserva);
  EXPECT_EQ(status(), 1);
  EXPECT_EQ(porta.writes, (std::vector<uint8_t>{0x01}));
  EXPECT_TRUE(PoolTimersZaltor().Existe(kItemDispositivo));
  ASSERT_FALSE(gloDBQuery4->eof());
  EXPECT_EQ(gloDBQuery4->fieldByName("dod_pagina").asInteger(), 2);
}

TEST_F(ServidorReiniciado, AReservationWhosePagesAreAllStoredLightsNothing) {
  ASSERT_EQ(alterar("UPDATE tab_documentos_digitalizados SET dod_arquivo = 'x'"), "True");
  tmrZaltorTimer(kItemReserva);
  EXPECT_TRUE(porta.writes.empty());
  EXPECT_FALSE(PoolTimersZaltor().Existe(kItemDispositivo));
  EXPECT_TRUE(PoolTimersZaltor().Habilitado(kItemReserva));
}

}  // namespace
