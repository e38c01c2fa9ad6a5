#pragma once
// Finding and ending processes by their program file. Only this user's processes are looked at.
// Every fatal path of the system ends the program with FinalizarProcesso of its own file name.
#include <sys/types.h>

#include <string>

#include "foundation/colaborador.h"
#include "platform/os/process_end.h"

// True when a running process of this user matches Executavel: its program's full path when
// Executavel holds a folder (exactly, as the file system names it), else only the program's file
// name, letter case ignored.
// Processo receives the first match's process id.
bool ProcessoExiste(const std::string& Executavel, pid_t& Processo);

// Ends every matching process of this user; this process, when it matches, last (exit code 0),
// through colaboradores::FimProcesso, which then ends the others too. True when at least one other
// process was ended.
bool FinalizarProcesso(const std::string& Executavel);

// Whether a program path matches Executavel by the rule above.
bool ExecutavelCorresponde(const std::string& Executavel, const std::string& CaminhoPrograma);

// Ends the program: every process of this user started from this same program file (other copies
// of this installation), then this one with exit code 0.
[[noreturn]] void FinalizarProgramaProprio();

namespace colaboradores {
// How this process ends (os::ImmediateProcessEnd in the program).
inline Colaborador<os::ProcessEnd> FimProcesso{"FimProcesso"};
}  // namespace colaboradores

// The log's last line of a program that ends on the operator's word.
inline const std::string kTextoZaltorFinalizado = "Zaltor finalizado.";
