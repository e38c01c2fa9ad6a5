/*
 * Builds the form bodies for the query service, posts them and parses the replies. A Corpo
 * function makes the text, PostarServicoConsulta puts the address's own prefix before it and sends
 * it, and RespostaOk tells an answer from a message. The list readers rest on LerEntradas and
 * LerInteiro, which report malformed input by an empty result instead of throwing.
 */
#include "workflow/servico_consulta.h"

#include <cctype>

#include "database/sql_texto.h"
#include "foundation/texto.h"
#include "foundation/untConsultarWEB.h"
#include "foundation/untSalvarLogTxt.h"

EnderecoConsulta DividirEnderecoConsulta(const std::string& Url) {
  const std::size_t q = Url.find('?');
  if (q == std::string::npos) return {Url, {}};
  return {Url.substr(0, q), Url.substr(q + 1)};
}

std::string PostarServicoConsulta(const std::string& Corpo, int Timeout) {
  // The bodies begin with "&" because they continue the parameters held in this prefix.
  const EnderecoConsulta e = DividirEnderecoConsulta(gloUrlConsulta);
  std::string resposta;
  ConsultarWEB(e.Endereco, e.Prefixo + Corpo, Timeout, gloArquivoLog, "application/x-www-form-urlencoded", resposta);
  return resposta;
}

bool RespostaOk(const std::string& Resposta) { return Resposta.compare(0, 3, "ok:") == 0; }

// Quoting comes first, so that the encoder receives the finished literal.
std::string ValorAspasWEB(const std::string& Valor) { return CodificarValorWEB(TextoSQL(Valor)); }

std::optional<long long> LerInteiro(const std::string& Texto) {
  std::size_t i = 0;
  if (i < Texto.size() && Texto[i] == '-') ++i;
  // Rejects an empty text and a lone "-". At most 18 digits are taken, leading zeros included,
  // because any such number fits a long long and the sum below cannot overflow.
  if (i == Texto.size() || Texto.size() - i > 18) return std::nullopt;
  long long v = 0;
  for (std::size_t k = i; k < Texto.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(Texto[k]))) return std::nullopt;
    v = v * 10 + (Texto[k] - '0');
  }
  return i == 1 ? -v : v;
}

// "A|B|C" gives A and B, "||" gives two empty entries, and a text without "|" gives none.
std::vector<std::string> LerEntradas(const std::string& Texto) {
  std::vector<std::string> r;
  std::size_t inicio = 0;
  for (std::size_t barra = Texto.find('|'); barra != std::string::npos; barra = Texto.find('|', inicio)) {
    r.push_back(Texto.substr(inicio, barra - inicio));
    inicio = barra + 1;
  }
  return r;
}

std::optional<FaixaPaginas> LerFaixaPaginas(const std::string& Texto) {
  const std::vector<std::string> campos = LerEntradas(Texto);
  // "3|7" holds only one ended entry and is refused; "3|7|" gives 3 and 7. Fields after the second
  // are ignored, and the order of the two numbers is not checked.
  if (campos.size() < 2) return std::nullopt;
  const auto a = LerInteiro(ApararBrancos(campos[0]));
  const auto b = LerInteiro(ApararBrancos(campos[1]));
  if (!a || !b) return std::nullopt;
  return FaixaPaginas{*a, *b};
}

std::string CorpoValidarPDV(int Codigo, const std::string& Usuario, const std::optional<std::string>& CodigoPDV) {
  std::string corpo = "&cod=" + std::to_string(Codigo) + "&codUsuario=" + CodificarValorWEB(Usuario);
  // A code that is given but blank still adds the parameter.
  if (CodigoPDV) corpo += "&codPDV=" + CodificarValorWEB(ApararBrancos(*CodigoPDV));
  return corpo;
}

std::string CorpoConsultarInspecao(const std::string& Acesso, const std::string& CpfCnpj, const std::string& Protocolo,
                                   int Etapa) {
  // Acesso and CpfCnpj travel between quotes, Protocolo without them.
  return "&cod=7&msisdn=" + ValorAspasWEB(Acesso) + "&cpfcnpj=" + ValorAspasWEB(CpfCnpj) +
         "&protocolo=" + CodificarValorWEB(Protocolo) + "&etapa=" + std::to_string(Etapa);
}

std::string CorpoConsultarIrregularidades(bool Complementar, const std::string& Acesso, const std::string& CpfCnpj,
                                          const std::string& Protocolo) {
  return std::string(Complementar ? "&cod=22" : "&cod=2") + "&msisdn=" + ValorAspasWEB(Acesso) +
         "&cpfcnpj=" + ValorAspasWEB(CpfCnpj) + "&protocolo=" + CodificarValorWEB(Protocolo);
}

std::string CorpoContagemPDVs(const std::string& CodigoAgente) {
  return "&cod=4&total=sim&pdv=" + ValorAspasWEB(ApararBrancos(CodigoAgente));
}

std::string CorpoPaginaPDVs(long long Pagina, const std::string& CodigoAgente) {
  // Pages count from 0: page 2 asks for 2000 to 3000.
  return "&cod=4&vlrInicial=" + std::to_string(Pagina * 1000) + "&vlrFinal=" + std::to_string(Pagina * 1000 + 1000) +
         "&pdv=" + ValorAspasWEB(ApararBrancos(CodigoAgente));
}

std::vector<int> LerCodigosDocumentos(const std::string& Texto, std::vector<std::string>& Ignorados) {
  std::vector<int> codigos;
  for (const std::string& entrada : LerEntradas(Texto)) {
    const auto v = LerInteiro(ApararBrancos(entrada));
    // The bounds make the cast to int below lossless.
    if (!v || *v < -2147483647LL || *v > 2147483647LL) {
      // Keeps the entry as received, untrimmed. "5|x|5|7|" returns 5 and 7 and adds "x" and the
      // second "5" to Ignorados, which is never cleared here.
      Ignorados.push_back(entrada);
      continue;
    }
    const int codigo = static_cast<int>(*v);
    bool repetido = false;
    for (int c : codigos) repetido = repetido || c == codigo;
    if (repetido) {
      Ignorados.push_back(entrada);
      continue;
    }
    codigos.push_back(codigo);
  }
  return codigos;
}

RecusaInspecao LerRecusaInspecao(const std::string& Resposta) {
  const std::size_t barra = Resposta.find('|');
  if (barra == std::string::npos) return {{}, Resposta};
  // Only the first "|" splits: "a|b|c" gives Campo "a" and Texto "b|c".
  return {Resposta.substr(0, barra), Resposta.substr(barra + 1)};
}
