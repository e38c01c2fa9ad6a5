// The updater in process: archives downloaded from the HTTPS stand-in and published in the
// station's own database (served on free ports), or copied from a scan server's database; the
// installation unpacked and the program or the watchdog started again. Every failure shows its
// message and leaves the installation as it was, with nothing restarted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "foundation/pasta_dados.h"
#include "platform/os/subprocess.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/banco_teste.h"
#include "tests/support/http_simples.h"
#include "tests/support/https_test_service.h"
#include "tests/support/os/fake_service_manager.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/server_fixture.h"
#include "tests/support/substituto.h"
#include "updater/untAtualiza.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each fixture test builds a small installation in a temporary directory, hands the updater an
// encrypted argument and checks what is left: files, dialogs, service calls and programs ended.
// Configuration, database credentials, dialog answers and the service manager are process-wide
// state that the fixture sets up or replaces for each test. Order matters: credentials are set
// before confiarEm, which copies them into the configuration file, and the database is closed
// before the updater runs so that it opens its own connection. The plain tests at the end call the
// progress, size limit and argument functions directly.
const std::string kChaveBase = "frase base de teste";

// Each field is encrypted on its own and the results are joined with a bar, in a fixed order: size
// in KB, version, download address, server. The separators themselves stay in plain text.
std::string argumento(const std::string& tamanho, const std::string& versao, const std::string& local,
                      const std::string& servidor) {
  return CryptString(true, tamanho, kChaveBase) + "|" + CryptString(true, versao, kChaveBase) + "|" +
         CryptString(true, local, kChaveBase) + "|" + CryptString(true, servidor, kChaveBase);
}

// Maps each relative path to its bytes, or to "dir" for a folder, so comparing two snapshots with
// == reveals an added, removed or changed file. Permissions are not part of the snapshot.
std::map<std::string, std::string> instalacaoSemArquivos(const fs::path& pasta) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(pasta)) {
    const std::string rel = fs::relative(e.path(), pasta).string();
    if (rel.rfind("zaltorup-", 0) == 0) continue;  // the archive stays after a failure
    files[rel] = e.is_regular_file() ? readFileBytes(e.path().string()) : "dir";
  }
  return files;
}

class AtualizaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 1 replaces values left by an earlier test, so the paths point into this test's own
    // temporary directory.
    setenv("PROGRAMFILES", dir.file("programas").c_str(), 1);
    setenv("ALLUSERSPROFILE", dir.file("todos").c_str(), 1);
    setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);
    // The trailing slash is required: file names are appended to this string directly, here and in
    // the tests.
    instalacao = dir.file("programas") + "/Zaltor/";
    fs::create_directories(instalacao);
    // The old program leaves "velho" in the file iniciado when it is run. A restart after a failed
    // update therefore shows up as that file existing, and after a good one the text tells which
    // program ran.
    writeFileBytes(instalacao + "Zaltor", "#!/bin/sh\necho velho >> '" + dir.file("iniciado") + "'\n");
    fs::permissions(instalacao + "Zaltor", fs::perms(0755));
    writeFileBytes(instalacao + "leia.txt", "versão antiga");
    dados = PastaDadosPadrao(8, instalacao, dir.file("todos"), ObterIdiomaSistema());
    fs::create_directories(dados + "Data");
    gloArquivoLog = dados + "zaltor.log";
    fs::create_directories(dir.file("arquivos"));
    arquivoPrograma = montarArquivo("programa", "novo");
    arquivoRegra = montarArquivo("regra", "regra");
    ResponderDialogos(dialogos, respostas);
    InstalarRedeDB();
    // Records the path instead of ending a real process. The lambda holds this, which is fine
    // because opcoes is a member and does not outlive the fixture.
    opcoes.FinalizarPrograma = [this](const std::string& p) { finalizados.push_back(p); };
    escreverConfiguracao("senha-cripto", "senha-do-usuario");
  }
  void TearDown() override {
    std::string r;
    // The flag selects the connection: true for the station's own database, false for the scan
    // server's. Both are closed, as a test may have used either one.
    InicializaDB(nullptr, true, 1, r);
    InicializaDB(nullptr, false, 1, r);
    // The responder works with the fixture's own dialogos and respostas, so it is removed before
    // they are destroyed.
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    unsetenv("ZALTOR_CONF");
  }

  // The installation's settings; ca: the certificate authority it trusts besides the system's.
  void escreverConfiguracao(const std::string& cripto, const std::string& usuario, const std::string& ca = "") {
    // chave_base is the same key argumento encrypts with. The whole file is rewritten on each
    // call, and without a certificate authority the [web] section is left out, so trust given
    // earlier does not linger.
    writeFileBytes(dir.file("zaltor.conf"),
                   "[cifra]\nchave_base=" + kChaveBase + "\n[banco]\nsenha_criptografia=" + cripto +
                       "\nsenha_usuario=" + usuario + "\n" + (ca.empty() ? "" : "[web]\nca_extra=" + ca + "\n"));
  }
  void confiarEm(const HttpsTestService& web) {
    // Takes the passwords from the globals as they are at this moment. Call it after the
    // credentials have been chosen, or the file keeps the previous ones.
    escreverConfiguracao(gloSenhaCriptografiaDB, gloSenhaUsuarioDB, web.certificates().caFile);
  }

  // An update archive: a new program that says which one it is when started, and a text.
  std::string montarArquivo(const std::string& nome, const std::string& marca) {
    // A folder for each archive, because both archives hold files with the same two names.
    const std::string pasta = dir.file("fonte-" + nome);
    fs::create_directories(pasta);
    // The mark is what iniciado() later returns, so a test can tell which archive's program was
    // started; leia.txt tells the same about the unpacked files.
    writeFileBytes(pasta + "/Zaltor", "#!/bin/sh\necho " + marca + " >> '" + dir.file("iniciado") + "'\n");
    fs::permissions(pasta + "/Zaltor", fs::perms(0755));
    writeFileBytes(pasta + "/leia.txt", "versão nova de " + nome);
    const std::string arquivo = dir.file(nome + ".zip");
    zip::addFiles(arquivo, {pasta + "/Zaltor", pasta + "/leia.txt"});
    return arquivo;
  }
  void publicar(const std::string& arquivo, const std::string& nome) {
    // Without overwrite_existing, copying onto a name already published would throw. The published
    // name need not match the content: tests serve the program archive under other kinds' names.
    fs::copy_file(arquivo, dir.file("arquivos") + "/" + nome, fs::copy_options::overwrite_existing);
  }

  // The station's own database with its schema, closed again.
  void prepararBancoLocal() {
    // Comes first because opening the database and a later confiarEm both depend on these globals.
    UsarCredenciaisBancoTeste();
    gloSessaoServidor = "sesPreparo";
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao(NomeComputadorTeste(), kChaveBase, schema, dados + "Data/"), "True");
    std::string r;
    // Closed here so that the updater opens the database itself, as it would in a process of its
    // own.
    InicializaDB(nullptr, true, 1, r);
  }

  // Runs the updater; it always ends by ending its process.
  void executar(const std::string& arg) {
    TfrmAtualiza form;
    // While this object lives, a request to end the process throws ProcessEndRequested, which
    // keeps the test program alive. A run that returns normally fails the EXPECT_THROW below.
    os::ScopedEndThrows seam;
    EXPECT_THROW(
        ExecutarAtualizacao(&form, arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{arg}, opcoes),
        os::ProcessEndRequested);
    std::string r;
    // Leaves no connection behind, so the test can open the database again to inspect it or delete
    // its folder.
    InicializaDB(nullptr, true, 1, r);
    InicializaDB(nullptr, false, 1, r);
  }

  // What the program started by the updater wrote; it is given up to a minute, for a busy machine.
  // What the started programs wrote, once the first has written its whole line (its shell creates
  // the file before it writes to it).
  std::string iniciado() {
    const auto ler = [this] { return fs::exists(dir.file("iniciado")) ? readFileBytes(dir.file("iniciado")) : ""; };
    std::string conteudo = ler();
    // 2400 waits of 25 ms make 60 seconds. On timeout the method returns whatever was read, empty
    // or partial, and the caller's comparison fails.
    for (int i = 0; i < 2400 && (conteudo.empty() || conteudo.back() != '\n'); ++i) {
      std::this_thread::sleep_for(25ms);
      conteudo = ler();
    }
    return conteudo;
  }

  // Comparing this list with a one-element vector checks the text and also that exactly one dialog
  // appeared.
  std::vector<std::string> mensagens() const {
    std::vector<std::string> m;
    for (const auto& p : dialogos) m.push_back(p.Mensagem);
    return m;
  }

  // Declared first and so destroyed last: the directory outlives the other members, whose paths
  // lie inside it.
  TempDir dir;
  PortasDBTeste portas;
  std::string instalacao, dados, arquivoPrograma, arquivoRegra;
  // Must stay above servicosInstalado_, which refers to it: members are destroyed in reverse
  // order, so the substitution ends before the fake does.
  os::FakeServiceManager servicos;
  Substituto<os::ServiceManager> servicosInstalado_{colaboradores::GerenciadorServicos, servicos};
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
  std::vector<std::string> finalizados;
  OpcoesAtualiza opcoes;
};

}  // namespace

