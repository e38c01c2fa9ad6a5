/*
 * Keeps the page rows of a station in step with the documents and page counts shown to the
 * operator. AbrirContagemPaginas must run first: it fills and sorts gloListaDocumentosPaginas,
 * then turns each item into a line of the result. AjustarPaginasContagem later finds its document
 * by position in that same list, so the list must not be reordered in between. The tick and untick
 * functions work by document code and do not use the list. Each public function checks the
 * connection before it touches a row.
 */
#include "workflow/contagem_paginas.h"

#include <algorithm>
#include <cstdlib>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/texto.h"
#include "platform/engine/query.h"
#include "workflow/atendimento.h"
#include "workflow/documento_historico.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/parametros.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

int inteiro(const engine::Query& q, const char* coluna) { return q.fieldByName(coluna).asInteger(); }

// The hidden list from the chosen options, or from this station's page rows for the operation
// types "C" and "CP".
void preencherLista(const std::string& dono) {
  ListaDocumentos& lista = gloListaDocumentosPaginas;
  // Starting from an empty list keeps lines of an earlier opening out of this one.
  lista = {FormaListaDocumentos::Itens, {}};
  if (gloTipoOperacao != "C" && gloTipoOperacao != "CP") {
    ParaCadaOpcaoEscolhida([&lista](const TTela&, const TGrupo&, const TOpcao& o) {
      for (const TDocumento& d : o.Documentos) AplicarDocumento(d, lista);
    });
    return;
  }
  auto q = CriarQueryDB("qryPaginadorLinhas");
  ConsultarBancoAssistente(
      "MontarGrupo",
      "SELECT a.doc_codigo, b.doc_titulo, a.dod_digitalizar, b.doc_maximopagina, a.dod_extencao, "
      "a.dod_resolucao, a.dod_tipo, a.dod_qualidadejpeg, a.dod_compressao, a.dod_sensibilidade, "
      "a.dod_intensidader, a.dod_intensidadeg, a.dod_intensidadeb FROM tab_documentos_digitalizados a, "
      "tab_documentos b WHERE a.doc_codigo = b.doc_codigo AND a.dod_owner = " +
          dono + " ORDER BY a.dod_ordem, a.dod_pagina",
      *q);
  // Lines are numbered 0, 1, 2 in the order of the query; the stored dod_ordem decides the
  // sequence but is not copied.
  int ordem = 0;
  for (q->first(); !q->eof(); q->next()) {
    TDocumento d;
    d.Codigo = inteiro(*q, "doc_codigo");
    d.Titulo = q->fieldByName("doc_titulo").asString();
    d.MaximoPagina = inteiro(*q, "doc_maximopagina");
    // Here mandatory means that this row is still marked to be scanned, not a rule of the
    // document.
    d.Pro.Obrigatorio = q->fieldByName("dod_digitalizar").asBoolean();
    d.Pro.Extensao = q->fieldByName("dod_extencao").asString();
    d.Pro.ResolucaoDpi = inteiro(*q, "dod_resolucao");
    d.Pro.Tipo = inteiro(*q, "dod_tipo");
    d.Pro.QualidadeJpeg = inteiro(*q, "dod_qualidadejpeg");
    d.Pro.Compressao = inteiro(*q, "dod_compressao");
    d.Pro.Sensibilidade = inteiro(*q, "dod_sensibilidade");
    d.Pro.IntensidadeR = inteiro(*q, "dod_intensidader");
    d.Pro.IntensidadeG = inteiro(*q, "dod_intensidadeg");
    d.Pro.IntensidadeB = inteiro(*q, "dod_intensidadeb");
    lista.Linhas.push_back(ItemDocumento(d, ordem++));
  }
}

