/*
 * Moves the wizard between screens, keeps what the customer selected on each, and throws the
 * service in progress away when it is restarted or the database session was made again. The
 * screens live in gloTelas, the history in gloSequencia with gloTopo as the current position; a
 * history entry holds a screen number and, per group, slots with the selected option indexes, -1
 * marking a free slot. A click reads the controls through the view, updates both the option flags
 * and the slots, then runs the option's actions. VerificarConexao leads to DescartarPacote, which
 * ends in the same restart as the new-customer button.
 */
#include "workflow/untZaltorFuncoes.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/process_end.h"
#include "workflow/acoes_assistente.h"
#include "workflow/atendimento_descartado.h"
#include "workflow/limpeza_pasta_trabalho.h"
#include "workflow/visao_assistente.h"

namespace {

// Null when gloTopo lies outside the history, which is the case while gloSequencia is empty. The
// pointer goes into gloSequencia, so it must not be kept across a change of that container's size.
TSequenciaZaltor* entradaAtual() {
  if (gloTopo < 0 || gloTopo >= static_cast<int>(gloSequencia.size())) return nullptr;
  return &gloSequencia[static_cast<std::size_t>(gloTopo)];
}

// Runs the option's actions in order, except the types the caller names.
void executarAcoes(const TOpcao& opcao, bool exceto1, bool exceto8) {
  const std::vector<TAcao> acoes = opcao.Acoes;  // an action may show the screen again
  for (const TAcao& a : acoes) {
    if ((exceto1 && a.Acao == 1) || (exceto8 && a.Acao == 8)) continue;
    ExecutarAcao(a);
  }
}

}  // namespace

// ---- Selection slots ----------------------------------------------------------------------

void MarcarOpcao(TGrupoSeq& Grupo, int Opcao) {
  // An option already present is not entered twice, and with no free slot nothing changes. Slots
  // fill from the front, so a slot's position is not the option's index: marking option 2 in
  // {0,-1,-1} gives {0,2,-1}.
  auto& s = Grupo.Opcoes;
  if (std::find(s.begin(), s.end(), Opcao) != s.end()) return;
  auto livre = std::find(s.begin(), s.end(), -1);
  if (livre != s.end()) *livre = Opcao;
}

void DesmarcarOpcao(TGrupoSeq& Grupo, int Opcao) {
  auto& s = Grupo.Opcoes;
  auto it = std::find(s.begin(), s.end(), Opcao);
  // The slot is freed in place without moving the others, so {0,2,-1} without 0 becomes {-1,2,-1},
  // and the next option marked takes the first slot.
  if (it != s.end()) *it = -1;
}

std::string CompararSelecao(const std::vector<int>& A, const std::vector<int>& B) {
  // Lists the values only A has, then those only B has, whatever their slots: {0,2,-1} against
  // {2,1,-1} gives "(0;1;)", and equal selections give "()".
  std::string r = "(";
  auto faltas = [&r](const std::vector<int>& de, const std::vector<int>& em) {
    for (int v : de)
      if (v != -1 && std::find(em.begin(), em.end(), v) == em.end()) r += std::to_string(v) + ";";
  };
  faltas(A, B);
  faltas(B, A);
  return r + ")";
}

int PrimeiraDiferenca(const std::string& Comparacao) {
  const auto abre = Comparacao.find('(');
  const auto fim = Comparacao.find(';');
  // Equal selections, "()", hold no semicolon and end here with -1; "(0;1;)" gives 0, the number
  // between the parenthesis and the first semicolon.
  if (abre == std::string::npos || fim == std::string::npos || fim < abre) return -1;
  try {
    return std::stoi(Comparacao.substr(abre + 1, fim - abre - 1));
  } catch (const std::exception&) {
    return -1;
  }
}