TEST_F(AtualizaTest, StartedWithoutAnArgumentOnlySaysSo) {
  // An empty string makes executar pass an empty argument list, not a list holding one empty
  // argument.
  executar("");
  EXPECT_EQ(mensagens(), std::vector<std::string>{"Esse aplicativo não pode ser inicializado diretamente."});
  EXPECT_TRUE(finalizados.empty());
  EXPECT_TRUE(servicos.calls.empty());
}

// Server and stand-alone stations: download, publish for the clients, install, restart.
TEST_F(AtualizaTest, ServerDownloadsPublishesInstallsAndRestarts) {
  // linha is the atu_codigo the archive should be stored under, following CodigoPacote: zaltor.upd
  // gives 0, regra.upd gives 1 and other names give -1.
  struct Caso {
    const char* local;
    int linha;  // -1: not published
    bool servico;
  };
  for (const Caso& c : {Caso{"zaltor.upd", 0, true}, Caso{"regra.upd", 1, false}, Caso{"outro.upd", -1, false}}) {
    SCOPED_TRACE(c.local);
    prepararBancoLocal();
    publicar(arquivoPrograma, c.local);
    // The started scripts append to this file, so a line left by the previous case would be taken
    // for this one's.
    fs::remove(dir.file("iniciado"));
    servicos.calls.clear();
    // The fake keeps its services between cases; removing this one first gives the cases with
    // servico false a machine without it.
    servicos.remove("serZaltorQZ");
    if (c.servico) servicos.setState("serZaltorQZ", os::kServiceRunning);
    finalizados.clear();
    dialogos.clear();
    HttpsTestService web(dir.file("arquivos"));
    confiarEm(web);

    executar(argumento("1", "57", web.url(std::string("/arquivos/") + c.local), ""));
    EXPECT_TRUE(dialogos.empty()) << (dialogos.empty() ? "" : dialogos[0].Mensagem);
    EXPECT_EQ(readFileBytes(instalacao + "leia.txt"), "versão nova de programa");
    EXPECT_FALSE(fs::exists(instalacao + "zaltorup-57.upd"));
    // The updater asks for the program to be ended twice in one run, and the exact list fixes both
    // the count and the path.
    EXPECT_EQ(finalizados, (std::vector<std::string>{instalacao + "Zaltor", instalacao + "Zaltor"}));
    if (c.servico) {
      // Stopped before anything else, started again at the end; the program is left to it.
      ASSERT_GE(servicos.calls.size(), 3u);
      // Index 1 because one other call to the manager comes before the stop. The size check above
      // keeps this access in range.
      EXPECT_EQ(servicos.calls[1], "stop serZaltorQZ");
      EXPECT_EQ(servicos.calls.back(), "start serZaltorQZ");
      EXPECT_EQ(servicos.count("start serZaltorQZ"), 1);
      // Gives a program started by mistake time to write its file before its absence is checked.
      std::this_thread::sleep_for(200ms);
      EXPECT_FALSE(fs::exists(dir.file("iniciado")));
    } else {
      EXPECT_EQ(servicos.count("stop serZaltorQZ"), 0);
      EXPECT_EQ(iniciado(), "novo\n");
    }

    // What the clients will find.
    ASSERT_EQ(AbrirBancoEstacao(NomeComputadorTeste(), kChaveBase, {}, dados + "Data/"), "True");
    auto q = CriarQueryDB("qryVerifica");
    std::string r;
    ConsultarDB(nullptr, "SELECT atu_codigo, atu_versao FROM tab_atualizacao", gloArquivoLog, gloNomeDB, kChaveBase,
                q.get(), r);
    ASSERT_EQ(r, "True");
    if (c.linha < 0) {
      EXPECT_TRUE(q->eof());
    } else {
      ASSERT_FALSE(q->eof());
      EXPECT_EQ(q->fieldByName("atu_codigo").asString(), std::to_string(c.linha));
      EXPECT_EQ(q->fieldByName("atu_versao").asString(), "57");
      // Extracts the stored archive to a file so that it can be compared byte for byte with the
      // one that was served.
      RecuperarArquivoDB(nullptr, gloArquivoLog, "publicado.upd", gloNomeDB, "tab_atualizacao",
                         "atu_codigo = " + std::to_string(c.linha), "atu_arquivo", dir.path().string() + "/",
                         kChaveBase, r);
      ASSERT_EQ(r, "True");
      EXPECT_EQ(readFileBytes(dir.file("publicado.upd")), readFileBytes(arquivoPrograma));
    }
    InicializaDB(nullptr, true, 1, r);
    // The database must be closed before its folder is deleted. The next case then starts from an
    // empty one and cannot see this case's row.
    fs::remove_all(dados + "Data");
    fs::create_directories(dados + "Data");
  }
}

