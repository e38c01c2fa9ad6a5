// The update road as a shop runs it, every piece a process of its own: the archive stand-in
// publishes a newer program; the demo station's update check at start-up asks the operator and
// starts the built Atualiza with its argument; the updater downloads the archive, installs it over
// the installation and starts the program again, which now runs the new version and finds nothing
// more to install. The station's database server listens on its fixed ports, so the road runs in a
// network of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/untCriptografia.h"
#include "platform/os/version_block_reader.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/instalacao_demo.h"
#include "tests/support/rede_privada.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program file with another FileVersion in its version block (same length, so the file stays
// whole).
bool trocarVersaoArquivo(std::string& bytes, const std::string& de, const std::string& para) {
  const std::string antes = std::string("FileVersion") + '\0' + de + '\0';
  const auto p = bytes.find(antes);
  if (p == std::string::npos || de.size() != para.size()) return false;
  bytes.replace(p + antes.size() - de.size() - 1, para.size(), para);
  return true;
}

// The updater's argument, its four fields deciphered.
std::vector<std::string> camposArgumento(const std::string& argumento, const std::string& chave) {
  std::vector<std::string> campos;
  std::size_t inicio = 0;
  for (std::size_t barra; (barra = argumento.find('|', inicio)) != std::string::npos; inicio = barra + 1)
    campos.push_back(CryptString(false, argumento.substr(inicio, barra - inicio), chave));
  campos.push_back(CryptString(false, argumento.substr(inicio), chave));
  return campos;
}

// The operator's login window, which the program shows at the end of its start-up.
const std::string kLogin = "Zaltor QZ - Autenticação";

bool contem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

}  // namespace

