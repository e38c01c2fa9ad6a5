// The resend of stored packages and the send workers, against the archive stand-in over HTTPS on
// loopback: the status query (code 5) against a new upload, the size limits, the additional flag,
// a refused resend; ten workers whose sends never overlap and keep their order; a soak of 200
// packages stored while the service is down; and a program killed in the middle of its resend.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/janelas.h"
#include "platform/ui/progresso.h"
#include "tests/support/https_test_service.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/transporte_apos_resposta.h"
#include "tests/workflow/pacote_teste.h"
#include "tools/archive-service/package_reception.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/reenviar_pacote.h"
#include "workflow/threads_envio.h"

namespace {

using namespace pacote_teste;
using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

// A loopback address where nothing listens: the service is down.
std::string urlSemServico() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int porta = 9;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    porta = ntohs(a.sin_port);
  ::close(s);
  return "https://127.0.0.1:" + std::to_string(porta) + "/recepcao";
}

class Reenvio : public PacoteTeste {
 public:
  void SetUp() override {
    PacoteTeste::SetUp();
    if (HasFatalFailure()) return;
    gloSenha = "senha-do-operador";
    gloUrlDestinoPacote = servico.url("/recepcao");
    gloUrlConsulta = servico.url("/consulta?origem=zaltor");
    gloTipoOperacao = "V";
  }
  void TearDown() override {
    EXPECT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
    gloUrlConsulta.clear();
    PacoteTeste::TearDown();
  }

  void instalarRecepcao() {
    servico->addRule(recepcao.uploadRule());
    servico->addRule(recepcao.statusRule());
  }

  // A built package stored for the resend as a failed first upload leaves it: status 2, one
  // attempt, the archive in the row. Each package has its own customer, so that the status query
  // tells them apart.
  void guardarPacote(const std::string& id, const std::string& cpf, const std::string& tipo = "V") {
    pacId = id;
    sql("DELETE FROM tab_documentos_digitalizados");
    criarPacote({{"pac_cpfcnpj", cpf}, {"pac_tipo", tipo}});
    pagina({10, 1, 1, "jpg", jpegRuido(110, 100, static_cast<quint32>(std::stoi(id))), 110, 100});
    ASSERT_EQ(montar(), "True");
    std::string r;
    EnviarPacote(nullptr, pacId, urlSemServico(), false, false, false, r);
    ASSERT_NE(r, "True");
    ASSERT_EQ(coluna("pac_status"), "2");
    ASSERT_NE(arquivoNaLinha(), "<NULL>");
  }

  std::string arquivoNaLinha() {
    engine::ResultSet rs = cru("SELECT pac_arquivo FROM tab_pacotes WHERE pac_id = " + pacId);
    if (rs.rows.empty()) return "<sem linha>";
    engine::Field f(rs.columns[0], &rs.rows[0][0]);
    return f.isNull() ? "<NULL>" : f.asBytes();
  }

  // The row's texts as the pending-package query reads them.
  PacoteGuardado linha() {
    auto q = CriarQueryDB("qryLinha");
    std::string r;
    ConsultarDB(nullptr, "SELECT * FROM tab_pacotes WHERE pac_id = " + pacId, gloArquivoLog, "zaltor", ChaveDados,
                q.get(), r);
    EXPECT_EQ(r, "True");
    q->first();
    return LerPacoteGuardado(*q);
  }

  std::string reenviar(bool progresso = false) {
    std::string r = "inicial";
    ReenviarPacote(nullptr, linha(), gloUrlDestinoPacote, progresso, false, r);
    return r;
  }

  // Status of every package row, by pac_id.
  std::map<std::string, int> estados() {
    std::map<std::string, int> r;
    engine::ResultSet rs = cru("SELECT pac_id, pac_status FROM tab_pacotes");
    for (auto& row : rs.rows) {
      engine::Field id(rs.columns[0], &row[0]);
      engine::Field st(rs.columns[1], &row[1]);
      r[id.asString()] = st.asInteger();
    }
    return r;
  }

  // The contract table gone, so that reading it fails.
  void gatilhoSemTabela() { cru("DROP TABLE tab_contrato"); }

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"frase dos dados de teste", "senha-do-operador"}};
};

