#pragma once
// The current request: the requirements merged from the options chosen in the whole history,
// computed when a document-list group is built and read by the screens that follow. Requirement
// integers hold -1 when the chosen options say nothing, 0 when not required, 1 when required.
#include <array>
#include <functional>
#include <string>

struct TOpcao;

inline std::string gloTipoPessoa;
inline std::string gloTipoOperacao;
inline std::string gloTipoCanal;
inline bool gloUsaIMEI = false;  // par_imei, then whether the chosen channel is "IMEI"
inline int gloExigeAcesso = -1;
inline int gloExigeCpfCnpj = -1;
inline int gloExigeCodPromocao = -1;
inline int gloExigeProtocolo = -1;
inline int gloExigePdvDig = -1;
inline int gloExigePdvCom = -1;
inline int gloExigeRG = -1;
inline int gloEtapa = -1;
inline constexpr int kMaxAcoesMarketingExigidas = 100;
inline std::array<int, kMaxAcoesMarketingExigidas> gloAcoesMarketingExigidas = [] {
  std::array<int, kMaxAcoesMarketingExigidas> a{};
  a.fill(-1);
  return a;
}();
inline int gloQtdAcoesMarketingExigidas = 0;  // next free position of the list above
inline int gloExigeAcesso2 = -1;
inline std::string gloLabelCompAcesso;
inline std::string gloLabelCompAcesso2;
inline int gloQtdMaxAcesso = 0;
inline int gloQuantidade = 0;  // starts as gloQtdMaxAcesso; the index-data screen changes it

// Resets what the merge resets; UsaIMEI is par_imei as read just now (false when unreadable).
void ReiniciarPedidoAtual(bool UsaIMEI);

// Applies one chosen option to the current request; a later option overrides an earlier one.
void MesclarOpcaoPedido(const TOpcao& Opcao);

// Resets the request (par_imei read afresh under ChaveBase) and merges every option that is
// chosen and visible, for each history entry from 0 to gloTopo, each group of its screen and
// each option in order; AoMesclar runs after each merged option (the document list's steps).
void MesclarPedidoAtual(const std::function<void(const TOpcao& Opcao)>& AoMesclar = {});