TEST(EstradaAtualizacao, TheStationInstallsThePublishedVersionAndStartsAgainOnIt) {
  RedePrivada rede;
  if (!rede.ativa()) GTEST_SKIP() << rede.motivo();
  TempDir dir;
  InstalacaoDemo demo(dir);

  // The new version: the built program as version 1.0.0.1 (1001; the built one is 1000), packed as
  // the archive the stand-in publishes.
  std::string novo = readFileBytes(std::string(std::getenv("ZALTOR_PROGRAM_DIR")) + "/Zaltor");
  ASSERT_TRUE(trocarVersaoArquivo(novo, "1.0.0.0", "1.0.0.1"));
  fs::create_directories(dir.file("novo"));
  writeFileBytes(dir.file("novo/Zaltor"), novo);
  fs::permissions(dir.file("novo/Zaltor"), fs::perms(0755));
  zip::addFiles(demo.arquivos() + "/zaltor.upd", {dir.file("novo/Zaltor")});
  const std::string tamanhoKB = std::to_string(fs::file_size(demo.arquivos() + "/zaltor.upd") / 1024 + 1);

  ASSERT_TRUE(
      demo.iniciarServicoArquivo("versao tipo=exe ok:1001|1|" + tamanhoKB + "|\nversao tipo=regra ok:101|30|\n"))
      << demo.erro();
  // The demo's update locations name the service's folder; the station fetches its archives by name.
  const std::string pasta = demo.url() + "/arquivos/";
  ASSERT_TRUE(demo.montar([&](std::string& sql) {
    const std::string locais = "'" + pasta + "', '" + pasta + "'";
    const auto p = sql.find(locais);
    ASSERT_NE(p, std::string::npos) << "the demo's parameter row changed its update locations";
    sql.replace(p, locais.size(), "'" + pasta + "zaltor.upd', '" + pasta + "regra.upd'");
  })) << demo.erro();
  const std::string pergunta =
      "Existe uma nova versão do sistema disponível para download.\nEssa atualização é obrigatória.\nDeseja "
      "atualizar agora?";
  demo.operador().responder("Existe uma nova versão do sistema", "&Sim");

  ASSERT_TRUE(demo.iniciarPrograma());
  // The road ends when a third program, started by the updater, asks for the login.
  const bool chegou = EsperarAte(180s, [&] {
    const auto processos = demo.operador().processos();
    if (processos.size() < 3) return false;
    for (const auto& j : demo.operador().janelas())
      if (j.pid == processos[2].pid && j.titulo == kLogin) return true;
    return false;
  });
  const auto processos = demo.operador().processos();
  const auto janelas = demo.operador().janelas();
  std::string vistas;
  for (const auto& j : janelas) vistas += std::to_string(j.pid) + " " + j.titulo + ": " + j.texto + "\n";
  ASSERT_TRUE(chegou) << "programs: " << processos.size() << "; windows:\n" << vistas << "log:\n" << demo.log();

  // The program, the updater with the argument of the published version, the program again.
  ASSERT_EQ(processos.size(), 3u) << vistas;
  EXPECT_EQ(processos[0].programa, demo.programa() + "Zaltor");
  EXPECT_TRUE(processos[0].argumentos.empty());
  EXPECT_EQ(processos[1].programa, demo.programa() + "Atualiza");
  ASSERT_EQ(processos[1].argumentos.size(), 1u);
  EXPECT_EQ(camposArgumento(processos[1].argumentos[0], demo.chaveBase()),
            (std::vector<std::string>{tamanhoKB, "1001", pasta + "zaltor.upd", ""}));
  EXPECT_EQ(processos[2].programa, demo.programa() + "Zaltor");
  EXPECT_TRUE(processos[2].argumentos.empty());

  // The operator saw the question once, the updater said nothing, and the new program asks for
  // the login.
  ASSERT_FALSE(janelas.empty());
  EXPECT_EQ(janelas[0].pid, processos[0].pid);
  EXPECT_EQ(janelas[0].texto, pergunta);
  EXPECT_EQ(janelas[0].botoes, "&Sim|&Não");
  for (const auto& j : janelas) {
    EXPECT_NE(j.pid, processos[1].pid) << j.texto;
    if (&j != &janelas[0]) {
      EXPECT_EQ(j.pid, processos[2].pid) << j.texto;
      EXPECT_EQ(j.titulo, kLogin);
    }
  }
  EXPECT_TRUE(demo.janelaPresente());
  EXPECT_EQ(demo.processos("Zaltor").size(), 1u);
  // The updater ends once it has started the program.
  EXPECT_TRUE(EsperarAte(60s, [&] { return demo.processos("Atualiza").empty(); }));

  // The new version is installed, its archive removed.
  EXPECT_EQ(readFileBytes(demo.programa() + "Zaltor"), novo);
  const auto bloco = os::readVersionBlock(demo.programa() + "Zaltor");
  ASSERT_TRUE(bloco && bloco->find("FileVersion"));
  EXPECT_EQ(*bloco->find("FileVersion"), "1.0.0.1");
  for (const auto& e : fs::directory_iterator(demo.programa()))
    EXPECT_NE(e.path().filename().string().rfind("zaltorup-", 0), 0u) << e.path();

  // What the archive service saw: the old program asked only the program's version (its update
  // check, and the connection probe that starts beside it) and went straight to the update with
  // no rules check; one download; then the new program found its version current and checked the
  // rules.
  std::vector<std::string> pedidos;
  for (const auto& linha : demo.pedidos()) {
    if (contem(linha, "\"path\":\"/arquivos/zaltor.upd\""))
      pedidos.push_back("download");
    else if (contem(linha, "\"value\":\"exe\""))
      pedidos.push_back("exe");
    else if (contem(linha, "\"value\":\"regra\""))
      pedidos.push_back("regra");
    else
      pedidos.push_back(linha);
  }
  const auto download = std::find(pedidos.begin(), pedidos.end(), "download");
  ASSERT_NE(download, pedidos.end()) << "nenhum download";
  const std::vector<std::string> antes(pedidos.begin(), download);
  EXPECT_TRUE(antes == std::vector<std::string>{"exe"} || antes == (std::vector<std::string>{"exe", "exe"}))
      << testing::PrintToString(pedidos);
  const std::vector<std::string> depois(download + 1, pedidos.end());
  EXPECT_EQ(std::count(depois.begin(), depois.end(), "download"), 0) << testing::PrintToString(pedidos);
  const auto regra = std::find(depois.begin(), depois.end(), "regra");
  ASSERT_NE(regra, depois.end()) << testing::PrintToString(pedidos);
  EXPECT_NE(std::find(depois.begin(), regra, "exe"), regra) << testing::PrintToString(pedidos);

  // No service manager was asked for more than a service's state.
  std::string chamadas = demo.chamadasSystemctl();
  for (std::size_t p = 0, fim; (fim = chamadas.find('\n', p)) != std::string::npos; p = fim + 1) {
    const std::string chamada = chamadas.substr(p, fim - p);
    EXPECT_TRUE(contem(chamada, " show ") || contem(chamada, "show-environment")) << chamada;
  }
}
