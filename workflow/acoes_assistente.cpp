#include "workflow/acoes_assistente.h"

#include <filesystem>

#include "database/manutencao_db.h"
#include "foundation/pasta_programa.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/assistente.h"
#include "workflow/estado_conexao.h"
#include "workflow/rotinas_assistente.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

namespace {

// The option that owns an action, nullptr for indexes outside the tree.
TOpcao* opcaoDona(const TAcao& a) {
  if (!IndiceValido(a.Tela, gloTelas)) return nullptr;
  auto& grupos = gloTelas[static_cast<std::size_t>(a.Tela)].Grupos;
  if (!IndiceValido(a.Grupo, grupos)) return nullptr;
  auto& opcoes = grupos[static_cast<std::size_t>(a.Grupo)].Opcoes;
  if (!IndiceValido(a.Opcao, opcoes)) return nullptr;
  return &opcoes[static_cast<std::size_t>(a.Opcao)];
}

// The option an action of type 2, 3, 4, 6 or 7 acts on: the first one with the code CodigoOpcao
// on the action's own screen, groups and options in order.
struct Alvo {
  int Grupo = -1;
  int Opcao = -1;
  TGrupo* grupo = nullptr;
  TOpcao* opcao = nullptr;
};

bool localizarAlvo(const TAcao& a, Alvo& alvo) {
  if (!IndiceValido(a.Tela, gloTelas)) return false;
  auto& grupos = gloTelas[static_cast<std::size_t>(a.Tela)].Grupos;
  for (std::size_t g = 0; g < grupos.size(); ++g)
    for (std::size_t o = 0; o < grupos[g].Opcoes.size(); ++o)
      if (grupos[g].Opcoes[o].Codigo == a.Pro.CodigoOpcao) {
        alvo = {static_cast<int>(g), static_cast<int>(o), &grupos[g], &grupos[g].Opcoes[o]};
        return true;
      }
  return false;
}

// The first visible control of a group, -1 for none.
int primeiroVisivel(const VisaoAssistente& v, int grupo) {
  const int n = v.QuantidadeControles(grupo);
  for (int i = 0; i < n; ++i)
    if (v.ControleVisivel(grupo, i)) return i;
  return -1;
}

void AcaoMensagem(const TAcao& a) {
  const TOpcao* dona = opcaoDona(a);
  if (!dona || !dona->Selecionada) return;
  std::string resposta;
  MostraDialogo(nullptr, kCaptionAtencao, a.Pro.Mensagem, {bdOk}, idInformacao, resposta);
}

void AcaoMostrarTela(const TAcao& a) {
  if (IndiceValido(a.Tela, gloTelas)) MostrarTela(gloTelas[static_cast<std::size_t>(a.Tela)]);
}

void AcaoOcultarOpcao(const TAcao& a) {
  Alvo alvo;
  if (!localizarAlvo(a, alvo)) return;
  VisaoAssistente* v = VisaoAtual("AcaoOcultarOpcao");
  if (v) {
    const std::string tipo = MaiusculasAscii(alvo.grupo->Tipo);
    const int g = alvo.Grupo, o = alvo.Opcao;
    if (tipo == "MIX 1R..NC") {
      v->ExibirControle(g, o, false);
      v->AjustarGrupo(g);
    } else if (tipo == "CHECK") {
      v->ExibirControle(g, o, false);
      v->Marcar(g, o, false);
      v->AjustarGrupo(g);
    } else if (tipo == "RADIO") {
      const bool eraSelecionado = v->ItemSelecionado(g) == o;
      v->ExibirControle(g, o, false);
      v->Marcar(g, o, false);
      v->AjustarGrupo(g);
      if (eraSelecionado) {
        const int primeiro = primeiroVisivel(*v, g);
        if (primeiro >= 0) v->Marcar(g, primeiro, true);
      }
    }
  }
  alvo.opcao->Visivel = false;
  alvo.opcao->Selecionada = false;
}

void AcaoExibirOpcao(const TAcao& a) {
  Alvo alvo;
  if (!localizarAlvo(a, alvo)) return;
  VisaoAssistente* v = VisaoAtual("AcaoExibirOpcao");
  if (v) {
    const std::string tipo = MaiusculasAscii(alvo.grupo->Tipo);
    const int g = alvo.Grupo, o = alvo.Opcao;
    if (tipo == "MIX 1R..NC") {
      v->ExibirControle(g, o, true);
      v->AjustarGrupo(g);
      if (v->BotaoRadio(g, o)) {
        const int primeiro = primeiroVisivel(*v, g);
        if (primeiro >= 0) {
          v->Marcar(g, primeiro, true);
          OpcaoClick(g, primeiro);
        }
      }
    } else if (tipo == "CHECK") {
      v->ExibirControle(g, o, true);
      v->HabilitarControle(g, o, true);
      v->AjustarGrupo(g);
    } else if (tipo == "RADIO") {
      v->ExibirControle(g, o, true);
      v->HabilitarControle(g, o, true);
      v->AjustarGrupo(g);
      const int primeiro = primeiroVisivel(*v, g);
      if (primeiro >= 0) v->Marcar(g, primeiro, true);
    }
  }
  alvo.opcao->Visivel = true;
}

// Runs with gloReaplicandoSelecao set once the target is found, so that the click that the change
// causes does not toggle again.
void AcaoInverterOpcao(const TAcao& a) {
  Alvo alvo;
  if (!localizarAlvo(a, alvo)) return;
  gloReaplicandoSelecao = true;
  VisaoAssistente* v = VisaoAtual("AcaoInverterOpcao");
  if (!v) return;
  const std::string tipo = MaiusculasAscii(alvo.grupo->Tipo);
  const int g = alvo.Grupo, o = alvo.Opcao;
  TOpcao* dona = opcaoDona(a);
  if (tipo == "CHECK") {
    // The owning option's item is read at its position inside the target's group.
    if (a.Opcao < 0 || a.Opcao >= v->QuantidadeControles(g)) {
      SalvarLog(
          "AcaoInverterOpcao", gloArquivoLog,
          "Item " + std::to_string(a.Opcao) + " fora do grupo da opção " + std::to_string(a.Pro.CodigoOpcao) + ".");
      return;
    }
    const bool novo = !v->Marcado(g, a.Opcao);
    v->Marcar(g, o, novo);
    OpcaoClick(g);  // the group's click event of the changed item
    if (dona) dona->Selecionada = !novo;
    alvo.opcao->Selecionada = novo;
  } else if (tipo == "RADIO") {
    v->Marcar(g, o, true);
    OpcaoClick(g);
    if (dona) dona->Selecionada = v->ItemSelecionado(g) == a.Opcao;
  }
}

void AcaoHabilitarOpcao(const TAcao& a, bool habilitar) {
  Alvo alvo;
  if (!localizarAlvo(a, alvo)) return;
  if (VisaoAssistente* v = VisaoAtual(habilitar ? "AcaoHabilitarOpcao" : "AcaoDesabilitarOpcao")) {
    v->HabilitarControle(alvo.Grupo, alvo.Opcao, habilitar);
    if (!habilitar) v->Marcar(alvo.Grupo, alvo.Opcao, false);
  }
  if (!habilitar) alvo.opcao->Selecionada = false;
}

const char* const kModelosContrato[] = {"001.zlt", "002.zlt", "003.zlt", "004.zlt", "005.zlt"};

void PreencherContratoVexa(const TAcao& a) {
  ReconectarServidorDB();
  gloTipoContrato = a.Pro.TelaDestino;
  const bool tipoConhecido = gloTipoContrato >= 0 && gloTipoContrato <= 4;
  if (tipoConhecido) gloArquivoContrato = gloDiretorioExe + kModelosContrato[gloTipoContrato];
  std::error_code ec;
  // A kind outside 0 to 4 has no template of its own: it counts as a missing one.
  if (!tipoConhecido || !std::filesystem::is_regular_file(gloArquivoContrato, ec)) {
    std::string resposta;
    MostraDialogo(nullptr, kCaptionAtencao, kMensagemContratoAusente, {bdOk}, idInformacao, resposta);
    return;
  }
  if (!PreencherContratoAssistente(
          {gloTipoContrato, gloArquivoContrato, ChaveDados, gloConexaoOnline, gloDiretorioTemp}))
    return;
  CriarThreadEnviarContratos();
  if (gloTopo != 0) ReiniciarAssistente("PreencherContratoVexa");
}

}  // namespace

void ExecutarAcao(const TAcao& Acao) {
  switch (Acao.Acao) {
    case 0:
      AcaoMensagem(Acao);
      break;
    case 1:
      AcaoMostrarTela(Acao);
      break;
    case 2:
      AcaoOcultarOpcao(Acao);
      break;
    case 3:
      AcaoExibirOpcao(Acao);
      break;
    case 4:
      // A toggle inside a toggle (or inside the layout pass) is skipped; only the run that set the
      // flag clears it again, so an inner action cannot open the way for another round.
      if (gloReaplicandoSelecao) break;
      AcaoInverterOpcao(Acao);
      gloReaplicandoSelecao = false;
      break;
    case 5:
      ValidarTelaAssistente(Acao);
      break;
    case 6:
      AcaoHabilitarOpcao(Acao, true);
      break;
    case 7:
      AcaoHabilitarOpcao(Acao, false);
      break;
    case 8:
      PreencherContratoVexa(Acao);
      break;
    default:
      break;
  }
}
