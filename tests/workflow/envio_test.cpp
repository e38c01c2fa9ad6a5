// The package upload against the archive stand-in over HTTPS on loopback: the fields and the
// stand-in's own check of the package, the reply words, the row's outcome, the size limits, the
// transfer failures (time-out, HTTP 500, a connection dropped half-way), on-line inspection, a
// row update that fails after a good post, and a program killed between the post and the update.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProgressBar>
#include <chrono>
#include <thread>

#include "platform/ui/progresso.h"
#include "tests/support/dropping_proxy.h"
#include "tests/support/https_test_service.h"
#include "tests/support/transporte_apos_resposta.h"
#include "tests/workflow/pacote_teste.h"
#include "tools/archive-service/package_reception.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/resposta_recepcao.h"

namespace {

using namespace pacote_teste;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

class Envio : public PacoteTeste {
 public:
  void SetUp() override {
    PacoteTeste::SetUp();
    if (HasFatalFailure()) return;
    entrarComoDonoDoPacote();
    gloUrlDestinoPacote = servico.url("/recepcao");
    criarPacote();
    acesso("11911110001", "350000000000001");
    marketing(7, 301, "PROMO-A");
    paginasPadrao();
    ASSERT_EQ(montar(), "True");
    copia = readFileBytes(arquivoPacote());
    ASSERT_GT(copia.size(), 10240u);
  }
  void TearDown() override {
    gloUrlVersaoExe.clear();
    gloTipoOperacao = "V";
    globaisOperador = {};
    PacoteTeste::TearDown();
  }

  // Answers every upload with this text, ahead of the stand-in's check.
  void responder(const std::string& texto, int status = 200, std::chrono::milliseconds espera = {}) {
    servico->addRule([=](const ReceivedRequest& r) -> std::optional<ServiceReply> {
      if (r.endpoint != "recepcao") return std::nullopt;
      ServiceReply s = ServiceReply::text(texto, status);
      s.delay = espera;
      return s;
    });
  }

  std::string enviar(const std::string& url = "", bool progresso = false) {
    return EnviarPacoteMontado(nullptr, pacId, url.empty() ? gloUrlDestinoPacote : url, progresso, false, false,
                               tempoLimite)
        .Resultado;
  }

  // The work folder and the row as the build left them.
  void restaurar() {
    fs::create_directories(pasta());
    writeFileBytes(arquivoPacote(), copia);
    sql("UPDATE tab_pacotes SET pac_status = 2, pac_tentativas = 0, pac_ultimo_erro = NULL, pac_arquivo = NULL, "
        "pac_protocolo = NULL, pac_data_env = NULL, pac_recusado = NULL WHERE pac_id = " +
        pacId);
  }

  // The archive kept in the row, or "<NULL>".
  std::string arquivoNaLinha() {
    engine::ResultSet rs = cru("SELECT pac_arquivo FROM tab_pacotes WHERE pac_id = " + pacId);
    if (rs.rows.empty()) return "<sem linha>";
    engine::Field f(rs.columns[0], &rs.rows[0][0]);
    return f.isNull() ? "<NULL>" : f.asBytes();
  }

  // Kept for the resend: status 2, one more attempt, the message, the archive in the row.
  void conferirGuardado(const std::string& mensagem, const std::string& tentativas = "1") {
    EXPECT_EQ(coluna("pac_status"), "2");
    EXPECT_EQ(coluna("pac_tentativas"), tentativas);
    EXPECT_EQ(coluna("pac_ultimo_erro"), mensagem);
    EXPECT_TRUE(arquivoNaLinha() == copia) << "archive missing from the row";
  }

  std::string consultaCodigo5() {
    const std::string corpo = "cod=5&usuario=operador1&cpfcnpj=52998224725&tiposervico=V&datadig=2026-12-14";
    return web::postForm(servico.url("/consulta"), corpo, "application/x-www-form-urlencoded").body;
  }

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"frase dos dados de teste", "senha-do-operador"}};
  std::string copia;
  int tempoLimite = kTempoLimiteEnvio;  // of the sends enviar makes

  void instalarRecepcao() {
    servico->addRule(recepcao.uploadRule());
    servico->addRule(recepcao.statusRule());
  }
};

