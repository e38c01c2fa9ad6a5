#pragma once
// File helpers of the package build, shared by the wizard, the mass scan and the mass indexing:
// the package's work folder, the image lines of arquivos.dat, the zip of the package, the removal
// of a work folder, file sizes and the archive's MD5.
#include <cstdint>
#include <string>
#include <vector>

class QObject;

// The work folder of a package: gloDiretorioTemp + pac_id + "/". Empty for an empty pac_id, so
// that nobody can take the temporary folder itself for a package's folder.
std::string PastaPacote(const std::string& PacId);

// A line of a package's data.dat: the value, or the keyword between double quotes when the
// value is empty ("\"OFFLINE\"" for an empty point of sale).
std::string ValorOuPalavra(const std::string& Valor, const std::string& Palavra);

// Appends the five arquivos.dat lines of one image (name, document code, width, height, size of
// the stored form) to Linhas. The file is deciphered in place when Descriptografar is set; it is
// enciphered again (Criptografar) and the lines enciphered with Chave unless the parameter
// par_processamento_online is on, which keeps image and lines plain. Resultado "True" or a message.
void IncluirImagem(QObject* Owner, const std::string& Arquivo, const std::string& CodigoDocumento,
                   const std::string& Chave, std::vector<std::string>& Linhas, bool Descriptografar, bool Criptografar,
                   std::string& Resultado);

// Zips the listed files into Pasta + NomeArquivo (a new archive; each entry named by its file's
// name alone, normal compression, an entry of the same name replaced), then checks that the
// archive is big enough and that every entry reads back. Resultado "True" or a message.
void MontaZIP(QObject* Owner, const std::string& NomeArquivo, const std::vector<std::string>& Arquivos,
              const std::string& Pasta, std::string& Resultado);

// Deletes the package's work folder with everything in it (ExcluirPasta). A package number that
// is empty or not all digits is refused and logged: its folder would be the temporary folder
// itself or lie outside it. True when the folder is gone.
bool ExcluirPastaPacote(const std::string& PacId);

// The file's size in bytes; 0 when there is no such file.
std::int64_t TamanhoArquivo(const std::string& Arquivo);

// MD5 of the file as 32 lower-case hexadecimal digits; empty when it cannot be read.
std::string Md5Arquivo(const std::string& Arquivo);
