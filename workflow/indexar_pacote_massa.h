#pragma once
// The rows of the mass indexing: a waiting package (status -2) indexed with the phone line and CPF
// the operator typed, and a waiting package deleted with its last page.
#include <string>

#include "workflow/indexacao_massa.h"

// Indexes the waiting package PacId, whose mass folder is unpacked: its access row replaced by
// Acesso (an earlier attempt's never doubled), its CPF set, its members written over the folder's
// pages (enciphered for the send) and zipped as "<PacId>.zlt", and its row marked indexed and
// waiting for its first send, with the new MD5 and without the scan's archive. The folder then
// keeps the archive alone. A failure stops at its step.
PassoMassa IndexarPacoteMassa(QObject* Owner, const std::string& PacId, const std::string& Acesso,
                              const std::string& Cpf);

// Deletes the waiting package PacId with its marketing actions and accesses; a failure is logged.
// Answers whether the statement ran.
bool ExcluirPacoteMassa(const std::string& PacId);
