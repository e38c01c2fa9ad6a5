// The main form's status strips: the connection probe against a version service on loopback, the
// colours, the status line by sender and history, and the station's timer pool.
#include "shell/status_estacao.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "database/untBancoDadosDBISAM.h"
#include "platform/ui/panel.h"
#include "workflow/configuracao_estacao.h"
#include "shell/globais.h"
#include "shell/pool_timers.h"
#include "shell/untZaltor.h"
#include "tests/support/temp_dir.h"
#include "workflow/assistente.h"
#include "shell/controles_codigo.h"
#include "workflow/estado_conexao.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace {

// A plain HTTP service on a free loopback port that answers every request with one body and keeps
// the requests it got.
class ServicoVersao {
 public:
  // The zeroed address leaves the port at 0, so bind takes any free one and getsockname reads back
  // which. The thread starts last, once the socket listens and the port is known, so a client that
  // uses url() finds the service already reachable.
  explicit ServicoVersao(std::string resposta) : resposta_(std::move(resposta)) {
    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    ::listen(escuta_, 8);
    socklen_t tamanho = sizeof endereco;
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    porta_ = ntohs(endereco.sin_port);
    thread_ = std::thread([this] { atender(); });
  }
  // The order matters: raise the flag, wait for the thread, then close the listening socket.
  // Closed earlier, its descriptor could still be polled by the thread, or already belong to
  // something else.
  ~ServicoVersao() {
    parar_ = true;
    thread_.join();
    ::close(escuta_);
  }

  std::string url(const std::string& resto) const { return "http://127.0.0.1:" + std::to_string(porta_) + resto; }
  // Returns a copy taken under the lock, because the service thread may append while the test
  // reads.
  std::vector<std::string> pedidos() const {
    std::lock_guard lock(mutex_);
    return pedidos_;
  }