TEST_F(Envio, SuccessSendsTheFieldsInOrderAndRecordsProtocolAndDate) {
  instalarRecepcao();
  gloTipoOperacao = "V";
  EXPECT_EQ(enviar("", true), "True");
  EXPECT_TRUE(JanelaProgresso.isNull());

  const auto recebidos = servico->received("recepcao");
  ASSERT_EQ(recebidos.size(), 1u);
  const ReceivedRequest& r = recebidos[0];
  std::vector<std::string> nomes;
  for (const auto& f : r.fields) nomes.push_back(f.name);
  EXPECT_EQ(nomes, (std::vector<std::string>{"username", "password", "smd5", "pv", "versao", "zipnovo", "cpfcnpj",
                                             "zaltor", "id_empresa", "adicional", "ad_protocolo", "ad_acesso",
                                             "computador", "promocao", "etapa", "proc_online"}));
  const std::vector<std::pair<std::string, std::string>> valores = {
      {"username", "operador1"}, {"password", "senha-do-operador"},
      {"pv", "PDV77"},           {"versao", "3.0.1"},
      {"zipnovo", "SIM"},        {"cpfcnpj", "52998224725"},
      {"zaltor", "NAO"},         {"id_empresa", "Cliente Demo"},
      {"adicional", "NAO"},      {"ad_protocolo", "0"},
      {"ad_acesso", "0"},        {"computador", estacao},
      {"promocao", ""},          {"etapa", "1"},
      {"proc_online", "0"}};
  for (const auto& [nome, valor] : valores) EXPECT_EQ(r.value(nome), valor) << nome;
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files[0].field, "file");
  EXPECT_EQ(r.files[0].fileName, pacId + ".zlt");
  EXPECT_EQ(r.files[0].content, copia);
  EXPECT_EQ(r.header("ContentType"), "multipart/form-data");
  writeFileBytes(dir.file("copia.zlt"), copia);
  EXPECT_EQ(r.value("smd5"), md5Python(dir.file("copia.zlt")));

  // The stand-in unpacked it and read the deciphered index lines.
  const auto pacotes = recepcao.packages();
  ASSERT_EQ(pacotes.size(), 1u);
  EXPECT_EQ(pacotes[0].data[1], "operador1");
  EXPECT_EQ(pacotes[0].accesses, std::vector<std::string>{"11911110001|350000000000001"});

  EXPECT_EQ(coluna("pac_status"), "3");
  EXPECT_EQ(coluna("pac_protocolo"), pacotes[0].protocol);
  EXPECT_EQ(coluna("pac_data_env"), pacotes[0].receivedAt);
  EXPECT_EQ(coluna("pac_adicional"), "<NULL>");
  EXPECT_EQ(arquivoNaLinha(), "<NULL>");
  EXPECT_FALSE(fs::exists(pasta()));
}

TEST_F(Envio, ReplyDataGivesProtocolDateAndTheAdditionalFlag) {
  struct Caso {
    std::string resposta, tipo, protocolo, envio, adicional;
  };
  const std::vector<Caso> casos = {
      {"recebido@enviook123|14/12/2026|10:20:30", "V", "123", "14/12/2026 10:20:30", "<NULL>"},
      {"enviook124|14/12/2026 10:20:31", "C", "124", "14/12/2026 10:20:31", "1"},
      {"enviook125|15/12/2026 08:00:00", "CP", "125", "15/12/2026 08:00:00", "1"},
      {"enviook126|não é data", "G", "126", "01/01/2005", "<NULL>"}  // midnight reads as the date alone,
  };
  std::string atual;
  servico->addRule(
      [&atual](const ReceivedRequest&) -> std::optional<ServiceReply> { return ServiceReply::text(atual); });
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    atual = c.resposta;
    restaurar();
    sql("UPDATE tab_pacotes SET pac_adicional = NULL");
    gloTipoOperacao = c.tipo;
    EXPECT_EQ(enviar(), "True");
    EXPECT_EQ(coluna("pac_protocolo"), c.protocolo);
    EXPECT_EQ(coluna("pac_data_env"), c.envio);
    EXPECT_EQ(coluna("pac_adicional"), c.adicional);
    EXPECT_EQ(coluna("pac_status"), "3");
  }
}

