#pragma once
// The current request: the requirements merged from the options chosen in the whole history,
// computed when a document-list group is built and read by the screens that follow. Requirement
// integers hold -1 when the chosen options say nothing, 0 when not required, 1 when required. The
// capture session (workflow/atendimento.h) holds the station's one request; the names the code
// reads (gloTipoPessoa, gloExigeAcesso, ...) are references into it.
#include <array>
#include <string>

struct TOpcao;

inline constexpr int kMaxAcoesMarketingExigidas = 100;

struct PedidoAtual {
  std::string TipoPessoa;
  std::string TipoOperacao;
  std::string TipoCanal;
  bool UsaIMEI = false;  // par_imei, then whether the chosen channel is "IMEI"
  int ExigeAcesso = -1;
  int ExigeCpfCnpj = -1;
  int ExigeCodPromocao = -1;
  int ExigeProtocolo = -1;
  int ExigePdvDig = -1;
  int ExigePdvCom = -1;
  int ExigeRG = -1;
  int Etapa = -1;
  std::array<int, kMaxAcoesMarketingExigidas> AcoesMarketingExigidas = [] {
    std::array<int, kMaxAcoesMarketingExigidas> a{};
    a.fill(-1);
    return a;
  }();
  int QtdAcoesMarketingExigidas = 0;  // next free position of the list above
  int ExigeAcesso2 = -1;
  std::string LabelCompAcesso;
  std::string LabelCompAcesso2;
  int QtdMaxAcesso = 0;
  int Quantidade = 0;  // starts as QtdMaxAcesso; the index-data screen changes it

  // Resets what the merge resets; UsaIMEI is par_imei as read just now (false when unreadable).
  void Reiniciar(bool UsaIMEIParametro);
  // Applies one chosen option; a later option overrides an earlier one.
  void Mesclar(const TOpcao& Opcao);
};
