// The stand-in's check of an uploaded package, on packages made by hand: what it accepts, what it
// refuses as "erroZB", and how the status query and a second sending see an accepted one.
#include "tools/archive-service/package_reception.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>

#include "platform/zip/zip_archive.h"
#include "tests/support/temp_dir.h"

namespace {

using archive_service::PackageReception;
using archive_service::ReceivedRequest;

std::string md5(const std::string& bytes) {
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
Pacote pacoteValido() {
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

ReceivedRequest pedido(const TempDir& dir, const Pacote& p, const std::string& nome) {
  const std::string pasta = dir.file(nome) + "/";
  std::filesystem::create_directories(pasta);
  std::vector<std::string> caminhos;
  for (const auto& n : p.ordem) {
    writeFileBytes(pasta + n, p.arquivos.at(n));
    caminhos.push_back(pasta + n);
  }
  zip::addFiles(pasta + "p.zlt", caminhos);
  ReceivedRequest r;
  r.endpoint = "recepcao";
  r.files.push_back({"file", "7.zlt", readFileBytes(pasta + "p.zlt")});
  r.fields = {{"username", "operador1"}, {"smd5", md5(r.files[0].content)}, {"proc_online", "1"}};
  return r;
}

TEST(PackageReception, AcceptsASoundPackageOnceAndRefusesBrokenOnes) {
  TempDir dir;
  PackageReception recepcao({"chave", ""});

  const ReceivedRequest valido = pedido(dir, pacoteValido(), "valido");
  const std::string ok = recepcao.check(valido);
  ASSERT_EQ(ok.rfind("recebido@enviook1000|", 0), 0u) << ok;
  EXPECT_EQ(recepcao.check(valido), ok) << "same protocol when sent again";
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].receptions, 2);

  ReceivedRequest consulta;
  consulta.endpoint = "consulta";
  consulta.fields = {{"cod", "5"}, {"usuario", "operador1"}, {"cpfcnpj", "52998224725"}, {"tiposervico", "V"}};
  auto resposta = recepcao.statusRule()(consulta);
  ASSERT_TRUE(resposta);
  EXPECT_EQ(resposta->body.rfind("ok:1000|", 0), 0u) << resposta->body;
  consulta.fields[1].value = "outro";
  EXPECT_EQ(recepcao.statusRule()(consulta)->body, "nao recebido");

  // A mass package: its members in name order ignoring case, arquivos.dat last.
  Pacote massa = pacoteValido();
  massa.arquivos["Z1-1.JPG"] = std::string(2000, 'z');
  massa.arquivos["arquivos.dat"] += "Z1-1.JPG\r\nZ1\r\n50\r\n60\r\n2000\r\n";
  massa.ordem = {"10-1.jpg", "acaomarketing.dat", "acessos.dat", "data.dat", "Z1-1.JPG", "arquivos.dat"};
  EXPECT_EQ(recepcao.check(pedido(dir, massa, "massa")).rfind("recebido@enviook1001|", 0), 0u);

  const std::vector<std::pair<std::string, std::function<void(Pacote&)>>> quebrados = {
      {"mass order with arquivos.dat before the end",
       [](Pacote& p) {
         p.ordem = {"10-1.jpg", "acaomarketing.dat", "acessos.dat", "arquivos.dat", "data.dat"};
       }},
      {"index files out of order", [](Pacote& p) { std::swap(p.ordem[2], p.ordem[3]); }},
      {"page after the index files",
       [](Pacote& p) { std::rotate(p.ordem.begin(), p.ordem.begin() + 1, p.ordem.end()); }},
      {"wrong size line", [](Pacote& p) { p.arquivos["arquivos.dat"] = "10-1.jpg\r\n10\r\n50\r\n60\r\n2999\r\n"; }},
      {"missing acessos.dat", [](Pacote& p) { p.ordem.erase(p.ordem.begin() + 3); }},
      {"short data.dat", [](Pacote& p) { p.arquivos["data.dat"] = "a\r\nb\r\n"; }},
  };
  for (const auto& [nome, quebrar] : quebrados) {
    Pacote p = pacoteValido();
    quebrar(p);
    EXPECT_EQ(recepcao.check(pedido(dir, p, nome)), "erroZB") << nome;
  }

  ReceivedRequest lixo = pedido(dir, pacoteValido(), "lixo");
  lixo.files[0].content = "isto não é um zip";
  lixo.fields[1].value = md5(lixo.files[0].content);
  EXPECT_EQ(recepcao.check(lixo), "erroZB");
  lixo.fields[1].value = "0";
  EXPECT_EQ(recepcao.check(lixo), "md5erro");

  // Enciphered lines read with the key; this package's plain lines do not decipher to the fixed words.
  ReceivedRequest cifrado = pedido(dir, pacoteValido(), "cifrado");
  cifrado.fields[2].value = "0";
  EXPECT_EQ(recepcao.check(cifrado), "erroZB");
  EXPECT_EQ(recepcao.packages().size(), 2u);
}

}  // namespace