TEST_F(Reenvio, APackageTheServiceAlreadyHasTakesItsProtocolWithoutAnUpload) {
  guardarPacote("41", "52998224725", "C");
  servico->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "consulta") return std::nullopt;
    return ServiceReply::text("ok:4711|14/12/2026|10:20:30");
  });
  EXPECT_EQ(reenviar(), kProtocoloJaEnviado);
  EXPECT_EQ(coluna("pac_status"), "3");
  EXPECT_EQ(coluna("pac_protocolo"), "4711");
  EXPECT_EQ(coluna("pac_data_env"), "14/12/2026 10:20:30");
  EXPECT_EQ(coluna("pac_adicional"), "1");
  EXPECT_EQ(arquivoNaLinha(), "<NULL>");
  EXPECT_TRUE(servico->received("recepcao").empty());

  // The query: a form post to the address before "?", its rest first, then code 5 and the row.
  const auto consultas = servico->received("consulta");
  ASSERT_EQ(consultas.size(), 1u);
  const ReceivedRequest& c = consultas[0];
  EXPECT_EQ(c.path, "/consulta");
  EXPECT_EQ(c.contentType.rfind("application/x-www-form-urlencoded", 0), 0u);
  EXPECT_EQ(c.body.rfind("origem=zaltor&cod=5&usuario=operador1&cpfcnpj=52998224725&tiposervico=C&datadig=", 0), 0u)
      << c.body;
  EXPECT_EQ(c.value("datadig"), linha().pac_data_dig);
  EXPECT_FALSE(fs::exists(gloDiretorioTemp + "41.trf"));
}

TEST_F(Reenvio, AnyOtherStatusReplyLeadsToAnUploadOfTheStoredArchive) {
  guardarPacote("42", "11144477735");
  const std::string guardado = arquivoNaLinha();
  sql("UPDATE tab_pacotes SET pac_insp_online = 1, pac_processamento_online = True WHERE pac_id = 42");
  std::string atual;
  servico->addRule([&atual](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "consulta") return std::nullopt;
    return ServiceReply::text(atual);
  });
  servico->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "recepcao") return std::nullopt;
    return ServiceReply::text("recebido@enviook777|15/12/2026|08:09:10");
  });
  for (const std::string resposta : {"nao recebido", "OK:999|01/01/2026", " ok:1|x", ""}) {
    SCOPED_TRACE(resposta);
    atual = resposta;
    EXPECT_EQ(reenviar(true), "True");
    const auto envios = servico->received("recepcao");
    ASSERT_FALSE(envios.empty());
    const ReceivedRequest& r = envios.back();
    std::vector<std::string> nomes;
    for (const auto& f : r.fields) nomes.push_back(f.name);
    EXPECT_EQ(nomes, (std::vector<std::string>{"username", "password", "smd5", "pv", "versao", "zipnovo", "cpfcnpj",
                                               "zaltor", "id_empresa", "adicional", "ad_protocolo", "ad_acesso",
                                               "computador", "promocao", "etapa", "proc_online"}));
    EXPECT_EQ(r.value("password"), "senha-do-operador");
    EXPECT_EQ(r.value("cpfcnpj"), "11144477735");
    EXPECT_EQ(r.value("etapa"), "1");
    EXPECT_EQ(r.value("proc_online"), "1");
    EXPECT_EQ(r.value("computador"), estacao);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].fileName, "42.trf");
    EXPECT_TRUE(r.files[0].content == guardado);
    EXPECT_EQ(coluna("pac_status"), "3");
    EXPECT_EQ(coluna("pac_protocolo"), "777");
    EXPECT_EQ(coluna("pac_data_env"), "15/12/2026 08:09:10");
    EXPECT_EQ(arquivoNaLinha(), "<NULL>");
    EXPECT_FALSE(fs::exists(gloDiretorioTemp + "42.trf"));
    EXPECT_TRUE(JanelaProgresso.isNull());
    // Back to waiting for the next reply.
    writeFileBytes(dir.file("guardado.zlt"), guardado);
    std::string r2;
    InserirArquivoDB(nullptr, "zaltor", "tab_pacotes", "pac_id = 42", "pac_arquivo", dir.file("guardado.zlt"),
                     gloArquivoLog, ChaveDados, r2);
    ASSERT_EQ(r2, "True");
    sql("UPDATE tab_pacotes SET pac_status = 2, pac_protocolo = NULL WHERE pac_id = 42");
  }
}

