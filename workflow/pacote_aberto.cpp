#include "workflow/pacote_aberto.h"

#include <QWidget>
#include <filesystem>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/process_end.h"

std::string NomeComputadorSQL() {
  std::string nome;
  ObterNomeComputador(nome);
  return TextoSQL(nome);
}

std::string LerPacoteAberto(std::int64_t& PacId) {
  PacId = 0;
  std::string r;
  auto q = CriarQueryDB("qryPacoteAberto");
  ConsultarDB(nullptr, "SELECT pac_id FROM tab_pacotes WHERE pac_owner = " + NomeComputadorSQL() + " AND pac_status = -1",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") return r;
  q->first();
  if (q->eof()) {
    SalvarLog("LerPacoteAberto", gloArquivoLog, kSemPacoteAberto);
    return kSemPacoteAberto;
  }
  PacId = q->fieldByName("pac_id").asLargeInt();
  return r;
}

std::string AlterarPacote(const std::string& SQL) {
  std::string r;
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, SQL, r);
  return r;
}

void AvisarAssistente(const std::string& Mensagem, QWidget* Foco) {
  std::string resposta;
  MostraDialogo(Foco ? Foco->window() : nullptr, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, resposta);
  if (Foco && Foco->isVisible() && Foco->isEnabled()) Foco->setFocus();
}

void FinalizarAssistente(const std::string& Mensagem) {
  std::string resposta;
  MostraDialogo(nullptr, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, resposta);
  std::error_code erro;
  const auto programa = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (!erro) FinalizarProcesso(programa.filename().string());
  zaltor::os::endThisProcess(0);
}
