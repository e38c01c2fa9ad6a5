/*
 * Posts one package archive to the reception service and writes the outcome on its row in
 * tab_pacotes. PostarPacote leads: it checks the size, renews the claim, builds the form from the
 * row, posts it, and then either records a failed attempt or marks the row as received. Each step
 * that fails returns at once with its own Desfecho, so the later steps may count on the earlier
 * ones. Database errors while recording a failure are logged and do not change the result. The
 * last percentage shown is shared by the progress window and UploadProgress.
 */
#include "workflow/postar_pacote.h"

#include <QCoreApplication>
#include <QString>
#include <exception>
#include <vector>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/janelas.h"
#include "foundation/transporte_web.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/engine/query.h"
#include "platform/web/web_client.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/pacote_em_envio.h"
#include "workflow/parametros.h"

namespace {

// The percentage of the previous UploadProgress call; -1 matches no real percentage, so the first
// 0 of a post still lets window messages run.
int gUltimoPercentual = -1;

// The limit itself is refused: 10240 bytes is too small, 10241 passes.
constexpr std::int64_t kTamanhoMinimo = 10240;

// The progress window a post opened, closed once, whichever way the post ends.
class ProgressoDoEnvio {
 public:
  ProgressoDoEnvio(QObject* Owner, bool Mostrar) : aberto_(Mostrar) {
    if (!aberto_) return;
    gUltimoPercentual = -1;
    Janelas().MostrarProgresso(Owner, "\r\n\r\nEnviando Protocolo. Aguarde...");
  }
  ~ProgressoDoEnvio() { Fechar(); }
  ProgressoDoEnvio(const ProgressoDoEnvio&) = delete;
  ProgressoDoEnvio& operator=(const ProgressoDoEnvio&) = delete;
  // Clearing aberto_ makes a second call harmless, so the destructor can follow an explicit
  // Fechar, and a post without a window closes nothing.
  void Fechar() {
    if (aberto_) Janelas().FecharProgresso();
    aberto_ = false;
  }

 private:
  bool aberto_;
};

// The form fields in the service's order.
std::vector<web::FormField> formulario(const PacoteGuardado& L, const std::string& Etapa) {
  // Only emptiness counts here: any text in pac_adicional sends the row's own ad_ values, while an
  // empty one sends "0" for both.
  const bool adicional = !L.pac_adicional.empty();
  const bool procOnline = QString::fromStdString(L.pac_processamento_online).compare("TRUE", Qt::CaseInsensitive) == 0;
  // The user comes from the row but the password is that of the current session, so the two may
  // belong to different operators. SenhaDoDono exists to tell these cases apart when the service
  // refuses the password.
  const std::vector<std::pair<std::string, std::string>> campos = {
      {"username", L.pac_usuario},
      {"password", gloSenha},
      {"smd5", L.pac_md5},
      {"pv", L.pac_pdv},
      {"versao", L.pac_versao},
      {"zipnovo", "SIM"},
      {"cpfcnpj", L.pac_cpfcnpj},
      {"zaltor", "NAO"},
      {"id_empresa", gloNomeCliente},
      {"adicional", adicional ? "SIM" : "NAO"},
      {"ad_protocolo", adicional ? L.pac_ad_protocolo : "0"},
      {"ad_acesso", adicional ? L.pac_ad_acesso : "0"},
      {"computador", NomeComputador()},
      {"promocao", L.pac_codigo_auxiliar},
      {"etapa", Etapa},
      {"proc_online", procOnline ? "1" : "0"},
  };
  std::vector<web::FormField> campos1252;
  // The service works in Windows-1252: values are converted on the way out, and postar converts
  // the reply back to UTF-8.
  for (const auto& [nome, valor] : campos) campos1252.push_back({nome, utf8ToWindows1252(valor)});
  return campos1252;
}

// The post and the service's reply words.
EstadoUpload postar(QObject* Owner, const PostagemPacote& P, const std::vector<web::FormField>& Campos,
                    const std::string& URL) {
  web::RequestOptions opcoes;
  opcoes.timeoutSeconds = P.TempoLimite;
  opcoes.extraHeaders = {"ContentType:multipart/form-data"};
  if (P.ComProgresso)
    opcoes.progress = [](const web::Progress& p) {
      // A total of 0 would divide by zero. Multiplying first keeps the integer result: 512000 of
      // 2048000 bytes gives 25, where dividing first would give 0.
      if (p.sendTotal > 0) UploadProgress(static_cast<int>(p.sent * 100 / p.sendTotal));
    };
  // Being a local object, the window closes on a normal return and also when an exception leaves
  // this function.
  ProgressoDoEnvio progresso(Owner, P.ComProgresso);
  // Gives the window a chance to paint before the post begins.
  QCoreApplication::processEvents();
  EstadoUpload estado;
  try {
    const web::Reply resposta =
        colaboradores::TransporteWeb->PostarMultipart(URL, Campos, {"file", P.Arquivo, P.NomeArquivo}, opcoes);
    UploadTransfer(estado, windows1252ToUtf8(resposta.body));
  } catch (const web::WebError& e) {
    // A transport failure fills the same estado as a reply does, so PostarPacote handles both in
    // one place. Other exceptions pass through to the caller.
    UploadError(estado, e.code(), DescricaoFalhaEnvio(e, URL));
  }
  return estado;
}

void marcarRecusado(QObject* Owner, const std::string& PacId) {
  std::string r;
  ReconectarServidorDB();
  AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "UPDATE tab_pacotes SET pac_recusado = True WHERE pac_id = " + PacId, r);
  if (r != "True") SalvarLog("EnviarPacote", gloArquivoLog, "Pacote " + PacId + ": " + r);
}

}  // namespace