TEST_F(Reenvio, TheAdditionalFlagIsSetOnlyForAContractPackage) {
  instalarRecepcao();
  const std::vector<std::pair<std::string, std::string>> casos = {{"C", "1"}, {"CP", "<NULL>"}, {"V", "<NULL>"}};
  int n = 50;
  for (const auto& [tipo, adicional] : casos) {
    SCOPED_TRACE(tipo);
    guardarPacote(std::to_string(n), "0000000000" + std::to_string(n), tipo);
    ++n;
    EXPECT_EQ(reenviar(), "True");
    EXPECT_EQ(coluna("pac_status"), "3");
    EXPECT_EQ(coluna("pac_adicional"), adicional);
  }
  ASSERT_EQ(recepcao.packages().size(), 3u);
}

// A resend keeps the archive in its row whatever happens. One the service refuses outright is set
// aside (marked in its row, with 50 attempts) and the background resend leaves it alone; the
// password refusal counts so only while the package's own operator is logged in (a resend posts
// the password of whoever is), however many attempts an outage left on the row. Any other failure
// counts one attempt and waits for the next resend.
TEST_F(Reenvio, ARefusedResendIsSetAsideAndAnyOtherFailureWaits) {
  std::string atual;
  servico->addRule([&atual](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "recepcao") return std::nullopt;
    return ServiceReply::text(atual);
  });
  // The operator who is logged in (whose password a resend posts), and the attempts the row had
  // before: after a long outage a package has many.
  struct Caso {
    std::string resposta, operador;
    bool logado;
    int antes;
    std::string mensagem, tentativas;
  };
  const Caso casos[] = {
      {"erroZB", "operador1", true, 1, "Falha no processo de digitalização. Por favor, redigitalizar.", "51"},
      {"md5erro", "", false, 1, "Erro de MD5 na transferência", "51"},
      {"erroCP", "outro", true, 1, "Erro CP na transferência", "51"},
      {"ERROSENHA", "OPERADOR1", true, 1, "Senha Inválida!", "51"},
      {"errosenha", "outro", true, 1, "Senha Inválida!", "2"},
      {"errosenha", "", false, 1, "Senha Inválida!", "2"},
      {"errosenha", "operador1", false, 1, "Senha Inválida!", "2"},
      {"errosenha", "outro", true, 49, "Senha Inválida!", "50"},
      {"errosenha", "", false, 60, "Senha Inválida!", "61"},
      {"Serviço em manutenção", "operador1", true, 1, "Serviço em manutenção", "2"},
  };
  int numero = 60;
  int esperando = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta + " / " + c.operador + (c.logado ? " logado" : "") + " / " + std::to_string(c.antes));
    guardarPacote(std::to_string(numero++), "52998224725");
    sql("UPDATE tab_pacotes SET pac_tentativas = " + std::to_string(c.antes) + " WHERE pac_id = " + pacId);
    const std::string guardado = arquivoNaLinha();
    atual = c.resposta;
    gloUsuario = c.operador;
    gloLogado = c.logado;
    EXPECT_EQ(reenviar(), c.mensagem);
    EXPECT_EQ(coluna("pac_status"), "2");
    EXPECT_EQ(coluna("pac_tentativas"), c.tentativas);
    const bool separado = c.mensagem != "Serviço em manutenção" && c.tentativas == std::to_string(c.antes + 50);
    EXPECT_EQ(coluna("pac_recusado"), separado ? "True" : "<NULL>");
    EXPECT_EQ(PacoteAguardaReenvio(pacId), !separado);
    EXPECT_TRUE(arquivoNaLinha() == guardado);
    EXPECT_FALSE(fs::exists(gloDiretorioTemp + pacId + ".trf"));
    if (!separado) ++esperando;
  }
  gloLogado = false;
  gloUsuario.clear();
  // The background resend takes only the packages that wait.
  EXPECT_EQ(IniciarReenvioPendentes(), esperando);
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));

  // The service gone altogether: the query fails, the post fails, the archive stays.
  const std::string guardado = arquivoNaLinha();
  const std::string tentativas = coluna("pac_tentativas");
  gloUrlConsulta = urlSemServico();
  std::string r = "inicial";
  ReenviarPacote(nullptr, linha(), urlSemServico(), false, false, r);
  EXPECT_NE(r, "True");
  EXPECT_EQ(coluna("pac_status"), "2");
  EXPECT_EQ(coluna("pac_tentativas"), std::to_string(std::stoi(tentativas) + 1));
  EXPECT_TRUE(arquivoNaLinha() == guardado);
}

