// Load: sixteen client stations, each a child process of this test program with its own computer
// name, work folder and remote session, share the scanner of one scan server (this process, which
// serves the database on free loopback ports, with the fake button box and the SANE test device).
// Each station reserves the scanner until it gets it, waits while the server scans its pages, then
// builds its package from the stored pages and uploads it to the archive stand-in. At the end no
// page may be missing, no package may have arrived twice, and the server's memory must stay bounded.
#include <QApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
#include "tests/support/https_test_service.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/visao_falsa.h"
#include "tools/archive-service/package_reception.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/enviar_pacote.h"
#include "workflow/estado_conexao.h"
#include "workflow/montar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/untDispositivo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stations are numbered 1 to kClientes, eight of them even and eight odd, so together they ask for
// 8 × 2 + 8 × 1 = 24 pages.
constexpr int kClientes = 16;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long memoriaKb(const std::string& campo) {
  // The file is opened again on each call, so every call gives the current figure. For a line
  // "VmRSS:   51200 kB" atol skips the blanks after the colon and stops before the unit, giving
  // 51200; a field that is not found gives -1.
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind(campo + ":", 0) == 0) return std::atol(linha.c_str() + campo.size() + 1);
  return -1;
}

// The pages a station is to scan: odd stations one page of document 7, even ones two.
int paginasDaEstacao(int i) { return i % 2 == 0 ? 2 : 1; }

// Gives CARGA01 to CARGA16. The same name is the owner of the station's page and package rows, the
// name the child runs under and part of its work folder, so it has to come out alike everywhere.
std::string nomeEstacao(int i) {
  char nome[16];
  std::snprintf(nome, sizeof nome, "CARGA%02d", i);
  return nome;
}

// One INSERT per page, numbered from 1. The statements leave dod_arquivo out, because a row with
// that column null counts as a page still to be scanned, and one with it filled as a stored page.
std::string sqlPaginas(const std::string& dono, int paginas) {
  std::string sql;
  for (int p = 1; p <= paginas; ++p)
    sql +=
        "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, "
        "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) VALUES (7, " +
        std::to_string(p) + ", " + TextoSQL(dono) + ", 'jpg', True, 100, 2, 90, 0, 0);";
  return sql;
}

// The open package row of a station, as the index-data screen leaves it.
std::string sqlPacote(const std::string& dono, int i) {
  // Status -1 is what the child searches for to find its package, and the test expects 3 there
  // once the upload is done. The number added to 41000000000 gives each station its own eleven
  // digits, such as 41000000005 for station 5. The id is not set here; the child reads it back.
  return "INSERT INTO tab_pacotes (pac_owner, pac_status, pac_tipo, pac_usuario, pac_pdv, pac_cpfcnpj, pac_rg, "
         "pac_tipo_infpdv, pac_versao) VALUES (" +
         TextoSQL(dono) + ", -1, 'V', 'operador', 'PDV77', " + TextoSQL(std::to_string(41000000000LL + i)) +
         ", '123456', 1, '3.0.1');";
}

