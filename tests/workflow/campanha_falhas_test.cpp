// The fault campaign: packages built and sent while things go wrong (the program killed while it
// builds, while it uploads and between the post and the row's update; the archive service
// answering 500, hanging, dropping the connection half-way; the work folder's file system full; a
// damaged database file at start-up). After each fault the station starts again as it would and
// its sends run with the service healthy. Every package must then be at status 3 and received by
// the stand-in exactly once. The figures are printed at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "database/manutencao_db.h"
#include "foundation/rotinas.h"
#include "tests/support/banco_teste.h"
#include "tests/support/dropping_proxy.h"
#include "tests/support/https_test_service.h"
#include "tests/workflow/pacote_teste.h"
#include "tools/archive-service/package_reception.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/reenviar_pacote.h"
#include "workflow/threads_envio.h"

namespace {

using namespace pacote_teste;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;
using namespace std::chrono_literals;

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
    servico->addRule(recepcao.uploadRule());
    servico->addRule(recepcao.statusRule());
    // The database upkeep as the program installs it: a damaged file is repaired when a
    // statement meets the damage (its notice is answered).
    InstalarRotinasManutencaoDB(Rotinas());
    ResponderDialogos(dialogos, respostas);
  }
  void TearDown() override {
    EXPECT_TRUE(AguardarThreadsEnvio(60s));
    envio_testing::DefinirTempoLimite(0);
    envio_testing::DefinirAposPost({});
    reenvio_testing::DefinirAposPost({});
    gloUrlConsulta.clear();
    PacoteTeste::TearDown();
    Rotinas() = {};
    DefinirRespondedorDialogo(nullptr);
  }

  // An open package with one page of its own and its own customer.
  void novoPacote(int numero) {
    pacId = std::to_string(numero);
    sql("DELETE FROM tab_documentos_digitalizados");
    criarPacote({{"pac_cpfcnpj", std::to_string(40000000000LL + numero)}});
    pagina({10, 1, 1, "jpg", jpegRuido(160, 120, static_cast<quint32>(numero)), 160, 120});
    paginasDe[numero] = {paginas.back()};
  }

  std::string enviar(const std::string& url = "") {
    std::string r = "inicial";
    EnviarPacote(nullptr, pacId, url.empty() ? gloUrlDestinoPacote : url, false, false, false, r);
    return r;
  }

  // The row's texts as the pending-package query reads them.
  PacoteGuardado linha() {
    auto q = CriarQueryDB("qryCampanha");
    std::string r;
    ConsultarDB(nullptr, "SELECT * FROM tab_pacotes WHERE pac_id = " + pacId, gloArquivoLog, "zaltor", ChaveDados,
                q.get(), r);
    EXPECT_EQ(r, "True");
    q->first();
    auto t = [&q](const char* c) { return q->fieldByName(c).asString(); };
    return {pacId,          t("pac_usuario"),      t("pac_cpfcnpj"),     t("pac_rg"),          t("pac_md5"),
            t("pac_pdv"),   t("pac_versao"),       t("pac_tentativas"),  t("pac_ultimo_erro"), t("pac_adicional"),
            t("pac_ad_protocolo"), t("pac_ad_acesso"), t("pac_tipo"),   t("pac_data_dig"),    t("pac_codigo_auxiliar"),
            t("pac_insp_online"),  t("pac_processamento_online")};
  }

  int status(const std::string& id) {
    engine::ResultSet rs = cru("SELECT pac_status FROM tab_pacotes WHERE pac_id = " + id);
    if (rs.rows.empty()) return -99;
    return static_cast<int>(engine::Field(rs.columns[0], &rs.rows[0][0]).asInteger());
  }

  // Runs corpo in a child process that works on the station's database as the program would,
  // and waits for it (bounded). The child is killed matarApos after it started (when above zero),
  // or as soon as matarQuando answers true. Answers the child's wait status.
  int emFilho(const std::function<int()>& corpo, std::chrono::milliseconds matarApos = 0ms,
              const std::function<bool()>& matarQuando = {}) {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    EXPECT_EQ(r, "True");
    const pid_t filho = fork();
    if (filho == 0) {
      if (AbrirBancoEstacao("PC", ChaveDados) != "True") _exit(90);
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
          RecuperarArquivoDB(nullptr, gloArquivoLog,
                             std::to_string(p.documento) + "-" + std::to_string(p.pagina) + "." + p.extensao,
                             "zaltor", "tab_documentos_digitalizados",
                             "doc_codigo = " + std::to_string(p.documento) +
                                 " AND dod_pagina = " + std::to_string(p.pagina),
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
    for (const auto& p : recepcao.packages()) {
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

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"frase dos dados de teste", "senha-do-operador"}};
  std::function<std::optional<ServiceReply>(const ReceivedRequest&)> falhaServico;
  std::map<int, std::vector<Pagina>> paginasDe;
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
  int casos = 0, totalPacotes = 0, perdidos = 0, duplicados = 0;
};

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
      envio_testing::DefinirAposPost([] { ::raise(SIGKILL); });
      return enviar() == "True" ? 0 : 1;
    });
    novoPacote(proximo);
    pacotes.push_back(proximo++);
    ASSERT_EQ(montar(), "True");
    falhaServico = [](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      return ServiceReply::text("erro interno", 500);
    };
    EXPECT_NE(enviar(), "True");
    falhaServico = {};
    emFilho([this] {
      reenvio_testing::DefinirAposPost([] { ::raise(SIGKILL); });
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
    falhaServico = [](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      return ServiceReply::text("erro interno", 500);
    };
    EXPECT_EQ(enviar(), "500 - HTTP error 500");

    novoPacote(proximo);
    pacotes.push_back(proximo++);
    ASSERT_EQ(montar(), "True");
    envio_testing::DefinirTempoLimite(1);
    falhaServico = [](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      ServiceReply s = ServiceReply::text("erro tardio", 500);
      s.delay = 3s;
      return s;
    };
    EXPECT_NE(enviar().find("28 - "), std::string::npos);
    envio_testing::DefinirTempoLimite(0);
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
    falhaServico = [](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      return ServiceReply::text("erro interno", 500);
    };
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

  std::printf("Campanha de falhas: %d casos, %d pacotes, %d perdidos, %d duplicados\n", casos, totalPacotes, perdidos,
              duplicados);
  EXPECT_EQ(perdidos, 0);
  EXPECT_EQ(duplicados, 0);
}

}  // namespace
