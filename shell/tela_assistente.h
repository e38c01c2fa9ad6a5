#pragma once
// The wizard's screen on the main form: builds each screen's groups into the screen area, hands
// the operator's clicks on options to the wizard engine, re-fits and re-stacks the groups, and
// lays the form out to its size (the form's resize handler). The main form creates one and it
// stands as gloVisaoAssistente for as long as the form lives.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "workflow/visao_assistente.h"

class TfrmZaltorQZ;
class TGrupoEscolha;

class TTelaAssistente : public QObject, public VisaoAssistente {
 public:
  // Reinicializar initialises the station again when the first screen finds the connection
  // changed; empty: Inicializar.
  explicit TTelaAssistente(TfrmZaltorQZ* Form, std::function<void()> Reinicializar = {});
  ~TTelaAssistente() override;

  void MostrarTela(const TTela& Tela) override;
  void MostrarLink(const std::string& Link) override;
  void AjustarLayout() override;
  void HabilitarAvancar(bool Habilitado) override;
  void HabilitarVoltar(bool Habilitado) override;
  void ClicarAvancar() override;
  void OcultarMontandoTela() override;
  std::string IniciarEspera(const std::string& Texto) override;
  void TerminarEspera(const std::string& TextoAnterior) override;
  int QuantidadeControles(int Grupo) const override;
  bool ControleVisivel(int Grupo, int Controle) const override;
  void ExibirControle(int Grupo, int Controle, bool Visivel) override;
  void HabilitarControle(int Grupo, int Controle, bool Habilitado) override;
  bool Marcado(int Grupo, int Controle) const override;
  void Marcar(int Grupo, int Controle, bool Marcar) override;
  int ItemSelecionado(int Grupo) const override;
  bool BotaoRadio(int Grupo, int Controle) const override;
  void AjustarGrupo(int Grupo) override;
  QObject* ControleGrupo(int g) const override { return Grupo(g); }

  // The layout pass; Sender is what caused it (the form, or the button that moved the wizard),
  // and the status line is written for it at the end.
  void FormResize(QObject* Sender);

  // The control of group g of the shown screen; nullptr when its type built none.
  QWidget* Grupo(int g) const;
  // The screen area's group controls in group order (the groups that built one).
  std::vector<QWidget*> Componentes() const;

 protected:
  bool eventFilter(QObject* Objeto, QEvent* Evento) override;

 private:
  TGrupoEscolha* escolha(int g) const;
  void reempilhar();

  TfrmZaltorQZ* form_;
  std::function<void()> reinicializar_;
  std::vector<QPointer<QWidget>> grupos_;
  int profundidadeLayout_ = 0;
  unsigned geracaoTela_ = 0;  // counts the screens built; a change inside a build abandons it
};