// The client station, run as a child process of the load test (skipped when run directly).
TEST(EstacaoCarga, Filho) {
  // The parent sets this variable only while it starts a child, so its absence means that the test
  // was picked up by an ordinary run.
  const char* pastaEnv = std::getenv("ZALTOR_CARGA_PASTA");
  if (!pastaEnv) GTEST_SKIP() << "só roda como estação cliente do teste de carga";
  const std::string pasta = pastaEnv;
  const std::string nome = std::getenv("ZALTOR_CARGA_NOME");
  // The only way results get back to the parent, which reads this file as key=value lines after
  // the child has ended. A key that was never written shows there how far the station came.
  std::ofstream saida(pasta + "/resultado.txt");
  os::ScopedEndThrows fim;
  const PortasDBTeste portasDB(std::atoi(std::getenv("ZALTOR_CARGA_PORTA")),
                               std::atoi(std::getenv("ZALTOR_CARGA_ADMIN")));
  // The key is the one the server side puts in ChaveDados and hands to the package reception, so
  // all three must change together.
  UsarEstacaoClienteTeste(nome, pasta, kChaveTeste, "operador");
  gloSenha = "senha-do-operador";
  gloProcessamentoOnline = false;
  gloInspecaoOnline = false;
  gloTipoOperacao = "V";
  gloTipoPessoa = "J";
  gloExigeCpfCnpj = 1;
  gloQuantidade = 1;
  gloTamanhoPacote = 20 * 1024 * 1024;
  web::setExtraCaFile(std::getenv("ZALTOR_CARGA_CA"));
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);
  InstalarRedeDB();
  std::string r;
  r = ConectarBancoCliente();
  ASSERT_EQ(r, "True");
  VisaoFalsa visao;
  gloVisaoAssistente = &visao;
  // A reference, so that the waiting condition below sees the counter change while the view is
  // being advanced.
  const int& avancos = visao.avancos;
  QWidget painel;
  painel.resize(600, 300);
  TVisaoReserva* v = MontarReservaScanner(&painel);

  // The operator clicks "&Reservar Scanner" whenever the view offers it, until the pages are in.
  int tentativas = 0;
  // Clicks only while the button is enabled and carries the reserve caption, since the same button
  // can show another caption. The wait ends at the first advance of the wizard, or when the limit
  // passed by the parent runs out.
  EsperarEventos(
      [&] {
        if (avancos > 0) return true;
        if (v->btnReservar->isEnabled() && v->btnReservar->text() == QString::fromUtf8(kCaptionReservarScanner)) {
          ++tentativas;
          v->btnReservar->click();
        }
        return false;
      },
      std::chrono::seconds(std::atoi(std::getenv("ZALTOR_CARGA_LIMITE"))));
  // Written before the early return, so that a station that never got its pages still reports
  // avancos=0 and its number of clicks.
  saida << "avancos=" << avancos << "\n"
        << "tentativas=" << tentativas << "\n";
  if (avancos == 0) return;

  // The organisation form writes the stored pages into the package's work folder; then the
  // package is built and uploaded.
  auto q = CriarQueryDB("qryCarga");
  ConsultarDB(nullptr, "SELECT pac_id FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + TextoSQL(nome),
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  ASSERT_EQ(r, "True");
  ASSERT_FALSE(q->isEmpty());
  // Copied out before q is used again for the list of pages.
  const std::string pacId = std::to_string(q->fieldByName("pac_id").asLargeInt());
  saida << "pacote=" << pacId << "\n";
  // Only pages with a stored image are taken. Their number is reported as "paginas", which the
  // parent compares with the number it ordered for this station.
  ConsultarDB(nullptr,
              "SELECT doc_codigo, dod_pagina, dod_extencao FROM tab_documentos_digitalizados WHERE dod_arquivo is not "
              "null AND dod_owner = " +
                  TextoSQL(nome),
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  ASSERT_EQ(r, "True");
  // The folder must exist before the pages are fetched into it.
  fs::create_directories(PastaPacote(pacId));
  std::vector<std::pair<std::string, std::string>> arquivos;  // file, filter
  for (q->first(); !q->eof(); q->next()) {
    const std::string doc = std::to_string(q->fieldByName("doc_codigo").asInteger());
    const std::string pag = std::to_string(q->fieldByName("dod_pagina").asInteger());
    // Page 2 of document 7 with extension jpg becomes "7-2.jpg". The owner belongs in the filter
    // because every station has a page 1 of document 7.
    arquivos.emplace_back(doc + "-" + pag + "." + q->fieldByName("dod_extencao").asString(),
                          "doc_codigo = " + doc + " AND dod_pagina = " + pag + " AND dod_owner = " + TextoSQL(nome));
  }
  saida << "paginas=" << arquivos.size() << "\n";
  for (const auto& [arquivo, filtro] : arquivos) {
    RecuperarArquivoDB(nullptr, gloArquivoLog, arquivo, gloNomeDB, "tab_documentos_digitalizados", filtro,
                       "dod_arquivo", PastaPacote(pacId), ChaveDados, r);
    ASSERT_EQ(r, "True") << arquivo;
  }
  // Reset before the call so that the "True" left by the last fetch cannot pass for the result of
  // building the package. The same is done again before the upload.
  r = "inicial";
  MontarPacote(nullptr, pacId, nome, r);
  saida << "montagem=" << r << "\n";
  r = "inicial";
  EnviarPacote(nullptr, pacId, std::getenv("ZALTOR_CARGA_URL"), false, false, false, r);
  saida << "envio=" << r << "\n";
  // The notice that the scanner was reserved is expected. Any other dialog text is reported, and
  // the parent fails the station for it.
  for (const auto& p : pedidos)
    if (p.Mensagem.find("Scanner reservado") == std::string::npos) saida << "mensagem=" << p.Mensagem << "\n";
  saida.close();
  Rotinas() = {};
  // The global points to the local visao, so it is cleared before that object goes out of scope.
  gloVisaoAssistente = nullptr;
  InicializaDB(nullptr, false, 1, r);
}

class CargaEstacoes : public BancoTeste {
 protected:
  // The database server has to be open before the rows can be inserted, and the dialog responder
  // is in place before the button box driver loads.
  void SetUp() override {
    BancoTeste::SetUp();
    InstalarRedeDB();
    std::vector<std::string> script;
    MontarScriptBanco(script);
    ASSERT_EQ(abrirServidor(script), "True");
    ChaveDados = kChaveTeste;
    gloUsuario = "servidor";
    gloVersaoSistema = 312;
    gloContadorPagina = 0;
    gloModoFTP = false;
    gloScanner = "test:0";
    gloDiretorioTemp = dir.file("tmp") + "/";
    fs::create_directories(gloDiretorioTemp);
    // Document 7 is the one all the page rows refer to. The reservation row with id 0 is the
    // server's presence row, which is why the queries on reservations filter on res_id <> 0.
    ASSERT_EQ(alterar("INSERT INTO tab_documentos VALUES (7, 'RG', 2);"
                      "INSERT INTO tab_reserva VALUES (0, 'servidor', 'PC', '2026-12-17', 0, 312, '0');"),
              "True");
    ResponderDialogos(pedidos, respostas);
    ASSERT_TRUE(CarregarDriverCaixa());
    // Drops whatever was written while the driver loaded, so that the test's look at the last byte
    // sees only what comes afterwards.
    porta.writes.clear();
    servico->addRule(recepcao.uploadRule());
    servico->addRule(recepcao.statusRule());
  }
  // Waits up to 30 seconds for running scans to finish before the timers, the port and the
  // database are taken away from under them. The dialog responder was installed with this
  // fixture's lists, so it is removed before they are destroyed.
  void TearDown() override {
    EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }, 30s);
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    pool.AoDisparar = nullptr;
    gloLPT.reset();
    DefinirRespondedorDialogo(nullptr);
    BancoTeste::TearDown();
    engine::server::uninstall();
  }

  // The server's timer items 2 and 3, run by the pool as the main form's handler runs them.
  void ligarTimersServidor() {
    // The pool is emptied first, so that no timer from earlier use runs beside the ones added
    // here.
    auto& pool = PoolTimersZaltor();
    pool.RemoverTodos();
    InstalarTimersEstacao();
    pool.Adicionar(kItemReserva, 500);
  }

  // Hands the settings over through the environment, which the child inherits when it starts. The
  // variables are therefore set before the ChildProcess is created and removed right after it; if
  // they stayed, EstacaoCarga.Filho would no longer skip itself in this process.
  std::unique_ptr<ChildProcess> cliente(int i, int limiteSegundos) {
    // The ports are free ones chosen when the server opened, so they are asked of the running
    // engine.
    const auto portas = engine::server::listeningPorts(*gloDBEngine);
    EXPECT_TRUE(portas);
    const std::string nome = nomeEstacao(i);
    const std::string pasta = dir.file("cliente-" + nome);
    fs::create_directories(pasta);
    // Kept for resultado and registro, which find the station's files through this entry.
    pastas[i] = pasta;
    setenv("ZALTOR_CARGA_PASTA", pasta.c_str(), 1);
    setenv("ZALTOR_CARGA_NOME", nome.c_str(), 1);
    setenv("ZALTOR_CARGA_PORTA", std::to_string(portas->main).c_str(), 1);
    setenv("ZALTOR_CARGA_ADMIN", std::to_string(portas->admin).c_str(), 1);
    setenv("ZALTOR_CARGA_CA", servico.certificates().caFile.c_str(), 1);
    setenv("ZALTOR_CARGA_URL", servico.url("/recepcao").c_str(), 1);
    setenv("ZALTOR_CARGA_LIMITE", std::to_string(limiteSegundos).c_str(), 1);
    // The link leads to the running test program itself, and the filter limits the child to the
    // station's test.
    auto filho = std::make_unique<ChildProcess>(
        std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=EstacaoCarga.Filho"});
    for (const char* v : {"ZALTOR_CARGA_PASTA", "ZALTOR_CARGA_NOME", "ZALTOR_CARGA_PORTA", "ZALTOR_CARGA_ADMIN",
                          "ZALTOR_CARGA_CA", "ZALTOR_CARGA_URL", "ZALTOR_CARGA_LIMITE"})
      unsetenv(v);
    return filho;
  }

  // A station's result lines as key=value.
  std::multimap<std::string, std::string> resultado(int i) {
    // A multimap, because "mensagem" can occur several times. Each line is split at its first
    // equals sign, so a value may contain more of them; lines without one are skipped, and a
    // missing file gives an empty map.
    std::multimap<std::string, std::string> r;
    std::ifstream f(pastas[i] + "/resultado.txt");
    std::string linha;
    while (std::getline(f, linha)) {
      const auto igual = linha.find('=');
      if (igual != std::string::npos) r.emplace(linha.substr(0, igual), linha.substr(igual + 1));
    }
    return r;
  }

  // Text for failure messages: the station's log, converted from Windows-1252 to UTF-8. The
  // error_code form of exists keeps a file system error from throwing here.
  std::string registro(int i) {
    std::error_code ec;
    const std::string arquivo = pastas[i] + "/zaltor.log";
    return fs::exists(arquivo, ec) ? windows1252ToUtf8(readFileBytes(arquivo)) : "(sem log)";
  }

  // The pages the current reservation holder still has to scan.
  int paginasFaltandoDoReservante() {
    // Joins the pages to the reservation through the station name. If CARGA02 holds the scanner
    // and one of its two pages is stored, the result is 1. A failed query counts as 0, so the
    // button is simply not pressed in that pass.
    auto q = CriarQueryDB("qryOperador");
    if (consultar("SELECT d.doc_codigo FROM tab_documentos_digitalizados d, tab_reserva r WHERE r.res_id <> 0 AND "
                  "r.res_status = 1 AND d.dod_owner = r.res_computador AND d.dod_arquivo is null",
                  q.get()) != "True")
      return 0;
    return q->recordCount();
  }

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{kChaveTeste, ""}};
  // Declared before fabricaPorta, which keeps a pointer to it, so it is built first and destroyed
  // last.
  lpt::FakePortState porta;
  FabricaPortaFalsa fabricaPorta{&porta};
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  std::map<int, std::string> pastas;
  os::ScopedEndThrows fimLancaExcecao;
  ScannerSaneInstalado scannerSane;
};

