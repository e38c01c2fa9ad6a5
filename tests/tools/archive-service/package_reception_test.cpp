// The stand-in's check of an uploaded package, on packages made by hand: what it accepts, what it
// refuses as "erroZB", and how the status query and a second sending see an accepted one.
#include "tools/archive-service/package_reception.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>

#include "tests/tools/archive-service/pacote_teste.h"

namespace {

using namespace pacote_teste;
using archive_service::PackageReception;
using archive_service::ReceivedRequest;

// The hash is taken from the very bytes sent, so a request starts out consistent. Tests change
// fields by position, 1 for smd5 and 2 for proc_online, so the order here must stay. Each nome
// gives the archive a folder of its own.
ReceivedRequest pedido(const TempDir& dir, const Pacote& p, const std::string& nome) {
  ReceivedRequest r;
  r.endpoint = "recepcao";
  r.files.push_back({"file", "7.zlt", readFileBytes(arquivoPacote(dir, p, nome))});
  r.fields = {{"username", "operador1"}, {"smd5", md5(r.files[0].content)}, {"proc_online", "1"}};
  return r;
}

TEST(PackageReception, AcceptsASoundPackageOnceAndRefusesBrokenOnes) {
  TempDir dir;
  PackageReception recepcao({"chave", ""});

  const ReceivedRequest valido = pedido(dir, pacoteValido(), "valido");
  const std::string ok = recepcao.check(valido);
  ASSERT_EQ(ok.rfind("recebido@enviook1000|", 0), 0u) << ok;
  // The same bytes sent again get the identical reply: the package stays one entry and only its
  // reception count rises to 2.
  EXPECT_EQ(recepcao.check(valido), ok) << "same protocol when sent again";
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_EQ(recepcao.packages()[0].receptions, 2);

  ReceivedRequest consulta;
  consulta.endpoint = "consulta";
  // User, document number and service type repeat values from the package's data.dat; changing the
  // user alone is enough for "nao recebido".
  consulta.fields = {{"cod", "5"}, {"usuario", "operador1"}, {"cpfcnpj", "52998224725"}, {"tiposervico", "V"}};
  auto resposta = recepcao.statusRule()(consulta);
  ASSERT_TRUE(resposta);
  EXPECT_EQ(resposta->body.rfind("ok:1000|", 0), 0u) << resposta->body;
  consulta.fields[1].value = "outro";
  EXPECT_EQ(recepcao.statusRule()(consulta)->body, "nao recebido");

  // A mass package: its members in name order ignoring case, arquivos.dat last.
  Pacote massa = pacoteValido();
  // The added page needs its own five lines in arquivos.dat, the last being its size, 2000 bytes.
  massa.arquivos["Z1-1.JPG"] = std::string(2000, 'z');
  massa.arquivos["arquivos.dat"] += "Z1-1.JPG\r\nZ1\r\n50\r\n60\r\n2000\r\n";
  // Ignoring case puts Z1-1.JPG after data.dat, where plain byte order would put it before
  // acaomarketing.dat. arquivos.dat leaves the name order to close the list.
  massa.ordem = {"10-1.jpg", "acaomarketing.dat", "acessos.dat", "data.dat", "Z1-1.JPG", "arquivos.dat"};
  EXPECT_EQ(recepcao.check(pedido(dir, massa, "massa")).rfind("recebido@enviook1001|", 0), 0u);

  // Each entry breaks one thing. Dropping acessos.dat from ordem is enough to lose it, because
  // arquivoPacote writes only the names listed there; 2999 contradicts the page's 3000 bytes.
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
    // A fresh sound package for each case keeps one fault from carrying over to the next.
    Pacote p = pacoteValido();
    quebrar(p);
    EXPECT_EQ(recepcao.check(pedido(dir, p, nome)), "erroZB") << nome;
  }

  ReceivedRequest lixo = pedido(dir, pacoteValido(), "lixo");
  lixo.files[0].content = "isto não é um zip";
  // The hash is renewed so that the refusal comes from the content not being a zip. With the hash
  // then set to "0", the same content gives "md5erro", which shows the hash is checked first.
  lixo.fields[1].value = md5(lixo.files[0].content);
  EXPECT_EQ(recepcao.check(lixo), "erroZB");
  lixo.fields[1].value = "0";
  EXPECT_EQ(recepcao.check(lixo), "md5erro");

  // Enciphered lines read with the key; this package's plain lines do not decipher to the fixed words.
  ReceivedRequest cifrado = pedido(dir, pacoteValido(), "cifrado");
  cifrado.fields[2].value = "0";
  EXPECT_EQ(recepcao.check(cifrado), "erroZB");
  // Only the plain and the mass package were kept; refused ones leave no entry.
  EXPECT_EQ(recepcao.packages().size(), 2u);
}

}  // namespace