int PosicaoOcorrencia(const std::string& Procura, const std::string& Texto, int N) {
  const QString procura = QString::fromStdString(Procura);
  const QString texto = QString::fromStdString(Texto);
  // Answers the 1-based position of the Nth occurrence, counted in QString's UTF-16 units rather
  // than bytes, and 0 when there is none. For ";" in "a;b;c" with N = 2 the matches are at indexes
  // 1 and 3, so the answer is 4.
  if (N < 1 || procura.isEmpty()) return 0;
  qsizetype inicio = 0;             // where the search goes on
  qsizetype limite = texto.size();  // where it ends
  qsizetype posicao = -1;
  for (int n = 0; n < N; ++n) {
    const qsizetype p = texto.indexOf(procura, inicio);
    if (p < 0 || p + procura.size() > limite) return 0;
    posicao = p;
    inicio = p + procura.size();
    // From the second occurrence on, a match must end within 255 units of the end of the previous
    // one; one farther away counts as not found. The first may lie anywhere.
    limite = std::min(texto.size(), inicio + 255);
  }
  return static_cast<int>(posicao) + 1;
}

void IniciarSelecao() {
  TSequenciaZaltor* entrada = entradaAtual();
  if (!entrada) return;
  // The old slots go before the lookup, so a screen that is not found leaves the entry without
  // groups, and OpcaoClick then ignores clicks on it.
  entrada->Grupos.clear();
  const int t = LocalizarTela(entrada->Tela);
  if (t < 0) {
    SalvarLog("IniciarSelecao", gloArquivoLog, "Tela " + std::to_string(entrada->Tela) + " não encontrada.");
    return;
  }
  const TTela& tela = gloTelas[static_cast<std::size_t>(t)];
  entrada->Grupos.resize(tela.Grupos.size());
  for (std::size_t g = 0; g < tela.Grupos.size(); ++g) {
    const auto& opcoes = tela.Grupos[g].Opcoes;
    // One slot per option, all free, so there is room even with every option marked. Preselected
    // options 1 and 3 of four give {1,3,-1,-1}.
    entrada->Grupos[g].Opcoes.assign(opcoes.size(), -1);
    for (std::size_t o = 0; o < opcoes.size(); ++o) {
      if (opcoes[o].Selecionada)
        MarcarOpcao(entrada->Grupos[g], static_cast<int>(o));
      else
        DesmarcarOpcao(entrada->Grupos[g], static_cast<int>(o));
    }
  }
}

// ---- Screens of the history -----------------------------------------------------------------

int TelaAtual() {
  const TSequenciaZaltor* entrada = entradaAtual();
  return entrada ? LocalizarTela(entrada->Tela) : -1;
}

void MostrarTela(const TTela& Tela) {
  if (VisaoAssistente* v = VisaoAtual("MostrarTela")) v->MostrarTela(Tela);
}

bool MudarTela(int TelaDestino) {
  // Looked up before the history moves, so an unknown destination leaves the position and the
  // selections as they were.
  const int t = LocalizarTela(TelaDestino);
  if (t < 0) {
    SalvarLog("MudarTela", gloArquivoLog, "Tela " + std::to_string(TelaDestino) + " não encontrada.");
    return false;
  }
  AvancarSequencia(TelaDestino);
  // Must follow AvancarSequencia, because it fills the entry gloTopo points at.
  IniciarSelecao();
  MostrarTela(gloTelas[static_cast<std::size_t>(t)]);
  return true;
}

bool VoltarTela() {
  // The history moves before the lookup, so a false answer does not undo the step. IniciarSelecao
  // is not called here, so the slots are not reset to the screen's preselection.
  VoltarSequencia();
  const int t = TelaAtual();
  if (t < 0) {
    SalvarLog("VoltarTela", gloArquivoLog, "Tela da posição " + std::to_string(gloTopo) + " não encontrada.");
    return false;
  }
  MostrarTela(gloTelas[static_cast<std::size_t>(t)]);
  return true;
}

void AvancarAssistente() {
  if (VisaoAssistente* v = VisaoAtual("AvancarAssistente")) v->ClicarAvancar();
}

// ---- Option click ---------------------------------------------------------------------------

