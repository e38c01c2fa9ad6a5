// The update check by station role against the version service's stand-in over HTTPS (server and
// stand-alone stations) or a scan server's database on loopback (clients): which replies lead to
// a question, to the updater, to the end of the program or to a log line only; the updater's one
// argument as a recording stand-in "Atualiza" receives it; the watchdog stopped first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "database/CriptografarSQL.h"
#include "database/script_banco.h"
#include "foundation/windows1252.h"
#include "shell/globais.h"
#include "shell/untAtualizarZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/os/fake_service_manager.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/server_fixture.h"
#include "tests/support/substituto.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Most tests set the canned replies, call rodar and compare what it gathered: whether the program
// ended, the updater's fields, the questions, the request counts and the log. The fixture owns the
// web service, the fake service manager and the dialogue recorder, and rodar wipes the traces of
// the previous run first, so one test can make many runs. Replies and dialogue answers have to be
// in place before the call that uses them. Tests of requests sent ahead also start those requests
// before rodar, and the smallest tests call the parsing and formatting functions directly.
const std::string kChave = "frase base da estação";
const std::string kLocalExe = "https://atualizacao.test/zaltor.upd";
const std::string kLocalRegra = "https://atualizacao.test/regra.upd";

// Cliente is the role with neither global flag set; rodar turns each value into the two booleans
// that the check takes.
enum class Papel { Isolada, Servidor, Cliente };

// The two members vary separately: ended with fields is a started update, ended without them is a
// declined mandatory update or an updater that could not start, and neither means the station
// carries on.
struct Resultado {
  bool terminou = false;                           // the program ended
  std::optional<std::vector<std::string>> campos;  // the updater's deciphered fields, when started
};

class AtualizarZaltorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The closing slash matters, because file names are appended to this folder directly, as in
    // gloDiretorioExe + "Atualiza".
    gloDiretorioExe = dir.file("programa") + "/";
    fs::create_directories(gloDiretorioExe);
    gloArquivoLog = dir.file("zaltor.log");
    // The recording stand-in: its argument count and first argument, one per line.
    writeFileBytes(gloDiretorioExe + "Atualiza",
                   "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + dir.file("argumentos.tmp") + "'\nmv '" +
                       dir.file("argumentos.tmp") + "' '" + dir.file("argumentos") + "'\n");
    // The script needs its execute bits to be started as a program. It writes to a temporary name
    // and then renames it, so the loop in rodar that polls for "argumentos" cannot read a
    // half-written file.
    fs::permissions(gloDiretorioExe + "Atualiza", fs::perms(0755));
    web.service().addRule(
        [this](const archive_service::ReceivedRequest& r) -> std::optional<archive_service::ServiceReply> {
          if (r.endpoint != "versao") return std::nullopt;
          // The path alone tells the two requests apart; whatever is not the rules' path counts as
          // a question about the program.
          const bool regra = r.path == "/versao/regra";
          (regra ? consultasRegra : consultasExe)++;
          // Held back (for 5 seconds at most) until the rules' request has arrived, when asked.
          for (int i = 0; !regra && segurarExeAteRegra && consultasRegra == 0 && i < 500; ++i)
            std::this_thread::sleep_for(10ms);
          return archive_service::ServiceReply::text(regra ? respostaRegra : respostaExe);
        });
    ResponderDialogos(dialogos, respostas);
    gloPermiteReconexao = false;
  }
  void TearDown() override {
    // The responder works on this fixture's dialogue list and answer queue, so it is removed
    // before they are destroyed.
    DefinirRespondedorDialogo(nullptr);
    std::string r;
    InicializaDB(nullptr, false, 1, r);
    // These globals outlive the fixture and would otherwise carry the last role into the next
    // test.
    gloEstacaoIsolada = gloEstacaoServidor = false;
  }

  // Runs the check once and collects its effects. The defaults, program 20 and rules 312, match
  // the default replies, so a plain call finds nothing to update. The queue of answers, the
  // service states and the replies are left as the caller set them.
  Resultado rodar(Papel papel, int versaoPropria = 20, const std::string& versaoRegra = "312",
                  std::uint8_t versaoWindows = 9, const std::string& campoServidor = "",
                  bool esperaAtualizador = true) {
    gloEstacaoIsolada = papel == Papel::Isolada;
    gloEstacaoServidor = papel == Papel::Servidor;
    // A file left by an earlier run would be read below as this run's updater.
    fs::remove(dir.file("argumentos"));
    fs::remove(gloArquivoLog);
    dialogos.clear();
    servicos.calls.clear();
    // Requests that arrived before this point are forgotten, so a count of zero after a run means
    // that the check itself asked the service nothing.
    consultasExe = consultasRegra = 0;
    Resultado r;
    try {
      // While this object lives, a request to end the process arrives as an exception, which lets
      // the test go on and note it. Its scope is the try block, so the seam covers the call alone.
      os::ScopedEndThrows seam;
      AtualizarZaltor(versaoPropria, gloEstacaoIsolada, gloEstacaoServidor, versaoWindows, gloArquivoLog, kChave,
                      kLocalExe, kLocalRegra, versaoRegra, web.url("/versao/exe?cod=1&x=2"), web.url("/versao/regra"),
                      campoServidor);
    } catch (const os::ProcessEndRequested&) {
      r.terminou = true;
    }
    // An updater that should not start is given a moment to show itself anyway.
    if (r.terminou && fs::exists(gloDiretorioExe + "Atualiza")) {
      // At 25 ms a turn this is up to 5 seconds for an expected updater and 300 ms for one that
      // should stay away. The loop stops as soon as the file appears, so only a missing updater
      // costs the full wait.
      const int voltas = esperaAtualizador ? 200 : 12;
      for (int i = 0; i < voltas && !fs::exists(dir.file("argumentos")); ++i) std::this_thread::sleep_for(25ms);
    }
    if (fs::exists(dir.file("argumentos"))) {
      std::istringstream linhas(readFileBytes(dir.file("argumentos")));
      std::string n, argumento;
      std::getline(linhas, n);
      std::getline(linhas, argumento);
      EXPECT_EQ(n, "1");  // one argv element, whatever it holds
      std::vector<std::string> campos;
      std::string campo;
      // getline yields no last part when the text ends in its separator. With the extra bar
      // "a|b|c|" becomes "a|b|c||" and gives four fields, the last one empty; "a|b|c|d" still
      // gives four.
      std::istringstream partes(argumento + "|");
      while (std::getline(partes, campo, '|')) campos.push_back(CryptString(false, campo, kChave));
      r.campos = campos;
    }
    return r;
  }

  // The log is stored in Windows-1252 while the expected texts are UTF-8, so it is converted
  // before comparing. A log that was never created reads as empty.
  std::string log() const { return fs::exists(gloArquivoLog) ? windows1252ToUtf8(readFileBytes(gloArquivoLog)) : ""; }
  std::vector<std::string> perguntas() const {
    std::vector<std::string> m;
    for (const auto& p : dialogos) m.push_back(p.Mensagem);
    return m;
  }

  PortasDBTeste portas;
  TempDir dir;
  HttpsTestService web;
  // Program replies hold version, mandatory flag and size; rules replies hold version and size,
  // with no flag.
  std::string respostaExe = "ok:20|0|1200", respostaRegra = "ok:312|30|";
  // Atomic because the service's handler increments them while the test thread polls them.
  std::atomic<int> consultasExe = 0, consultasRegra = 0;
  std::atomic<bool> segurarExeAteRegra = false;
  os::FakeServiceManager servicos;
  // Declared after servicos because it refers to it: members are built in this order and destroyed
  // in reverse.
  Substituto<os::ServiceManager> servicosInstalado_{colaboradores::GerenciadorServicos, servicos};
  std::vector<PedidoDialogo> dialogos;
  std::deque<std::string> respostas;
};

const std::string kPerguntaOpcional =
    "Existe uma nova versão do sistema disponível para download.\r\nEssa atualização não é obrigatória.\r\nDeseja "
    "atualizar agora?";
