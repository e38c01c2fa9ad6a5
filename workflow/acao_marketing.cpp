/*
 * Turns a marketing query into request bodies for the service and turns a page of its answer into
 * a list of actions. The count body and the page body share the rule, area code, promotional code
 * and operation fields, and the page body adds a window of 200 rows. Parsing is tolerant: a
 * malformed item goes to the caller's list and the rest are still read.
 */
#include "workflow/acao_marketing.h"

#include <cctype>

#include "foundation/texto.h"
#include "foundation/untConsultarWEB.h"
#include "workflow/servico_consulta.h"

namespace {

std::string parteCodigo(const ConsultaMarketing& C) {
  const std::string codigo = ApararBrancos(C.CodigoPromocao);
  // The piece carries its own leading "&", so an empty one leaves no stray separator between
  // vlrDDD and vlrOPR.
  return codigo.empty() ? std::string() : "&vlrCOD=" + CodificarValorWEB(codigo);
}

}  // namespace

std::vector<TAcaoMarketing> LerAcoesMarketing(const std::string& Texto, std::vector<std::string>& Ignorados) {
  std::vector<TAcaoMarketing> acoes;
  for (const std::string& item : LerEntradas(Texto)) {
    const std::size_t sublinhado = item.find('_');
    // The "-" is sought only after the "_", so a minus sign in the code does not split the item.
    // "12_1-Promo A-B" gives code 12, type 1 and "Promo A-B"; "12_10-X" is refused for its second
    // digit.
    const std::size_t traco = sublinhado == std::string::npos ? std::string::npos : item.find('-', sublinhado + 1);
    if (sublinhado == std::string::npos || traco == std::string::npos || sublinhado + 1 >= item.size() ||
        !std::isdigit(static_cast<unsigned char>(item[sublinhado + 1])) ||
        (sublinhado + 2 < item.size() && std::isdigit(static_cast<unsigned char>(item[sublinhado + 2]))) ||
        !LerInteiro(ApararBrancos(item.substr(0, sublinhado)))) {
      Ignorados.push_back(item);
      continue;
    }
    acoes.push_back({ApararBrancos(item.substr(0, sublinhado)), item[sublinhado + 1] - '0', item.substr(traco + 1)});
  }
  return acoes;
}

std::string CorpoContagemMarketing(const ConsultaMarketing& C) {
  return "regra=" + CodificarValorWEB(C.VersaoRegra) + "&total=sim&cod=" + std::to_string(C.Consulta) +
         "&vlrDDD=" + CodificarValorWEB(C.DDD) + parteCodigo(C) + "&vlrOPR=" + CodificarValorWEB(C.TipoOperacao);
}

std::string CorpoPaginaMarketing(const ConsultaMarketing& C, long long Pagina) {
  // Pages count from 0: page 0 asks for 0 to 200, page 2 for 400 to 600.
  return "regra=" + CodificarValorWEB(C.VersaoRegra) + "&vlrInicial=" + std::to_string(Pagina * 200) +
         "&vlrFinal=" + std::to_string(Pagina * 200 + 200) + "&cod=" + std::to_string(C.Consulta) +
         "&vlrDDD=" + CodificarValorWEB(C.DDD) + parteCodigo(C) + "&vlrOPR=" + CodificarValorWEB(C.TipoOperacao);
}

std::string TextoEsperaMarketing(const std::string& LabelConsulta) {
  return "Consultando Lista de " + LabelConsulta + " disponível. \r\nPor favor, aguarde ...";
}

std::string PerguntaSemPromocaoDDD(const std::string& DDD, const std::string& CaptionMsisdn) {
  return "Não foi possível encontrar Promoção para o DDD: " + DDD + ".\r\nDeseja voltar a tela de " + CaptionMsisdn +
         "/CPF?";
}
