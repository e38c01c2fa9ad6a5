#include "shell/finalizar_zaltor.h"

#include <filesystem>
#include <system_error>

#include "foundation/untDialog.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/process_end.h"
#include "platform/ui/progresso.h"

std::string NomeArquivoPrograma() {
  std::error_code erro;
  const auto programa = std::filesystem::read_symlink("/proc/self/exe", erro);
  return erro ? std::string() : programa.filename().string();
}

void FinalizarZaltor() {
  FecharProgresso();
  FinalizarProgramaProprio();
}

void FinalizarComMensagem(QWidget* Janela, const std::string& Mensagem, const std::string& OperacaoLog,
                          const std::string& TextoLog) {
  FecharProgresso();
  std::string resposta;
  MostraDialogo(Janela, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, resposta);
  if (!OperacaoLog.empty()) SalvarLog(OperacaoLog, gloArquivoLog, TextoLog);
  FinalizarZaltor();
}