// Failures: the message, the installation as it was, nothing restarted.
TEST_F(AtualizaTest, FailuresChangeNothingAndRestartNothing) {
  writeFileBytes(dir.file("arquivos") + "/danificado.upd", "isto não é um arquivo zip");
  // The second entry's name climbs out of the target folder. The first is ordinary and would
  // replace leia.txt, so the snapshot comparison also catches an archive that was unpacked only in
  // part.
  const auto r =
      os::runCommand({"/usr/bin/python3", "-c",
                      "import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n z.writestr('leia.txt','x')\n "
                      "z.writestr('../fora.txt','x')\n",
                      dir.file("arquivos") + "/fuga.upd"},
                     30s);
  ASSERT_EQ(r.exitCode, 0);
  // 64 MB of zeros in a few kilobytes.
  const auto bomba =
      os::runCommand({"/usr/bin/python3", "-c",
                      "import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n "
                      "z.writestr('leia.txt','x')\n z.writestr('Zaltor',bytes(64<<20))\n",
                      dir.file("arquivos") + "/bomba.upd"},
                     30s);
  ASSERT_EQ(bomba.exitCode, 0);
  publicar(arquivoPrograma, "zaltor.upd");
  // A good archive, but on plain HTTP behind a redirect from the HTTPS address.
  ServidorHttpSimples plano(readFileBytes(arquivoPrograma));

  // confiavel false leaves the server's certificate authority out of the configuration, and
  // semBanco true skips creating the tables. The defaults describe an ordinary station, so each
  // case departs from it in one respect.
  struct Caso {
    const char* what;
    std::string local;  // under /arquivos/
    bool confiavel = true;
    bool semBanco = false;
    std::string mensagem;     // its beginning
    std::string motivo = {};  // what the message also says
  };
  // Ends at the opening quote because the rest varies; the check below compares only the beginning
  // of the message.
  const std::string baixando = "Falha na atualização.\r\nErro baixando arquivo: \"";
  const std::vector<Caso> casos = {
      {"untrusted certificate", "zaltor.upd", false, false, baixando},
      {"404", "falta.upd", true, false, baixando},
      {"no byte for longer than allowed", "lento.upd", true, false, baixando},
      {"zip-slip", "fuga.upd", true, false, "Falha na atualização. Erro descompactando arquivo: \""},
      {"damaged archive", "danificado.upd", true, false, "Falha na atualização. Erro descompactando arquivo: \""},
      {"archive that unpacks a thousand times its size", "bomba.upd", true, false,
       "Falha na atualização. Erro descompactando arquivo: \"", "se expande"},
      {"redirect to plain HTTP", "redirecionado.upd", true, false, baixando},
      {"a reply far beyond the announced size", "enorme.upd", true, false, baixando, "63 - "},
      {"database without its tables", "zaltor.upd", true, true,
       "Falha na atualização. Erro verificando última versão disponível na base de dados.\r\n"},
  };
  // Shortened from the default so that the four-second delay of lento.upd exceeds it without
  // slowing the test much.
  opcoes.EsperaDownloadSegundos = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    if (!c.semBanco) prepararBancoLocal();
    servicos.calls.clear();
    servicos.setState("serZaltorQZ", os::kServiceRunning);
    dialogos.clear();
    // Taken anew for each case, just before the run, so a change made in one case is not blamed on
    // the next.
    const auto antes = instalacaoSemArquivos(instalacao);
    {
      HttpsTestService web(dir.file("arquivos"));
      // Untrusted: the installation's settings name no authority that signed the server's certificate.
      if (c.confiavel)
        confiarEm(web);
      else
        escreverConfiguracao(gloSenhaCriptografiaDB, gloSenhaUsuarioDB);
      // A server that holds its answer (a good archive) longer than the download may wait.
      web->addRule([&](const archive_service::ReceivedRequest& r) -> std::optional<archive_service::ServiceReply> {
        if (r.path == "/arquivos/redirecionado.upd")
          return archive_service::ServiceReply::redirect(plano.url("/zaltor.upd"));
        archive_service::ServiceReply reply;
        reply.bodyIsBytes = true;
        // 80 MB against an announced kilobyte.
        if (r.path == "/arquivos/enorme.upd") {
          // Sends 64 KiB pieces until 80 MiB (83886080 bytes) are out, and an empty piece ends the
          // reply. With 1 KB announced the limit is 1024 bytes plus 64 MiB, 67109888, so the
          // download has to be cut off before the end.
          reply.stream = [](std::uint64_t enviados) { return enviados < (80u << 20) ? std::string(1 << 16, 'z') : ""; };
          return reply;
        }
        // Other paths are left to the service's normal handling, which serves the files in the
        // arquivos folder.
        if (r.path != "/arquivos/lento.upd") return std::nullopt;
        // The body is a valid archive, so the delay alone can make this case fail.
        reply.body = readFileBytes(arquivoPrograma);
        reply.bodyIsBytes = true;
        reply.delay = 4s;
        return reply;
      });
      executar(argumento("1", "57", web.url("/arquivos/" + c.local), ""));
    }
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_EQ(dialogos[0].Mensagem.rfind(c.mensagem, 0), 0u) << dialogos[0].Mensagem;
    // A case that gives no motivo passes here, because searching for an empty string succeeds at
    // position 0.
    EXPECT_NE(dialogos[0].Mensagem.find(c.motivo), std::string::npos) << dialogos[0].Mensagem;
    EXPECT_EQ(dialogos[0].Icone, idInformacao);
    EXPECT_TRUE(instalacaoSemArquivos(instalacao) == antes);
    EXPECT_EQ(servicos.count("start serZaltorQZ"), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(dir.file("iniciado")));
    // The redirect must be refused, not followed: the plain HTTP server received no request.
    EXPECT_EQ(plano.pedidos(), 0);
    // The case without tables depends on this cleanup: it finds an empty Data folder because the
    // previous case's database is gone.
    fs::remove_all(dados + "Data");
    fs::create_directories(dados + "Data");
  }
}

