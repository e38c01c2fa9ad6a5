/*
 * Sends again the packages whose archive is still stored in the database, and uploads the waiting
 * contract scripts. EnviarDigMassa is the worker's entry: it filters out packages that no longer
 * need a send and passes the rest to ReenviarPacote, which claims the package, asks the service
 * whether it already arrived, and only then extracts the archive and calls PostarPacote. The
 * outcome travels back as a text, where "True" and kProtocoloJaEnviado mean success.
 * EnviarContratos is a separate loop with its own post and no claim. Both extract archives to
 * temporary files that they remove afterwards.
 */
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
#include "foundation/texto.h"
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
#include "workflow/pacote_em_envio.h"
#include "workflow/parametros.h"

namespace {

constexpr int kTempoLimiteStatus = 10;     // seconds, the status query
constexpr int kTempoLimiteReenvio = 600;   // seconds, the resend's post
constexpr int kTempoLimiteContrato = 300;  // seconds, a contract's post

// The error_code form does not throw on a file system error, and a missing file is no error, so
// this can be called from the catch blocks and before the file exists.
void apagar(const std::string& arquivo) {
  std::error_code ec;
  std::filesystem::remove(arquivo, ec);
}

// After a failed send of a worker: the operator is told when the send set the package aside.
void avisarSeRecusado(const std::string& PacId) {
  auto q = CriarQueryDB("qryRecusado" + PacId);
  std::string r;
  ReconectarServidorDB();
  ConsultarDB(nullptr, "SELECT pac_recusado, pac_cpfcnpj, pac_ultimo_erro FROM tab_pacotes WHERE pac_id = " + PacId,
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  // With no readable row there is nothing reliable to tell the operator, so the function leaves
  // quietly; EnviarDigMassa has already logged the failure itself.
  if (r != "True" || q->isEmpty()) return;
  q->first();
  if (q->fieldByName("pac_recusado").asBoolean())
    AvisarPacoteRecusado(PacId, q->fieldByName("pac_cpfcnpj").asString(), q->fieldByName("pac_ultimo_erro").asString());
}

}  // namespace

bool ConsultarPacoteRecebido(const PacoteGuardado& P, ReciboRecepcao& Recibo) {
  // The configured address may carry fixed fields: "base?x=1" is split into the address "base" and
  // the prefix "x=1", which then leads the posted data. Without a "?" the whole text is the
  // address and the prefix is empty.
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
  // Only a reply that begins with "ok:" counts as arrived. Anything else returns false, which
  // makes ReenviarPacote go on to upload the archive.
  if (resposta.rfind("ok:", 0) != 0) return false;
  Recibo = LerDadosRecepcao(resposta.substr(3));
  return true;
}

void ReenviarPacote(QObject* Owner, const PacoteGuardado& P, const std::string& URL, bool ComProgresso, bool Notificar,
                    std::string& Resultado) {
  const std::string PacId = P.pac_id;
  // The number becomes part of a file name and of SQL conditions, so anything but digits stops
  // here, before the claim.
  if (!SomenteDigitos(PacId)) {
    Resultado = "Pacote sem número.";
    SalvarLog("ReenviarPacote", gloArquivoLog, Resultado);
    return;
  }
  const std::string arquivo = gloDiretorioTemp + PacId + ".trf";
  try {
    // Another station sending it, or a claim that cannot be taken: nothing is asked or posted.
    PacoteEmEnvio envio(PacId);
    // The claim comes before the status query and lives as long as the try block, so it covers the
    // query, the extraction and the post.
    if (!envio.Obtido()) {
      Resultado = envio.Motivo();
      SalvarLog("ReenviarPacote", gloArquivoLog, "Pacote " + PacId + ": " + Resultado);
      return;
    }

    // 1. Already received: the row takes the service's protocol and nothing is posted.
    const bool adicional = P.pac_tipo == "C";
    ReciboRecepcao recibo;
    if (ConsultarPacoteRecebido(P, recibo)) {
      // Marking the row also clears its archive, which is no longer needed once the service has
      // confirmed the package.
      const std::string r = MarcarPacoteRecebido(Owner, PacId, recibo, adicional);
      if (r != "True") {
        Resultado = "Erro alterando status do registro - " + r;
        // The archive is still in the row in this case, so a later resend can ask the service
        // again and repeat only the update.
        RegistrarTentativa(Owner, PacId, Resultado, "1");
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
      // The caller gets a general text, while the row keeps the database's own message in r.
      Resultado = "Erro acessando arquivo do banco de dados.";
      RegistrarTentativa(Owner, PacId, r, "1");
      // A failed extraction may have left part of a file behind.
      apagar(arquivo);
      return;
    }

    // 3. The post, as the first send's; the archive stays in the row whatever happens.
    PostagemPacote postagem;
    postagem.Arquivo = arquivo;
    postagem.NomeArquivo = PacId + ".trf";
    // A resend takes the stage from the stored row, pac_insp_online.
    postagem.Etapa = P.pac_insp_online;
    postagem.TempoLimite = kTempoLimiteReenvio;
    postagem.ComProgresso = ComProgresso;
    postagem.Notificar = Notificar;
    postagem.MarcarAdicional = adicional;
    // The claim goes along because PostarPacote renews it just before posting. Only the message is
    // kept, since the details are already on the row.
    Resultado = PostarPacote(Owner, P, postagem, URL, envio).Mensagem;
    apagar(arquivo);
  } catch (const os::ProcessEndRequested&) {
    // The request to end the program must reach the caller and not become an ordinary failure
    // text, so it has its own handler, which only removes the file and passes it on.
    apagar(arquivo);
    throw;
  } catch (const std::exception& e) {
    // The row keeps its archive: nothing is lost, the next resend tries again.
    apagar(arquivo);
    Resultado = e.what();
    SalvarLog("ReenviarPacote", gloArquivoLog, Resultado);
  }
}

void AvisarPacoteRecusado(const std::string& PacId, const std::string& CpfCnpj, const std::string& Motivo) {
  const std::string texto =
      "Pacote " + PacId + " (CPF/CNPJ " + CpfCnpj + ") recusado: " + Motivo + "\r\nDigitalize o contrato novamente.";
  SalvarLog("EnviarDigMassa", gloArquivoLog, texto);
  // The log line above is written in any case; the notice needs an operator at the screen.
  if (!gloLogado) return;
  std::string r;
  Janelas().MostraPopUp(nullptr, gloArquivoLog, "Zaltor", "", texto, r);
}

void EnviarDigMassa(const std::string& PacId, int Modo, const PacoteGuardado& Linha) {
  std::string resultado;
  if (Modo == 0) {
    EnviarPacote(nullptr, PacId, gloUrlDestinoPacote, false, false, true, resultado);
  } else {
    if (!SomenteDigitos(PacId)) {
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
    ConsultarDB(nullptr,
                "SELECT pac_id FROM tab_pacotes WHERE pac_id = " + PacId +
                    " AND pac_status IN (1,2) AND pac_arquivo IS NOT NULL",
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    // If the row cannot be checked, the package is not sent; it stays stored for another run.
    if (r != "True") {
      SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + ": " + r);
      return;
    }
    if (q->isEmpty()) {
      SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + " não aguarda mais reenvio.");
      return;
    }
    // Linha may be older than the row, but only its id is replaced, so that the package checked
    // above is the one sent.
    PacoteGuardado linha = Linha;
    linha.pac_id = PacId;
    ReenviarPacote(nullptr, linha, gloUrlDestinoPacote, false, false, resultado);
  }
  // Both texts mean the service has the package and the row says so. From here on, the failures of
  // a first send and of a resend are handled alike.
  if (resultado == "True" || resultado == kProtocoloJaEnviado) return;
  SalvarLog("EnviarDigMassa", gloArquivoLog, "Pacote " + PacId + ": " + resultado);
  avisarSeRecusado(PacId);
}

void EnviarContratos() {
  std::string r;
  auto q = CriarQueryDB("qryEnviarContratos");
  ReconectarServidorDB();
  ConsultarDB(nullptr, "SELECT con_id, con_tipo, con_cpfcnpj FROM tab_contrato WHERE con_arquivo IS NOT NULL",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  // Failing to read the table ends the program, whereas trouble with a single contract below is
  // logged and the loop moves on.
  if (r != "True") {
    std::string resposta;
    MostraDialogo(nullptr, kCaptionAtencao, r, {bdOk}, idInformacao, resposta);
    SalvarLog("EnviarContratos", gloArquivoLog, r);
    FinalizarProgramaProprio();
  }
  for (q->first(); !q->eof(); q->next()) {
    const std::string conId = q->fieldByName("con_id").asString();
    // The id is used in a file name and in SQL, as the package number is.
    if (!SomenteDigitos(conId)) continue;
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
      // Only the upper limit applies to contracts; the 10 KB minimum for packages is not checked
      // here.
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
      // The inner try turns a transport failure into an estado, so that it is logged with its
      // description like a refusal by the service.
      try {
        const web::Reply resposta =
            web::postMultipart(gloUrlDestinoPacote, campos, {"file", arquivo, "contrato" + conId + ".trf"}, opcoes);
        UploadTransfer(estado, windows1252ToUtf8(resposta.body));
      } catch (const web::WebError& e) {
        UploadError(estado, e.code(), DescricaoFalhaEnvio(e, gloUrlDestinoPacote));
      }
      if (estado.Sucesso) {
        // The row is deleted only after the service took the contract, because it holds the stored
        // script; after a refusal or a failed post it stays for the next run.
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
      // Caught inside the loop, so one bad contract does not keep the following ones from being
      // sent.
      SalvarLog("EnviarContratos", gloArquivoLog, "Contrato " + conId + ": " + e.what());
    }
    // Reached after a success, a refusal or a logged exception; the paths that use continue remove
    // the file themselves.
    apagar(arquivo);
  }
}
