#pragma once
// Ending the main program on a fatal failure: the progress window closes, then every process of
// this program file (this installation's copies) ends, this one last (FinalizarProgramaProprio,
// foundation/untProcessos.h), through the process-end collaborator (colaboradores::FimProcesso),
// which a stand-in may answer with os::ProcessEndRequested instead.
#include <string>

class QWidget;

// The closing lines of the fatal messages, after the message's own first line.
inline const std::string kFinalizandoZaltor = "Finalizando o Zaltor.";
inline const std::string kFimMensagemSuporte =
    "\r\n" + kFinalizandoZaltor + "\r\nAo persistir o problema entre em contato com o suporte técnico.";
inline const std::string kFimMensagemCorrompido =
    "\r\n" + kFinalizandoZaltor + "\r\nEntre em contato com o suporte técnico para a solução do problema.";
inline const std::string kFimMensagemContato =
    "\r\n" + kFinalizandoZaltor + "\r\nEntre em contato com o suporte técnico.";

[[noreturn]] void FinalizarZaltor();

// The usual fatal path: closes the progress window, shows Mensagem in the system's dialog
// (caption "Zaltor QZ - Atenção", information picture, one OK button) over Janela, logs TextoLog
// under OperacaoLog when OperacaoLog is given, and ends the program.
[[noreturn]] void FinalizarComMensagem(QWidget* Janela, const std::string& Mensagem,
                                       const std::string& OperacaoLog = "", const std::string& TextoLog = "");

// This program's file name.
std::string NomeArquivoPrograma();