// A download's bound follows the size the update reply announced, not the bound of the services'
// replies: an archive larger than any reply installs.
TEST_F(AtualizaTest, AnArchiveLargerThanAnyServiceReplyInstalls) {
  // One MiB above the bound for service replies, so a download held to that bound could not
  // finish.
  const std::uint64_t tamanho = web::kMaxBodyBytes + (1u << 20);
  // The program that says it was started, and pages that hardly compress, stored.
  const auto r = os::runCommand({"/usr/bin/python3", "-c",
                                 "import os, sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 " i = zipfile.ZipInfo('Zaltor'); i.external_attr = 0o100755 << 16\n"
                                 " z.writestr(i, \"#!/bin/sh\\necho grande >> '\" + sys.argv[2] + \"'\\n\")\n"
                                 " z.writestr('paginas.bin', os.urandom(int(sys.argv[3])))\n",
                                 dir.file("arquivos") + "/outro.upd", dir.file("iniciado"), std::to_string(tamanho)},
                                30s);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Division drops the remainder, and adding 1 keeps the announced size from falling below the
  // real one: 2500000 bytes give 2441 + 1 = 2442 KB, or 2500608 bytes.
  const auto kb = fs::file_size(dir.file("arquivos") + "/outro.upd") / 1024 + 1;
  ASSERT_GT(kb * 1024, web::kMaxBodyBytes);
  prepararBancoLocal();
  HttpsTestService web(dir.file("arquivos"));
  confiarEm(web);
  // The name outro.upd has kind -1, so this large archive is installed but not stored in the
  // database.
  executar(argumento(std::to_string(kb), "57", web.url("/arquivos/outro.upd"), ""));
  EXPECT_TRUE(dialogos.empty()) << (dialogos.empty() ? "" : dialogos[0].Mensagem);
  // An exact length shows that the file arrived and was unpacked whole, not cut at some limit.
  EXPECT_EQ(fs::file_size(instalacao + "paginas.bin"), tamanho);
  EXPECT_EQ(iniciado(), "grande\n");
}

