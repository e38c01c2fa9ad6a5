#include "workflow/reenviar_pacote.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/janelas.h"
#include "foundation/untConsultarWEB.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/os/process_end.h"
#include "platform/web/web_client.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/parametros.h"

namespace {

std::function<void()> gAposPost;

constexpr int kTempoLimiteStatus = 10;     // seconds, the status query
constexpr int kTempoLimiteReenvio = 600;   // seconds, the resend's post
constexpr int kTempoLimiteContrato = 300;  // seconds, a contract's post
constexpr std::int64_t kTamanhoMinimo = 10240;

bool soDigitos(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

void apagar(const std::string& arquivo) {
  std::error_code ec;
  std::filesystem::remove(arquivo, ec);
}

std::string nomeComputador() {
  std::string nome;
  ObterNomeComputador(nome);
  return nome;
}

// Records a failed attempt on the row; the record's own failure is logged.
void registrarErro(QObject* Owner, const std::string& PacId, const std::string& Mensagem,
                   const std::string& Tentativas) {
  std::string r;
  ErroTransferencia(Owner, PacId, Mensagem, Tentativas, r);
  if (r != "True") SalvarLog("ReenviarPacote", gloArquivoLog, "Pacote " + PacId + ": " + r);
}

// The row as received by the service: status 3, protocol, moment of reception, and the archive
// gone, in one statement so that a row never holds a protocol while it still waits. Two rounds,
// with a reconnect before each. "True" or the layer's message.
std::string marcarRecebido(QObject* Owner, const PacoteGuardado& P, const ReciboRecepcao& Recibo) {
  const std::string atualizacao = "UPDATE tab_pacotes SET pac_data_env = " +
                                  TextoSQL(Recibo.Recebido.toString("yyyy-MM-dd HH:mm:ss").toStdString()) +
                                  ", pac_protocolo = " + TextoSQL(Recibo.Protocolo) +
                                  ", pac_status = 3, pac_arquivo = NULL" +
                                  (P.pac_tipo == "C" ? ", pac_adicional = 1" : "") + " WHERE pac_id = " + P.pac_id;
  std::string r;
  for (int rodada = 0; rodada < 2; ++rodada) {
    ReconectarServidorDB();
    AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados, atualizacao, r);
    if (r == "True") break;
  }
  return r;
}

}  // namespace

namespace reenvio_testing {
void DefinirAposPost(std::function<void()> acao) { gAposPost = std::move(acao); }
}  // namespace reenvio_testing