// Any other reply keeps the archive in the row. A refusal of the package itself (password, MD5,
// "CP", scanning) sets it aside with 50 attempts: the background resend leaves it alone and the
// operator is told to redo it; anything else waits for the resend with one more attempt.
TEST_F(Envio, EveryOtherReplyKeepsTheArchiveInTheRowAndARefusalSetsItAside) {
  struct Caso {
    std::string resposta, mensagem, tentativas;
  };
  const Caso casos[] = {
      {"Falha: ERROSENHA do usuário", "Senha Inválida!", "50"},
      {"md5erro", "Erro de MD5 na transferência", "50"},
      {"md5erro ", "md5erro ", "1"},
      {"erroCP", "Erro CP na transferência", "50"},
      {"erroZB", "Falha no processo de digitalização. Por favor, redigitalizar.", "50"},
      {"ADICIONAL: protocolo 55 já enviado", "ADICIONAL: protocolo 55 já enviado", "1"},
      {"ok", "ok", "1"},
      {"", "", "1"},
      {"Serviço em manutenção", "Serviço em manutenção", "1"},
  };
  std::string atual;
  servico->addRule(
      [&atual](const ReceivedRequest&) -> std::optional<ServiceReply> { return ServiceReply::text(atual); });
  for (const auto& c : casos) {
    SCOPED_TRACE("resposta <" + c.resposta + ">");
    restaurar();
    atual = c.resposta;
    EXPECT_EQ(enviar(), c.mensagem);
    conferirGuardado(c.mensagem, c.tentativas);
    EXPECT_EQ(PacoteAguardaReenvio(pacId), c.tentativas == "1");
    EXPECT_EQ(coluna("pac_protocolo"), "<NULL>");
    EXPECT_FALSE(fs::exists(pasta())) << "the archive is safe in the row";
  }
}

TEST_F(Envio, TheStandInRefusesWhatDoesNotCheckOut) {
  instalarRecepcao();
  // Wrong password, wrong MD5, index lines under another key.
  gloSenha = "outra";
  EXPECT_EQ(enviar(), "Senha Inválida!");
  gloSenha = "senha-do-operador";

  restaurar();
  sql("UPDATE tab_pacotes SET pac_md5 = '00000000000000000000000000000000' WHERE pac_id = " + pacId);
  EXPECT_EQ(enviar(), "Erro de MD5 na transferência");
  writeFileBytes(dir.file("copia.zlt"), copia);
  sql("UPDATE tab_pacotes SET pac_md5 = " + TextoSQL(md5Python(dir.file("copia.zlt"))) + " WHERE pac_id = " + pacId);

  archive_service::PackageReception outraChave({"outra frase", ""});
  HttpsTestService outro;
  outro->addRule(outraChave.uploadRule());
  restaurar();
  EXPECT_EQ(enviar(outro.url("/recepcao")), "Falha no processo de digitalização. Por favor, redigitalizar.");
  web::setExtraCaFile(servico.certificates().caFile);

  restaurar();
  EXPECT_EQ(enviar(), "True");
  EXPECT_EQ(recepcao.packages().size(), 1u);
}

TEST_F(Envio, PlainPackageIsReadPlainByTheStandIn) {
  instalarRecepcao();
  sql("DELETE FROM tab_pacotes; DELETE FROM tab_documentos_digitalizados");
  paginas.clear();
  gloProcessamentoOnline = true;
  criarPacote();
  sql("UPDATE tab_pacotes SET pac_processamento_online = True");
  paginasPadrao();
  ASSERT_EQ(montar(), "True");
  EXPECT_EQ(enviar(), "True");
  EXPECT_EQ(servico->received("recepcao").at(0).value("proc_online"), "1");
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].data[0], "52998224725");
}