TEST_F(Reenvio, ArchivesOutsideTheSizeLimitsAreNeverPostedAgain) {
  instalarRecepcao();
  guardarPacote("44", "52998224725");
  // Exactly 10240 bytes in the row.
  writeFileBytes(dir.file("pequeno.zlt"), std::string(10240, 'x'));
  std::string r;
  InserirArquivoDB(nullptr, "zaltor", "tab_pacotes", "pac_id = 44", "pac_arquivo", dir.file("pequeno.zlt"),
                   gloArquivoLog, ChaveDados, r);
  ASSERT_EQ(r, "True");
  EXPECT_EQ(reenviar(), "Pacote menor que 10KB. (10 KB)");
  EXPECT_EQ(coluna("pac_tentativas"), "51");
  EXPECT_EQ(coluna("pac_status"), "2");

  guardarPacote("45", "11144477735");
  gloTamanhoPacote = 1000;
  EXPECT_EQ(reenviar().rfind("Tamanho limite do pacote excedido. (", 0), 0u);
  EXPECT_EQ(coluna("pac_tentativas"), "51");
  EXPECT_TRUE(servico->received("recepcao").empty());
  EXPECT_FALSE(fs::exists(gloDiretorioTemp + "45.trf"));
}

// A package another station is sending is neither asked about nor posted, and nothing is
// recorded on its row; a claim that has lapsed (the station died in the middle of its send) or is
// this station's own (it died and started again) is taken over.
TEST_F(Reenvio, APackageAnotherStationIsSendingIsLeftAloneUntilItsClaimLapses) {
  instalarRecepcao();
  guardarPacote("47", "52998224725");
  const auto reivindicar = [this](const std::string& estacaoDona, int segundosAtras) {
    const QDateTime desde = QDateTime::currentDateTimeUtc().addSecs(-segundosAtras);
    sql("UPDATE tab_pacotes SET pac_envio_estacao = " + TextoSQL(estacaoDona) + ", pac_envio_desde = " +
        TextoSQL(desde.toString("yyyy-MM-dd HH:mm:ss").toStdString()) + " WHERE pac_id = " + pacId);
  };
  reivindicar("OUTRA", 60);
  EXPECT_EQ(reenviar(), "Pacote 47 em envio pela estação OUTRA.");
  ASSERT_TRUE(CriarThreadEnviarDigMassa("47", 1, linha()));
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  EXPECT_TRUE(servico->received().empty()) << "asked about or posted while another station sends it";
  EXPECT_EQ(coluna("pac_tentativas"), "1");
  EXPECT_EQ(coluna("pac_envio_estacao"), "OUTRA") << "another station's claim is never given up here";
  std::string r = "inicial";
  EnviarPacote(nullptr, pacId, gloUrlDestinoPacote, false, false, false, r);
  EXPECT_EQ(r, "Pacote 47 em envio pela estação OUTRA.");
  EXPECT_TRUE(servico->received().empty());

  reivindicar("OUTRA", kPrazoEnvioSegundos + 5);
  EXPECT_EQ(reenviar(), "True");
  EXPECT_EQ(coluna("pac_status"), "3");
  EXPECT_EQ(coluna("pac_envio_estacao"), "<NULL>") << "the claim goes with the send";

  guardarPacote("48", "11144477735");
  reivindicar(estacao, 30);
  EXPECT_EQ(reenviar(), "True");
  EXPECT_EQ(recepcao.packages().size(), 2u);
}

