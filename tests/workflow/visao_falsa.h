#pragma once
// A screen of the wizard without widgets: it keeps for every group of the shown screen what the
// main form's controls would hold (visible, enabled, checked, the selected radio item) and counts
// what the engine asked of the main form.
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

class VisaoFalsa : public VisaoAssistente {
 public:
  struct Controle {
    bool visivel = true;
    bool habilitado = true;
    bool marcado = false;
    bool radio = false;  // a radio-group item or a radio button of a mixed box
  };
  struct Grupo {
    std::string tipo;  // upper case
    bool visivel = true;
    int selecionado = -1;  // radio group
    std::vector<Controle> controles;
    int ajustes = 0;
  };

  // Builds the controls as the group builder does: a radio group with item 0 selected, a check
  // group with nothing checked, a mixed box with its first radio button checked (an option of
  // another kind gets a hidden placeholder), every item shown whatever its option's Visivel says
  // (the options' actions hide them again).
  void MostrarTela(const TTela& Tela) override {
    telasMostradas.push_back(Tela.Codigo);
    grupos.clear();
    for (const TGrupo& g : Tela.Grupos) {
      Grupo novo;
      novo.tipo = g.Tipo;
      std::transform(novo.tipo.begin(), novo.tipo.end(), novo.tipo.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      bool radioMarcado = false;
      for (const TOpcao& o : g.Opcoes) {
        Controle c;
        c.radio = novo.tipo == "RADIO";
        if (novo.tipo == "MIX 1R..NC") {
          c.radio = o.TipoMix == "RADIO";
          if (o.TipoMix != "RADIO" && o.TipoMix != "CHECK") c.visivel = false;
          if (c.radio && !radioMarcado) c.marcado = radioMarcado = true;
        }
        novo.controles.push_back(c);
      }
      if (novo.tipo == "RADIO" && !novo.controles.empty()) novo.selecionado = 0;
      grupos.push_back(novo);
    }
  }
  void MostrarLink(const std::string& Link) override { links.push_back(Link); }
  void AjustarLayout() override { ++layouts; }
  void HabilitarAvancar(bool h) override { avancar = h; }
  void HabilitarVoltar(bool h) override { voltar = h; }
  void ClicarAvancar() override { ++avancos; }
  void OcultarMontandoTela() override { ++montandoOcultado; }
  std::string IniciarEspera(const std::string& Texto) override {
    esperas.push_back(Texto);
    avancar = voltar = false;
    const std::string anterior = rotuloMontando;
    rotuloMontando = Texto;
    return anterior;
  }
  void TerminarEspera(const std::string& TextoAnterior) override {
    rotuloMontando = TextoAnterior;
    avancar = voltar = true;
  }
  QObject* ControleGrupo(int g) const override {
    return g >= 0 && g < static_cast<int>(paineis.size()) ? paineis[static_cast<std::size_t>(g)] : nullptr;
  }

  int QuantidadeControles(int g) const override { return valido(g) ? static_cast<int>(grupos[g].controles.size()) : 0; }
  bool ControleVisivel(int g, int c) const override {
    if (!valido(g)) return false;
    if (c == -1) return grupos[g].visivel;
    return valido(g, c) && grupos[g].controles[c].visivel;
  }
  void ExibirControle(int g, int c, bool v) override {
    if (valido(g, c)) grupos[g].controles[c].visivel = v;
  }
  void HabilitarControle(int g, int c, bool h) override {
    if (valido(g, c)) grupos[g].controles[c].habilitado = h;
  }
  bool Marcado(int g, int c) const override {
    if (!valido(g, c)) return false;
    if (grupos[g].tipo == "RADIO") return grupos[g].selecionado == c;
    return grupos[g].controles[c].marcado;
  }
  void Marcar(int g, int c, bool m) override {
    if (!valido(g, c)) return;
    Grupo& grupo = grupos[g];
    if (grupo.tipo == "RADIO") {
      if (m)
        grupo.selecionado = c;
      else if (grupo.selecionado == c)
        grupo.selecionado = -1;
      return;
    }
    if (m && grupo.controles[c].radio)
      for (Controle& outro : grupo.controles)
        if (outro.radio) outro.marcado = false;
    grupo.controles[c].marcado = m;
  }
  int ItemSelecionado(int g) const override {
    if (!valido(g)) return -1;
    if (grupos[g].tipo == "RADIO") return grupos[g].selecionado;
    // A mixed box: its first checked radio button.
    for (std::size_t c = 0; c < grupos[g].controles.size(); ++c)
      if (grupos[g].controles[c].radio && grupos[g].controles[c].marcado) return static_cast<int>(c);
    return -1;
  }
  bool BotaoRadio(int g, int c) const override { return valido(g, c) && grupos[g].controles[c].radio; }
  void AjustarGrupo(int g) override {
    if (!valido(g)) return;
    ++grupos[g].ajustes;
    grupos[g].visivel = std::any_of(grupos[g].controles.begin(), grupos[g].controles.end(),
                                    [](const Controle& c) { return c.visivel; });
  }

  // The operator's click: the control changes, then its click handler runs.
  void Clicar(int g, int c, bool marcar = true) {
    Marcar(g, c, marcar);
    OpcaoClick(g, grupos[static_cast<std::size_t>(g)].tipo == "MIX 1R..NC" ? c : -1);
  }

  std::vector<Grupo> grupos;
  std::vector<int> telasMostradas;
  std::vector<std::string> links;
  int layouts = 0;
  int montandoOcultado = 0;
  bool avancar = false;
  bool voltar = false;
  int avancos = 0;                   // Avançar clicked by the program
  std::vector<std::string> esperas;  // the wait texts shown, in order
  std::string rotuloMontando = "Montando Tela. Favor aguardar...";
  std::vector<QWidget*> paineis;  // a test's real group controls, by group

 private:
  bool valido(int g) const { return g >= 0 && g < static_cast<int>(grupos.size()); }
  bool valido(int g, int c) const { return valido(g) && c >= 0 && c < static_cast<int>(grupos[g].controles.size()); }
};