TEST_F(Envio, SizeLimitsKeepTheArchiveWithFiftyAttemptsAndNeverPost) {
  gloTamanhoPacote = 0;
  EXPECT_EQ(enviar(), "Tamanho limite do pacote excedido. (0 MB)");
  conferirGuardado("Tamanho limite do pacote excedido. (0 MB)", "50");
  EXPECT_FALSE(fs::exists(pasta()));

  gloTamanhoPacote = 20 * 1024 * 1024;
  restaurar();
  copia = std::string(10240, 'z');
  writeFileBytes(arquivoPacote(), copia);
  EXPECT_EQ(enviar(), "Pacote menor que 10KB. (10 KB)");
  conferirGuardado("Pacote menor que 10KB. (10 KB)", "50");
  EXPECT_TRUE(servico->received("recepcao").empty());

  responder("erroZB");
  restaurar();
  copia = std::string(10241, 'z');
  writeFileBytes(arquivoPacote(), copia);
  EXPECT_EQ(enviar(), "Falha no processo de digitalização. Por favor, redigitalizar.");
  EXPECT_EQ(servico->received("recepcao").size(), 1u);

  EXPECT_EQ(TamanhoEmMB(3 * 1024 * 1024 + 600 * 1024), "4");
  EXPECT_EQ(TamanhoEmKB(1234 * 1024), "1.234");
}

TEST_F(Envio, TransferFailuresKeepTheArchiveForTheResend) {
  // A time-out, an HTTP error and a connection cut while the archive is on its way.
  tempoLimite = 1;
  responder("enviook9|14/12/2026|10:00:00", 200, std::chrono::milliseconds(4000));
  std::string r = enviar();
  EXPECT_EQ(r, "28 - Tempo esgotado esperando o servidor 127.0.0.1:" + std::to_string(servico->port()) + ".");
  conferirGuardado(r);

  HttpsTestService erro500;
  erro500->addRule(
      [](const ReceivedRequest&) -> std::optional<ServiceReply> { return ServiceReply::text("falhou", 500); });
  restaurar();
  r = enviar(erro500.url("/recepcao"));
  EXPECT_EQ(r, "500 - HTTP error 500");
  conferirGuardado(r);

  web::setExtraCaFile(servico.certificates().caFile);
  DroppingProxy proxy(servico->port(), 20000);
  restaurar();
  r = enviar("https://127.0.0.1:" + std::to_string(proxy.port()) + "/recepcao");
  EXPECT_NE(r, "True");
  EXPECT_FALSE(r.empty());
  EXPECT_EQ(proxy.cuts(), 1);
  conferirGuardado(r);
  // Only the timed-out post reached the service whole.
  int inteiros = 0;
  for (const auto& recebido : servico->received("recepcao"))
    if (!recebido.files.empty() && recebido.files[0].content == copia) ++inteiros;
  EXPECT_EQ(inteiros, 1);
}

// The common network failures reach the row (and the report's "Última Mensagem") as a short
// Portuguese text after their code.
TEST_F(Envio, NetworkFailuresAreToldInPortugueseWithTheirCode) {
  // Nothing listens on a port just given back.
  int porta = 0;
  {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    porta = ntohs(a.sin_port);
    ::close(s);
  }
  const std::string recusado = "127.0.0.1:" + std::to_string(porta);
  std::string r = enviar("https://" + recusado + "/recepcao");
  EXPECT_EQ(r, "7 - Não foi possível conectar ao servidor " + recusado + ".");
  conferirGuardado(r);

  restaurar();
  r = enviar("https://servidor-que-nao-existe.invalid/recepcao");
  EXPECT_EQ(r, "6 - Servidor não encontrado: servidor-que-nao-existe.invalid.");
  conferirGuardado(r);

  // The service's certificate without its authority trusted.
  const std::string autoridade = web::extraCaFile();
  web::setExtraCaFile("");
  restaurar();
  r = enviar();
  web::setExtraCaFile(autoridade);
  EXPECT_EQ(
      r, "60 - Certificado do servidor 127.0.0.1:" + std::to_string(servico->port()) + " inválido ou não confiável.");
  conferirGuardado(r);
}