TEST(ReivindicacaoEnvio, AClaimLeavesThePackageFreeWhenItIsNoneOwnOrLapsed) {
  const QDateTime agora(QDate(2026, 12, 18), QTime(10, 0, 0), Qt::UTC);
  struct Caso {
    std::string detentor;
    QDateTime desde;
    bool livre;
  };
  const Caso casos[] = {
      {"", agora, true},
      {"PC", agora, true},
      {"OUTRA", agora, false},
      {"OUTRA", agora.addSecs(-(kPrazoEnvioSegundos - 1)), false},
      {"OUTRA", agora.addSecs(-kPrazoEnvioSegundos), true},
      {"OUTRA", agora.addSecs(kPrazoEnvioSegundos - 1), false},
      {"OUTRA", agora.addSecs(kPrazoEnvioSegundos), true},  // the server's clock went back
      {"OUTRA", QDateTime(), true},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(EnvioLivrePara("PC", c.detentor, c.desde, agora), c.livre)
        << c.detentor << " " << c.desde.toString().toStdString();
  EXPECT_FALSE(EnvioLivrePara("PC", "OUTRA", agora, QDateTime())) << "without the server's clock nothing is taken";
}

// A worker's send that sets a package aside tells the logged-in operator which package it was; any
// other failure tells nothing.
TEST_F(Reenvio, AWorkerTellsTheOperatorWhichPackageWasSetAside) {
  std::string atual;
  servico->addRule([&atual](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "recepcao") return std::nullopt;
    return ServiceReply::text(atual);
  });
  const auto anterior = Janelas().MostraPopUp;
  std::vector<std::string> avisos;
  Janelas().MostraPopUp = [&avisos](QObject*, const std::string&, const std::string&, const std::string&,
                                    const std::string& texto, std::string& r) {
    avisos.push_back(texto);
    r = "True";
  };
  gloUsuario = "operador1";
  gloLogado = true;
  guardarPacote("49", "52998224725");
  atual = "Serviço em manutenção";
  ASSERT_TRUE(CriarThreadEnviarDigMassa("49", 1, linha()));
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  EXPECT_TRUE(avisos.empty());
  atual = "md5erro";
  ASSERT_TRUE(CriarThreadEnviarDigMassa("49", 1, linha()));
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  Janelas().MostraPopUp = anterior;
  gloLogado = false;
  gloUsuario.clear();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0],
            "Pacote 49 (CPF/CNPJ 52998224725) recusado: Erro de MD5 na transferência\r\nDigitalize o contrato "
            "novamente.");
  EXPECT_NE(log().find("Pacote 49 (CPF/CNPJ 52998224725) recusado"), std::string::npos);
}

TEST_F(Reenvio, AWorkerLeavesAPackageThatWasSentWhileItWaited) {
  instalarRecepcao();
  guardarPacote("46", "52998224725");
  const PacoteGuardado guardada = linha();
  // Another send took care of it before this worker's turn came.
  sql("UPDATE tab_pacotes SET pac_status = 3, pac_protocolo = '12', pac_arquivo = NULL WHERE pac_id = 46");
  ASSERT_TRUE(CriarThreadEnviarDigMassa("46", 1, guardada));
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  EXPECT_TRUE(servico->received().empty());
  EXPECT_EQ(coluna("pac_protocolo"), "12");
  EXPECT_EQ(coluna("pac_tentativas"), "1");
}

TEST_F(Reenvio, TenWorkersSendOneAtATimeInTheOrderTheyWereCreated) {
  servico->addRule(recepcao.statusRule());
  // Each upload takes a while, so that overlapping sends would be seen by the stand-in.
  servico->addRule([this](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "recepcao") return std::nullopt;
    ServiceReply s = ServiceReply::text(recepcao.check(r));
    s.delay = std::chrono::milliseconds(40);
    return s;
  });
  std::vector<std::string> ids;
  for (int i = 0; i < 10; ++i) {
    ids.push_back(std::to_string(60 + i));
    guardarPacote(ids.back(), "1000000000" + std::to_string(i));
  }
  // Created from the interface thread in a shuffled order; each worker starts on its own.
  std::vector<std::string> ordem = {"65", "61", "69", "60", "62", "68", "63", "67", "64", "66"};
  for (const std::string& id : ordem) {
    pacId = id;
    ASSERT_TRUE(CriarThreadEnviarDigMassa(id, 1, linha()));
  }
  // A package already queued is not queued again.
  pacId = "65";
  EXPECT_FALSE(CriarThreadEnviarDigMassa("65", 1, linha()));
  EXPECT_TRUE(PacoteNaFilaEnvio("65"));
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));
  EXPECT_EQ(ThreadsEnvioAtivas(), 0);
  EXPECT_FALSE(PacoteNaFilaEnvio("65"));

  EXPECT_EQ(servico->mostRequestsAtOnce(), 1);
  std::vector<std::string> recebidos;
  for (const auto& r : servico->received("recepcao")) recebidos.push_back(r.files.at(0).fileName);
  std::vector<std::string> esperados;
  for (const std::string& id : ordem) esperados.push_back(id + ".trf");
  EXPECT_EQ(recebidos, esperados);
  for (const auto& [id, status] : estados()) EXPECT_EQ(status, 3) << id;
}