PacoteGuardado LerPacoteGuardado(const engine::Query& Consulta) {
  auto texto = [&Consulta](const char* campo) { return Consulta.fieldByName(campo).asString(); };
  // The values are matched to the members by position. All are strings, so the compiler would not
  // notice a swap; keep this order equal to the declaration in PacoteGuardado.
  return {texto("pac_id"),
          texto("pac_usuario"),
          texto("pac_cpfcnpj"),
          texto("pac_rg"),
          texto("pac_md5"),
          texto("pac_pdv"),
          texto("pac_versao"),
          texto("pac_tentativas"),
          texto("pac_ultimo_erro"),
          texto("pac_adicional"),
          texto("pac_ad_protocolo"),
          texto("pac_ad_acesso"),
          texto("pac_tipo"),
          texto("pac_data_dig"),
          texto("pac_codigo_auxiliar"),
          texto("pac_insp_online"),
          texto("pac_processamento_online")};
}

void UploadProgress(int Percentual) {
  Janelas().ExibirBarraProgresso(Percentual);
  // The same percentage can arrive many times in a row: for 5, 5, 5, 6 messages run once, at the
  // first 5.
  if (Percentual % 5 == 0 && Percentual != gUltimoPercentual) QCoreApplication::processEvents();
  gUltimoPercentual = Percentual;
}

bool SenhaDoDono(const std::string& Usuario) {
  return gloLogado && !gloUsuario.empty() &&
         QString::fromStdString(gloUsuario).compare(QString::fromStdString(Usuario), Qt::CaseInsensitive) == 0;
}

std::string ForaDoLimiteTamanho(std::int64_t Bytes) {
  // A package of exactly gloTamanhoPacote bytes is still accepted.
  if (Bytes > gloTamanhoPacote) return "Tamanho limite do pacote excedido. (" + TamanhoEmMB(Bytes) + " MB)";
  if (Bytes <= kTamanhoMinimo) return "Pacote menor que 10KB. (" + TamanhoEmKB(Bytes) + " KB)";
  return {};
}

void RegistrarTentativa(QObject* Owner, const std::string& PacId, const std::string& Mensagem,
                        const std::string& Tentativas) {
  std::string r;
  ErroTransferencia(Owner, PacId, Mensagem, Tentativas, r);
  if (r != "True") SalvarLog("EnviarPacote", gloArquivoLog, "Pacote " + PacId + ": " + r);
}

