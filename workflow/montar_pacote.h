#pragma once
// The package build: the open package row of this station becomes the archive pac_id + ".zlt" in
// the package's work folder, holding the page images (in dod_ordem, dod_pagina order) and the
// four index files data.dat, acaomarketing.dat, acessos.dat and arquivos.dat; the row gets status
// 2, the build time, the list of document codes and the archive's MD5.
#include <QDateTime>
#include <string>
#include <vector>

class QObject;

// Builds the package of the row with that pac_id and pac_owner = NomeEstacao. Resultado "True",
// or the message of the first failure (the work folder is then deleted and the row keeps status
// -1). Resultado is left as the caller set it when the scan-server connection was lost meanwhile.
void MontarPacote(QObject* Owner, const std::string& PacId, const std::string& NomeEstacao, std::string& Resultado);

// Writes the lines of an index file: each line enciphered with Chave (or plain when Cifrar is
// false), in Windows-1252, each ended by CR LF. False when the file cannot be written.
bool EscreverArquivoIndice(const std::string& Arquivo, const std::vector<std::string>& Linhas, bool Cifrar,
                           const std::string& Chave);

// The time the package build writes (data.dat's date and time, pac_data_dig): the date and time of
// colaboradores::Relogio.
QDateTime MomentoPacote();
