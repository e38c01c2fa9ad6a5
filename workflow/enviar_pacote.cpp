#include "workflow/enviar_pacote.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "platform/os/process_end.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/parametros.h"

namespace {

const std::string kFalhaSalvarPacote = "Não conseguiu salvar o pacote no banco.";

// Stores the archive in the row's pac_arquivo; true when it is there.
bool guardarArquivoNaLinha(QObject* Owner, const std::string& PacId, const std::string& arquivo) {
  ReconectarServidorDB();
  std::string r;
  InserirArquivoDB(Owner, gloNomeDB, "tab_pacotes", "pac_id = " + PacId, "pac_arquivo", arquivo, gloArquivoLog,
                   ChaveDados, r);
  return r == "True";
}

// The row's values for the upload. "True" or the failure's message.
std::string lerLinha(QObject* Owner, const std::string& PacId, PacoteGuardado& Linha) {
  std::string r;
  ReconectarServidorDB();
  auto q = CriarQueryDB("vifDBQueryEnvArq" + PacId);
  ConsultarDB(Owner, "SELECT " + kColunasPacoteGuardado + " FROM tab_pacotes WHERE pac_id = " + PacId, gloArquivoLog,
              gloNomeDB, ChaveDados, q.get(), r);
  if (r == "True" && q->isEmpty()) r = "Registro do pacote " + PacId + " não encontrado.";
  if (r != "True") return r;
  q->first();
  Linha = LerPacoteGuardado(*q);
  return r;
}

// Under on-line inspection a package the service did not take goes, with its accesses, its
// marketing actions and this station's pages; the operator redoes it.
void descartar(QObject* Owner, const std::string& PacId) {
  std::string computador;
  ObterNomeComputador(computador);
  std::string r;
  ReconectarServidorDB();
  AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "DELETE FROM tab_acao_marketing WHERE amk_pacote = " + PacId + ";DELETE FROM tab_acessos WHERE pac_id = " +
                PacId + ";DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + TextoSQL(computador) +
                ";DELETE FROM tab_pacotes WHERE pac_id = " + PacId,
            r);
}

// What keeps the archive from being posted now, as the text of the send's result: another
// station's send holds the package, the row cannot be read or claimed (the archive then waits
// beside the work folder for the next try), or there is no archive. Nothing when the post may go;
// Linha is then the row.
std::optional<std::string> impedimento(QObject* Owner, const std::string& PacId, const std::string& Arquivo,
                                       const PacoteEmEnvio& Envio, PacoteGuardado& Linha) {
  // Another station's send has it: nothing is touched here.
  if (Envio.EmOutraEstacao()) {
    SalvarLog("EnviarPacote", gloArquivoLog, Envio.Motivo());
    return Envio.Motivo();
  }
  std::string r = lerLinha(Owner, PacId, Linha);
  if (r == "True" && !Envio.Obtido()) r = Envio.Motivo();
  if (r != "True") {
    RegistrarTentativa(Owner, PacId, r, "1");
    AguardarPacoteNaoGuardado(PacId, Arquivo, gloDiretorioTemp);
    return r;
  }
  if (TamanhoArquivo(Arquivo) == 0) {
    // Nothing to send and nothing to keep: the operator starts again.
    r = "Arquivo do pacote não encontrado: " + Arquivo;
    SalvarLog("EnviarPacote", gloArquivoLog, r);
    RegistrarTentativa(Owner, PacId, r, "1");
    return r;
  }
  return std::nullopt;
}

// How a first send posts: the archive under its own name, the request's stage, and the additional
// mark of the operation types "C" and "CP".
PostagemPacote primeiraPostagem(const std::string& PacId, const std::string& Arquivo, bool ComProgresso, bool Notificar,
                                int TempoLimite) {
  PostagemPacote postagem;
  postagem.Arquivo = Arquivo;
  postagem.NomeArquivo = PacId + ".zlt";
  postagem.Etapa = std::to_string(gloEtapa);
  postagem.TempoLimite = TempoLimite;
  postagem.ComProgresso = ComProgresso;
  postagem.Notificar = Notificar;
  postagem.MarcarAdicional = gloTipoOperacao == "C" || gloTipoOperacao == "CP";
  return postagem;
}