// Under on-line inspection a failed package is discarded when the service answered, or, when the
// post never reached it, when a fresh probe finds the services answering now; otherwise it is
// kept for the resend.
TEST_F(Envio, InspectionDiscardsWhenTheServiceAnsweredOrAFreshProbeDoes) {
  std::string atual;
  int status = 500;
  bool respondem = false;
  servico->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint == "versao") return ServiceReply::text(respondem ? "ok:1|0|1" : "Serviço em manutenção");
    if (r.endpoint != "recepcao") return std::nullopt;
    return ServiceReply::text(atual, status);
  });
  const auto sondagens = [this] { return servico->received("versao").size(); };
  gloInspecaoOnline = true;
  const std::string semResposta = "500 - HTTP error 500";

  // The version service cannot be reached: nothing is known, the package is kept.
  gloUrlVersaoExe = "https://127.0.0.1:1/versao";
  EXPECT_EQ(enviar(), semResposta);
  conferirGuardado(semResposta);

  // The version service answers, but not "ok:": the services do not answer now, kept as well.
  gloUrlVersaoExe = servico.url("/versao?tipo=exe");
  restaurar();
  EXPECT_EQ(enviar(), semResposta);
  conferirGuardado(semResposta);
  ASSERT_EQ(sondagens(), 1u);
  EXPECT_EQ(servico->received("versao")[0].body, "tipo=exe") << "the probe posts the address's query as its form";

  const auto descartado = [this] {
    EXPECT_EQ(coluna("pac_status"), "<sem linha>");
    EXPECT_TRUE(cru("SELECT * FROM tab_acessos").rows.empty());
    EXPECT_TRUE(cru("SELECT * FROM tab_acao_marketing").rows.empty());
    EXPECT_TRUE(cru("SELECT * FROM tab_documentos_digitalizados").rows.empty());
    EXPECT_FALSE(fs::exists(pasta()));
    EXPECT_FALSE(PacoteAguardaReenvio(pacId));
  };
  // The services answer now: the package is discarded with its accesses, actions and pages.
  respondem = true;
  restaurar();
  EXPECT_EQ(enviar(), semResposta);
  EXPECT_EQ(sondagens(), 2u);
  descartado();

  // The service answered with a refusal: discarded without a probe.
  respondem = false;
  status = 200;
  atual = "erroZB";
  criarPacote();
  acesso("11911110001", "350000000000001");
  restaurar();
  EXPECT_EQ(enviar(), "Falha no processo de digitalização. Por favor, redigitalizar.");
  EXPECT_EQ(sondagens(), 2u);
  descartado();
}

TEST_F(Envio, AFailedRowUpdateAfterAGoodPostLeavesTheArchiveInTheRow) {
  instalarRecepcao();
  // The database refuses to mark the package sent.
  gatilho(
      "CREATE TRIGGER recusa_status BEFORE UPDATE ON tab_pacotes WHEN NEW.pac_status = 3 "
      "BEGIN SELECT RAISE(ABORT, 'banco recusou'); END");
  const std::string r = enviar();
  EXPECT_EQ(r.rfind("Erro alterando status do registro - ", 0), 0u) << r;
  conferirGuardado(r);
  EXPECT_EQ(coluna("pac_protocolo"), "<NULL>");
  // The service has it, and says so when asked before a resend.
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(consultaCodigo5(), "ok:" + recepcao.packages()[0].protocol + "|" + recepcao.packages()[0].receivedAt);
}

TEST_F(Envio, ARowUpdateThatFailsOnceIsTriedAgain) {
  instalarRecepcao();
  // The station's session replaced by one that refuses the statements after the post, three times
  // (one whole round of attempts).
  auto sessao = std::make_unique<SessaoRoteirizada>("sesRoteiro", gloDiretorioDB);
  SessaoRoteirizada& roteiro = *sessao;
  gloDBSession = std::move(sessao);
  gloDBSession->activate();
  int recusas = 0;
  int respostas = 0;
  const TransporteAposResposta aposResposta([&] {
    ++respostas;
    recusas = 3;
    roteiro.aoExecutar = [&recusas] {
      if (recusas > 0) {
        --recusas;
        throw engine::EngineError(engine::kSqliteErrorBase + 5, "banco ocupado");
      }
    };
  });
  EXPECT_EQ(enviar(), "True");
  EXPECT_EQ(respostas, 1) << "the refusals were never armed";
  EXPECT_EQ(recusas, 0);
  roteiro.aoExecutar = nullptr;
  EXPECT_EQ(coluna("pac_status"), "3");
  EXPECT_EQ(coluna("pac_protocolo"), recepcao.packages().at(0).protocol);
  EXPECT_EQ(arquivoNaLinha(), "<NULL>");
}