PacoteGuardado LerPacoteGuardado(const engine::Query& Consulta) {
  auto texto = [&Consulta](const char* campo) { return Consulta.fieldByName(campo).asString(); };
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

bool ConsultarPacoteRecebido(const PacoteGuardado& P, ReciboRecepcao& Recibo) {
  const std::size_t interrogacao = gloUrlConsulta.find('?');
  const std::string url = gloUrlConsulta.substr(0, interrogacao);
  const std::string prefixo =
      interrogacao == std::string::npos ? std::string() : gloUrlConsulta.substr(interrogacao + 1);
  // The row's values are encoded, so that none of them can add or change a field of the query.
  const std::string dados =
      prefixo + "&cod=5&usuario=" + CodificarValorWEB(P.pac_usuario) + "&cpfcnpj=" + CodificarValorWEB(P.pac_cpfcnpj) +
      "&tiposervico=" + CodificarValorWEB(P.pac_tipo) + "&datadig=" + CodificarValorWEB(P.pac_data_dig);
  std::string resposta;
  ConsultarWEB(url, dados, kTempoLimiteStatus, gloArquivoLog, "application/x-www-form-urlencoded", resposta);
  if (resposta.rfind("ok:", 0) != 0) return false;
  Recibo = LerDadosRecepcao(resposta.substr(3));
  return true;
}

void ReenviarPacote(QObject* Owner, const PacoteGuardado& P, const std::string& URL, bool ComProgresso, bool Notificar,
                    std::string& Resultado) {
  const std::string PacId = P.pac_id;
  if (!soDigitos(PacId)) {
    Resultado = "Pacote sem número.";
    SalvarLog("ReenviarPacote", gloArquivoLog, Resultado);
    return;
  }
  const std::string arquivo = gloDiretorioTemp + PacId + ".trf";
  try {
    // 1. Already received: the row takes the service's protocol and nothing is posted.
    ReciboRecepcao recibo;
    if (ConsultarPacoteRecebido(P, recibo)) {
      const std::string r = marcarRecebido(Owner, P, recibo);
      if (r != "True") {
        Resultado = "Erro alterando status do registro - " + r;
        registrarErro(Owner, PacId, Resultado, "1");
        apagar(arquivo);
        return;
      }
      SalvarLog("ReenviarPacote", gloArquivoLog, "Pacote " + PacId + " já recebido: protocolo " + recibo.Protocolo);
      Resultado = kProtocoloJaEnviado;
      return;
    }

    // 2. The stored archive to a file.
    std::string r;
    ReconectarServidorDB();
    RecuperarArquivoDB(Owner, gloArquivoLog, PacId + ".trf", gloNomeDB, "tab_pacotes", "pac_id = " + PacId,
                       "pac_arquivo", gloDiretorioTemp, ChaveDados, r);
    if (r != "True") {
      Resultado = "Erro acessando arquivo do banco de dados.";
      registrarErro(Owner, PacId, r, "1");
      apagar(arquivo);
      return;
    }

    // 3. Outside the size limits the archive is never posted again.
    const std::int64_t tamanho = TamanhoArquivo(arquivo);
    if (tamanho > gloTamanhoPacote || tamanho <= kTamanhoMinimo) {
      Resultado = tamanho > gloTamanhoPacote ? "Tamanho limite do pacote excedido. (" + TamanhoEmMB(tamanho) + " MB)"
                                             : "Pacote menor que 10KB. (" + TamanhoEmKB(tamanho) + " KB)";
      registrarErro(Owner, PacId, Resultado, "50");
      apagar(arquivo);
      return;
    }

    // 4. The upload.
    const bool adicional = !P.pac_adicional.empty();
    const bool procOnline =
        QString::fromStdString(P.pac_processamento_online).compare("TRUE", Qt::CaseInsensitive) == 0;
    const std::vector<std::pair<std::string, std::string>> campos = {
        {"username", P.pac_usuario},
        {"password", gloSenha},
        {"smd5", P.pac_md5},
        {"pv", P.pac_pdv},
        {"versao", P.pac_versao},
        {"zipnovo", "SIM"},
        {"cpfcnpj", P.pac_cpfcnpj},
        {"zaltor", "NAO"},
        {"id_empresa", gloNomeCliente},
        {"adicional", adicional ? "SIM" : "NAO"},
        {"ad_protocolo", adicional ? P.pac_ad_protocolo : "0"},
        {"ad_acesso", adicional ? P.pac_ad_acesso : "0"},
        {"computador", nomeComputador()},
        {"promocao", P.pac_codigo_auxiliar},
        {"etapa", P.pac_insp_online},
        {"proc_online", procOnline ? "1" : "0"},
    };
    std::vector<web::FormField> formulario;
    for (const auto& [nome, valor] : campos) formulario.push_back({nome, utf8ToWindows1252(valor)});

    web::RequestOptions opcoes;
    opcoes.timeoutSeconds = kTempoLimiteReenvio;
    opcoes.extraHeaders = {"ContentType:multipart/form-data"};
    if (ComProgresso) {
      opcoes.progress = [](const web::Progress& p) {
        if (p.sendTotal > 0) UploadProgress(static_cast<int>(p.sent * 100 / p.sendTotal));
      };
      Janelas().MostrarProgresso(Owner, "\r\n\r\nEnviando Protocolo. Aguarde...");
    }
    QCoreApplication::processEvents();

    EstadoUpload estado;
    try {
      const web::Reply resposta = web::postMultipart(URL, formulario, {"file", arquivo, PacId + ".trf"}, opcoes);
      UploadTransfer(estado, windows1252ToUtf8(resposta.body));
    } catch (const web::WebError& e) {
      UploadError(estado, e.code(), DescricaoFalhaEnvio(e, URL));
    }
    // Only the window this send opened: a background send never closes another one's.
    if (ComProgresso) Janelas().FecharProgresso();
    if (gAposPost) gAposPost();

    // 5. Not delivered: the archive stays in the row for the next resend. Refused outright (the
    // password refusal only when the package's own operator's password went): set aside.
    if (!estado.Sucesso) {
      Resultado = estado.Status;
      SalvarLog("ReenviarPacote", gloArquivoLog, "Pacote " + PacId + " não enviado: " + estado.Status);
      const bool senhaDoDono =
          !gloUsuario.empty() &&
          QString::fromStdString(gloUsuario).compare(QString::fromStdString(P.pac_usuario), Qt::CaseInsensitive) == 0;
      registrarErro(Owner, PacId, estado.Status, RecusaDefinitiva(estado.Status, senhaDoDono) ? "50" : "1");
      apagar(arquivo);
      return;
    }

    // 6. Received.
    const ReciboRecepcao recebido = LerDadosRecepcao(estado.Dados);
    r = marcarRecebido(Owner, P, recebido);
    apagar(arquivo);
    if (r != "True") {
      // The archive stays in the row: the next resend asks the service first and finds it.
      Resultado = "Erro alterando status do registro - " + r;
      registrarErro(Owner, PacId, Resultado, "1");
      return;
    }
    if (Notificar) {
      std::string rp;
      Janelas().MostraPopUp(Owner, gloArquivoLog, "Zaltor", "",
                            "Protocolo: " + recebido.Protocolo + " enviado com Sucesso!", rp);
    }
    Resultado = "True";
  } catch (const os::ProcessEndRequested&) {
    if (ComProgresso) Janelas().FecharProgresso();
    apagar(arquivo);
    throw;
  } catch (const std::exception& e) {
    // The row keeps its archive: nothing is lost, the next resend tries again.
    if (ComProgresso) Janelas().FecharProgresso();
    apagar(arquivo);
    Resultado = e.what();
    SalvarLog("ReenviarPacote", gloArquivoLog, Resultado);
  }
}

void EnviarDigMassa(const std::string& PacId, int Modo, const PacoteGuardado& Linha) {
  std::string resultado;
  if (Modo == 0) {
    EnviarPacote(nullptr, PacId, gloUrlDestinoPacote, false, false, true, resultado);
    if (resultado != "True") SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + ": " + resultado);
    return;
  }
  if (!soDigitos(PacId)) {
    SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote sem número.");
    return;
  }
  // A send the interface began after this worker was queued has the package now.
  if (PacoteSendoEnviado(PacId)) {
    SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + " em envio: reenvio dispensado.");
    return;
  }
  // The row as it is now: a send that ran while this worker waited may have taken care of it.
  auto q = CriarQueryDB("qryEnviarDigMassa" + PacId);
  std::string r;
  ReconectarServidorDB();
  ConsultarDB(
      nullptr,
      "SELECT pac_id FROM tab_pacotes WHERE pac_id = " + PacId + " AND pac_status IN (1,2) AND pac_arquivo IS NOT NULL",
      gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") {
    SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + ": " + r);
    return;
  }
  if (q->isEmpty()) {
    SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + " não aguarda mais reenvio.");
    return;
  }
  PacoteGuardado linha = Linha;
  linha.pac_id = PacId;
  ReenviarPacote(nullptr, linha, gloUrlDestinoPacote, false, false, resultado);
  if (resultado != "True" && resultado != kProtocoloJaEnviado)
    SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + ": " + resultado);
}

