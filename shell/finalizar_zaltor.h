#pragma once
// Ending the main program on a fatal failure: the progress window closes, then every process of
// this program's file ends, this one last (FinalizarProcesso). While the test seam of
// zaltor::os is on, the end throws zaltor::os::ProcessEndRequested instead.
#include <string>

class QWidget;

[[noreturn]] void FinalizarZaltor();

// The usual fatal path: closes the progress window, shows Mensagem in the system's dialog
// (caption "Zaltor QZ - Atenção", information picture, one OK button) over Janela, logs TextoLog
// under OperacaoLog when OperacaoLog is given, and ends the program.
[[noreturn]] void FinalizarComMensagem(QWidget* Janela, const std::string& Mensagem,
                                       const std::string& OperacaoLog = "", const std::string& TextoLog = "");

// This program's file name, as FinalizarProcesso looks for it.
std::string NomeArquivoPrograma();