const std::string kPerguntaObrigatoria =
    "Existe uma nova versão do sistema disponível para download.\r\nEssa atualização é obrigatória.\r\nDeseja "
    "atualizar agora?";
// Newer rules have only this mandatory wording, as their reply has no flag that could make them
// optional.
const std::string kPerguntaRegra =
    "Existe uma nova versão da regra disponível para download.\r\nEssa atualização é obrigatória.\r\nDeseja "
    "atualizar agora?";

using Campos = std::vector<std::string>;

}  // namespace

TEST_F(AtualizarZaltorTest, RolesAndReplies) {
  struct Caso {
    const char* what;
    Papel papel;
    std::string exe, regra;
    std::vector<std::string> respostas;
    // expected
    std::vector<std::string> perguntas;
    bool terminou;
    // No value means that the updater must not start; otherwise the order is size, version,
    // download address and server marker.
    std::optional<Campos> campos;
    int consultasRegra;
    std::string log;  // a text the log holds ("" : nothing logged)
  };
  // Each case runs as program 20 with rules 312. For "ok:57|0|1200|mais", 57 is above 20, flag 0
  // makes it optional, and the size ends at the next bar, so "mais" is ignored. With "ok:19|1|1"
  // the flag has no effect, since 19 is not newer, and the rules are asked next. A reply without a
  // lower-case "ok:" is logged as a service failure, while one that has it but cannot be read is
  // logged as invalid.
  const std::vector<Caso> casos = {
      {"same version: the rules are asked, same too",
       Papel::Isolada,
       "ok:20|0|1200",
       "ok:312|30|",
       {},
       {},
       false,
       std::nullopt,
       1,
       ""},
      {"optional, declined: the rules follow",
       Papel::Isolada,
       "ok:57|0|1200|mais",
       "ok:312|30|",
       {"mrNo"},
       {kPerguntaOpcional},
       false,
       std::nullopt,
       1,
       ""},
      {"optional, accepted",
       Papel::Isolada,
       "ok:57|0|1200|mais",
       "ok:312|30|",
       {"mrYes"},
       {kPerguntaOpcional},
       true,
       Campos{"1200", "57", kLocalExe, ""},
       0,
       ""},
      {"mandatory, declined: the program ends",
       Papel::Isolada,
       "ok:57|1|1200",
       "ok:312|30|",
       {"mrNo"},
       {kPerguntaObrigatoria},
       true,
       std::nullopt,
       0,
       ""},
      {"server: no question",
       Papel::Servidor,
       "ok:57|0|1200",
       "ok:312|30|",
       {},
       {},
       true,
       Campos{"1200", "57", kLocalExe, ""},
       0,
       ""},
      {"server, newer rules",
       Papel::Servidor,
       "ok:20|1|1200",
       "ok:313|30|",
       {},
       {},
       true,
       Campos{"30", "313", kLocalRegra, ""},
       1,
       ""},
      {"stand-alone, newer rules declined: the program ends",
       Papel::Isolada,
       "ok:19|1|1",
       "ok:313|30|",
       {"mrNo"},
       {kPerguntaRegra},
       true,
       std::nullopt,
       1,
       ""},
      {"size without a closing bar",
       Papel::Servidor,
       "ok:57|1|777",
       "",
       {},
       {},
       true,
       Campos{"777", "57", kLocalExe, ""},
       0,
       ""},
      {"service failure text",
       Papel::Servidor,
       "Erro interno",
       "ok:313|30|",
       {},
       {},
       false,
       std::nullopt,
       0,
       "Falha consultando versão atual do executável no servidor de atualização: Erro interno"},
      {"rules failure text",
       Papel::Servidor,
       "ok:20|0|1",
       "OK:313|30|",
       {},
       {},
       false,
       std::nullopt,
       1,
       "Falha consultando versão atual da regra no servidor de atualização: OK:313|30|"},
      {"version not a number",
       Papel::Servidor,
       "ok:5x|1|1200",
       "ok:313|30|",
       {},
       {},
       false,
       std::nullopt,
       0,
       "Resposta inválida do servidor de atualização: ok:5x|1|1200"},
      {"newer version without a flag",
       Papel::Servidor,
       "ok:57",
       "ok:313|30|",
       {},
       {},
       false,
       std::nullopt,
       0,
       "Resposta inválida do servidor de atualização: ok:57"},
      {"a flag that is not a digit",
       Papel::Isolada,
       "ok:57|s|1200",
       "ok:313|30|",
       {},
       {},
       false,
       std::nullopt,
       0,
       "Resposta inválida do servidor de atualização: ok:57|s|1200"},
      {"rules version not a number",
       Papel::Servidor,
       "ok:20|0|1",
       "ok:|30|",
       {},
       {},
       false,
       std::nullopt,
       1,
       "Resposta inválida do servidor de atualização: ok:|30|"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    respostaExe = c.exe;
    respostaRegra = c.regra;
    respostas.assign(c.respostas.begin(), c.respostas.end());
    // The last argument picks the long wait only for cases that expect an updater, which keeps the
    // others short.
    const Resultado r = rodar(c.papel, 20, "312", 9, "", c.campos.has_value());
    EXPECT_EQ(perguntas(), c.perguntas);
    for (const auto& p : dialogos) EXPECT_EQ(p.Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
    EXPECT_EQ(r.terminou, c.terminou);
    EXPECT_EQ(r.campos, c.campos);
    EXPECT_EQ(consultasExe, 1);
    EXPECT_EQ(consultasRegra, c.consultasRegra);
    // Searching for an empty text always succeeds, so silence has to be checked by comparing the
    // whole log.
    if (c.log.empty())
      EXPECT_EQ(log(), "");
    else
      EXPECT_NE(log().find(c.log), std::string::npos) << log();
  }
  // The body after the "?" went to the address before it, as a form.
  const auto pedidos = web->received("versao");
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos[0].path, "/versao/exe");
  EXPECT_EQ(pedidos[0].value("cod"), "1");
  EXPECT_EQ(pedidos[0].value("x"), "2");
}

// An unreadable reply counts as not up to date, the same as a newer version. Against program 20,
// versions 19 and 20 pass and 21 does not; the mandatory flag in "ok:19|1|1200" changes nothing.
TEST(ProgramaEmDia, OnlyAReadableVersionNoNewerThanThisProgram) {
  struct Caso {
    const char* resposta;
    int versao;
    bool emDia;
  };
  for (const Caso& c : {Caso{"ok:20|0|1200", 20, true}, Caso{"ok:19|1|1200", 20, true}, Caso{"ok:21|0|1200", 20, false},
                        Caso{"ok:x|0|1200", 20, false}, Caso{"erro interno", 20, false}, Caso{"", 20, false}})
    EXPECT_EQ(ProgramaEmDia(c.resposta, c.versao), c.emDia) << c.resposta;
}

TEST_F(AtualizarZaltorTest, BothRequestsAreSentAheadTogetherAndTheCheckTakesTheReplies) {
  // The requests sent ahead take their addresses and version from these globals, which hold the
  // same values that rodar passes to the check.
  gloUrlVersaoExe = web.url("/versao/exe?cod=1&x=2");
  gloUrlVersaoRegra = web.url("/versao/regra");
  gloVersaoSistema = 20;
  // Gives up silently after 400 turns of 10 ms, about 4 seconds, so the expectations after it
  // decide the outcome.
  auto esperar = [](const std::function<bool()>& feito) {
    for (int i = 0; i < 400 && !feito(); ++i) std::this_thread::sleep_for(10ms);
  };

  // Up to date: both replies wait for the check, which asks the service nothing more.
  AnteciparConsultasAtualizacao();
  // Both requests must have arrived before rodar clears the counters; a late one would be counted
  // as sent by the check.
  esperar([this] { return consultasExe == 1 && consultasRegra == 1; });
  ASSERT_EQ(consultasRegra, 1);
  Resultado r = rodar(Papel::Isolada, 20);
  EXPECT_FALSE(r.terminou);
  EXPECT_EQ(consultasExe, 0);
  EXPECT_EQ(consultasRegra, 0);
  EXPECT_EQ(log(), "");

  // The rules' request does not wait for the program's reply: held back until the rules' request
  // has arrived, the program's reply still comes.
  consultasExe = consultasRegra = 0;
  // If the rules' request waited for the program's reply, the service would hold that reply for 5
  // seconds, the 4-second wait would run out with the rules' count still at 0, and the next
  // expectation would fail.
  segurarExeAteRegra = true;
  AnteciparConsultasAtualizacao();
  esperar([this] { return consultasExe == 1 && consultasRegra == 1; });
  EXPECT_EQ(consultasRegra, 1);
  r = rodar(Papel::Isolada, 20);
  EXPECT_FALSE(r.terminou);
  EXPECT_EQ(consultasExe, 0);
  EXPECT_EQ(consultasRegra, 0);
  segurarExeAteRegra = false;

  // A newer program: the operator declines the optional update and the rules' reply sent ahead
  // serves the check that follows.
  respostaExe = "ok:57|0|1200";
  consultasExe = consultasRegra = 0;
  AnteciparConsultasAtualizacao();
  esperar([this] { return consultasExe == 1 && consultasRegra == 1; });
  respostas = {"mrNo"};
  r = rodar(Papel::Isolada, 20);
  EXPECT_EQ(perguntas(), std::vector<std::string>{kPerguntaOpcional});
  // Declining leads on to the rules, so a zero in both counters shows that each reply sent ahead
  // was used.
  EXPECT_EQ(consultasExe, 0);
  EXPECT_EQ(consultasRegra, 0);
}

TEST_F(AtualizarZaltorTest, TheWatchdogStopsBeforeTheUpdaterStarts) {
  respostaExe = "ok:57|0|1200";
  servicos.setState("serZaltorQZ", os::kServiceRunning);
  Resultado r = rodar(Papel::Servidor);
  EXPECT_TRUE(r.terminou);
  ASSERT_TRUE(r.campos);
  EXPECT_EQ(servicos.count("stop serZaltorQZ"), 1);
  // The check leaves the watchdog stopped once the updater has been started.
  EXPECT_EQ(servicos.count("start serZaltorQZ"), 0);

  // Systems without services (codes 1, 2, 3, 5): not even asked.
  for (std::uint8_t codigo : {1, 2, 3, 5}) {
    // Set to running again for each code, so that an idle service cannot be the reason for the
    // absence of calls.
    servicos.setState("serZaltorQZ", os::kServiceRunning);
    r = rodar(Papel::Servidor, 20, "312", codigo);
    EXPECT_TRUE(r.campos);
    EXPECT_TRUE(servicos.calls.empty()) << int(codigo);
  }

  // A watchdog that never stops: no updater, the station goes on.
  servicos.setState("serZaltorQZ", os::kServiceRunning);
  servicos.pausesToStop = -1;
  // This total keeps growing from run to run, unlike the call list that rodar clears, so only the
  // difference belongs to the next run.
  const auto antes = servicos.totalPaused();
  r = rodar(Papel::Servidor);
  EXPECT_FALSE(r.terminou);
  EXPECT_FALSE(r.campos);
  EXPECT_EQ(servicos.totalPaused() - antes, 60s);
  EXPECT_NE(log().find("O serviço serZaltorQZ não parou em 60 segundos."), std::string::npos);
}

TEST_F(AtualizarZaltorTest, AMissingUpdaterIsLoggedWithItsPathAndTheProgramEnds) {
  fs::remove(gloDiretorioExe + "Atualiza");
  respostaExe = "ok:57|0|1200";
  const Resultado r = rodar(Papel::Servidor);
  EXPECT_TRUE(r.terminou);
  EXPECT_NE(log().find("Não foi possível iniciar o atualizador: " + gloDiretorioExe + "Atualiza"), std::string::npos)
      << log();
}

TEST_F(AtualizarZaltorTest, ClientComparesItselfWithItsServer) {
  ServerFixture servidor;
  {
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    for (const auto& sql : schema) servidor.local().execute("zaltor", sql);
    // Version 3, release 1 and build 3 are joined without dots, which gives the "313" that the
    // client compares with its own rules version.
    servidor.local().execute("zaltor", CriptografarSQL("INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, "
                                                       "reg_build, reg_tela_ini) VALUES (1, 3, 1, 3, 7)",
                                                       ChaveDados));
  }
  // The ports must be set before InicializaDB is called, since PortaAdminDB and PortaPrincipalDB
  // are read for its arguments.
  portas.Apontar(servidor.port(), servidor.adminPort());
  UsarCredenciaisServidorTeste();
  gloServidorDB = "127.0.0.1";
  std::string r;
  InicializaDB(nullptr, false, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, "",
               gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, "", "sesClient_T",
               gloServidorDB, ChaveDados, {}, r);
  ASSERT_EQ(r, "True");
  const std::string campo = MarcaServidor + "127.0.0.1";

  // No presence row of the server: logged, nothing else.
  Resultado res = rodar(Papel::Cliente, 20, "312", 9, campo);
  EXPECT_FALSE(res.terminou);
  // With no row the version is empty, so the reply built for the client is "ok:|1|3900" and fails
  // as a version that is not a number.
  EXPECT_NE(log().find("Resposta inválida do servidor de atualização: ok:|1|3900"), std::string::npos) << log();

  // The server runs a newer program: mandatory, no question, the fixed size, the marker.
  servidor.local().execute("zaltor",
                           "INSERT INTO tab_reserva (res_id, res_computador, res_versaoexe) VALUES (0, "
                           "'S', 58)");
  res = rodar(Papel::Cliente, 20, "312", 9, campo);
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(res.campos, (Campos{"3900", "58", kLocalExe, "§:127.0.0.1"}));
  // A client learns both versions from its server's database, so the web service sees no request.
  EXPECT_EQ(consultasExe + consultasRegra, 0);

  // Same program; rules 3.1.3 on the server against 312 here: a rules update of size 30.
  res = rodar(Papel::Cliente, 58, "312", 9, campo);
  EXPECT_EQ(res.campos, (Campos{"30", "313", kLocalRegra, "§:127.0.0.1"}));
  res = rodar(Papel::Cliente, 58, "313", 9, campo);
  EXPECT_FALSE(res.terminou);
  EXPECT_EQ(log(), "");
}

// The prefix must be exactly "ok:"; the version runs to the first bar and the rest is kept whole.
// The two client functions build replies of the same form from database versions, so both sources
// can go through one parser.
TEST(AtualizarZaltorPartes, RepliesAndArgument) {
  RespostaVersao r;
  EXPECT_FALSE(LerRespostaVersao("OK:1|2", r));
  EXPECT_FALSE(LerRespostaVersao("ok", r));
  ASSERT_TRUE(LerRespostaVersao("ok:57|0|1200|x", r));
  EXPECT_EQ(r.Versao, "57");
  EXPECT_EQ(r.Resto, "0|1200|x");
  EXPECT_EQ(TamanhoResposta("1200|x"), "1200");
  EXPECT_EQ(TamanhoResposta("1200"), "1200");
  EXPECT_EQ(RespostaProgramaCliente("58"), "ok:58|1|3900");
  EXPECT_EQ(RespostaRegraCliente("313"), "ok:313|30|");
  const std::string a = ParametrosAtualizacao("1200", "57", kLocalExe, "", kChave);
  EXPECT_EQ(a.back(), '|');  // the empty fourth field stays empty
  EXPECT_EQ(std::count(a.begin(), a.end(), '|'), 3);
  // The section sign goes into the cipher as its single Windows-1252 byte.
  const std::string f = ParametrosAtualizacao("", "", "", "§:X", kChave);
  EXPECT_EQ(CryptString(false, f.substr(3), kChave), "§:X");
  // "§:X" takes four bytes in UTF-8 and three in Windows-1252, so a decoded length of 3 proves the
  // conversion came before the cipher.
  EXPECT_EQ(base64Decode(f.substr(3)).size(), 3u);
}