void OpcaoClick(int Grupo, int Controle) {
  VisaoAssistente* v = VisaoAtual("OpcaoClick");
  TSequenciaZaltor* entrada = entradaAtual();
  const int t = TelaAtual();
  if (!v || !entrada || t < 0) return;
  TTela& tela = gloTelas[static_cast<std::size_t>(t)];
  // Both sides are checked because the entry's groups are built separately by IniciarSelecao and
  // may be empty while the screen has some.
  if (!IndiceValido(Grupo, tela.Grupos) || !IndiceValido(Grupo, entrada->Grupos)) return;
  TGrupo& grupo = tela.Grupos[static_cast<std::size_t>(Grupo)];
  TGrupoSeq& selecao = entrada->Grupos[static_cast<std::size_t>(Grupo)];
  auto& opcoes = grupo.Opcoes;
  const int quantidade = static_cast<int>(opcoes.size());
  const std::string tipo = MaiusculasAscii(grupo.Tipo);

  if (tipo == "RADIO") {
    if (!v->ControleVisivel(Grupo, -1)) return;
    const int escolhida = v->ItemSelecionado(Grupo);
    // Only one option can hold, so every flag is cleared first and slot 0 alone carries the
    // choice; without a valid item it becomes -1.
    for (TOpcao& o : opcoes) o.Selecionada = false;
    if (selecao.Opcoes.empty()) return;
    if (escolhida < 0 || escolhida >= quantidade) {
      selecao.Opcoes[0] = -1;
      return;
    }
    opcoes[static_cast<std::size_t>(escolhida)].Selecionada = true;
    selecao.Opcoes[0] = escolhida;
    executarAcoes(opcoes[static_cast<std::size_t>(escolhida)], true, true);
  } else if (tipo == "MIX 1R..NC") {
    if (!v->ControleVisivel(Grupo, Controle)) return;
    // The view may show fewer controls than the group has options; only indexes present on both
    // sides are visited.
    const int controles = std::min(quantidade, v->QuantidadeControles(Grupo));
    for (int i = 0; i < controles; ++i) {
      TOpcao& o = opcoes[static_cast<std::size_t>(i)];
      if (v->Marcado(Grupo, i) && v->ControleVisivel(Grupo, i)) {
        o.Selecionada = true;
        MarcarOpcao(selecao, i);
        // Runs for each control that is marked and visible, not just the clicked one. Type 1
        // actions are left out, and type 8 actions too when the control is a radio button.
        executarAcoes(o, true, v->BotaoRadio(Grupo, i));
      } else {
        o.Selecionada = false;
        DesmarcarOpcao(selecao, i);
      }
    }
  } else if (tipo == "CHECK") {
    if (!v->ControleVisivel(Grupo, -1)) return;
    // Copied before the loop, as the reference to find the item this click changed.
    const std::vector<int> anterior = selecao.Opcoes;
    const int itens = std::min(quantidade, v->QuantidadeControles(Grupo));
    for (int j = 0; j < itens; ++j) {
      TOpcao& o = opcoes[static_cast<std::size_t>(j)];
      o.Selecionada = v->Marcado(Grupo, j);
      if (o.Selecionada)
        MarcarOpcao(selecao, j);
      else
        DesmarcarOpcao(selecao, j);
      // The slots are updated up to j, so the first difference is j exactly when item j changed.
      // With {0,-1,-1} before and item 2 now checked, j = 0 and 1 give -1 and j = 2 gives "(2;)".
      // Unchecking runs the actions as well.
      if (PrimeiraDiferenca(CompararSelecao(anterior, selecao.Opcoes)) == j) {
        executarAcoes(o, true, false);
        break;
      }
    }
  }
}

// ---- Restart and discard --------------------------------------------------------------------