// An archive the row cannot take waits beside the work folder (the start-up empties the work
// folder) and the package still waits for the resend: the row takes it at the next try.
TEST_F(Envio, AnArchiveTheRowCannotTakeWaitsForTheNextTry) {
  gatilho(
      "CREATE TRIGGER recusa_arquivo BEFORE UPDATE ON tab_pacotes WHEN NEW.pac_arquivo IS NOT NULL "
      "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  const std::string aguardando = PastaPacotesNaoEnviados(gloDiretorioTemp) + pacId + ".zlt";
  gloTamanhoPacote = 0;
  EXPECT_EQ(enviar(), "Não conseguiu salvar o pacote no banco.");
  EXPECT_EQ(readFileBytes(aguardando), copia);
  EXPECT_TRUE(PacoteAguardaReenvio(pacId));

  gloTamanhoPacote = 20 * 1024 * 1024;
  responder("erroZB ");
  restaurar();
  EXPECT_EQ(enviar(), "Não conseguiu salvar o pacote no banco.");
  EXPECT_EQ(readFileBytes(aguardando), copia);
  EXPECT_EQ(arquivoNaLinha(), "<NULL>");
  EXPECT_TRUE(PacoteAguardaReenvio(pacId)) << "the screen may say it will be sent";

  // While the database still refuses it, it stays where it is; then the row takes it.
  EXPECT_EQ(GuardarPacotesNaoEnviados(nullptr, gloDiretorioTemp, estacao), 0);
  EXPECT_EQ(readFileBytes(aguardando), copia);
  gatilho("DROP TRIGGER recusa_arquivo");
  EXPECT_EQ(GuardarPacotesNaoEnviados(nullptr, gloDiretorioTemp, estacao), 1);
  EXPECT_TRUE(arquivoNaLinha() == copia);
  EXPECT_FALSE(fs::exists(aguardando));
  EXPECT_TRUE(PacoteAguardaReenvio(pacId));
}

// An archive that is gone before its first send leaves nothing to resend: the screen must not
// promise a resend.
TEST_F(Envio, AMissingArchiveIsNotPromisedToTheResend) {
  fs::remove(arquivoPacote());
  EXPECT_EQ(enviar(), "Arquivo do pacote não encontrado: " + arquivoPacote());
  EXPECT_TRUE(servico->received("recepcao").empty());
  EXPECT_EQ(arquivoNaLinha(), "<NULL>");
  EXPECT_FALSE(PacoteAguardaReenvio(pacId));
}

// The password sent is the logged-in operator's. Its refusal sets the package aside only when that
// operator is the package's own: mass indexing sends another operator's packages, and nobody may
// be logged in at all.
TEST_F(Envio, APasswordRefusalSetsAsideOnlyTheLoggedInOwnersPackage) {
  responder("errosenha");
  struct Caso {
    std::string usuario;
    bool logado;
    std::string tentativas;
  };
  for (const Caso& c : {Caso{"Operador1", true, "50"}, Caso{"indexador", true, "1"}, Caso{"operador1", false, "1"},
                        Caso{"", false, "1"}}) {
    SCOPED_TRACE(c.usuario + (c.logado ? " logado" : ""));
    restaurar();
    gloUsuario = c.usuario;
    gloLogado = c.logado;
    EXPECT_EQ(enviar(), "Senha Inválida!");
    conferirGuardado("Senha Inválida!", c.tentativas);
    EXPECT_EQ(coluna("pac_recusado"), c.tentativas == "50" ? "True" : "<NULL>");
    EXPECT_EQ(PacoteAguardaReenvio(pacId), c.tentativas == "1");
  }
}

// A send that opens no progress window closes none: another one may be showing (the mass
// indexing's own, the closing screen's).
TEST_F(Envio, ASendWithoutProgressLeavesAnotherProgressWindowOpen) {
  gatilho(
      "CREATE TRIGGER recusa_arquivo BEFORE UPDATE ON tab_pacotes WHEN NEW.pac_arquivo IS NOT NULL "
      "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  for (const bool foraDoLimite : {false, true}) {
    SCOPED_TRACE(foraDoLimite ? "outside the size limits" : "the service down");
    restaurar();
    gloTamanhoPacote = foraDoLimite ? 0 : 20 * 1024 * 1024;
    MostrarProgresso(nullptr, "\r\n\r\nOutra tarefa. Aguarde...");
    ASSERT_FALSE(JanelaProgresso.isNull());
    EXPECT_EQ(enviar("https://127.0.0.1:1/recepcao", false), "Não conseguiu salvar o pacote no banco.");
    EXPECT_FALSE(JanelaProgresso.isNull()) << "the send closed a window it did not open";
    FecharProgresso();
  }
  // Nor when the post itself fails.
  gatilho("DROP TRIGGER recusa_arquivo");
  restaurar();
  MostrarProgresso(nullptr, "\r\n\r\nOutra tarefa. Aguarde...");
  EXPECT_NE(enviar("https://127.0.0.1:1/recepcao", false), "True");
  EXPECT_FALSE(JanelaProgresso.isNull());
  FecharProgresso();
}

TEST_F(Envio, AProgramKilledBetweenThePostAndTheRowUpdateLosesNothing) {
  instalarRecepcao();
  std::string r;
  InicializaDB(nullptr, true, 1, r);
  ASSERT_EQ(r, "True");

  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // The station's program: opens its database, posts, and dies before it can record the reply.
    if (AbrirBancoEstacao("PC", ChaveDados) != "True") _exit(3);
    const TransporteAposResposta morrer([] { ::raise(SIGKILL); });
    std::string resultado;
    EnviarPacote(nullptr, pacId, gloUrlDestinoPacote, false, false, false, resultado);
    _exit(4);
  }
  int estado = 0;
  pid_t fim = 0;
  for (int i = 0; i < 600 && fim == 0; ++i) {
    fim = waitpid(filho, &estado, WNOHANG);
    if (fim == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (fim == 0) {
    kill(filho, SIGKILL);
    waitpid(filho, &estado, 0);
    FAIL() << "the child did not end";
  }
  ASSERT_TRUE(WIFSIGNALED(estado)) << "exit " << WEXITSTATUS(estado);
  EXPECT_EQ(WTERMSIG(estado), SIGKILL);

  ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados), "True");
  EXPECT_EQ(coluna("pac_status"), "2");
  EXPECT_EQ(coluna("pac_protocolo"), "<NULL>");
  EXPECT_TRUE(arquivoNaLinha() == copia) << "archive missing from the row";
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].receptions, 1);
  EXPECT_EQ(consultaCodigo5(), "ok:" + recepcao.packages()[0].protocol + "|" + recepcao.packages()[0].receivedAt);
}

