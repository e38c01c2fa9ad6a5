#include "workflow/pedido_atual.h"

#include <cstdlib>
#include <memory>

#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace {

void copiarRequisito(int& destino, int valor) {
  if (valor == 0 || valor == 1) destino = valor;
}

void copiarTexto(std::string& destino, const std::string& valor) {
  if (!valor.empty()) destino = valor;
}

bool lerUsaIMEI() {
  try {
    auto q = CriarQueryDB("qryPedidoAtualImei");
    std::string r;
    ConsultarDB(nullptr, "SELECT par_imei FROM tab_parametros", gloArquivoLog, gloNomeDB, ChaveBase, q.get(), r);
    if (r != "True" || q->isEmpty()) return false;
    return q->fieldByName("par_imei").asBoolean();
  } catch (const std::exception& e) {
    SalvarLog("MesclarPedidoAtual", gloArquivoLog, e.what());
    return false;
  }
}

}  // namespace

void ReiniciarPedidoAtual(bool UsaIMEI) {
  gloUsaIMEI = UsaIMEI;
  gloExigeAcesso = -1;
  gloExigeCpfCnpj = -1;
  gloExigeCodPromocao = -1;
  gloExigeProtocolo = -1;
  gloExigePdvDig = -1;
  gloExigePdvCom = -1;
  gloExigeRG = -1;
  gloEtapa = -1;
  gloAcoesMarketingExigidas.fill(-1);
  gloQtdAcoesMarketingExigidas = 0;
  gloExigeAcesso2 = -1;
  gloLabelCompAcesso.clear();
  gloLabelCompAcesso2.clear();
}

void MesclarOpcaoPedido(const TOpcao& o) {
  copiarTexto(gloTipoPessoa, o.TipoPessoa);
  copiarTexto(gloTipoOperacao, o.TipoOperacao);
  copiarTexto(gloTipoCanal, o.TipoCanal);
  if (!o.TipoCanal.empty()) gloUsaIMEI = o.TipoCanal == "IMEI";
  copiarRequisito(gloExigeAcesso, o.ExigeAcesso);
  copiarRequisito(gloExigeCpfCnpj, o.ExigeCpfCnpj);
  copiarRequisito(gloExigeCodPromocao, o.ExigeCodPromocao);
  copiarRequisito(gloExigeProtocolo, o.ExigeProtocolo);
  copiarRequisito(gloExigePdvDig, o.ExigePdvDig);
  copiarRequisito(gloExigePdvCom, o.ExigePdvCom);
  copiarRequisito(gloExigeRG, o.ExigeRG);
  if (o.Etapa >= 0) gloEtapa = o.Etapa;
  if (o.ExigeAcaoMarketing >= 0) {
    // The list holds 100 codes; a code beyond them is left out and logged.
    if (gloQtdAcoesMarketingExigidas < kMaxAcoesMarketingExigidas)
      gloAcoesMarketingExigidas[static_cast<std::size_t>(gloQtdAcoesMarketingExigidas++)] = o.ExigeAcaoMarketing;
    else
      SalvarLog("MesclarPedidoAtual", gloArquivoLog,
                "Ação de marketing " + std::to_string(o.ExigeAcaoMarketing) + " ignorada: lista cheia.");
  } else {
    const int removida = std::abs(o.ExigeAcaoMarketing);
    for (int& codigo : gloAcoesMarketingExigidas)
      if (codigo == removida) codigo = -1;
  }
  copiarRequisito(gloExigeAcesso2, o.ExigeAcesso2);
  copiarTexto(gloLabelCompAcesso, o.LabelCompAcesso);
  copiarTexto(gloLabelCompAcesso2, o.LabelCompAcesso2);
  if (o.QtdMaxAcesso > 0) {
    gloQtdMaxAcesso = o.QtdMaxAcesso;
    gloQuantidade = o.QtdMaxAcesso;
  }
}

void MesclarPedidoAtual(const std::function<void(const TOpcao& Opcao)>& AoMesclar) {
  ReiniciarPedidoAtual(lerUsaIMEI());
  for (int e = 0; e <= gloTopo && e < static_cast<int>(gloSequencia.size()); ++e) {
    const int t = LocalizarTela(gloSequencia[static_cast<std::size_t>(e)].Tela);
    if (t < 0) continue;
    for (const TGrupo& grupo : gloTelas[static_cast<std::size_t>(t)].Grupos)
      for (const TOpcao& opcao : grupo.Opcoes) {
        if (!opcao.Selecionada || !opcao.Visivel) continue;
        MesclarOpcaoPedido(opcao);
        if (AoMesclar) AoMesclar(opcao);
      }
  }
}