// A package the service did not take: under on-line inspection it is discarded (the operator
// redoes it) when the service answered or answers a fresh probe now; otherwise it is kept for the
// resend, in the row or else beside the work folder until the row takes it (Resultado then says
// the row could not take it). True when the work folder may go: discarded, or kept safe.
bool resolverNaoRecebido(QObject* Owner, const std::string& PacId, const std::string& Arquivo,
                         const ResultadoPostagem& Postado, bool Guardado, std::string& Resultado) {
  if (Postado.Desfecho == DesfechoPostagem::NaoEntregue && gloInspecaoOnline &&
      (Postado.Respondeu || SondarConexaoWEB())) {
    descartar(Owner, PacId);
    return true;
  }
  if (Guardado || guardarArquivoNaLinha(Owner, PacId, Arquivo)) return true;
  const bool seguro = AguardarPacoteNaoGuardado(PacId, Arquivo, gloDiretorioTemp);
  if (Postado.Desfecho != DesfechoPostagem::RegistroFalhou) Resultado = kFalhaSalvarPacote;
  return seguro;
}

}  // namespace

bool PacoteAguardaReenvio(const std::string& PacId) {
  if (!SomenteDigitos(PacId)) return false;
  auto q = CriarQueryDB("qryAguardaReenvio" + PacId);
  std::string r;
  ReconectarServidorDB();
  ConsultarDB(nullptr,
              "SELECT pac_recusado, IFNULL(pac_arquivo,0,1) AS tem_arquivo FROM tab_pacotes WHERE pac_id = " + PacId,
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") {
    SalvarLog("EnviarPacote", gloArquivoLog, "Pacote " + PacId + ": " + r);
    return true;
  }
  if (q->isEmpty()) return false;
  q->first();
  if (q->fieldByName("pac_recusado").asBoolean()) return false;
  return q->fieldByName("tem_arquivo").asInteger() == 1 || PacoteAguardaBanco(PacId, gloDiretorioTemp);
}

void ErroTransferencia(QObject* Owner, const std::string& PacId, const std::string& MensagemErro,
                       const std::string& Tentativas, std::string& Resultado) {
  Resultado = "ErroTransferencia - Erro Inesperado.";
  if (!SomenteDigitos(PacId) || !SomenteDigitos(Tentativas)) return;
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

ResultadoEnvio EnviarPacoteMontado(QObject* Owner, const std::string& PacId, const std::string& URL, bool ComProgresso,
                                   bool Notificar, bool ManterPasta, int TempoLimite) {
  const std::string arquivo = PastaPacote(PacId) + PacId + ".zlt";
  try {
    if (!SomenteDigitos(PacId)) {
      SalvarLog("EnviarPacote", gloArquivoLog, "Pacote sem número.");
      return {"Pacote sem número.", {}};
    }
    PacoteEmEnvio envio(PacId);
    PacoteGuardado linha;
    if (const auto motivo = impedimento(Owner, PacId, arquivo, envio, linha)) return {*motivo, {}};

    // The archive goes into the row before the post, so that a post whose outcome never reaches
    // the row (the program ends, the update fails) leaves the package ready for the resend.
    const bool guardado = guardarArquivoNaLinha(Owner, PacId, arquivo);
    const ResultadoPostagem postado =
        PostarPacote(Owner, linha, primeiraPostagem(PacId, arquivo, ComProgresso, Notificar, TempoLimite), URL, envio);
    ResultadoEnvio resultado{postado.Mensagem, postado.Protocolo};
    const bool resolvido = postado.Desfecho == DesfechoPostagem::Recebido ||
                           resolverNaoRecebido(Owner, PacId, arquivo, postado, guardado, resultado.Resultado);
    if (resolvido && !ManterPasta) ExcluirPastaPacote(PacId);
    return resultado;
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    // The work folder stays: nothing is known about the archive's fate.
    SalvarLog("EnviarPacote", gloArquivoLog, e.what());
    return {e.what(), {}};
  }
}

void EnviarPacote(QObject* Owner, const std::string& PacId, const std::string& URL, bool ComProgresso, bool Notificar,
                  bool ManterPasta, std::string& Resultado) {
  Resultado = EnviarPacoteMontado(Owner, PacId, URL, ComProgresso, Notificar, ManterPasta).Resultado;
}
