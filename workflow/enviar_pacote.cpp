#include "workflow/enviar_pacote.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <set>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/janelas.h"
#include "foundation/rotinas.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/os/process_end.h"
#include "platform/web/web_client.h"
#include "workflow/estado_conexao.h"
#include "workflow/operador.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/parametros.h"
#include "workflow/pedido_atual.h"
#include "workflow/resposta_recepcao.h"

namespace {

constexpr int kTempoLimitePadrao = 60;
int gTempoLimite = kTempoLimitePadrao;
std::function<void()> gAposPost;
int gUltimoPercentual = -1;

const std::string kFalhaSalvarPacote = "Não conseguiu salvar o pacote no banco.";

// Stores the archive in the row's pac_arquivo; true when it is there.
bool guardarArquivoNaLinha(QObject* Owner, const std::string& PacId, const std::string& arquivo) {
  ReconectarServidorDB();
  std::string r;
  InserirArquivoDB(Owner, gloNomeDB, "tab_pacotes", "pac_id = " + PacId, "pac_arquivo", arquivo, gloArquivoLog,
                   ChaveDados, r);
  return r == "True";
}

bool soDigitos(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::mutex gMutexEmEnvio;
std::multiset<std::string> gEmEnvio;

}  // namespace

PacoteEmEnvio::PacoteEmEnvio(std::string PacId) : pacId_(std::move(PacId)) {
  std::lock_guard lock(gMutexEmEnvio);
  gEmEnvio.insert(pacId_);
}

PacoteEmEnvio::~PacoteEmEnvio() {
  std::lock_guard lock(gMutexEmEnvio);
  gEmEnvio.erase(gEmEnvio.find(pacId_));
}

bool PacoteSendoEnviado(const std::string& PacId) {
  std::lock_guard lock(gMutexEmEnvio);
  return gEmEnvio.count(PacId) != 0;
}

namespace envio_testing {
void DefinirTempoLimite(int segundos) { gTempoLimite = segundos > 0 ? segundos : kTempoLimitePadrao; }
void DefinirAposPost(std::function<void()> acao) { gAposPost = std::move(acao); }
}  // namespace envio_testing

bool ConfirmarConexaoWEBEnvio() { return Rotinas().ConfirmarConexaoWEB(); }

void UploadProgress(int Percentual) {
  Janelas().ExibirBarraProgresso(Percentual);
  if (Percentual % 5 == 0 && Percentual != gUltimoPercentual) QCoreApplication::processEvents();
  gUltimoPercentual = Percentual;
}

bool PacoteAguardaReenvio(const std::string& PacId) {
  if (!soDigitos(PacId)) return false;
  auto q = CriarQueryDB("qryAguardaReenvio" + PacId);
  std::string r;
  ReconectarServidorDB();
  ConsultarDB(nullptr, "SELECT pac_tentativas, pac_ultimo_erro FROM tab_pacotes WHERE pac_id = " + PacId, gloArquivoLog,
              gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") {
    SalvarLog("EnviarPacote", gloArquivoLog, "Pacote " + PacId + ": " + r);
    return true;
  }
  if (q->isEmpty()) return false;
  q->first();
  return !PacoteRecusado(q->fieldByName("pac_tentativas").asString(), q->fieldByName("pac_ultimo_erro").asString());
}

void ErroTransferencia(QObject* Owner, const std::string& PacId, const std::string& MensagemErro,
                       const std::string& Tentativas, std::string& Resultado) {
  Resultado = "ErroTransferencia - Erro Inesperado.";
  if (!soDigitos(PacId) || !soDigitos(Tentativas)) return;
  try {
    auto q = CriarQueryDB("qryErroTransferencia" + PacId);
    std::string r;
    ReconectarServidorDB();
    ConsultarDB(Owner, "SELECT IFNULL(pac_protocolo,0,1) AS tem_protocolo FROM tab_pacotes WHERE pac_id = " + PacId,
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    if (r != "True" || q->isEmpty()) return;
    q->first();
    const int status = q->fieldByName("tem_protocolo").asInteger() == 1 ? 3 : 2;
    if (MensagemErro == "Erro de MD5 na transferência" ||
        MensagemErro == "Falha no processo de digitalização. Por favor, redigitalizar.") {
      ReconectarServidorDB();
      ConsultarDB(Owner, "SELECT pac_md5 FROM tab_pacotes WHERE pac_id = " + PacId, gloArquivoLog, gloNomeDB,
                  ChaveDados, q.get(), r);
      if (r != "True") {
        Resultado = "Erro na validação do MD5 do pacote.";
        return;
      }
    }
    ReconectarServidorDB();
    AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
              "UPDATE tab_pacotes SET pac_status = " + std::to_string(status) +
                  ", pac_tentativas = IFNULL(pac_tentativas,0,pac_tentativas) + " + Tentativas +
                  ", pac_ultimo_erro = " + TextoSQL(MensagemErro) + " WHERE pac_id = " + PacId,
              r);
    Resultado = r == "True" ? "True" : "Problemas na Atualização dos dados na tabela de pacotes.";
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    SalvarLog("ErroTransferencia", gloArquivoLog, e.what());
  }
}

void EnviarPacote(QObject* Owner, const std::string& PacId, const std::string& URL, bool ComProgresso, bool Notificar,
                  bool ManterPasta, std::string& Resultado) {
  const std::string pasta = PastaPacote(PacId);
  const std::string arquivo = pasta + PacId + ".zlt";
  std::string r;
  auto apagarPasta = [&] {
    if (!ManterPasta) ExcluirPastaPacote(PacId);
  };
  const PacoteEmEnvio emEnvio(PacId);
  try {
    if (!soDigitos(PacId)) {
      Resultado = "Pacote sem número.";
      SalvarLog("EnviarPacote", gloArquivoLog, Resultado);
      return;
    }
    ReconectarServidorDB();
    auto q = CriarQueryDB("vifDBQueryEnvArq" + PacId);
    ConsultarDB(Owner,
                "SELECT pac_usuario, pac_cpfcnpj, pac_rg, pac_md5, pac_pdv, pac_versao, pac_tentativas, "
                "pac_ultimo_erro, pac_adicional, pac_ad_protocolo, pac_ad_acesso, pac_codigo_auxiliar, "
                "pac_processamento_online FROM tab_pacotes WHERE pac_id = " +
                    PacId,
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    if (r == "True" && q->isEmpty()) r = "Registro do pacote " + PacId + " não encontrado.";
    if (r != "True") {
      Resultado = r;
      std::string re;
      ErroTransferencia(Owner, PacId, Resultado, "1", re);
      return;
    }
    q->first();
    auto col = [&q](const char* nome) { return q->fieldByName(nome).asString(); };

    const std::int64_t tamanho = TamanhoArquivo(arquivo);
    if (tamanho == 0) {
      // Nothing to send and nothing to keep: the row stays as it is for a new build.
      Resultado = "Arquivo do pacote não encontrado: " + arquivo;
      SalvarLog("EnviarPacote", gloArquivoLog, Resultado);
      return;
    }

    // Outside the size limits the archive is kept in the row and never posted.
    if (tamanho > gloTamanhoPacote || tamanho <= 10240) {
      if (!guardarArquivoNaLinha(Owner, PacId, arquivo)) {
        Resultado = kFalhaSalvarPacote;
        Janelas().FecharProgresso();
        return;  // the work folder keeps the only copy
      }
      Resultado = tamanho > gloTamanhoPacote ? "Tamanho limite do pacote excedido. (" + TamanhoEmMB(tamanho) + " MB)"
                                             : "Pacote menor que 10KB. (" + TamanhoEmKB(tamanho) + " KB)";
      std::string re;
      ErroTransferencia(Owner, PacId, Resultado, "50", re);
      ExcluirPastaPacote(PacId);
      return;
    }

    // The archive goes into the row before the post, so that a post whose outcome never reaches
    // the row (the program ends, the update fails) leaves the package ready for the resend.
    const bool guardado = guardarArquivoNaLinha(Owner, PacId, arquivo);

    const bool adicional = !q->fieldByName("pac_adicional").isNull();
    std::string computador;
    ObterNomeComputador(computador);
    const std::vector<std::pair<std::string, std::string>> campos = {
        {"username", col("pac_usuario")},
        {"password", gloSenha},
        {"smd5", col("pac_md5")},
        {"pv", col("pac_pdv")},
        {"versao", col("pac_versao")},
        {"zipnovo", "SIM"},
        {"cpfcnpj", col("pac_cpfcnpj")},
        {"zaltor", "NAO"},
        {"id_empresa", gloNomeCliente},
        {"adicional", adicional ? "SIM" : "NAO"},
        {"ad_protocolo", adicional ? col("pac_ad_protocolo") : "0"},
        {"ad_acesso", adicional ? col("pac_ad_acesso") : "0"},
        {"computador", computador},
        {"promocao", col("pac_codigo_auxiliar")},
        {"etapa", std::to_string(gloEtapa)},
        {"proc_online", q->fieldByName("pac_processamento_online").asBoolean() ? "1" : "0"},
    };
    std::vector<web::FormField> formulario;
    for (const auto& [nome, valor] : campos) formulario.push_back({nome, utf8ToWindows1252(valor)});

    web::RequestOptions opcoes;
    opcoes.timeoutSeconds = gTempoLimite;
    opcoes.extraHeaders = {"ContentType:multipart/form-data"};
    if (ComProgresso) {
      gUltimoPercentual = -1;
      opcoes.progress = [](const web::Progress& p) {
        if (p.sendTotal > 0) UploadProgress(static_cast<int>(p.sent * 100 / p.sendTotal));
      };
      Janelas().MostrarProgresso(Owner, "\r\n\r\nEnviando Protocolo. Aguarde...");
    }
    QCoreApplication::processEvents();

    EstadoUpload estado;
    try {
      const web::Reply resposta = web::postMultipart(URL, formulario, {"file", arquivo, PacId + ".zlt"}, opcoes);
      UploadTransfer(estado, windows1252ToUtf8(resposta.body));
    } catch (const web::WebError& e) {
      UploadError(estado, e.code(), DescricaoFalhaEnvio(e, URL));
      Janelas().FecharProgresso();
    }
    if (ComProgresso) Janelas().FecharProgresso();
    if (gAposPost) gAposPost();

    if (!estado.Sucesso) {
      SalvarLog("EnviarPacote", gloArquivoLog, "Pacote " + PacId + " não enviado: " + estado.Status);
      // Under on-line inspection the package is discarded (the operator redoes it) when the
      // service answered or answers a fresh probe now; one that never reached a service that
      // cannot be reached is kept for the resend.
      if (gloInspecaoOnline && (estado.Respondeu || ConfirmarConexaoWEBEnvio())) {
        std::string dono = TextoSQL(computador);
        ReconectarServidorDB();
        AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
                  "DELETE FROM tab_acao_marketing WHERE amk_pacote = " + PacId +
                      ";DELETE FROM tab_acessos WHERE pac_id = " + PacId +
                      ";DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
                      ";DELETE FROM tab_pacotes WHERE pac_id = " + PacId,
                  r);
      } else {
        if (!guardado && !guardarArquivoNaLinha(Owner, PacId, arquivo)) {
          Resultado = kFalhaSalvarPacote;
          Janelas().FecharProgresso();
          return;  // the work folder keeps the only copy
        }
        // A package the service refused outright is set aside (the operator is told to redo
        // it); any other failure waits for the resend.
        std::string re;
        ErroTransferencia(Owner, PacId, estado.Status, RecusaDefinitiva(estado.Status, true) ? "50" : "1", re);
      }
      apagarPasta();
      Resultado = estado.Status;
      return;
    }

    const ReciboRecepcao recibo = LerDadosRecepcao(estado.Dados);
    const std::string atualizacao =
        "UPDATE tab_pacotes SET pac_data_env = " +
        TextoSQL(recibo.Recebido.toString("yyyy-MM-dd HH:mm:ss").toStdString()) +
        ", pac_protocolo = " + TextoSQL(recibo.Protocolo) + ", pac_status = 3, pac_arquivo = NULL" +
        (gloTipoOperacao == "C" || gloTipoOperacao == "CP" ? ", pac_adicional = 1" : "") + " WHERE pac_id = " + PacId;
    // The service has the package: the row must say so. One more round after a reconnect before
    // giving up, and then the archive stays in the row for the resend, which asks the service first.
    for (int rodada = 0; rodada < 2; ++rodada) {
      ReconectarServidorDB();
      AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados, atualizacao, r);
      if (r == "True") break;
    }
    if (r != "True") {
      Resultado = "Erro alterando status do registro - " + r;
      const bool seguro = guardado || guardarArquivoNaLinha(Owner, PacId, arquivo);
      std::string re;
      ErroTransferencia(Owner, PacId, Resultado, "1", re);
      if (seguro) apagarPasta();
      return;
    }
    apagarPasta();
    if (Notificar) {
      std::string rp;
      Janelas().MostraPopUp(Owner, gloArquivoLog, "Zaltor", "",
                            "Protocolo: " + recibo.Protocolo + " enviado com Sucesso!", rp);
    }
    Resultado = "True";
  } catch (const os::ProcessEndRequested&) {
    Janelas().FecharProgresso();
    throw;
  } catch (const std::exception& e) {
    // The work folder stays: nothing is known about the archive's fate.
    Janelas().FecharProgresso();
    Resultado = e.what();
    SalvarLog("EnviarPacote", gloArquivoLog, Resultado);
  }
}