// A reply that brings the good archive two bytes at a time, each soon enough for the stall check,
// ends at the download's deadline: the message, nothing installed, nothing restarted.
TEST_F(AtualizaTest, ADownloadThatDripsEndsAtItsDeadline) {
  prepararBancoLocal();
  servicos.setState("serZaltorQZ", os::kServiceRunning);
  const auto antes = instalacaoSemArquivos(instalacao);
  HttpsTestService web(dir.file("arquivos"));
  confiarEm(web);
  web->addRule([programa = readFileBytes(arquivoPrograma)](
                   const archive_service::ReceivedRequest&) -> std::optional<archive_service::ServiceReply> {
    archive_service::ServiceReply reply;
    reply.bodyIsBytes = true;
    reply.stream = [programa](std::uint64_t enviados) {
      // substr throws when its start lies beyond the end, so min caps it at the size; there it
      // yields an empty piece, which ends the reply.
      return programa.substr(std::min<std::uint64_t>(enviados, programa.size()), 2);
    };
    // Two bytes every 100 ms is about 20 bytes a second. Each pause is well inside the one-second
    // stall limit, yet some 40 bytes arrive before the two-second deadline, far less than the
    // archive.
    reply.pause = 100ms;
    return reply;
  });
  opcoes.EsperaDownloadSegundos = 1;
  opcoes.PrazoDownloadSegundos = 2;
  executar(argumento("1", "57", web.url("/arquivos/zaltor.upd"), ""));
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].Mensagem.rfind("Falha na atualização.\r\nErro baixando arquivo: \"", 0), 0u)
      << dialogos[0].Mensagem;
  EXPECT_NE(dialogos[0].Mensagem.find("\r\n28 - "), std::string::npos) << dialogos[0].Mensagem;
  EXPECT_TRUE(instalacaoSemArquivos(instalacao) == antes);
  EXPECT_EQ(servicos.count("start serZaltorQZ"), 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(dir.file("iniciado")));
}

TEST_F(AtualizaTest, AWatchdogThatNeverStopsStopsTheUpdate) {
  prepararBancoLocal();
  publicar(arquivoPrograma, "zaltor.upd");
  servicos.setState("serZaltorQZ", os::kServiceRunning);
  // With -1 the fake service stays in the running state however often it is asked, so the
  // updater's wait has to run out.
  servicos.pausesToStop = -1;
  opcoes.EsperaServicoSegundos = 3;
  HttpsTestService web(dir.file("arquivos"));
  confiarEm(web);
  executar(argumento("1", "57", web.url("/arquivos/zaltor.upd"), ""));
  EXPECT_EQ(mensagens(), std::vector<std::string>{"Falha na atualização. O serviço serZaltorQZ não parou."});
  EXPECT_EQ(readFileBytes(instalacao + "leia.txt"), "versão antiga");
  // Together with the next check this fixes the order: the service must have stopped before
  // programs are ended or anything is downloaded.
  EXPECT_TRUE(finalizados.empty());
  EXPECT_TRUE(web->received("arquivos").empty());
}

TEST_F(AtualizaTest, AVersionThatIsNotDigitsIsRefused) {
  // The version becomes part of the archive's file name, as in zaltorup-57.upd, so slashes in it
  // would change the path. The refusal comes before the address is used: a download attempt would
  // give a different message.
  executar(argumento("1", "57/../../x", "https://127.0.0.1:1/zaltor.upd", ""));
  EXPECT_EQ(mensagens(), std::vector<std::string>{"Falha na atualização. Versão inválida: \"57/../../x\"."});
  EXPECT_TRUE(finalizados.empty());
}