std::string MarcarPacoteRecebido(QObject* Owner, const std::string& PacId, const ReciboRecepcao& Recibo,
                                 bool Adicional) {
  // PacId enters the statement unquoted and must be a plain number. With status 3 and no archive,
  // the row no longer meets the condition EnviarDigMassa sets for a resend.
  const std::string atualizacao = "UPDATE tab_pacotes SET pac_data_env = " +
                                  TextoSQL(Recibo.Recebido.toString("yyyy-MM-dd HH:mm:ss").toStdString()) +
                                  ", pac_protocolo = " + TextoSQL(Recibo.Protocolo) +
                                  ", pac_status = 3, pac_arquivo = NULL" + (Adicional ? ", pac_adicional = 1" : "") +
                                  " WHERE pac_id = " + PacId;
  std::string r;
  // Stops at the first success; after two failures r holds the message of the second.
  for (int rodada = 0; rodada < 2; ++rodada) {
    ReconectarServidorDB();
    AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados, atualizacao, r);
    if (r == "True") break;
  }
  return r;
}

ResultadoPostagem PostarPacote(QObject* Owner, const PacoteGuardado& Linha, const PostagemPacote& P,
                               const std::string& URL, PacoteEmEnvio& Envio) {
  const std::string& id = Linha.pac_id;
  ResultadoPostagem resultado;

  // Outside the size limits the archive is never posted.
  const std::string fora = ForaDoLimiteTamanho(TamanhoArquivo(P.Arquivo));
  if (!fora.empty()) {
    RegistrarTentativa(Owner, id, fora, "50");
    resultado.Desfecho = DesfechoPostagem::ForaDoLimite;
    resultado.Mensagem = fora;
    return resultado;
  }

  // Only while the package is still this station's, and for at least the whole post from now.
  if (!Envio.Renovar()) {
    // Nothing is recorded on the row here, since another station may hold the package by now.
    SalvarLog("EnviarPacote", gloArquivoLog, "Pacote " + id + " não enviado: " + Envio.Motivo());
    resultado.Desfecho = DesfechoPostagem::NaoPostado;
    resultado.Mensagem = Envio.Motivo();
    return resultado;
  }

  const EstadoUpload estado = postar(Owner, P, formulario(Linha, P.Etapa), URL);
  // Copied before the outcome is examined, so that a refusal also reports that the service
  // answered.
  resultado.Respondeu = estado.Respondeu;

  // Not taken: one more attempt, or set aside after a refusal that sending it again cannot change
  // (the password refusal only when the password sent was the package's own operator's).
  if (!estado.Sucesso) {
    SalvarLog("EnviarPacote", gloArquivoLog, "Pacote " + id + " não enviado: " + estado.Status);
    resultado.Recusado = RecusaDefinitiva(estado.Status, SenhaDoDono(Linha.pac_usuario));
    // "50" is the same count an archive outside the size limits gets; "1" stands for an ordinary
    // failure that may be tried again.
    RegistrarTentativa(Owner, id, estado.Status, resultado.Recusado ? "50" : "1");
    if (resultado.Recusado) marcarRecusado(Owner, id);
    resultado.Desfecho = DesfechoPostagem::NaoEntregue;
    resultado.Mensagem = estado.Status;
    return resultado;
  }

  // Received: the row must say so. When it cannot, the archive stays for the resend, which asks
  // the service first and finds it there.
  const ReciboRecepcao recibo = LerDadosRecepcao(estado.Dados);
  // The row is updated before any notice, so the operator is told of success only once the
  // database agrees.
  const std::string r = MarcarPacoteRecebido(Owner, id, recibo, P.MarcarAdicional);
  if (r != "True") {
    resultado.Desfecho = DesfechoPostagem::RegistroFalhou;
    resultado.Mensagem = "Erro alterando status do registro - " + r;
    RegistrarTentativa(Owner, id, resultado.Mensagem, "1");
    return resultado;
  }
  if (P.Notificar) {
    std::string rp;
    Janelas().MostraPopUp(Owner, gloArquivoLog, "Zaltor", "",
                          "Protocolo: " + recibo.Protocolo + " enviado com Sucesso!", rp);
  }
  resultado.Desfecho = DesfechoPostagem::Recebido;
  // Callers compare this exact text: EnviarDigMassa takes "True" as success and treats other
  // texts, except kProtocoloJaEnviado, as failures.
  resultado.Mensagem = "True";
  resultado.Protocolo = recibo.Protocolo;
  return resultado;
}
