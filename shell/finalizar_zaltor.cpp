/*
 * Ends the program by closing the progress window and then its processes; the message path puts a
 * dialog and an optional log entry before that.
 */
#include "shell/finalizar_zaltor.h"

#include <filesystem>

#include "foundation/untDialog.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/process_end.h"
#include "platform/os/program_path.h"
#include "platform/ui/progresso.h"

std::string NomeArquivoPrograma() { return std::filesystem::path(os::ProgramPath()).filename().string(); }

void FinalizarZaltor() {
  FecharProgresso();
  FinalizarProgramaProprio();
}

void FinalizarComMensagem(QWidget* Janela, const std::string& Mensagem, const std::string& OperacaoLog,
                          const std::string& TextoLog) {
  FecharProgresso();
  std::string resposta;
  MostraDialogo(Janela, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, resposta);
  // Written once the dialog has closed but before FinalizarZaltor, which does not return.
  if (!OperacaoLog.empty()) SalvarLog(OperacaoLog, gloArquivoLog, TextoLog);
  FinalizarZaltor();
}
