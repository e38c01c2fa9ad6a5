/*
 * Keeps the wizard's list of required documents in step with the choices made. AplicarDocumento
 * adds or removes a document according to its action. In the Itens form only the strings in the
 * list change; in the other form the owner's rows in tab_documentos_digitalizados change with the
 * lines. Documents are found again by title, so the text builders and the searches must agree on
 * the format. A database failure goes to FalhaFatalBancoAssistente, while a wizard restart during
 * a step makes it answer false.
 */
#include "workflow/lista_documentos.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/janelas.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/documento_historico.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/parametros.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

// The wizard was restarted under a step (lost scan-server connection): the step is abandoned.
struct PassoAbandonado {};

std::string n(int v) { return std::to_string(v); }

// The page rows' scan settings as "dod_x = v" pairs, in the column order of the table.
std::string atribuicoesPagina(const TDocumento& d) {
  // These settings are also written by the INSERT in IncluirDocumento; a column added to one
  // belongs in the other, or updated and new rows will differ.
  const TProDocumento& p = d.Pro;
  return "dod_extencao = " + TextoSQL(MinusculasAscii(p.Extensao)) +
         ", dod_digitalizar = True, dod_resolucao = " + n(p.ResolucaoDpi) + ", dod_tipo = " + n(p.Tipo) +
         ", dod_qualidadejpeg = " + n(p.QualidadeJpeg) + ", dod_compressao = " + n(p.Compressao) +
         ", dod_sensibilidade = " + n(p.Sensibilidade) + ", dod_intensidader = " + n(p.IntensidadeR) +
         ", dod_intensidadeg = " + n(p.IntensidadeG) + ", dod_intensidadeb = " + n(p.IntensidadeB);
}

// Finds the key anywhere in a line and answers the first match, or npos. procurarItem instead
// compares the whole title field.
std::size_t procurarLinha(const std::vector<std::string>& linhas, const std::string& chave) {
  for (std::size_t i = 0; i < linhas.size(); ++i)
    if (linhas[i].find(chave) != std::string::npos) return i;
  return std::string::npos;
}

std::size_t procurarItem(const std::vector<std::string>& itens, const std::string& titulo) {
  for (std::size_t i = 0; i < itens.size(); ++i)
    if (CamposItemDocumento(itens[i])[ciTitulo] == titulo) return i;
  return std::string::npos;
}

// Throwing skips the rest of the step, so no statement after the check runs; IncluirDocumento and
// RemoverDocumento turn it into false.
void verificarConexao() {
  if (VerificarConexao()) throw PassoAbandonado{};
}

}  // namespace

// Any answer other than "True" is treated as fatal, which is why callers check no result.
void AlterarBancoAssistente(const std::string& Operacao, const std::string& Sql) {
  std::string r;
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, Sql, r);
  if (r != "True") FalhaFatalBancoAssistente(Operacao, r);
}

void ConsultarBancoAssistente(const std::string& Operacao, const std::string& Sql, engine::Query& Q) {
  std::string r;
  ConsultarDB(nullptr, Sql, gloArquivoLog, gloNomeDB, ChaveDados, &Q, r);
  if (r != "True") FalhaFatalBancoAssistente(Operacao, r);
}

// The message is logged before the dialog waits for the operator, and the progress window is
// closed before the dialog opens. The program is ended only after the answer. Without an Owner the
// dialog gets no parent.
void FalhaFatalBancoAssistente(const std::string& Operacao, const std::string& Mensagem, QObject* Owner) {
  SalvarLog(Operacao, gloArquivoLog, Mensagem);
  Janelas().FecharProgresso();
  std::string resposta;
  MostraDialogo(Owner ? Janelas().ComoWidget(Owner) : nullptr, kCaptionAtencao, Mensagem, {bdOk}, idInformacao,
                resposta);
  FinalizarProgramaProprio();
}

