#pragma once
// Packages built by an earlier run whose first send never happened (the program ended between
// the build and the upload). Their archive exists only in the package's work folder, which the
// start-up empties, and their row holds no archive, so the resend would never find them.
//
// The start-up keeps them in two steps: before it empties the work folder, every package archive
// (<n>/<n>.zlt) is moved into a waiting folder beside it; once the database is open, each archive
// goes into its package row when that row is this station's, built and waiting (status 1 or 2),
// holds no archive yet and carries the archive's MD5. The resend then treats it as any stored
// package (asking the service first whether it arrived). Every other file is deleted.
#include <string>

class QObject;

// The waiting folder of a work folder: beside it, its name + ".pendentes", with a final "/".
std::string PastaPacotesNaoEnviados(const std::string& PastaTrabalho);

// Moves each <n>/<n>.zlt of the work folder (n digits only; real folders and files, never links)
// into the waiting folder. Answers how many were moved.
int SepararPacotesNaoEnviados(const std::string& PastaTrabalho);

// Stores each waiting archive in its package row as described above and deletes the waiting
// folder. Answers how many rows took their archive; each one is logged.
int GuardarPacotesNaoEnviados(QObject* Owner, const std::string& PastaTrabalho, const std::string& NomeEstacao);