void EnviarContratos() {
  std::string r;
  auto q = CriarQueryDB("qryEnviarContratos");
  ReconectarServidorDB();
  ConsultarDB(nullptr, "SELECT con_id, con_tipo, con_cpfcnpj FROM tab_contrato WHERE con_arquivo IS NOT NULL",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") {
    std::string resposta;
    MostraDialogo(nullptr, kCaptionAtencao, r, {bdOk}, idInformacao, resposta);
    SalvarLog("EnviarContratos", gloArquivoLog, r);
    FinalizarProgramaProprio();
  }
  for (q->first(); !q->eof(); q->next()) {
    const std::string conId = q->fieldByName("con_id").asString();
    if (!soDigitos(conId)) continue;
    const std::string arquivo = gloDiretorioTemp + "contrato" + conId + ".trf";
    try {
      ReconectarServidorDB();
      RecuperarArquivoDB(nullptr, gloArquivoLog, "contrato" + conId + ".trf", gloNomeDB, "tab_contrato",
                         "con_id = " + conId, "con_arquivo", gloDiretorioTemp, ChaveDados, r);
      if (r != "True") {
        SalvarLog("EnviarContratos", gloArquivoLog, "Contrato " + conId + ": " + r);
        apagar(arquivo);
        continue;
      }
      // Too large: kept in the table, skipped at every run.
      const std::int64_t tamanho = TamanhoArquivo(arquivo);
      if (tamanho > gloTamanhoPacote) {
        SalvarLog("EnviarContratos", gloArquivoLog,
                  "Contrato " + conId + ": tamanho limite excedido. (" + TamanhoEmMB(tamanho) + " MB)");
        apagar(arquivo);
        continue;
      }
      const std::vector<web::FormField> campos = {
          {"cod", "21"},
          {"tipocontrato", utf8ToWindows1252(q->fieldByName("con_tipo").asString())},
          {"cpfcnpj", utf8ToWindows1252(q->fieldByName("con_cpfcnpj").asString())},
      };
      web::RequestOptions opcoes;
      opcoes.timeoutSeconds = kTempoLimiteContrato;
      opcoes.extraHeaders = {"ContentType:multipart/form-data"};
      EstadoUpload estado;
      try {
        const web::Reply resposta =
            web::postMultipart(gloUrlDestinoPacote, campos, {"file", arquivo, "contrato" + conId + ".trf"}, opcoes);
        UploadTransfer(estado, windows1252ToUtf8(resposta.body));
      } catch (const web::WebError& e) {
        UploadError(estado, e.code(), DescricaoFalhaEnvio(e, gloUrlDestinoPacote));
      }
      if (estado.Sucesso) {
        ReconectarServidorDB();
        AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, "DELETE FROM tab_contrato WHERE con_id = " + conId,
                  r);
        if (r != "True") SalvarLog("EnviarContratos", gloArquivoLog, "Contrato " + conId + ": " + r);
      } else {
        SalvarLog("EnviarContratos", gloArquivoLog, "Contrato " + conId + " não enviado: " + estado.Status);
      }
    } catch (const os::ProcessEndRequested&) {
      apagar(arquivo);
      throw;
    } catch (const std::exception& e) {
      SalvarLog("EnviarContratos", gloArquivoLog, "Contrato " + conId + ": " + e.what());
    }
    apagar(arquivo);
  }
}
