#pragma once
// Marketing actions: the promotions the query service offers for the customer's area code, read
// page by page into the marketing group's list. The screen validation reads the chosen one.
#include <string>
#include <vector>

struct TAcaoMarketing {
  std::string Codigo;  // the action's code (an integer)
  int Tipo = 0;        // 1 a promotional code may be typed, 2 one is required, other values none
  std::string Descricao;
};

// One element per item of the marketing group's list, in the same order; emptied before each load.
inline std::vector<TAcaoMarketing> gloAcoesMarketing;

// The actions of a page answer (the text after "ok:"): items each ended by "|", an item being the
// code, "_", a one-digit type, text up to a "-" and the description after it. Items whose code is
// not an integer, whose type is not one digit or that carry no "-" are left out and named in
// Ignorados.
std::vector<TAcaoMarketing> LerAcoesMarketing(const std::string& Texto, std::vector<std::string>& Ignorados);

// The request bodies (after the address prefix). CodigoPromocao is sent as "&vlrCOD=" when its
// trimmed text is not empty.
struct ConsultaMarketing {
  std::string VersaoRegra;
  int Consulta = 0;
  std::string DDD;
  std::string CodigoPromocao;
  std::string TipoOperacao;
};
std::string CorpoContagemMarketing(const ConsultaMarketing& C);
std::string CorpoPaginaMarketing(const ConsultaMarketing& C, long long Pagina);

// The wait text while the list is asked.
std::string TextoEsperaMarketing(const std::string& LabelConsulta);
// The question when the service has no promotion for the area code.
std::string PerguntaSemPromocaoDDD(const std::string& DDD, const std::string& CaptionMsisdn);