TEST(EnvioProgresso, UploadProgressShowsTheBar) {
  MostrarProgresso(nullptr, "\r\n\r\nEnviando Protocolo. Aguarde...");
  ASSERT_FALSE(JanelaProgresso.isNull());
  UploadProgress(40);
  EXPECT_TRUE(JanelaProgresso->barra()->isVisibleTo(JanelaProgresso));
  EXPECT_EQ(JanelaProgresso->barra()->value(), 40);
  FecharProgresso();
}

TEST(RespostaRecepcao, OnlyEnviookIsSuccess) {
  struct Caso {
    std::string texto, status, dados;
    bool sucesso;
  };
  const std::vector<Caso> casos = {
      {"qualquer@enviook123|14/12/2026|10:20:30", "ok", "123|14/12/2026|10:20:30", true},
      {"enviook", "ok", "", true},
      {"a@b@enviook1", "a@b@enviook1", "", false},
      {"ok", "ok", "", false},
      {"xERROSENHAx", "Senha Inválida!", "", false},
      {"erroZB ", "erroZB ", "", false},
  };
  for (const Caso& c : casos) {
    EstadoUpload e;
    UploadTransfer(e, c.texto);
    EXPECT_EQ(e.Status, c.status) << c.texto;
    EXPECT_EQ(e.Dados, c.dados) << c.texto;
    EXPECT_EQ(e.Sucesso, c.sucesso) << c.texto;
  }
  const ReciboRecepcao r = LerDadosRecepcao("77|1/2/2027|3:04:05");
  EXPECT_EQ(r.Protocolo, "77");
  EXPECT_EQ(r.Recebido, QDateTime(QDate(2027, 2, 1), QTime(3, 4, 5)));
}

}  // namespace
