#include "shell/senha_offline.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "foundation/untCriptografia.h"

namespace {

constexpr std::string_view kPrefixo = "pbkdf2-sha256";
constexpr int kIteracoes = 600000;
constexpr int kTamanhoSal = 16;
constexpr int kTamanhoHash = 32;
// Bounds on what a stored value may ask for, so that a damaged row cannot make a login hang.
constexpr int kIteracoesMinimas = 1000;
constexpr int kIteracoesMaximas = 10000000;

std::string Derivar(const std::string& senha, const std::string& sal, int iteracoes, int tamanho) {
  std::string saida(static_cast<std::size_t>(tamanho), '\0');
  if (PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()),
                        reinterpret_cast<const unsigned char*>(sal.data()), static_cast<int>(sal.size()), iteracoes,
                        EVP_sha256(), tamanho, reinterpret_cast<unsigned char*>(saida.data())) != 1) {
    throw std::runtime_error("Falha calculando o resumo da senha off-line.");
  }
  return saida;
}

std::vector<std::string_view> Partes(std::string_view texto) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t fim = texto.find('$', inicio);
    partes.push_back(texto.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
    if (fim == std::string_view::npos) return partes;
    inicio = fim + 1;
  }
}

// Base64 as the cipher writes it; the decoder never rejects input, so a field counts only when
// it encodes back to itself.
bool LerBase64(std::string_view campo, std::string& bytes) {
  bytes = base64Decode(campo);
  return !bytes.empty() && base64Encode(bytes) == campo;
}

}  // namespace

std::string GerarHashSenhaOffline(const std::string& Senha) {
  std::string sal(kTamanhoSal, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), kTamanhoSal) != 1) {
    throw std::runtime_error("Falha obtendo bytes aleatórios para a senha off-line.");
  }
  return std::string(kPrefixo) + "$" + std::to_string(kIteracoes) + "$" + base64Encode(sal) + "$" +
         base64Encode(Derivar(Senha, sal, kIteracoes, kTamanhoHash));
}

bool ConferirSenhaOffline(const std::string& Senha, const std::string& Armazenado) {
  const auto partes = Partes(Armazenado);
  if (partes.size() != 4 || partes[0] != kPrefixo) return false;
  int iteracoes = 0;
  const auto [fim, erro] = std::from_chars(partes[1].data(), partes[1].data() + partes[1].size(), iteracoes);
  if (erro != std::errc() || fim != partes[1].data() + partes[1].size()) return false;
  if (iteracoes < kIteracoesMinimas || iteracoes > kIteracoesMaximas) return false;
  std::string sal, esperado;
  if (!LerBase64(partes[2], sal) || !LerBase64(partes[3], esperado)) return false;
  // A cut hash would still match the start of the right one: only the full length counts.
  if (esperado.size() != kTamanhoHash) return false;
  const std::string obtido = Derivar(Senha, sal, iteracoes, kTamanhoHash);
  return CRYPTO_memcmp(obtido.data(), esperado.data(), kTamanhoHash) == 0;
}
