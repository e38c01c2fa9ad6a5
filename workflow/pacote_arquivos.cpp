/*
 * Handles a package's files: its work folder, sizes and MD5, the preparation of each page image
 * and the final archive. IncluirImagem readies a page and appends its index lines; MontaZIP then
 * packs the listed files and checks the result before answering "True". Both report through
 * Resultado, while the smaller helpers answer with empty, 0 or false on failure.
 */
#include "workflow/pacote_arquivos.h"

#include <openssl/evp.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/janelas.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/file_streams.h"
#include "platform/zip/zip_archive.h"
#include "workflow/parametros.h"

namespace fs = std::filesystem;

std::string PastaPacote(const std::string& PacId) {
  if (PacId.empty()) return {};
  // No separator is put between the two parts, so gloDiretorioTemp must already end with one.
  return gloDiretorioTemp + PacId + "/";
}

std::int64_t TamanhoArquivo(const std::string& Arquivo) {
  std::error_code ec;
  if (!fs::is_regular_file(Arquivo, ec)) return 0;
  const auto tamanho = fs::file_size(Arquivo, ec);
  return ec ? 0 : static_cast<std::int64_t>(tamanho);
}

std::string Md5Arquivo(const std::string& Arquivo) {
  os::InputFile in(Arquivo);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
  char bloco[1 << 16];
  // Reads in blocks of 65536 bytes; the last read usually comes up short and ends the loop, so its
  // gcount bytes still have to be added.
  while (in) {
    in.read(bloco, sizeof bloco);
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), bloco, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &tamanho);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r;
  for (unsigned int i = 0; i < tamanho; ++i) {
    // High half first: byte 0x3A becomes "3a".
    r += kHex[digest[i] >> 4];
    r += kHex[digest[i] & 0x0F];
  }
  return r;
}

bool ExcluirPastaPacote(const std::string& PacId) {
  // The number becomes part of a path that is deleted whole, so text such as "../x" must not get
  // through.
  if (!SomenteDigitos(PacId)) {
    SalvarLog("ExcluirPasta", gloArquivoLog, "Pasta de pacote recusada para exclusão: número <<" + PacId + ">>");
    return false;
  }
  const std::string pasta = PastaPacote(PacId);
  ExcluirPasta(nullptr, pasta);
  std::error_code ec;
  // True when the folder is gone, including when it never existed.
  return !fs::exists(pasta, ec);
}

// An empty value with the word RG gives "RG" with its quotation marks, which sets the placeholder
// apart from a real value.
std::string ValorOuPalavra(const std::string& Valor, const std::string& Palavra) {
  return Valor.empty() ? "\"" + Palavra + "\"" : Valor;
}

void IncluirImagem(QObject* /*Owner*/, const std::string& Arquivo, const std::string& CodigoDocumento,
                   const std::string& Chave, std::vector<std::string>& Linhas, bool Descriptografar, bool Criptografar,
                   std::string& Resultado) {
  std::error_code ec;
  if (!fs::is_regular_file(Arquivo, ec)) {
    Resultado = "Arquivo não encotnrado.";
    return;
  }
  const std::string pasta = fs::path(Arquivo).parent_path().string() + "/";
  if (Descriptografar) {
    std::string r;
    CryptFile(false, Arquivo, pasta, Chave, r);
    if (r != "True") {
      Resultado = "Erro na descriptografia do arquivo.";
      return;
    }
  }
  int largura = 0;
  int altura = 0;
  // Needs the deciphered image, hence its place between the two CryptFile calls.
  if (!Janelas().TamanhoImagem(Arquivo, largura, altura)) {
    Resultado = "Problemas lendo as dimensões do arquivo.";
    return;
  }
  const std::string nome = fs::path(Arquivo).filename().string();
  std::vector<std::string> linhas = {nome, CodigoDocumento, std::to_string(largura), std::to_string(altura)};
  if (!gloProcessamentoOnline && Criptografar) {
    std::string r;
    CryptFile(true, Arquivo, pasta, Chave, r);
    if (r != "True") {
      Resultado = "Erro na criptografia do arquivo.";
      return;
    }
  }
  // The size of the form the archive will hold.
  linhas.push_back(std::to_string(TamanhoArquivo(Arquivo)));
  // Appended only once every step has succeeded, so a failing page adds nothing. A page takes five
  // lines: name, document code, width, height and size.
  for (const std::string& l : linhas) Linhas.push_back(gloProcessamentoOnline ? l : CryptString(true, l, Chave));
  Resultado = "True";
}

void MontaZIP(QObject* /*Owner*/, const std::string& NomeArquivo, const std::vector<std::string>& Arquivos,
              const std::string& Pasta, std::string& Resultado) {
  const std::string arquivo = Pasta + NomeArquivo;
  // The archive's bytes plus its file entries must reach this. Six files give 4006, so with six
  // entries at least 4000 bytes are needed.
  const std::size_t limite = Arquivos.size() + 4000;
  try {
    std::error_code ec;
    fs::remove(arquivo, ec);  // always a new archive
    zip::addFiles(arquivo, Arquivos);
    const auto tamanho = static_cast<std::uint32_t>(TamanhoArquivo(arquivo));
    std::size_t entradas = 0;
    for (const auto& e : zip::list(arquivo))
      if (!e.directory) ++entradas;
    if (static_cast<std::uint64_t>(tamanho) + entradas < limite) {
      Resultado = "Erro na compactação dos arquivos, pacote inválido(L<" + std::to_string(limite) +
                  "). Favor refazer o processo.";
      return;
    }
  } catch (const std::exception& e) {
    SalvarLog("MontaZIP", gloArquivoLog, std::string(e.what()) + " Arquivo: " + arquivo);
    Resultado = "Erro na compactação dos arquivos. Favor refazer o processo.";
    return;
  }
  std::error_code ec;
  if (!fs::exists(arquivo, ec)) {
    Resultado = "Arquivo a ser testado não existe!";
    return;
  }
  // A stricter floor than the one above: 10240 bytes is still refused, 10241 passes.
  if (TamanhoArquivo(arquivo) <= 10240) {
    Resultado = "Pacote inválido. Favor refazer o processo.";
    return;
  }
  try {
    const std::string problema = zip::test(arquivo);
    // Thrown so that a problem reported by the test and an exception raised during it end in the
    // same message.
    if (!problema.empty()) throw zip::ZipError(problema);
  } catch (const std::exception& e) {
    Resultado = "MontaZIP: " + std::string(e.what()) + "\r" + "Arquivo: " + arquivo;
    return;
  }
  Resultado = "True";
}