TEST_F(CargaEstacoes, SixteenStationsShareTheScannerAndEveryPageAndPackageArrivesOnce) {
  SaneTestFolder sane("test-picture \"Color pattern\"\n");
  int paginasPedidas = 0;
  std::string sql;
  // All page and package rows are in place before any child starts, so each station finds its work
  // waiting.
  for (int i = 1; i <= kClientes; ++i) {
    sql += sqlPaginas(nomeEstacao(i), paginasDaEstacao(i)) + sqlPacote(nomeEstacao(i), i);
    paginasPedidas += paginasDaEstacao(i);
  }
  ASSERT_EQ(alterar(sql), "True");
  ligarTimersServidor();

  // The figures of the serving process before the stations start.
  const long rssAntes = memoriaKb("VmRSS");
  const auto inicio = std::chrono::steady_clock::now();
  const int kLimiteSegundos =
      std::getenv("ZALTOR_CARGA_TESTE_LIMITE") ? std::atoi(std::getenv("ZALTOR_CARGA_TESTE_LIMITE")) : 180;
  std::map<int, std::unique_ptr<ChildProcess>> filhos;
  // Started one after another without waiting for any to finish, so that the stations compete for
  // the one scanner.
  for (int i = 1; i <= kClientes; ++i) filhos[i] = cliente(i, kLimiteSegundos);

  // The operator at the server presses green while the ready lamp is on and the reserving station
  // has pages left, and lets go once the box has answered.
  int apertos = 0;
  std::size_t escritasAoApertar = 0;
  long rssMaximo = rssAntes;
  long rssMeio = -1;  // once half of the stations are done
  // The condition is evaluated over and over and plays the operator, samples the memory and counts
  // the ended children, all in the process that is also serving them.
  const bool acabaram = EsperarEventos(
      [&] {
        const bool pronta = !porta.writes.empty() && porta.writes.back() == 0x01;
        // The button counts as pressed while the acknowledge bit is low, which is the state that
        // setting pin 10 to false brings about.
        const bool pressionado = (porta.status & lpt::kStatusAcknowledge) == 0;
        if (!pressionado && pronta && paginasFaltandoDoReservante() > 0) {
          porta.SetPin(10, false);
          // Remembers how many bytes the box had been sent at the press. With 5 then, the button
          // is let go once there are 6 or more, so one press is not taken back before it was
          // noticed.
          escritasAoApertar = porta.writes.size();
          ++apertos;
        } else if (pressionado && porta.writes.size() > escritasAoApertar) {
          porta.SetPin(10, true);
        }
        rssMaximo = std::max(rssMaximo, memoriaKb("VmRSS"));
        int terminados = 0;
        // Counted afresh in each pass, so this relies on waitExit staying true for a child that
        // has already ended.
        for (auto& [i, f] : filhos)
          if (f->waitExit(1ms)) ++terminados;
        // Taken once, in the first pass with at least 8 of the 16 stations done; -1 means not yet
        // taken.
        if (rssMeio < 0 && terminados >= kClientes / 2) rssMeio = memoriaKb("VmRSS");
        return terminados == kClientes;
      },
      std::chrono::seconds(kLimiteSegundos + 30));
  // Lets go of the button in case the wait ended while it was still pressed.
  porta.SetPin(10, true);
  EsperarEventos([] { return TThreadDigitalizar::Ativos() == 0; }, 30s);
  const long rssDepois = memoriaKb("VmRSS");
  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio);
  if (!acabaram)
    for (auto& [i, f] : filhos)
      if (!f->waitExit(1ms)) ADD_FAILURE() << nomeEstacao(i) << " did not end in time:\n" << registro(i);
  // Stops here, because the result file of a station that is still running may be incomplete.
  ASSERT_TRUE(acabaram) << "not every station ended in time";

  // Every page stored in its station's row.
  const int paginasGuardadas = static_cast<int>(std::get<std::int64_t>(
      cru("SELECT count(*) FROM tab_documentos_digitalizados WHERE dod_arquivo is not null").rows.at(0).at(0)));
  int reservasFeitas = 0, tentativas = 0, pacotesEnviados = 0, perdidos = 0, duplicados = 0;
  std::map<std::string, int> recebidos;
  // The file name up to its first dot is the package id. Receptions are added up per id, so a
  // package sent again and two files with the same id both show as more than one.
  for (const auto& p : recepcao.packages()) recebidos[p.fileName.substr(0, p.fileName.find('.'))] += p.receptions;
  for (int i = 1; i <= kClientes; ++i) {
    const auto r = resultado(i);
    // Gives the first value of a key, or a marker when the key is absent, so that a station that
    // stopped early fails the comparisons below instead of breaking the loop.
    const auto valor = [&r](const std::string& k) {
      const auto it = r.find(k);
      return it == r.end() ? std::string("<nada>") : it->second;
    };
    EXPECT_EQ(valor("avancos"), "1") << nomeEstacao(i) << "\n" << registro(i);
    EXPECT_EQ(valor("paginas"), std::to_string(paginasDaEstacao(i))) << nomeEstacao(i);
    EXPECT_EQ(valor("montagem"), "True") << nomeEstacao(i) << "\n" << registro(i);
    EXPECT_EQ(valor("envio"), "True") << nomeEstacao(i) << "\n" << registro(i);
    EXPECT_EQ(r.count("mensagem"), 0u) << nomeEstacao(i) << ": " << valor("mensagem");
    if (valor("avancos") == "1") ++reservasFeitas;
    if (r.count("tentativas")) tentativas += std::atoi(valor("tentativas").c_str());
    const std::string pacote = valor("pacote");
    // Looks before indexing, so that an unknown package adds no entry to the map. A package
    // received twice counts both as sent and as duplicate, one never received only as lost.
    const int vezes = recebidos.count(pacote) ? recebidos[pacote] : 0;
    if (vezes == 0) ++perdidos;
    if (vezes > 1) ++duplicados;
    if (vezes > 0) ++pacotesEnviados;
    // A station that reported no package is looked up as -1, which keeps the statement valid.
    const auto status =
        cru("SELECT pac_status FROM tab_pacotes WHERE pac_id = " + (pacote == "<nada>" ? std::string("-1") : pacote))
            .rows;
    EXPECT_TRUE(!status.empty() && status[0][0] == engine::Value(std::int64_t{3})) << nomeEstacao(i);
  }
  EXPECT_EQ(recepcao.packages().size(), static_cast<std::size_t>(kClientes));
  // The reservations are all gone; the presence row stays.
  EXPECT_EQ(cru("SELECT count(*) FROM tab_reserva WHERE res_id <> 0").rows.at(0).at(0), engine::Value(std::int64_t{0}));

  std::printf(
      "Carga: %d estações, %d reservas (%d cliques em Reservar), %d páginas pedidas, %d guardadas, %d apertos, %d "
      "pacotes recebidos, "
      "%d perdidos, %d duplicados, %lld s\n"
      "Memória do servidor (VmRSS): antes %ld kB, com metade das estações servidas %ld kB, máximo %ld kB, depois %ld "
      "kB; VmHWM %ld kB\n",
      kClientes, reservasFeitas, tentativas, paginasPedidas, paginasGuardadas, apertos, pacotesEnviados, perdidos,
      duplicados, static_cast<long long>(segundos.count()), rssAntes, rssMeio, rssMaximo, rssDepois,
      memoriaKb("VmHWM"));
  EXPECT_EQ(paginasGuardadas, paginasPedidas);
  // One press scans one page, so 24 pages need exactly 24 presses.
  EXPECT_EQ(apertos, paginasPedidas);
  EXPECT_EQ(perdidos, 0);
  EXPECT_EQ(duplicados, 0);
  // Serving sixteen stations leaves the server no more than a bounded growth behind.
  EXPECT_LT(rssDepois - rssAntes, 96 * 1024) << "the server's memory grew by " << (rssDepois - rssAntes) << " kB";
  // The serving process is expected to show no dialog at all. The first message is read only when
  // the check fails, so an empty list is never indexed.
  EXPECT_TRUE(pedidos.empty()) << pedidos[0].Mensagem;
}

}  // namespace
