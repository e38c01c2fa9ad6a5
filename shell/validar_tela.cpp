/*
 * Decides whether the operator may leave the current wizard screen, and stores what was entered
 * before moving on. AcaoValidarTela picks a check by the type of the action's group; a check
 * either refuses with a message and answers false, or writes to the open package and moves to the
 * action's destination screen. Some database failures show a message and keep the operator on the
 * screen, others go through exigir and end the program. The checks read their rules from shared
 * globals, which the installed routine refreshes just before each run.
 */
#include "shell/validar_tela.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <algorithm>
#include <cctype>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/rotinas.h"
#include "foundation/texto.h"
#include "foundation/untConsultarWEB.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/grupos/acessos_indexador.h"
#include "shell/grupos/apoio_grupos.h"
#include "shell/grupos/configurar_pdv.h"
#include "shell/grupos/grupo_acao_marketing.h"
#include "shell/grupos/grupo_indexador.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/lista_documentos.h"
#include "workflow/operador.h"
#include "workflow/pacote_aberto.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

using namespace indexador;

namespace {

// A null, hidden or disabled widget is skipped, so callers can pass whatever the panel lookup gave
// them.
void focar(QWidget* w) {
  if (w && !w->isHidden() && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
}

// A failed check: its message, the focus on its field, no move.
bool recusar(const std::string& mensagem, QWidget* foco = nullptr) {
  AvisarAssistente(mensagem);
  focar(foco);
  return false;
}

// "O Atributo "<caption> <label>" é de preenchimento obrigatório."
std::string mensagemAcesso(const std::string& complemento) {
  std::string nome = gloParametrosIndexador.CaptionMsisdn;
  if (!complemento.empty()) nome += " " + complemento;
  return "O Atributo \"" + nome + "\" é de preenchimento obrigatório.";
}

// The lines of the access list as a memo counts them: a last line break starts no line.
QStringList linhasLista(const TListaAcessos* lista) {
  // "111\n222\n" splits into three parts and counts as two lines, while a lone line break counts
  // as one empty line. The even-number test in validarIndexador depends on this count.
  if (!lista) return {};
  const QString t = lista->toPlainText();
  if (t.isEmpty()) return {};
  QStringList linhas = t.split(QLatin1Char('\n'));
  if (linhas.size() > 1 && linhas.back().isEmpty()) linhas.removeLast();
  return linhas;
}

// The answer is that of MudarTela, so a check whose tests all pass still answers false when the
// change of screen does.
bool moverAdiante(const TAcao& Acao) { return MudarTela(Acao.Pro.TelaDestino); }

// The open package row for a write whose failure leaves the operator on the screen.
bool pacoteOuAviso(std::int64_t& id) {
  // The text "True" means success; anything else is the error text and is shown as it stands. id
  // may be used only after an answer of true.
  const std::string r = LerPacoteAberto(id);
  if (r == "True") return true;
  AvisarAssistente(r);
  return false;
}

// A write whose failure leaves the operator on the screen; answers whether it worked.
bool gravarOuAviso(const std::string& sql) {
  const std::string r = AlterarPacote(sql);
  if (r == "True") return true;
  AvisarAssistente(r);
  return false;
}

// A database step whose failure ends the program.
void exigir(const std::string& r) {
  if (r != "True") FalhaFatalBancoAssistente("AcaoValidarTela", r);
}

// For writes that cannot go on without a package: id is returned only once exigir has accepted the
// read.
std::int64_t pacoteOuFim() {
  std::int64_t id = 0;
  exigir(LerPacoteAberto(id));
  return id;
}

// "UPDATE tab_pacotes SET pac_cpfcnpj = ..., pac_ad_acesso = ..., pac_ad_protocolo = ..., pac_adicional = 0"
std::string atualizacaoAdicional(std::int64_t id, const std::string& cpfCnpj, const std::string& acesso,
                                 const std::string& protocolo) {
  // The protocol is not quoted because ProtocoloSQL gives bare digits or NULL; the other two
  // values go in as text literals from TextoSQL.
  return "UPDATE tab_pacotes    SET pac_cpfcnpj = " + TextoSQL(cpfCnpj) + "     , pac_ad_acesso = " + TextoSQL(acesso) +
         "     , pac_ad_protocolo = " + ProtocoloSQL(protocolo) + "     , pac_adicional = 0" +
         " WHERE pac_id = " + std::to_string(id);
}

// ---- INDEXADOR

bool validarCanal(const TAcao& Acao, TGrupoIndexador* p) {
  // What is required depends on the channel: A needs just the agent's code and writes nothing, V
  // and D need an 11-character code plus a list choice, and X also takes a typed name that is not
  // in the list. Another channel answers false without a message.
  QWidget* agente = p->Componente(edtCodigoAgente);
  const std::string codigo = Aparar(TextoEdit(agente));
  QComboBox* lista = p->ListaPDV();
  // An editable combo box can keep its current index while the operator types over the text, so
  // the text is compared with the item to tell a real choice from typed input.
  const bool selecionada =
      lista && lista->currentIndex() >= 0 && lista->currentText() == lista->itemText(lista->currentIndex());
  const std::string canal = gloTipoCanal;

  // The connection is tested before the package is touched; throughout these checks a true answer
  // from VerificarConexao means stop.
  auto gravar = [&](const std::string& auxiliar) {
    if (VerificarConexao()) return false;
    const std::int64_t id = pacoteOuFim();
    exigir(AlterarPacote("UPDATE tab_pacotes SET pac_pdv = " + TextoSQL(codigo) +
                         ", pac_codigo_auxiliar = " + TextoSQL(auxiliar) + " WHERE pac_id = " + std::to_string(id)));
    return moverAdiante(Acao);
  };
  // Gives the code in front of the first hyphen: "123-Loja" gives "123", and a text without a
  // hyphen comes back whole. It uses lista unchecked, so it may be called only when selecionada is
  // true.
  auto antesDoHifen = [&] {
    const std::string t = Aparar(lista->currentText().toStdString());
    return t.substr(0, t.find('-'));
  };

  if (canal == "A") {
    if (!codigo.empty()) return moverAdiante(Acao);
    return recusar("O Atributo \"Código do Agente Credenciado\" é de preenchimento obrigatório.", agente);
  }
  if (canal == "V" || canal == "D") {
    if (codigo.size() == 11 && selecionada) return gravar(antesDoHifen());
    return recusar(
        canal == "V" ? "O Atributo \"Código de Varejista\" ou a \"Lista de Promotores\" é de preenchimento obrigatório."
                     : "O Atributo \"Código do Distribuidor\" ou a \"Lista de PDVs\" é de preenchimento obrigatório.",
        agente);
  }
  if (canal == "X") {
    if (!codigo.empty() && selecionada) return gravar(antesDoHifen());
    // Reached when no listed item is chosen. A typed name is then registered with the service
    // before the package is written.
    const std::string digitado = lista ? Aparar(lista->currentText().toStdString()) : std::string();
    if (!codigo.empty() && !digitado.empty()) {
      VisaoAssistente* v = gloVisaoAssistente;
      // IniciarEspera answers the previous waiting text, which is handed back to TerminarEspera
      // after the request. Both calls depend on a view being present; the request itself does not.
      const std::string anterior = v ? v->IniciarEspera(kEsperaIncluirPDV) : std::string();
      gloRespostaConsulta = IncluirPDV(codigo, digitado);
      if (v) v->TerminarEspera(anterior);
      // Success is marked by the prefix "ok:" and the rest is the new code, so "ok:57" stores "57"
      // as the auxiliary code. Any other reply is shown to the operator as the reason for
      // refusing.
      if (gloRespostaConsulta.compare(0, 3, "ok:") != 0) return recusar(gloRespostaConsulta);
      return gravar(gloRespostaConsulta.substr(3));
    }
    return recusar(
        "O Atributo \"Código do Distribuidor/Varejista/Agente\" e \"PDV/Promotor\" é de preenchimento obrigatório.",
        agente);
  }
  return false;
}

// The order of the branches matters: the PDV check comes first for every operation, then
// inspection, additional operation and channel each leave with their own rules, and only what
// remains reaches the general checks of required fields.
bool validarIndexador(const TAcao& Acao) {
  TGrupoIndexador* p = GrupoIndexadorAtual();
  if (!p) {
    SalvarLog("AcaoValidarTela", gloArquivoLog, "A tela não tem o painel de dados de indexação como primeiro grupo.");
    return false;
  }
  // ConfigurarPDV and ListaAcessosExit run code outside this function that may destroy the panel.
  // vivo then becomes null, and p must not be used again before it has been tested.
  QPointer<TGrupoIndexador> vivo(p);
  const ParametrosIndexador& par = gloParametrosIndexador;

  if (par.ValidaPDV > 0) {
    QWidget* pdv = p->Componente(edtCodPDV);
    const std::string codigo = Aparar(TextoEdit(pdv));
    if (codigo.empty()) return recusar("O Atributo \"PDV\" é de preenchimento obrigatório.", pdv);
    // The station is configured again only when the typed code differs from the one in use.
    if (codigo != gloCodigoPDV) ConfigurarPDV();
    if (!vivo) return false;
  }

  // Read after the PDV step, so it reflects the panel as that step left it. The text is stored as
  // read; only the length test further down trims it.
  const std::string cpfCnpj = TextoEdit(p->Componente(edtCpfCnpj));
  if (ModoInspecao(gloInspecaoOnline, gloEtapa)) {
    // Refuses without a message of its own until the inspection has been approved.
    if (!gloInspecaoAprovada) return false;
    if (gloExigeAcesso == 1) ListaAcessosExit(p->ListaAcessos());
    if (!vivo || VerificarConexao()) return false;
    std::int64_t id = 0;
    if (!pacoteOuAviso(id)) return false;
    // Stage 1 stores only the CPF or CNPJ; the other stages also store the first access and the
    // protocol, and reset pac_adicional.
    if (gloEtapa == 1) {
      if (!gravarOuAviso("UPDATE tab_pacotes SET pac_cpfcnpj = " + TextoSQL(cpfCnpj) +
                         " WHERE pac_id = " + std::to_string(id)))
        return false;
    } else {
      const QStringList linhas = linhasLista(p->ListaAcessos());
      // Only the first line goes into the package row; an empty list stores an empty text.
      const std::string primeira = linhas.isEmpty() ? std::string() : linhas.front().toStdString();
      if (!gravarOuAviso(atualizacaoAdicional(id, cpfCnpj, primeira, TextoEdit(p->Componente(edtProtocolo)))))
        return false;
    }
    return moverAdiante(Acao);
  }

  if (OperacaoAdicional(gloTipoOperacao)) {
    // As with the inspection, the refusal is silent until the irregularities have been queried.
    if (!gloIrregularidadesConsultadas) return false;
    if (VerificarConexao()) return false;
    std::int64_t id = 0;
    if (!pacoteOuAviso(id)) return false;
    const std::string acesso = TextoEdit(p->Componente(edtAcesso));
    // The old accesses are deleted before the insert, so validating the same package twice does
    // not pile up rows. If a later write fails the operator stays here, and the next attempt
    // starts again from this delete.
    if (!gravarOuAviso("DELETE FROM tab_acessos WHERE pac_id = " + std::to_string(id))) return false;
    if (!gravarOuAviso("INSERT INTO tab_acessos(pac_id,ace_acesso) VALUES(" + std::to_string(id) + "," +
                       TextoSQL(acesso) + ")"))
      return false;
    if (!gravarOuAviso(atualizacaoAdicional(id, cpfCnpj, acesso, TextoEdit(p->Componente(edtProtocolo))))) return false;
    return moverAdiante(Acao);
  }

  if (gloTipoOperacao == "G") return validarCanal(Acao, p);

  const QStringList linhas = linhasLista(p->ListaAcessos());
  // Only the first line counts: a list that begins with a blank line is treated as having no
  // access, even if later lines are filled.
  const bool temAcesso = !linhas.isEmpty() && !linhas.front().trimmed().isEmpty();
  if (!temAcesso && gloExigeAcesso == 1) return recusar(mensagemAcesso(gloLabelCompAcesso), p->Componente(edtAcesso));
  // The second access counts as present when the number of lines is even: 2 or 4 lines pass, 1 or
  // 3 do not. temAcesso is needed as well, because an empty list has 0 lines and 0 is even.
  const bool temSegundo = linhas.size() % 2 == 0 && temAcesso;
  if (!temSegundo && gloExigeAcesso2 == 1)
    return recusar(mensagemAcesso(gloLabelCompAcesso2), p->Componente(edtAcesso2));
  if (gloExigeAcesso == 1) {
    // Runs the list's exit handling only after the presence checks have passed, and before
    // anything is written.
    ListaAcessosExit(p->ListaAcessos());
    if (!vivo) return false;
  }
  QWidget* promocao = p->Componente(edtPromocao);
  if (gloExigeCodPromocao == 1 && Aparar(TextoEdit(promocao)).empty())
    return recusar("O Atributo \"Promoção\" é de preenchimento obrigatório.", promocao);
  QWidget* edit = p->Componente(edtCpfCnpj);
  const std::size_t tamanho = Aparar(cpfCnpj).size();
  // Only the length is tested, 11 for type F and 14 for type J. A hidden field counts as
  // incomplete, so an 11-character value under type J, or in a hidden field, is refused when the
  // number is required.
  const bool completo = !edit->isHidden() && ((gloTipoPessoa == "F" && tamanho == 11) ||
                                              (gloTipoPessoa == "J" && tamanho == 14));
  if (!completo && gloExigeCpfCnpj == 1)
    return recusar(gloTipoPessoa == "F" ? "O Atributo \"CPF\" é de preenchimento obrigatório."
                                        : "O Atributo \"CNPJ\" é de preenchimento obrigatório.",
                   edit);
  if (VerificarConexao()) return false;
  std::int64_t id = 0;
  if (!pacoteOuAviso(id)) return false;
  if (!gravarOuAviso("UPDATE tab_pacotes SET pac_cpfcnpj = " + TextoSQL(cpfCnpj) +
                     " WHERE pac_id = " + std::to_string(id)))
    return false;
  return moverAdiante(Acao);
}

// ---- The other group types

QWidget* primeiroPainel() {
  // The first group's control as a widget, or null when there is no view or the control is not a
  // widget.
  return gloVisaoAssistente ? qobject_cast<QWidget*>(gloVisaoAssistente->ControleGrupo(0)) : nullptr;
}

// Since exigir ends the program on a failed query, callers can read the result without checking
// for an error.
std::unique_ptr<engine::Query> consultar(const std::string& sql) {
  auto q = CriarQueryDB("qryValidarTela");
  std::string r;
  ConsultarDB(nullptr, sql, gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  exigir(r);
  return q;
}

bool validarFoto(const TAcao& Acao) {
  if (VerificarConexao()) return false;
  auto q = consultar("SELECT * FROM tab_documentos_digitalizados WHERE dod_owner = " + DonoSQL() +
                     " AND doc_codigo = 1 AND dod_digitalizar = True");
  // One required photo without a file is enough to refuse. When no photo is required the query
  // gives no rows and the check passes.
  for (q->first(); !q->eof(); q->next())
    if (q->fieldByName("dod_arquivo").isNull())
      return recusar(kMensagemFotoPendente, ComponentePainel(primeiroPainel(), 2));
  return moverAdiante(Acao);
}

// Serves both kinds of list the panel may hold. Answers -1 for no selection, for a null widget and
// for any other kind of widget; in a multiple selection the first index reported decides.
int indiceSelecionado(QWidget* w) {
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
    const QItemSelectionModel* s = v->selectionModel();
    if (!s || !s->hasSelection()) return -1;
    return s->selectedIndexes().isEmpty() ? -1 : s->selectedIndexes().front().row();
  }
  return -1;
}

bool validarMarketing(const TAcao& Acao, const TGrupo& Grupo) {
  QWidget* painel = primeiroPainel();
  QWidget* lista = ComponentePainel(painel, 1);
  QWidget* codigo = ComponentePainel(painel, 3);
  const int escolhida = indiceSelecionado(lista);
  // A disabled or absent list is not demanded. If nothing is chosen in that case, the check moves
  // on further down without writing a row.
  if (lista && lista->isEnabled() && escolhida < 0)
    return recusar("É obrigatório o preenchimento da \"" + Grupo.LabelConsulta + "\".", lista);
  const std::string texto = Aparar(TextoEdit(codigo));
  // The promotional code is required only when the field's Tag property is 2.
  if (codigo && codigo->property("Tag").toInt() == 2 && texto.empty())
    return recusar("É obrigatório o preenchimento do \"Código Promocional\".", codigo);
  if (escolhida < 0) return moverAdiante(Acao);
  int codigoAcao = 0;
  // Translates the row in the list into the action's code. A row without a known code is logged
  // and refused with the same message as no choice, so no row is written with an unknown action.
  if (!CodigoAcaoMarketing(escolhida, codigoAcao)) {
    SalvarLog("AcaoValidarTela", gloArquivoLog, "Ação de marketing escolhida sem código conhecido.");
    return recusar("É obrigatório o preenchimento da \"" + Grupo.LabelConsulta + "\".", lista);
  }
  if (VerificarConexao()) return false;
  const std::int64_t id = pacoteOuFim();
  // The values carry no column names, so their order must match the column order of
  // tab_acao_marketing: package, query, action, promotional code.
  exigir(AlterarPacote("INSERT INTO tab_acao_marketing VALUES(" + std::to_string(id) + "," +
                       std::to_string(Grupo.Consulta) + "," + std::to_string(codigoAcao) + "," + TextoSQL(texto) +
                       ")"));
  return moverAdiante(Acao);
}

bool validarPaginador(const TAcao& Acao) {
  if (VerificarConexao()) return false;
  // Counts documents that have a file or are marked for digitising. One such row is enough to go
  // on, even if its file is still to come.
  auto q = consultar("SELECT COUNT(*) as total  FROM tab_documentos_digitalizados  WHERE dod_owner = " + DonoSQL() +
                     " AND ( dod_arquivo IS NOT NULL" + "  OR dod_digitalizar = True)");
  q->first();
  if (!q->eof() && q->fieldByName("total").asInteger() != 0) return moverAdiante(Acao);
  return recusar(kMensagemSemDocumento);
}

bool validarDigitalizador(const TAcao& Acao) {
  if (VerificarConexao()) return false;
  auto q = consultar("SELECT * FROM tab_documentos_digitalizados WHERE dod_owner = " + DonoSQL() +
                     " AND doc_codigo <> 1 AND dod_digitalizar = True ORDER BY dod_ordem, dod_pagina");
  bool pendente = false;
  // Stops at the first document that still lacks a file. Code 1 is left out here because
  // validarFoto checks it.
  for (q->first(); !q->eof() && !pendente; q->next()) pendente = q->fieldByName("dod_arquivo").isNull();
  if (!pendente) return moverAdiante(Acao);
  // Only an isolated station gets the focus moved to the panel's component; elsewhere the message
  // alone is shown.
  return recusar(kMensagemDocumentosPendentes, gloEstacaoIsolada ? ComponentePainel(primeiroPainel(), 2) : nullptr);
}

}  // namespace

// The result goes into the SQL without quotes, so anything but digits must become NULL: " 00123 "
// gives 00123, while "12a" gives NULL.
std::string ProtocoloSQL(const std::string& Protocolo) {
  const std::string t = Aparar(Protocolo);
  if (!SomenteDigitos(t)) return "NULL";
  return t;
}

std::string IncluirPDV(const std::string& CodigoAgente, const std::string& NomePDV) {
  // Splits the configured address at the first question mark: "base?k=1" gives the address "base"
  // and a body starting with "k=1&cod=6". Without a question mark the whole text is the address
  // and the prefix is empty.
  const auto interrogacao = gloUrlConsulta.find('?');
  const std::string endereco = gloUrlConsulta.substr(0, interrogacao);
  const std::string prefixo =
      interrogacao == std::string::npos ? std::string() : gloUrlConsulta.substr(interrogacao + 1);
  std::string resposta;
  ConsultarWEB(endereco,
               prefixo + "&cod=6&pdv=" + CodificarValorWEB(TextoSQL(CodigoAgente)) +
                   "&desPDV=" + CodificarValorWEB(TextoSQL(NomePDV)),
               30, gloArquivoLog, "application/x-www-form-urlencoded", resposta);
  return resposta;
}

bool AcaoValidarTela(const TAcao& Acao) {
  // Both indexes are tested before use, so an action pointing outside the loaded screens or groups
  // is refused without a message.
  if (Acao.Tela < 0 || Acao.Tela >= static_cast<int>(gloTelas.size())) return false;
  const TTela& tela = gloTelas[static_cast<std::size_t>(Acao.Tela)];
  if (Acao.Grupo < 0 || Acao.Grupo >= static_cast<int>(tela.Grupos.size())) return false;
  // A copy rather than a reference: the checks can change the screen, and the group's type and
  // label must stay valid until they return.
  const TGrupo grupo = tela.Grupos[static_cast<std::size_t>(Acao.Grupo)];
  const std::string& tipo = grupo.Tipo;  // compared exactly
  if (tipo == "INDEXADOR") return validarIndexador(Acao);
  if (tipo == "FOTO") return validarFoto(Acao);
  if (tipo == "ACAOMARKETING") return validarMarketing(Acao, grupo);
  if (tipo == "PAGINADOR") return validarPaginador(Acao);
  if (tipo == "DIGITALIZADOR") return validarDigitalizador(Acao);
  return false;
}

void InstalarValidarTela(TabelaRotinas& Rotinas) {
  Rotinas.AcaoValidarTela = [](const TAcao& Acao) {
    // The refresh comes first because validarIndexador reads gloParametrosIndexador. Calling
    // AcaoValidarTela directly skips it and uses the values already loaded.
    AtualizarParametrosIndexador();
    return AcaoValidarTela(Acao);
  };
}
