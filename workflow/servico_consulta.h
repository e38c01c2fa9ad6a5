#pragma once
// The query service (address par_oracle, "endpoint?body prefix"): the requests the index-data and
// marketing screens post to it and the readers of its replies. A reply whose first three
// characters are "ok:" is an answer; any other reply (the transport's own failure texts too) is a
// message for the operator. Values go into a body percent-encoded (CodificarValorWEB); values the
// service expects between single quotes keep them, with inner quotes doubled.
#include <optional>
#include <string>
#include <vector>

// ---- Transport
struct EnderecoConsulta {
  std::string Endereco;  // the text before the first "?"
  std::string Prefixo;   // the text after it (empty without "?")
};
EnderecoConsulta DividirEnderecoConsulta(const std::string& Url);

// Posts Prefixo + Corpo to the query service's address (gloUrlConsulta) as a form, waiting up to
// Timeout seconds; the reply text, or the transport's failure text.
std::string PostarServicoConsulta(const std::string& Corpo, int Timeout);

// Whether a reply is an answer: its first three characters are "ok:".
bool RespostaOk(const std::string& Resposta);

// A value between single quotes with inner quotes doubled, percent-encoded for a form body.
std::string ValorAspasWEB(const std::string& Valor);

// A text that is a whole decimal number (an optional "-" then digits, no blank); nothing otherwise.
std::optional<long long> LerInteiro(const std::string& Texto);

// ---- Lists in replies
// The entries of a list each ended by "|"; the text after the last "|" is ignored.
std::vector<std::string> LerEntradas(const std::string& Texto);

// "A|B|": a first and an end page number; nothing when either is missing or not an integer.
struct FaixaPaginas {
  long long Primeira = 0;
  long long Fim = 0;
};
std::optional<FaixaPaginas> LerFaixaPaginas(const std::string& Texto);

// ---- Point of sale (the login's check and the index-data screen's look-up share it)
// The body after the prefix: "&cod=" Codigo "&codUsuario=" Usuario, then "&codPDV=" and the
// trimmed code when CodigoPDV is given (the login's check sends none).
std::string CorpoValidarPDV(int Codigo, const std::string& Usuario, const std::optional<std::string>& CodigoPDV);

// ---- Verify button
std::string CorpoConsultarInspecao(const std::string& Acesso, const std::string& CpfCnpj, const std::string& Protocolo,
                                   int Etapa);
// Code 2, or 22 when Complementar ("CP").
std::string CorpoConsultarIrregularidades(bool Complementar, const std::string& Acesso, const std::string& CpfCnpj,
                                          const std::string& Protocolo);
std::string CorpoContagemPDVs(const std::string& CodigoAgente);
std::string CorpoPaginaPDVs(long long Pagina, const std::string& CodigoAgente);

// The document codes of an irregular-documents answer (the text after "ok:"), in order. A code
// that is not an integer, or one already listed, is left out and named in Ignorados.
std::vector<int> LerCodigosDocumentos(const std::string& Texto, std::vector<std::string>& Ignorados);

// A refused inspection: "first field|text". Without "|" the whole reply is the text.
struct RecusaInspecao {
  std::string Campo;
  std::string Texto;
};
RecusaInspecao LerRecusaInspecao(const std::string& Resposta);
