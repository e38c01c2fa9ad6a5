#include "workflow/enviar_pacote.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/rotinas.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "platform/os/process_end.h"
#include "workflow/estado_conexao.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/parametros.h"
#include "workflow/pedido_atual.h"

namespace {

constexpr int kTempoLimitePadrao = 60;
int gTempoLimite = kTempoLimitePadrao;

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

}  // namespace

namespace envio_testing {
void DefinirTempoLimite(int segundos) { gTempoLimite = segundos > 0 ? segundos : kTempoLimitePadrao; }
}  // namespace envio_testing

bool ConfirmarConexaoWEBEnvio() { return Rotinas().ConfirmarConexaoWEB(); }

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

void EnviarPacote(QObject* Owner, const std::string& PacId, const std::string& URL, bool ComProgresso, bool Notificar,
                  bool ManterPasta, std::string& Resultado) {
  const std::string arquivo = PastaPacote(PacId) + PacId + ".zlt";
  auto apagarPasta = [&] {
    if (!ManterPasta) ExcluirPastaPacote(PacId);
  };
  try {
    if (!SomenteDigitos(PacId)) {
      Resultado = "Pacote sem número.";
      SalvarLog("EnviarPacote", gloArquivoLog, Resultado);
      return;
    }
    PacoteEmEnvio envio(PacId);
    // Another station's send has it: nothing is touched here.
    if (envio.EmOutraEstacao()) {
      Resultado = envio.Motivo();
      SalvarLog("EnviarPacote", gloArquivoLog, Resultado);
      return;
    }
    PacoteGuardado linha;
    std::string r = lerLinha(Owner, PacId, linha);
    if (r == "True" && !envio.Obtido()) r = envio.Motivo();
    if (r != "True") {
      // The database failed: the archive waits beside the work folder for the next try.
      Resultado = r;
      RegistrarTentativa(Owner, PacId, Resultado, "1");
      AguardarPacoteNaoGuardado(PacId, arquivo, gloDiretorioTemp);
      return;
    }
    if (TamanhoArquivo(arquivo) == 0) {
      // Nothing to send and nothing to keep: the operator starts again.
      Resultado = "Arquivo do pacote não encontrado: " + arquivo;
      SalvarLog("EnviarPacote", gloArquivoLog, Resultado);
      RegistrarTentativa(Owner, PacId, Resultado, "1");
      return;
    }

    // The archive goes into the row before the post, so that a post whose outcome never reaches
    // the row (the program ends, the update fails) leaves the package ready for the resend.
    const bool guardado = guardarArquivoNaLinha(Owner, PacId, arquivo);
    PostagemPacote postagem;
    postagem.Arquivo = arquivo;
    postagem.NomeArquivo = PacId + ".zlt";
    postagem.Etapa = std::to_string(gloEtapa);
    postagem.TempoLimite = gTempoLimite;
    postagem.ComProgresso = ComProgresso;
    postagem.Notificar = Notificar;
    postagem.MarcarAdicional = gloTipoOperacao == "C" || gloTipoOperacao == "CP";
    const ResultadoPostagem postado = PostarPacote(Owner, linha, postagem, URL, envio);
    Resultado = postado.Mensagem;
    if (postado.Desfecho == DesfechoPostagem::Recebido) {
      apagarPasta();
      return;
    }
    // Under on-line inspection the package is discarded (the operator redoes it) when the service
    // answered or answers a fresh probe now; one that never reached a service that cannot be
    // reached is kept for the resend.
    if (postado.Desfecho == DesfechoPostagem::NaoEntregue && gloInspecaoOnline &&
        (postado.Respondeu || ConfirmarConexaoWEBEnvio())) {
      descartar(Owner, PacId);
      apagarPasta();
      return;
    }
    // Kept for the resend: in the row, or else beside the work folder until the row takes it.
    bool seguro = guardado || guardarArquivoNaLinha(Owner, PacId, arquivo);
    if (!seguro) {
      seguro = AguardarPacoteNaoGuardado(PacId, arquivo, gloDiretorioTemp);
      if (postado.Desfecho != DesfechoPostagem::RegistroFalhou) Resultado = kFalhaSalvarPacote;
    }
    if (seguro) apagarPasta();
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    // The work folder stays: nothing is known about the archive's fate.
    Resultado = e.what();
    SalvarLog("EnviarPacote", gloArquivoLog, Resultado);
  }
}