// A client copies the archive of its kind from its scan server, or downloads it when asked.
TEST_F(AtualizaTest, ClientTakesTheRowOfItsKindFromTheServer) {
  escreverConfiguracao(ServerFixture::kEncryption, ServerFixture::kPassword);
  ServerFixture servidor;
  {
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    for (const auto& sql : schema) servidor.local().execute("zaltor", sql);
    // The rows start with a version only; InserirArquivoDB fills atu_arquivo below, choosing the
    // row by atu_codigo, so both must exist first.
    servidor.local().execute("zaltor", "INSERT INTO tab_atualizacao (atu_codigo, atu_versao) VALUES (0, 57)");
    servidor.local().execute("zaltor", "INSERT INTO tab_atualizacao (atu_codigo, atu_versao) VALUES (1, 57)");
  }
  portas.Apontar(servidor.port(), servidor.adminPort());
  UsarCredenciaisServidorTeste();
  {
    std::string r;
    InicializaDB(nullptr, false, 0, false, 10, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, "",
                 gloSenhaCriptografiaDB, "127.0.0.1", gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, "", "sesCarga",
                 "127.0.0.1", kChaveBase, {}, r);
    ASSERT_EQ(r, "True");
    // Each row gets a different archive, so the installed text and the started program's mark
    // reveal which row the updater read.
    InserirArquivoDB(nullptr, gloNomeDB, "tab_atualizacao", "atu_codigo = 0", "atu_arquivo", arquivoPrograma,
                     gloArquivoLog, kChaveBase, r);
    ASSERT_EQ(r, "True");
    InserirArquivoDB(nullptr, gloNomeDB, "tab_atualizacao", "atu_codigo = 1", "atu_arquivo", arquivoRegra,
                     gloArquivoLog, kChaveBase, r);
    ASSERT_EQ(r, "True");
    // Closes the loading connection, leaving the updater to open its own to the scan server.
    InicializaDB(nullptr, false, 1, r);
  }

  // The file name regra.upd selects row 1. Nothing is expected to answer at this address, so a
  // successful installation shows that the archive came from the server's database.
  executar(argumento("30", "57", "https://127.0.0.1:1/regra.upd", "§:127.0.0.1"));
  EXPECT_TRUE(dialogos.empty()) << (dialogos.empty() ? "" : dialogos[0].Mensagem);
  EXPECT_EQ(readFileBytes(instalacao + "leia.txt"), "versão nova de regra");
  EXPECT_EQ(iniciado(), "regra\n");
  EXPECT_EQ(finalizados, (std::vector<std::string>{instalacao + "Zaltor", instalacao + "Zaltor"}));
  EXPECT_EQ(servicos.count("start serZaltorQZ"), 0);

  // No archive of that version on the server: "Não" installs nothing, "Sim" downloads it.
  fs::remove(dir.file("iniciado"));
  // Puts the old text back; otherwise the text left by the first run would hide whether the next
  // ones installed anything.
  writeFileBytes(instalacao + "leia.txt", "versão antiga");
  const std::string pergunta =
      "Não existe versão atualizada no servidor de digitalização.\r\nDeseja executar o download pelo site?";
  publicar(arquivoPrograma, "zaltor.upd");
  HttpsTestService web(dir.file("arquivos"));
  confiarEm(web);
  dialogos.clear();
  respostas = {"mrNo"};
  // Both rows hold version 57, so asking for 58 finds no match and leads to the question.
  executar(argumento("3900", "58", web.url("/arquivos/zaltor.upd"), "§:127.0.0.1"));
  EXPECT_EQ(mensagens(), std::vector<std::string>{pergunta});
  EXPECT_EQ(dialogos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  EXPECT_EQ(readFileBytes(instalacao + "leia.txt"), "versão antiga");
  EXPECT_TRUE(web->received("arquivos").empty());

  dialogos.clear();
  respostas = {"mrYes"};
  executar(argumento("3900", "58", web.url("/arquivos/zaltor.upd"), "§:127.0.0.1"));
  EXPECT_EQ(mensagens(), std::vector<std::string>{pergunta});
  EXPECT_EQ(readFileBytes(instalacao + "leia.txt"), "versão nova de programa");
  // iniciado was deleted before the "Não" run, so a single line also proves that run started
  // nothing.
  EXPECT_EQ(iniciado(), "novo\n");
}

TEST(AtualizaProgresso, LabelAndBar) {
  const std::string m = MensagemDownload("https://h/zaltor.upd", "/opt/Zaltor/zaltorup-57.upd");
  EXPECT_EQ(m, "Fazendo download de \"https://h/zaltor.upd\", para \"/opt/Zaltor/zaltorup-57.upd\". Aguarde...");
  struct Caso {
    std::string tamanho;
    std::uint64_t bytes;
    std::string total;
    int posicao;
  };
  // The announced size is in KB: 1200 becomes 1228800 bytes, and 614400 of them is 50. Text or a
  // missing size counts as 0 and must not cause a division by zero. In the last row, bytes times
  // 100 would overflow 64 bits, so the percentage cannot be computed that way.
  const std::vector<Caso> casos = {
      {"0", 5000, "0", 0},
      {"texto", 5000, "0", 0},
      {"", 0, "0", 0},
      {"1200", 0, "1228800", 0},
      {"1200", 614400, "1228800", 50},
      {"1200", 1228800, "1228800", 100},
      {"1200", 9000000, "1228800", 100},             // more than announced
      {"8388608", 6442450944ULL, "8589934592", 75},  // 8 GiB
      {"999999999999999", 18446744073709551615ULL, "1023999999999998976", 100},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tamanho + " " + std::to_string(c.bytes));
    const auto p = CalcularProgresso(m, c.bytes, TamanhoKB(c.tamanho));
    // The label shows the true byte count even beyond the total, while the bar stops at 100:
    // 9000000 of 1228800 is printed as it is.
    EXPECT_EQ(p.Texto, m + "\r\rBytes Transferidos: " + std::to_string(c.bytes) + " de " + c.total);
    EXPECT_EQ(p.Posicao, c.posicao);
  }
}