// A required "RG" with at most 2 pages reads "   - RG (Max. 2) - Obrigatório".
std::string LinhaDocumento(const TDocumento& d) {
  return ChaveLinhaDocumento(d) + n(d.MaximoPagina) + ") - " + (d.Pro.Obrigatorio ? "Obrigatório" : "Opcional");
}

// Ends just before the page limit, so a document's line is still found when its limit or its
// required flag has changed.
std::string ChaveLinhaDocumento(const TDocumento& d) { return "   - " + d.Titulo + " (Max. "; }

// The field order is a contract with the ci... indexes that read an item back through
// CamposItemDocumento. Unlike the page rows, the extension keeps its case here.
std::string ItemDocumento(const TDocumento& d, int Ordem) {
  const TProDocumento& p = d.Pro;
  const std::vector<std::string> campos = {n(d.Codigo),
                                           d.Titulo,
                                           p.Obrigatorio ? "True" : "False",
                                           n(d.MaximoPagina),
                                           p.Extensao,
                                           n(p.ResolucaoDpi),
                                           n(p.Tipo),
                                           n(p.QualidadeJpeg),
                                           n(p.Compressao),
                                           n(p.Sensibilidade),
                                           n(p.IntensidadeR),
                                           n(p.IntensidadeG),
                                           n(p.IntensidadeB),
                                           n(Ordem)};
  std::string r;
  for (std::size_t i = 0; i < campos.size(); ++i) r += (i ? "|" : "") + campos[i];
  return r;
}

// An empty field between two bars is kept as an empty string. A short item is padded with empty
// fields so that indexing by column stays in range; surplus fields are not cut.
std::vector<std::string> CamposItemDocumento(const std::string& Item) {
  std::vector<std::string> campos;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t barra = Item.find('|', inicio);
    campos.push_back(Item.substr(inicio, barra == std::string::npos ? std::string::npos : barra - inicio));
    if (barra == std::string::npos) break;
    inicio = barra + 1;
  }
  if (campos.size() < kColunasItemDocumento) campos.resize(kColunasItemDocumento);
  return campos;
}

// An action other than 0 or 1 leaves the list as it is and counts as success.
bool AplicarDocumento(const TDocumento& Documento, ListaDocumentos& Lista) {
  if (Documento.Pro.Acao == 0) return IncluirDocumento(Documento, Lista);
  if (Documento.Pro.Acao == 1) return RemoverDocumento(Documento, Lista);
  return true;
}