 private:
  // Serves one connection at a time, on the service thread, until the destructor raises the flag.
  void atender() {
    while (!parar_) {
      pollfd p{escuta_, POLLIN, 0};
      // The 50 ms limit brings the loop back to the flag when nobody connects, which keeps the
      // join in the destructor short.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(escuta_, nullptr, nullptr);
      if (c < 0) continue;
      std::string pedido;
      char bloco[4096];
      // Headers, then as many body bytes as Content-Length says; bounded by a short time-out.
      for (;;) {
        pollfd q{c, POLLIN, 0};
        // On a 2 s silence, as on a closed connection, the loop ends and whatever arrived is still
        // recorded and answered.
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(c, bloco, sizeof bloco, 0);
        if (n <= 0) break;
        pedido.append(bloco, static_cast<std::size_t>(n));
        // Searches everything received so far, since the blank line that ends the headers may be
        // split between two reads.
        const auto fim = pedido.find("\r\n\r\n");
        if (fim == std::string::npos) continue;
        std::size_t corpo = 0;
        const auto cl = pedido.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; stoul stops at the carriage return after the
        // digits. A match beyond the headers is body text and does not count.
        if (cl != std::string::npos && cl < fim) corpo = std::stoul(pedido.substr(cl + 16));
        // The 4 is the blank-line mark itself: with headers ending at 100 and a body of 21 bytes,
        // the request is complete at 125 bytes. Without a length header the body counts as empty.
        if (pedido.size() >= fim + 4 + corpo) break;
      }
      {
        // Recorded before the reply goes out, so a caller that has its answer already finds its
        // request in pedidos().
        std::lock_guard lock(mutex_);
        pedidos_.push_back(pedido);
      }
      const std::string r =
          "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(resposta_.size()) +
          "\r\nConnection: close\r\n\r\n" + resposta_;
      ::send(c, r.data(), r.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  std::string resposta_;
  int escuta_ = -1;
  int porta_ = 0;
  // Written by the test's thread and read by the service thread, hence atomic.
  std::atomic<bool> parar_{false};
  std::thread thread_;
  // Mutable so that the const pedidos() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> pedidos_;
};

// Gives each test a fresh main form and a log in its own temporary folder, and puts back the
// globals that the status code reads, since these outlive a test.
class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gloArquivoLog = dir.file("zaltor.log");
    frmZaltorQZ = new TfrmZaltorQZ;
    gloConexaoOnline = false;
    gloInspecaoOnline = false;
    gloParInspecaoOnline = true;
  }
  // Clears the screens, the sequence and the look-back distance, which would otherwise decide the
  // status line of the next test.
  void TearDown() override {
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    gloRecuoStatus = 1;
  }
  std::string painelConexao() const { return frmZaltorQZ->pnlStatusConexao->text().toStdString(); }
  QColor corConexao() const { return frmZaltorQZ->pnlStatusConexao->palette().color(QPalette::WindowText); }
  std::string status() const { return frmZaltorQZ->pnlInformacoesAdd->text().toStdString(); }

  TempDir dir;
};

TEST_F(StatusTest, ProbeTurnsGreenOnceAndStaysSo) {
  {
    ServicoVersao servico("ok:1234|1|3900");
    gloUrlVersaoExe = servico.url("/versao?tipo=exe&cliente=DEMO");
    TestarConexaoWEB();
    EXPECT_EQ(painelConexao(), "  Conexão OK.");
    EXPECT_EQ(corConexao(), QColor(0, 128, 0));
    EXPECT_TRUE(gloConexaoOnline);
    EXPECT_TRUE(gloInspecaoOnline);
    const auto pedidos = servico.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    // rfind with position 0 is a prefix test. The address's query string must leave the request
    // line and travel as the form body, checked below.
    EXPECT_EQ(pedidos[0].rfind("POST /versao HTTP/1.1\r\n", 0), 0u) << pedidos[0];
    EXPECT_NE(pedidos[0].find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    const std::string corpo = "\r\n\r\ntipo=exe&cliente=DEMO";
    EXPECT_EQ(pedidos[0].substr(pedidos[0].size() - corpo.size()), corpo);

    // The connection is already confirmed, so this call must send nothing: the count stays at 1.
    TestarConexaoWEB();
    EXPECT_EQ(servico.pedidos().size(), 1u);
  }
  // The service is gone: the panel and the flags keep what the first answer gave.
  TestarConexaoWEB();
  EXPECT_EQ(painelConexao(), "  Conexão OK.");
  EXPECT_TRUE(gloConexaoOnline);
}

TEST_F(StatusTest, InspectionFollowsTheParameterOnlyWhileOnline) {
  gloParInspecaoOnline = false;
  ServicoVersao servico("ok:1|0|1");
  gloUrlVersaoExe = servico.url("/versao");
  TestarConexaoWEB();
  EXPECT_TRUE(gloConexaoOnline);
  EXPECT_FALSE(gloInspecaoOnline);
}

TEST_F(StatusTest, AnyOtherReplyLeavesTheConnectionPending) {
  // Both flags start on, so the checks below prove that the reply turned them off.
  gloConexaoOnline = true;
  gloInspecaoOnline = true;
  ServicoVersao servico("Ok: quase");
  gloUrlVersaoExe = servico.url("/versao?tipo=exe");
  TestarConexaoWEB();
  EXPECT_EQ(painelConexao(), "  Conexão Pendente.");
  EXPECT_EQ(corConexao(), QColor(128, 0, 0));
  EXPECT_FALSE(gloConexaoOnline);
  EXPECT_FALSE(gloInspecaoOnline);
  // Not confirmed yet: the next call asks again.
  TestarConexaoWEB();
  EXPECT_EQ(servico.pedidos().size(), 2u);
}

TEST_F(StatusTest, ColoursCountModulo256) {
  // The first three values colour the form, the last three the panels: 300 - 256 = 44, 511 - 256 =
  // 255 and 259 - 256 = 3.
  DefinirCores(300, 0, 511, 1, 2, 259);
  const QColor form(44, 0, 255), painel(1, 2, 3);
  EXPECT_EQ(frmZaltorQZ->palette().color(QPalette::Window), form);
  EXPECT_EQ(frmZaltorQZ->sbxCentral->palette().color(QPalette::Window), form);
  EXPECT_EQ(frmZaltorQZ->sbxCentral->viewport()->palette().color(QPalette::Window), form);
  EXPECT_EQ(frmZaltorQZ->pnlInformacoes->palette().color(QPalette::Window), painel);
  EXPECT_EQ(frmZaltorQZ->pnlInstrucoes->palette().color(QPalette::Window), painel);
}

TEST_F(StatusTest, RoleLineOnTheFirstScreen) {
  struct Caso {
    bool servidor, rede, isolada, ftp;
    std::string linha;
  };
  gloScanner = "test:1";
  gloServidorDB = "SERVIDOR01";
  for (const Caso& c : {Caso{false, false, true, false, "  Stand-alone utilizando o escaner test:1"},
                        Caso{false, true, false, false, "  Cliente conectado ao servidor \"SERVIDOR01\""},
                        Caso{true, false, false, false, "  Servidor de digitalização utilizando o escaner test:1"},
                        Caso{true, false, false, true, "  Servidor de digitalização utilizando o modo FTP."}}) {
    gloEstacaoServidor = c.servidor;
    gloScannerRede = c.rede;
    gloEstacaoIsolada = c.isolada;
    gloModoFTP = c.ftp;
    // Set away from 1 so that the check below proves the update puts it back.
    gloRecuoStatus = 2;
    AtualizarStatus(frmZaltorQZ);
    EXPECT_EQ(status(), c.linha);
    EXPECT_EQ(gloRecuoStatus, 1);
  }
  // TearDown does not reset this flag, so it is cleared here for the tests that follow.
  gloModoFTP = false;
}

TEST_F(StatusTest, ButtonsShowTheChoiceOfTheScreenLookedBackTo) {
  TTela escolha;
  escolha.Codigo = 10;
  escolha.Titulo = "Escolha";
  TGrupo grupo;
  grupo.Titulo = "Atendimento";
  for (const char* t : {"A", "B", "C"}) grupo.Opcoes.emplace_back().Titulo = t;
  escolha.Grupos.push_back(grupo);
  TTela lista;
  lista.Codigo = 20;
  lista.Titulo = "Lista";
  gloTelas = {escolha, lista};
  // The buttons describe the entry at gloTopo - gloRecuoStatus. With gloTopo 1 that is entry 0,
  // whose slots 2, 0, -1 mark C and then A, so A is shown. With gloTopo 3 it is entry 2, where
  // nothing is marked, and with a look-back of 2 it is entry 1, the list.
  gloSequencia = {{10, {{{2, 0, -1}}}}, {20, {}}, {10, {{{-1, -1, -1}}}}, {10, {}}};

  frmZaltorQZ->pnlInformacoesAdd->setText("anterior");
  gloTopo = 1;
  AtualizarStatus(frmZaltorQZ->btnAvancar);
  EXPECT_EQ(status(), "  Atendimento - A");  // the last marked slot wins

  gloTopo = 2;
  AtualizarStatus(frmZaltorQZ->btnVoltar);
  EXPECT_EQ(status(), "  Lista");  // a screen without options shows its title

  gloTopo = 3;
  frmZaltorQZ->pnlInformacoesAdd->setText("anterior");
  AtualizarStatus(frmZaltorQZ->btnAvancar);
  EXPECT_EQ(status(), "anterior");  // nothing chosen: unchanged

  gloTopo = 3;
  gloRecuoStatus = 2;
  AtualizarStatus(frmZaltorQZ->btnAvancar);
  EXPECT_EQ(status(), "  Lista");

  // Other senders, and the main form past the first screen, change nothing.
  frmZaltorQZ->pnlInformacoesAdd->setText("anterior");
  AtualizarStatus(frmZaltorQZ->btnRelatorio);
  AtualizarStatus(frmZaltorQZ);
  // At the first screen there is no earlier entry to look back to, so the text stays.
  gloTopo = 0;
  AtualizarStatus(frmZaltorQZ->btnAvancar);
  EXPECT_EQ(status(), "anterior");
  EXPECT_TRUE(PermiteConfigurar());
}

// Waits for pending events until the condition holds or the limit passes.
template <typename Condicao>
bool aguardar(Condicao condicao, int limiteMs = 3000) {
  QElapsedTimer relogio;
  relogio.start();
  while (!condicao() && relogio.elapsed() < limiteMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so a condition met by the last round of events counts even if the limit has
  // passed.
  return condicao();
}

TEST(PoolTimers, ItemsFireByNumberAndCanBeRemovedFromTheirOwnTick) {
  ui::TPoolTimers pool;
  std::vector<int> disparos;
  pool.AoDisparar = [&](int item) {
    disparos.push_back(item);
    // Removes the item that is firing, and item 4 too, from inside the handler; the pool must
    // survive this and deliver no further tick.
    if (item == 3) pool.RemoverTodos();
  };
  pool.Adicionar(4, 5);
  // Item 4 is switched off before any event runs, so only item 3 can fire. It was added first, yet
  // Itens() lists by number.
  pool.Habilitar(4, false);
  pool.Adicionar(3, 1);
  EXPECT_EQ(pool.Itens(), (std::vector<int>{3, 4}));
  EXPECT_FALSE(pool.Habilitado(4));
  EXPECT_TRUE(pool.Habilitado(3));
  ASSERT_TRUE(aguardar([&] { return !disparos.empty(); }));
  EXPECT_EQ(disparos, (std::vector<int>{3}));
  EXPECT_EQ(pool.Quantidade(), 0);
  EXPECT_FALSE(pool.Habilitado(3));
  EXPECT_EQ(pool.Intervalo(3), 0);
  pool.Habilitar(3, true);  // gone: nothing happens
  EXPECT_FALSE(pool.Existe(3));
}

TEST(PoolTimers, NoItemRunsWhileALoadWalksTheSharedQueriesOrADatabaseRoutineRuns) {
  // This is the station's shared pool, not a local one, so the test must leave it without items or
  // handler.
  ui::TPoolTimers& pool = PoolTimersZaltor();
  int disparos = 0;
  pool.AoDisparar = [&](int) { ++disparos; };
  for (int caso = 0; caso < 2; ++caso) {
    disparos = 0;
    {
      const PercursoConsultas percurso;
      std::optional<OcupacaoDB> ocupado;
      // Case 0 holds only the walk over the queries; case 1 holds the database occupation as well.
      // Both end with the block, before the wait for the next tick.
      if (caso == 1) ocupado.emplace();
      pool.Adicionar(kItemReserva, 1);
      // Ticks arrive while the work lets pending events run: none reaches the handler.
      const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
      while (std::chrono::steady_clock::now() < fim) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      EXPECT_EQ(disparos, 0) << caso;
    }
    // Once the work ended the item fires again.
    EXPECT_TRUE(aguardar([&] { return disparos > 0; })) << caso;
    // Leaves no item ticking into the next case, which adds its own.
    pool.RemoverTodos();
  }
  // The handler refers to the local counter, which dies with this test while the pool lives on.
  pool.AoDisparar = nullptr;
}

}  // namespace