TEST_F(Reenvio, TwoHundredPackagesStoredWhileTheServiceIsDownAllArriveOnce) {
  // Every seventh package's first upload fails at the service.
  std::set<std::string> falharam;
  std::mutex mutexFalhas;
  servico->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "recepcao" || r.files.empty()) return std::nullopt;
    const std::string nome = r.files[0].fileName;
    const int id = std::stoi(nome);
    std::lock_guard lock(mutexFalhas);
    if (id % 7 == 0 && falharam.insert(nome).second) return ServiceReply::text("erro interno", 500);
    return std::nullopt;
  });
  instalarRecepcao();
  constexpr int kPacotes = 200;
  for (int i = 0; i < kPacotes; ++i) guardarPacote(std::to_string(1000 + i), std::to_string(20000000000LL + i));
  for (const auto& [id, status] : estados()) ASSERT_EQ(status, 2) << id;

  QElapsedTimer relogio;
  relogio.start();
  // The service is up: the resend timer's tick starts a worker per stored package; a second tick
  // meanwhile queues none of them again.
  EXPECT_EQ(IniciarReenvioPendentes(), kPacotes);
  EXPECT_EQ(IniciarReenvioPendentes(), 0);
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(240)));
  // The packages the service refused once are picked up by the next tick.
  EXPECT_EQ(IniciarReenvioPendentes(), static_cast<int>(falharam.size()));
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(120)));
  EXPECT_LT(relogio.elapsed(), 240000);

  for (const auto& [id, status] : estados()) EXPECT_EQ(status, 3) << id;
  const auto pacotes = recepcao.packages();
  EXPECT_EQ(pacotes.size(), static_cast<std::size_t>(kPacotes));
  for (const auto& p : pacotes) EXPECT_EQ(p.receptions, 1) << p.fileName;
  EXPECT_EQ(servico->mostRequestsAtOnce(), 1);
  EXPECT_EQ(IniciarReenvioPendentes(), 0);
}

TEST_F(Reenvio, AProgramKilledInTheMiddleOfItsResendLosesNoPackage) {
  instalarRecepcao();
  constexpr int kPacotes = 12;
  for (int i = 0; i < kPacotes; ++i) guardarPacote(std::to_string(300 + i), std::to_string(30000000000LL + i));
  std::string r;
  InicializaDB(nullptr, true, 1, r);
  ASSERT_EQ(r, "True");

  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // The station's program resends its stored packages one after the other and dies right after
    // the fifth post, before that package's row can say so.
    if (AbrirBancoEstacao("PC", ChaveDados) != "True") _exit(3);
    int posts = 0;
    const TransporteAposResposta morrerNoQuinto([&posts] {
      if (++posts == 5) ::raise(SIGKILL);
    });
    for (int i = 0; i < kPacotes; ++i) {
      pacId = std::to_string(300 + i);
      std::string resultado;
      ReenviarPacote(nullptr, linha(), gloUrlDestinoPacote, false, false, resultado);
    }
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
  ASSERT_EQ(servico->received("recepcao").size(), 5u);

  // The program starts again and its resend timer runs.
  ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados), "True");
  int esperando = 0;
  for (const auto& [id, status] : estados()) esperando += status == 2 ? 1 : 0;
  EXPECT_EQ(esperando, kPacotes - 4);  // the fifth was received, but its row never heard
  EXPECT_EQ(IniciarReenvioPendentes(), kPacotes - 4);
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(120)));

  for (const auto& [id, status] : estados()) EXPECT_EQ(status, 3) << id;
  const auto pacotes = recepcao.packages();
  EXPECT_EQ(pacotes.size(), static_cast<std::size_t>(kPacotes));
  for (const auto& p : pacotes) EXPECT_EQ(p.receptions, 1) << p.fileName;
  // Every package was posted once: the fifth was found by the status query.
  EXPECT_EQ(servico->received("recepcao").size(), static_cast<std::size_t>(kPacotes));
}