// The try covers the whole body, so an abandoned step answers false from wherever it stopped. In
// the line form the list has already been changed by then; only the database statements are
// skipped.
bool IncluirDocumento(const TDocumento& d, ListaDocumentos& Lista) try {
  auto& linhas = Lista.Linhas;
  if (Lista.Forma == FormaListaDocumentos::Itens) {
    const std::size_t i = procurarItem(linhas, d.Titulo);
    if (i != std::string::npos) {
      // A document already listed takes the new settings but keeps its order number. A new one
      // gets the current count: 0 in an empty list, 2 after two items.
      const std::string ordem = CamposItemDocumento(linhas[i])[ciOrdem];
      linhas[i] = ItemDocumento(d, std::atoi(ordem.c_str()));
    } else {
      linhas.push_back(ItemDocumento(d, static_cast<int>(linhas.size())));
    }
    return true;
  }

  const std::string dono = DonoSQL();
  const std::size_t i = procurarLinha(linhas, ChaveLinhaDocumento(d));
  if (i != std::string::npos) {
    linhas[i] = LinhaDocumento(d);
    // Pending events run here and may restart the wizard, so the connection check has to come
    // after them and before the UPDATE.
    QCoreApplication::processEvents();
    verificarConexao();
    // There is no page filter: every page row this owner has for the document gets the new
    // settings.
    AlterarBancoAssistente("IncluirDocumento", "UPDATE tab_documentos_digitalizados  SET " + atribuicoesPagina(d) +
                                                   " WHERE doc_codigo = " + n(d.Codigo) + " AND dod_owner = " + dono);
    return true;
  }
  linhas.push_back(LinhaDocumento(d));
  QCoreApplication::processEvents();
  verificarConexao();
  auto q = CriarQueryDB("qryIncluirDocumento");
  ConsultarBancoAssistente("IncluirDocumento",
                           "SELECT COUNT(*) ordem FROM tab_documentos_digitalizados WHERE (dod_owner = " + dono + ")",
                           *q);
  // Counts all the owner's rows, further pages of other documents included, and is read before the
  // INSERT: the first row gets 0, and with four rows present the new one gets 4.
  const int ordem = q->isEmpty() ? 0 : q->fieldByName("ordem").asInteger();
  const TProDocumento& p = d.Pro;
  // Only page 1 is created here. The values follow the column list by position, so the two must be
  // changed together.
  AlterarBancoAssistente(
      "IncluirDocumento",
      "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_extencao, dod_owner, dod_digitalizar, "
      "dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_sensibilidade, dod_intensidader, "
      "dod_intensidadeg, dod_intensidadeb, dod_ordem) VALUES (" +
          n(d.Codigo) + ", 1, " + TextoSQL(MinusculasAscii(p.Extensao)) + ", " + dono + ", True, " + n(p.ResolucaoDpi) +
          ", " + n(p.Tipo) + ", " + n(p.QualidadeJpeg) + ", " + n(p.Compressao) + ", " + n(p.Sensibilidade) + ", " +
          n(p.IntensidadeR) + ", " + n(p.IntensidadeG) + ", " + n(p.IntensidadeB) + ", " + n(ordem) + ")");
  return true;
} catch (const PassoAbandonado&) {
  return false;
}

// Removing a document that isn't listed succeeds and, in the line form, sends no DELETE. Otherwise
// the DELETE takes all of the owner's pages of that document.
bool RemoverDocumento(const TDocumento& d, ListaDocumentos& Lista) try {
  auto& linhas = Lista.Linhas;
  if (Lista.Forma == FormaListaDocumentos::Itens) {
    const std::size_t i = procurarItem(linhas, d.Titulo);
    if (i != std::string::npos) linhas.erase(linhas.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  const std::size_t i = procurarLinha(linhas, ChaveLinhaDocumento(d));
  if (i == std::string::npos) return true;
  linhas.erase(linhas.begin() + static_cast<std::ptrdiff_t>(i));
  verificarConexao();
  AlterarBancoAssistente("RemoverDocumento", "DELETE FROM tab_documentos_digitalizados WHERE doc_codigo = " +
                                                 n(d.Codigo) + " AND dod_owner = " + DonoSQL());
  return true;
} catch (const PassoAbandonado&) {
  return false;
}

// Only the line at Inicio is tested for "Foto"; if it matches, it stays ahead of the sorted part.
// From Inicio, lines for Foto, RG and CPF become Foto, CPF, RG. An Inicio past the end changes
// nothing.
void OrdenarLinhasDocumentos(std::vector<std::string>& Linhas, std::size_t Inicio) {
  if (Inicio >= Linhas.size()) return;
  if (Linhas[Inicio].find("Foto") != std::string::npos) ++Inicio;
  // Ordinal comparison of the bytes; equal lines keep their order.
  std::stable_sort(Linhas.begin() + static_cast<std::ptrdiff_t>(Inicio), Linhas.end());
}

// Option 1 of group 3 on screen 2 adds "2;3;1|". The final bar stays, and with nothing chosen the
// text is empty.
std::string TextoSelecao() {
  std::string r;
  ParaCadaOpcaoEscolhida([&r](const TTela& tela, const TGrupo& grupo, const TOpcao& opcao) {
    r += n(tela.Codigo) + ";" + n(grupo.Codigo) + ";" + n(opcao.Codigo) + "|";
  });
  return r;
}
