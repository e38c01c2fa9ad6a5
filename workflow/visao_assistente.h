#pragma once
// What the wizard engine asks of the screen. The main form implements it over its widgets; tests
// use a fake. Groups are found by position: group g is the g-th group control of the shown screen
// (the screen area's component g), and control i of a group is its option i (a radio-group or
// check-group item, or a radio button or check box of a mixed box; an option of a mixed box whose
// TipoMix is neither "RADIO" nor "CHECK" holds a hidden placeholder, so that the later controls
// keep their options' positions). A control's visible state is its own, whatever its parents show.
//
// Changing a control through this view never raises its click event: where a change must count
// as a click, the engine runs OpcaoClick itself, inside the change, as the form would.
#include <string>

#include "foundation/untSalvarLogTxt.h"

class QObject;
struct TTela;

class VisaoAssistente {
 public:
  virtual ~VisaoAssistente() = default;

  // ---- The main form
  // Destroys the previous screen's controls and builds this screen (caption, instructions, groups).
  virtual void MostrarTela(const TTela& Tela) = 0;
  virtual void MostrarLink(const std::string& Link) = 0;  // pnlLink
  virtual void AjustarLayout() = 0;                       // the main form's resize handler
  virtual void HabilitarAvancar(bool Habilitado) = 0;
  virtual void HabilitarVoltar(bool Habilitado) = 0;
  // Avançar clicked by the program: the screen moves on by itself (the last page of a
  // reservation landed, the operator chose to index a mass scan now).
  virtual void ClicarAvancar() = 0;
  virtual void OcultarMontandoTela() = 0;  // pnlMontandoTela
  // The wait state around a query-service request: pnlMontandoTela shown over the screen, Avançar
  // and Voltar disabled, lblMontandoTela's text replaced by Texto. Answers the text it replaced,
  // which TerminarEspera puts back (with both buttons enabled again and the panel hidden).
  virtual std::string IniciarEspera(const std::string& Texto) = 0;
  virtual void TerminarEspera(const std::string& TextoAnterior) = 0;

  // ---- Controls of the shown screen
  virtual int QuantidadeControles(int Grupo) const = 0;
  // Control -1 is the group control itself.
  virtual bool ControleVisivel(int Grupo, int Controle) const = 0;
  virtual void ExibirControle(int Grupo, int Controle, bool Visivel) = 0;
  virtual void HabilitarControle(int Grupo, int Controle, bool Habilitado) = 0;
  // Checked state of an item or button; in a radio group, whether the item is the selected one.
  virtual bool Marcado(int Grupo, int Controle) const = 0;
  // Checks or unchecks. In a radio group checking selects the item and unchecking clears the
  // selection when the item was selected; a radio button of a mixed box unchecks its siblings.
  virtual void Marcar(int Grupo, int Controle, bool Marcar) = 0;
  virtual int ItemSelecionado(int Grupo) const = 0;            // radio group: the selected item, -1 for none
  virtual bool BotaoRadio(int Grupo, int Controle) const = 0;  // mixed box: control is a radio button
  // Re-fits the group's height to its visible items and re-stacks the screen's groups.
  virtual void AjustarGrupo(int Grupo) = 0;
  // The control group g's builder made (a choice group, the index-data panel, a scanning panel);
  // nullptr when its type built none or outside the screen.
  virtual QObject* ControleGrupo(int Grupo) const = 0;
};

// The view of the running program, set by the main form; nullptr while there is none.
inline VisaoAssistente* gloVisaoAssistente = nullptr;

// Enables or disables the wizard's Voltar button, when the program has a screen.
inline void HabilitarVoltarAssistente(bool Habilitado) {
  if (gloVisaoAssistente) gloVisaoAssistente->HabilitarVoltar(Habilitado);
}

// That view; without one, a log line under Operacao says so and the answer is nullptr.
inline VisaoAssistente* VisaoAtual(const std::string& Operacao) {
  if (!gloVisaoAssistente) SalvarLog(Operacao, gloArquivoLog, "Nenhuma tela do assistente disponível.");
  return gloVisaoAssistente;
}