void ReiniciarAssistente(const std::string& Operacao) {
  try {
    VisaoAssistente* v = VisaoAtual(Operacao);
    if (!v) return;
    gloTopo = 0;
    // The screen is written into entry 0, so the history needs at least one entry, and
    // IniciarSelecao needs both gloTopo and the screen number set.
    if (gloSequencia.empty()) gloSequencia.resize(1);
    gloSequencia[0].Tela = gloTelaInicial;
    IniciarSelecao();
    const int t = LocalizarTela(gloTelaInicial);
    if (t < 0) throw std::runtime_error("Tela inicial " + std::to_string(gloTelaInicial) + " não encontrada.");
    const TTela& tela = gloTelas[static_cast<std::size_t>(t)];
    v->MostrarTela(tela);
    v->MostrarLink(tela.Link);
    v->AjustarLayout();
    v->HabilitarAvancar(true);
    v->HabilitarVoltar(false);
  } catch (const os::ProcessEndRequested&) {
    // Let through ahead of the general handler, so a request to end the process is not taken for a
    // failed restart.
    throw;
  } catch (const std::exception& e) {
    SalvarLog(Operacao, gloArquivoLog, e.what());
  }
  // The next customer starts without the last one's files.
  LimparPastaTrabalhoCliente();
}

void ButtonNovoClienteClick() {
  // At the first position there is nothing to go back from, so neither the screen nor the work
  // folder is touched.
  if (gloTopo == 0) return;
  ReiniciarAssistente("ButtonNovoClienteClick");
}

void DescartarPacote() {
  try {
    const std::string donoSQL = TextoSQL(NomeComputador());
    std::string r;

    ReconectarServidorDB();
    auto q = CriarQueryDB("qryDescartarPacote");
    ConsultarDB(nullptr, "SELECT pac_id FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + donoSQL,
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    if (r == "True") {
      std::vector<std::int64_t> pacotes;
      // The ids are collected before any delete, so the walk over q is finished when
      // ReconectarServidorDB and AlterarDB run.
      for (q->first(); !q->eof(); q->next()) pacotes.push_back(q->fieldByName("pac_id").asLargeInt());
      for (std::int64_t id : pacotes) {
        ReconectarServidorDB();
        AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados,
                  "DELETE FROM tab_acessos WHERE pac_id = " + std::to_string(id), r);
      }
    }

    ReconectarServidorDB();
    // The order matters: the packages go first, so the two "not in" deletes find their marketing
    // and access rows orphaned. Those two have no owner condition and also remove orphans of other
    // computers.
    AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados,
              "DELETE FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + donoSQL + ";" +
                  "DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + donoSQL + ";" +
                  "DELETE FROM tab_acao_marketing WHERE amk_pacote not in (SELECT pac_id FROM tab_pacotes) ;" +
                  "DELETE FROM tab_acessos WHERE pac_id not in (SELECT pac_id FROM tab_pacotes) ;" +
                  "DELETE FROM tab_reserva WHERE res_id <> 0 AND res_computador = " + donoSQL + ";",
              r);
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    // The next restart discards again.
    SalvarLog("DescartarPacote", gloArquivoLog, e.what());
  }
  // A session made again meanwhile has nothing more to discard.
  SessaoRestabelecidaDB();
  // Outside the try block, so the wizard restarts even when the deletes failed and were logged.
  ButtonNovoClienteClick();
}

bool VerificarConexao() {
  try {
    // A session made again inside an earlier statement's retry counts as well.
    const bool agora = ReconectarServidorDB() == 1;
    // SessaoRestabelecidaDB stands first in the condition, so it is called even when agora is
    // already true.
    if (!SessaoRestabelecidaDB() && !agora) return false;
    // What the operator loses is read first, and told once the wizard stands at its start again.
    std::string dono;
    ObterNomeComputador(dono);
    // Taken before DescartarPacote, whose restart sets gloTopo back to 0.
    const bool emAndamento = gloTopo > 0;
    const AtendimentoAberto aberto = LerAtendimentoAberto(dono, "VerificarConexao");
    DescartarPacote();
    if (VisaoAssistente* v = VisaoAtual("VerificarConexao")) v->OcultarMontandoTela();
    if (emAndamento || !aberto.Vazio())
      AvisarAtendimentoDescartado(
          "VerificarConexao",
          "A comunicação com o servidor de digitalização \"" + gloServidorDB + "\" foi restabelecida.", aberto);
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    SalvarLog("VerificarConexao", gloArquivoLog, e.what());
  }
  return true;
}