// Sorts the list by title (a first "Foto" line stays first), renumbers it and writes the order.
void ordenarLista(const std::string& dono) {
  auto& itens = gloListaDocumentosPaginas.Linhas;
  // Without the option, or with fewer than two lines, neither the list nor dod_ordem changes.
  if (!gloDocDigOrdem || itens.size() <= 1) return;
  const auto titulo = [](const std::string& item) { return CamposItemDocumento(item)[ciTitulo]; };
  // Only a "Foto" already in front is held there: "Foto", "RG", "Contrato" becomes "Foto",
  // "Contrato", "RG". A "Foto" further down is sorted like the others.
  const auto inicio = itens.begin() + (titulo(itens.front()) == "Foto" ? 1 : 0);
  // The stable sort keeps lines with equal titles in their earlier order. Titles compare byte by
  // byte, so capitals come before small letters.
  std::stable_sort(inicio, itens.end(),
                   [&](const std::string& a, const std::string& b) { return titulo(a) < titulo(b); });
  for (std::size_t i = 0; i < itens.size(); ++i) {
    // The item is one text with fields parted by "|", so changing its order number means splitting
    // it and joining it again.
    std::vector<std::string> campos = CamposItemDocumento(itens[i]);
    campos[ciOrdem] = std::to_string(static_cast<int>(i));
    std::string item;
    for (std::size_t c = 0; c < campos.size(); ++c) item += (c ? "|" : "") + campos[c];
    itens[i] = item;
    // The update reaches all rows of the document. When a document has several lines, the last one
    // decides: at positions 2 and 3 its rows end with dod_ordem 3.
    AlterarBancoAssistente(
        "MontarGrupo", "UPDATE tab_documentos_digitalizados  SET dod_ordem = " + std::to_string(static_cast<int>(i)) +
                           " WHERE doc_codigo = " + campos[ciCodigo] + " AND dod_owner = " + dono);
  }
}

// The item fields of line i of the hidden list.
std::vector<std::string> camposLinha(int i) {
  const auto& itens = gloListaDocumentosPaginas.Linhas;
  // A position outside the list yields the fields of an empty item instead of reading past the
  // vector.
  if (i < 0 || i >= static_cast<int>(itens.size())) return CamposItemDocumento("");
  return CamposItemDocumento(itens[static_cast<std::size_t>(i)]);
}

// Clears the scan mark on all pages of the document and leaves their images in place.
std::string sqlDispensar(const std::string& codigo, const std::string& dono) {
  return "UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE doc_codigo = " + codigo +
         " AND dod_owner = " + dono;
}

// This is the highest page number, not the number of rows: pages 1 and 3 give 3.
std::string sqlMaiorPagina(const std::string& codigo, const std::string& dono) {
  return "SELECT MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
         " AND doc_codigo = " + codigo;
}

}  // namespace

ContagemPaginas AbrirContagemPaginas() {
  ContagemPaginas contagem;
  // True means that the connection was lost; the return then comes before the list or a row is
  // changed.
  contagem.Abandonado = VerificarConexao();
  if (contagem.Abandonado) return contagem;
  const std::string dono = DonoSQL();
  preencherLista(dono);
  // Sorting must precede the loop below, since the position of a result line has to equal its
  // position in the hidden list.
  ordenarLista(dono);

  auto q = CriarQueryDB("qryPaginadorContagem");
  for (int i = 0; i < static_cast<int>(gloListaDocumentosPaginas.Linhas.size()); ++i) {
    const std::vector<std::string> campos = camposLinha(i);
    LinhaContagemPaginas linha;
    linha.Codigo = std::atoi(campos[ciCodigo].c_str());
    linha.Titulo = campos[ciTitulo];
    linha.Maximo = std::atoi(campos[ciMaximoPagina].c_str());
    linha.Obrigatorio = campos[ciObrigatorio] == "True";
    ConsultarBancoAssistente("MontarGrupo",
                             "SELECT COUNT(*) total FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
                                 " AND doc_codigo = " + campos[ciCodigo] + " AND dod_arquivo IS NOT NULL",
                             *q);
    // Read now because the same q is used again below. It counts rows with an image, whereas
    // Paginas takes in rows still without one.
    const int capturadas = q->isEmpty() ? 0 : inteiro(*q, "total");
    // A mandatory document with no image is ticked; with two images it is not, and the next
    // statement takes its rows out of the scan.
    linha.Marcada = linha.Obrigatorio && capturadas == 0;
    if (!linha.Marcada) AlterarBancoAssistente("MontarGrupo", sqlDispensar(campos[ciCodigo], dono));
    ConsultarBancoAssistente("MontarGrupo", sqlMaiorPagina(campos[ciCodigo], dono), *q);
    linha.Paginas = q->isEmpty() ? 0 : inteiro(*q, "qtd_paginas");
    contagem.Linhas.push_back(std::move(linha));
  }
  return contagem;
}

