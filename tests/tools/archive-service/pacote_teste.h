#pragma once
// Packages made by hand for the stand-in's reception: a sound plain package of one page, which a
// test changes to break it, written as the zip archive a station uploads.
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/zip/zip_archive.h"
#include "tests/support/temp_dir.h"

namespace pacote_teste {

inline std::string md5(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
  char hex[3];
  std::string r;
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", d[i]);
    r += hex;
  }
  return r;
}

struct Pacote {
  std::map<std::string, std::string> arquivos;
  std::vector<std::string> ordem;
};

// A sound plain package of one page.
inline Pacote pacoteValido() {
  Pacote p;
  const std::string pagina(3000, 'p');
  std::string dados;
  for (const char* l : {"52998224725", "operador1", "\"CONFERENCIA\"", "M:1", "0 Linha", "\"CONTRATO\"", "V", "PDV",
                        "14/12/2026", "10:00:00", "\"CANAL\"", "\"IMEI\"", "\"RG\"", "\"SELECAO\"", "\"IMEIACESSO\"",
                        "\"CODAUXILIAR\"", "\"TIPOINFPDV\""})
    dados += std::string(l) + "\r\n";
  p.arquivos = {{"10-1.jpg", pagina},
                {"data.dat", dados},
                {"acaomarketing.dat", ""},
                {"acessos.dat", ""},
                {"arquivos.dat", "10-1.jpg\r\n10\r\n50\r\n60\r\n3000\r\n"}};
  p.ordem = {"10-1.jpg", "data.dat", "acaomarketing.dat", "acessos.dat", "arquivos.dat"};
  return p;
}

// The package's archive, written in a folder of its own under dir; its path.
inline std::string arquivoPacote(const TempDir& dir, const Pacote& p, const std::string& nome) {
  const std::string pasta = dir.file(nome) + "/";
  std::filesystem::create_directories(pasta);
  std::vector<std::string> caminhos;
  for (const auto& n : p.ordem) {
    writeFileBytes(pasta + n, p.arquivos.at(n));
    caminhos.push_back(pasta + n);
  }
  zip::addFiles(pasta + "p.zlt", caminhos);
  return pasta + "p.zlt";
}

}  // namespace pacote_teste
