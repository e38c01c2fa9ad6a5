#pragma once
// The station's text log: one line per call, appended to "zaltor.log" in the data folder.
#include <string>

// Full path of the log file; set at start-up.
inline std::string gloArquivoLog;

// The line SalvarLog writes, without its CR LF: "[DD/MM/YYYY HH:MM:SS] - OPERACAO=> texto".
// The operation name is put in upper case, accented letters included.
std::string LinhaLog(const std::string& Operacao, const std::string& Texto);

// Appends the line to Arquivo in Windows-1252, creating the file when needed. Any failure is
// swallowed: the line is lost and the caller is never told.
void SalvarLog(const std::string& Operacao, const std::string& Arquivo, const std::string& Texto);

// SalvarLog to gloArquivoLog, once per run for each operation and text (every time when Sempre):
// for a fault that would otherwise fill the log with the same line.
void SalvarLogUmaVez(const std::string& Operacao, const std::string& Texto, bool Sempre = false);