// Emptying dod_arquivo makes the document count as not captured, so a mandatory one is ticked
// again at the next opening.
void DigitalizarDocumentoContagem(int Codigo) {
  if (VerificarConexao()) return;
  AlterarBancoAssistente("DocumentoChange",
                         "UPDATE tab_documentos_digitalizados SET dod_digitalizar = True, dod_arquivo = null WHERE "
                         "doc_codigo = " +
                             std::to_string(Codigo) + " AND dod_owner = " + DonoSQL());
}

void DispensarDocumentoContagem(int Codigo) {
  if (VerificarConexao()) return;
  AlterarBancoAssistente("DocumentoChange", sqlDispensar(std::to_string(Codigo), DonoSQL()));
}

// The highest page decides: below Paginas rows are added, above it rows are deleted, and when
// equal nothing is written.
void AjustarPaginasContagem(int Linha, int Paginas) {
  if (VerificarConexao()) return;
  const std::vector<std::string> campos = camposLinha(Linha);
  const std::string dono = DonoSQL();
  const std::string codigo = campos[ciCodigo];
  auto q = CriarQueryDB("qryContagemPaginas");
  ConsultarBancoAssistente("EditExit", sqlMaiorPagina(codigo, dono), *q);
  int maior = q->isEmpty() ? 0 : inteiro(*q, "qtd_paginas");
  if (maior < Paginas) {
    // One page at a time, never more inserts than the count asks for.
    for (int passo = 0; maior < Paginas && passo < Paginas; ++passo) {
      // With highest page 1 and Paginas 3 this inserts pages 2 and 3. The limit on passo ends the
      // loop even if the highest page read back does not grow.
      std::string valores;
      // The fields from ciResolucao to ciOrdem must stay in the same order as the columns
      // dod_resolucao to dod_ordem of the INSERT. atoi turns an empty field into 0, so each column
      // gets a number.
      for (int c = ciResolucao; c <= ciOrdem; ++c)
        valores += ", " + std::to_string(std::atoi(campos[static_cast<std::size_t>(c)].c_str()));
      AlterarBancoAssistente(
          "EditExit",
          "INSERT INTO tab_documentos_digitalizados(doc_codigo,dod_pagina,dod_extencao,dod_owner,dod_digitalizar,"
          "dod_resolucao,dod_tipo,dod_qualidadejpeg,dod_compressao,dod_sensibilidade,dod_intensidader,"
          "dod_intensidadeg,dod_intensidadeb,dod_ordem) VALUES(" +
              codigo + "," + std::to_string(maior + 1) + "," + TextoSQL(MinusculasAscii(campos[ciExtensao])) + "," +
              dono + ",True" + valores + ")");
      // Checked again after each insert; pages added before the connection was lost stay.
      if (VerificarConexao()) return;
      ConsultarBancoAssistente(
          "EditExit",
          "SELECT dod_extencao, MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE "
          "dod_owner = " +
              dono + " AND doc_codigo = " + codigo + " GROUP BY dod_extencao",
          *q);
      // If the query returns no row, the page just inserted is taken as the highest.
      maior = q->isEmpty() ? maior + 1 : inteiro(*q, "qtd_paginas");
    }
  } else if (maior > Paginas) {
    // With pages 1 to 5, Paginas 2 and an image on page 4, pages 3 and 5 go and page 4 stays.
    AlterarBancoAssistente("EditExit", "DELETE FROM tab_documentos_digitalizados WHERE doc_codigo = " + codigo +
                                           " AND dod_owner = " + dono + " AND dod_pagina > " +
                                           std::to_string(Paginas) + " AND dod_arquivo is null");
  }
}
