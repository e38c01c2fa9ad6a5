/*
 * Folds the chosen options, one after another, into a single request. Reiniciar puts the
 * requirements back to "unknown" and empties the marketing list; Mesclar then runs once per
 * option, in the order chosen. What an option leaves unsaid is skipped, so an earlier choice
 * stands until a later option states something else.
 */
#include "workflow/pedido_atual.h"

#include <cstdlib>

#include "foundation/untSalvarLogTxt.h"
#include "workflow/telas.h"

namespace {

// Anything but 0 or 1, such as the -1 of a silent option, leaves destino as it was.
void copiarRequisito(int& destino, int valor) {
  if (valor == 0 || valor == 1) destino = valor;
}

void copiarTexto(std::string& destino, const std::string& valor) {
  if (!valor.empty()) destino = valor;
}

}  // namespace

void PedidoAtual::Reiniciar(bool UsaIMEIParametro) {
  UsaIMEI = UsaIMEIParametro;
  ExigeAcesso = -1;
  ExigeCpfCnpj = -1;
  ExigeCodPromocao = -1;
  ExigeProtocolo = -1;
  ExigePdvDig = -1;
  ExigePdvCom = -1;
  ExigeRG = -1;
  Etapa = -1;
  AcoesMarketingExigidas.fill(-1);
  QtdAcoesMarketingExigidas = 0;
  ExigeAcesso2 = -1;
  LabelCompAcesso.clear();
  LabelCompAcesso2.clear();
}

void PedidoAtual::Mesclar(const TOpcao& o) {
  copiarTexto(TipoPessoa, o.TipoPessoa);
  copiarTexto(TipoOperacao, o.TipoOperacao);
  copiarTexto(TipoCanal, o.TipoCanal);
  // An option that names no channel must not switch UsaIMEI off.
  if (!o.TipoCanal.empty()) UsaIMEI = o.TipoCanal == "IMEI";
  copiarRequisito(ExigeAcesso, o.ExigeAcesso);
  copiarRequisito(ExigeCpfCnpj, o.ExigeCpfCnpj);
  copiarRequisito(ExigeCodPromocao, o.ExigeCodPromocao);
  copiarRequisito(ExigeProtocolo, o.ExigeProtocolo);
  copiarRequisito(ExigePdvDig, o.ExigePdvDig);
  copiarRequisito(ExigePdvCom, o.ExigePdvCom);
  copiarRequisito(ExigeRG, o.ExigeRG);
  if (o.Etapa >= 0) Etapa = o.Etapa;
  if (o.ExigeAcaoMarketing >= 0) {
    // The list holds 100 codes; a code beyond them is left out and logged.
    if (QtdAcoesMarketingExigidas < kMaxAcoesMarketingExigidas)
      AcoesMarketingExigidas[static_cast<std::size_t>(QtdAcoesMarketingExigidas++)] = o.ExigeAcaoMarketing;
    else
      SalvarLog("MesclarPedidoAtual", gloArquivoLog,
                "Ação de marketing " + std::to_string(o.ExigeAcaoMarketing) + " ignorada: lista cheia.");
  } else {
    // A negative code withdraws its positive one: -7 turns every 7 in the list into -1. The count
    // does not go down, so the gap stays and readers must skip -1 entries.
    const int removida = std::abs(o.ExigeAcaoMarketing);
    for (int& codigo : AcoesMarketingExigidas)
      if (codigo == removida) codigo = -1;
  }
  copiarRequisito(ExigeAcesso2, o.ExigeAcesso2);
  copiarTexto(LabelCompAcesso, o.LabelCompAcesso);
  copiarTexto(LabelCompAcesso2, o.LabelCompAcesso2);
  if (o.QtdMaxAcesso > 0) {
    QtdMaxAcesso = o.QtdMaxAcesso;
    Quantidade = o.QtdMaxAcesso;
  }
}