class Contratos : public Reenvio {
 public:
  // A stored contract script of that many bytes; answers its con_id.
  std::string contrato(int tipo, const std::string& cpf, std::size_t tamanho) {
    sql("INSERT INTO tab_contrato (con_tipo, con_cpfcnpj) VALUES (" + std::to_string(tipo) + ", " + TextoSQL(cpf) +
        ")");
    engine::ResultSet rs = cru("SELECT MAX(con_id) FROM tab_contrato");
    const std::string id = engine::Field(rs.columns[0], &rs.rows[0][0]).asString();
    writeFileBytes(dir.file("script.sql"), std::string(tamanho, static_cast<char>('a' + tipo)));
    std::string r;
    InserirArquivoDB(nullptr, "zaltor", "tab_contrato", "con_id = " + id, "con_arquivo", dir.file("script.sql"),
                     gloArquivoLog, ChaveDados, r);
    EXPECT_EQ(r, "True");
    return id;
  }
  std::vector<std::string> restantes() {
    std::vector<std::string> ids;
    engine::ResultSet rs = cru("SELECT con_id FROM tab_contrato ORDER BY con_id");
    for (auto& row : rs.rows) ids.push_back(engine::Field(rs.columns[0], &row[0]).asString());
    return ids;
  }
};

TEST_F(Contratos, AContractTheServiceTookLeavesTheTableEveryOtherStays) {
  gloTamanhoPacote = 5000;
  const std::string aceito = contrato(1, "52998224725", 3000);
  const std::string recusado = contrato(2, "11144477735", 2000);
  const std::string grande = contrato(3, "00000000191", 6000);
  servico->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint != "recepcao" || r.value("cod") != "21") return std::nullopt;
    return ServiceReply::text(r.value("tipocontrato") == "1" ? "recebido@enviook900|15/12/2026|08:00:00" : "erro");
  });
  // Through the worker, as the contract timer and the contract form start it; a second start
  // while the first waits queues nothing.
  ASSERT_TRUE(CriarThreadEnviarContratos());
  EXPECT_FALSE(CriarThreadEnviarContratos());
  ASSERT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(60)));

  EXPECT_EQ(restantes(), (std::vector<std::string>{recusado, grande}));
  const auto envios = servico->received("recepcao");
  ASSERT_EQ(envios.size(), 2u);
  std::vector<std::string> nomes;
  for (const auto& f : envios[0].fields) nomes.push_back(f.name);
  EXPECT_EQ(nomes, (std::vector<std::string>{"cod", "tipocontrato", "cpfcnpj"}));
  EXPECT_EQ(envios[0].value("cpfcnpj"), "52998224725");
  ASSERT_EQ(envios[0].files.size(), 1u);
  EXPECT_EQ(envios[0].files[0].fileName, "contrato" + aceito + ".trf");
  EXPECT_EQ(envios[0].files[0].content, std::string(3000, 'b'));
  EXPECT_EQ(envios[1].value("tipocontrato"), "2");
  for (const std::string& id : {aceito, recusado, grande})
    EXPECT_FALSE(fs::exists(gloDiretorioTemp + "contrato" + id + ".trf")) << id;

  // The next run tries again what stayed; the oversized one is skipped every time.
  EnviarContratos();
  EXPECT_EQ(servico->received("recepcao").size(), 3u);
  EXPECT_EQ(restantes(), (std::vector<std::string>{recusado, grande}));
}

TEST_F(Contratos, AnUnreadableContractTableEndsTheProgramWithTheLayersMessage) {
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  ResponderDialogos(pedidos, respostas);
  gatilhoSemTabela();
  const os::ScopedEndThrows finalizar;
  EXPECT_THROW(EnviarContratos(), os::ProcessEndRequested);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  DefinirRespondedorDialogo({});
}

}  // namespace