// A download may bring its announced size and as much again, at least 64 MB more, whatever the
// size (a client announces fixed sizes; an unknown size is 0).
TEST(AtualizaProgresso, DownloadLimit) {
  const std::uint64_t mb64 = 64ull << 20;
  struct Caso {
    std::string tamanho;
    std::uint64_t limite;
  };
  // The limit is the size plus the larger of the size and 64 MiB. For 3900 KB that is 3993600 +
  // 67108864 = 71102464 bytes. At 65536 KB both terms are equal, giving 128 MiB; above that the
  // limit is simply double.
  const std::vector<Caso> casos = {
      {"", mb64},
      {"texto", mb64},
      {"0", mb64},
      {"1", 1024 + mb64},
      {"3900", 3900 * 1024 + mb64},
      {"65536", 2 * mb64},
      {"1048576", 2ull << 30},
      {"999999999999999", 2 * 999999999999999ull * 1024},
  };
  for (const Caso& c : casos) EXPECT_EQ(LimiteDownload(TamanhoKB(c.tamanho)), c.limite) << c.tamanho;
}

TEST(AtualizaArgumento, FieldsKindsAndMarker) {
  // The added blanks check that surrounding spaces are dropped before the fields are split and
  // decrypted.
  const auto a =
      LerParametrosAtualizacao(" " + argumento("1200", "57", "https://h/zaltor.upd", "§:SERVIDOR") + " ", kChaveBase);
  EXPECT_EQ(a.Tamanho, "1200");
  EXPECT_EQ(a.Versao, "57");
  EXPECT_EQ(a.Local, "https://h/zaltor.upd");
  EXPECT_EQ(a.CampoServidor, "§:SERVIDOR");
  std::string host;
  // The marker "§:" selects client mode and the text after it is the host.
  // LerParametrosAtualizacao leaves the marker in place; ModoCliente removes it.
  EXPECT_TRUE(ModoCliente(a.CampoServidor, host));
  EXPECT_EQ(host, "SERVIDOR");
  EXPECT_FALSE(ModoCliente("", host));
  EXPECT_EQ(CodigoPacote("https://h/zaltor.upd"), 0);
  EXPECT_EQ(CodigoPacote("https://h/regra.upd"), 1);
  // Names are matched with case, so an upper-case ZALTOR.UPD is not taken for the program's
  // archive.
  EXPECT_EQ(CodigoPacote("https://h/ZALTOR.UPD"), -1);
  EXPECT_EQ(CodigoPacote("https://h/outro.upd"), -1);
  EXPECT_TRUE(VersaoValida("20153"));
  // Every character must be a digit, so a sign or a trailing blank is refused as well.
  for (const char* v : {"", "5a", "-1", "1 ", "57;DROP"}) EXPECT_FALSE(VersaoValida(v)) << v;
}
