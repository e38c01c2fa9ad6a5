#pragma once
// Which controls of the index-data panel are shown, where they stand and in which order the Tab
// key visits them, decided from the current request alone. A pure function, so that the panel and
// its tests share one answer.
#include <array>
#include <string>
#include <vector>

// The 32 controls of the index-data panel, by their position in the panel (the order in which
// they are created and by which the handlers and the screen validation find them).
namespace indexador {
enum Posicao : int {
  lblQuantidade = 0,
  spnQuantidade = 1,
  lblAcesso = 2,
  edtAcesso = 3,
  btnIncluirAcesso = 4,
  lblCpfCnpj = 5,
  edtCpfCnpj = 6,
  lblRG = 7,
  edtRG = 8,
  lblProtocolo = 9,
  edtProtocolo = 10,
  btnVerificar = 11,
  lblListaAcessos = 12,
  memListaAcessos = 13,
  lblIMEI = 14,
  edtIMEI = 15,
  lblMensagem = 16,
  lblCodigoAgente = 17,
  edtCodigoAgente = 18,
  lblListaPDV = 19,
  cbxListaPDV = 20,
  lblPromocao = 21,
  edtPromocao = 22,
  btnStatusInspecao = 23,
  lblCodPDV = 24,
  edtCodPDV = 25,
  lblNomePDV = 26,
  edtNomePDV = 27,
  lblAcesso2 = 28,
  edtAcesso2 = 29,
  btnIncluirAcesso2 = 30,
  pnlTeclado = 31,
};
inline constexpr int kQuantidadeControles = 32;
}  // namespace indexador

// What the stacking reads: the current request, the parameters and the sizes of the controls.
struct DadosEmpilhamento {
  std::string TipoOperacao;  // gloTipoOperacao
  std::string TipoCanal;     // gloTipoCanal
  bool UsaIMEI = false;
  int ExigeAcesso = -1;
  int ExigeAcesso2 = -1;
  int ExigeCpfCnpj = -1;
  int ExigeRG = -1;
  int ExigeProtocolo = -1;
  int ExigePdvDig = -1;
  int ExigePdvCom = -1;
  int ExigeCodPromocao = -1;
  bool InspecaoOnline = false;  // gloInspecaoOnline
  int Etapa = -1;               // gloEtapa
  bool VisualizaWeb = false;
  int ValidaPDV = 0;
  bool LayoutQuiosque = false;
  // The panel's client area and the heights of a label and of an edit.
  int LarguraPainel = 760;
  int AlturaPainel = 400;
  int AlturaRotulo = 13;
  int AlturaEdit = 21;
  // The height of the access list's caption (label 12), which may differ (it is one line too).
  int AlturaRotuloLista = 13;
};

// Inspection mode: on-line inspection active and the request at stage 1 or 2.
bool ModoInspecao(bool InspecaoOnline, int Etapa);
// Operation types "C" and "CP": an additional submission for an earlier protocol.
bool OperacaoAdicional(const std::string& TipoOperacao);

struct LugarControle {
  bool Visivel = false;
  int Left = 10;
  int Top = 0;
  int Width = -1;   // -1: the control's own width
  int Height = -1;  // -1: the control's own height
  bool Habilitado = true;
};

struct Empilhamento {
  std::array<LugarControle, indexador::kQuantidadeControles> Controles{};
  // The visiting order of the Tab key: panel positions of the controls that can take the focus,
  // shown or not, first to last.
  std::vector<int> OrdemTab;
  int QuantidadeMinima = 1;    // the spin edit's minimum
  int IntervaloQuantidade = 1; // its step
  std::string LegendaVerificar;     // "Verificar" in inspection mode, else no caption
  std::string LegendaStatusInspecao;  // "Status da Inspeção" in inspection mode
  int Foco = -1;               // the control that takes the focus after the build, -1 none
};

Empilhamento EmpilharIndexador(const DadosEmpilhamento& Dados);
