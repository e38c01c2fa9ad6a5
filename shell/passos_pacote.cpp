/*
 * Wraps the database calls and dialogs of the package steps, sorted by what a failure does. The
 * result text "True" means success throughout. The OuFinalizar functions hand any other text to
 * FalhaFatalBancoAssistente, AlterarRegistrando logs it and answers false, and the Reconectando
 * pair reconnects first and returns the text to the caller.
 */
#include "shell/passos_pacote.h"

#include "database/manutencao_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "shell/untZaltor.h"
#include "workflow/lista_documentos.h"
#include "workflow/pacote_aberto.h"
#include "workflow/paginas_digitalizadas.h"

std::optional<std::string> PacoteAbertoOuFinalizar() {
  std::int64_t id = 0;
  const std::string r = LerPacoteAberto(id);
  // Having no open package is a normal answer, so it must be sorted out before the test that
  // treats everything but "True" as fatal.
  if (r == kSemPacoteAberto) return std::nullopt;
  if (r != "True") FalhaFatalBancoAssistente("Indexacao", r);
  return std::to_string(id);
}

std::unique_ptr<engine::Query> ConsultarOuFinalizar(const std::string& SQL) {
  auto q = CriarQueryDB("qryIndexacao");
  std::string r;
  ConsultarDB(frmZaltorQZ, SQL, gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") FalhaFatalBancoAssistente("Indexacao", r);
  return q;
}

void AlterarOuFinalizar(const std::string& SQL) {
  const std::string r = AlterarPacote(SQL);
  if (r != "True") FalhaFatalBancoAssistente("Indexacao", r);
}

bool AlterarRegistrando(const std::string& SQL, const char* Operacao) {
  const std::string r = AlterarPacote(SQL);
  if (r != "True") SalvarLog(Operacao, gloArquivoLog, r);
  return r == "True";
}

// Nothing is raised here on failure: the caller must compare the answer with "True" before reading
// Q.
std::string ConsultarReconectando(const std::string& SQL, engine::Query* Q) {
  ReconectarServidorDB();
  std::string r;
  ConsultarDB(frmZaltorQZ, SQL, gloArquivoLog, gloNomeDB, ChaveDados, Q, r);
  return r;
}

std::string AlterarReconectando(const std::string& SQL) {
  ReconectarServidorDB();
  std::string r;
  AlterarDB(frmZaltorQZ, 3, gloNomeDB, gloArquivoLog, ChaveDados, SQL, r);
  return r;
}

// Any result other than "mrYes" counts as a no.
bool PerguntarOperador(const std::string& Mensagem, int Icone) {
  std::string r;
  MostraDialogo(frmZaltorQZ, kCaptionAtencao, Mensagem, {bdSim, bdNao}, Icone, r);
  return r == "mrYes";
}

void InformarOperador(const std::string& Mensagem, int Icone) {
  MostraAviso(frmZaltorQZ, kCaptionAtencao, Mensagem, Icone);
}
