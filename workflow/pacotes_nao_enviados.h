#pragma once
// Packages built by an earlier run whose first send never happened (the program ended between
// the build and the upload). Their archive exists only in the package's work folder, which the
// start-up empties, and their row holds no archive, so the resend would never find them.
//
// The start-up keeps them in two steps: before it empties the work folder, every package archive
// (<n>/<n>.zlt) is moved into a waiting folder beside it; once the database is open, each archive
// goes into its package row when that row is this station's, built and waiting (status 1 or 2),
// holds no archive yet and carries the archive's MD5. The resend then treats it as any stored
// package (asking the service first whether it arrived). Every other file is deleted. A first
// send whose archive the row could not take leaves it in the same waiting folder.
#include <string>

class QObject;

// The waiting folder of a work folder: beside it, its name + ".pendentes", with a final "/".
std::string PastaPacotesNaoEnviados(const std::string& PastaTrabalho);

// Moves each <n>/<n>.zlt of the work folder (n digits only; real folders and files, never links)
// into the waiting folder. Answers how many were moved.
int SepararPacotesNaoEnviados(const std::string& PastaTrabalho);

// Stores each waiting archive in its package row as described above. An archive that went into
// its row, or whose row no longer waits for one, is deleted; one the database could not take now
// stays for the next call (the start-up, the resend's timer item, the next closing screen).
// Answers how many rows took their archive; each one is logged.
int GuardarPacotesNaoEnviados(QObject* Owner, const std::string& PastaTrabalho, const std::string& NomeEstacao);

// A package whose archive its row could not take: the archive moves into the waiting folder,
// where the next GuardarPacotesNaoEnviados finds it. False (logged) when it could not be moved.
bool AguardarPacoteNaoGuardado(const std::string& PacId, const std::string& Arquivo, const std::string& PastaTrabalho);

// Whether the package's archive waits in the waiting folder.
bool PacoteAguardaBanco(const std::string& PacId, const std::string& PastaTrabalho);
