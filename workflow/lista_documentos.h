#pragma once
// The document list of the request. A group of type "LISTDOC" or "LISTMASSA" lists, from every
// option chosen so far, the documents the request needs and prepares one page row per document
// (tab_documentos_digitalizados, dod_digitalizar True); the capture session opens the order there
// (Atendimento::AbrirPedido, workflow/atendimento.h). The routines that add and remove one
// document also fill the page-count screen's hidden list, which holds one item of 14 "|"-joined
// fields per document instead of text lines.
#include <string>
#include <vector>

class QObject;
struct TDocumento;
struct TGrupo;
namespace engine {
class Query;
}

// How a list holds its documents.
enum class FormaListaDocumentos {
  // The list group's text: line 0 the group title, line 1 empty, then one line per document
  // "   - <title> (Max. <max>) - Obrigatório|Opcional". Adding or removing writes the page rows.
  Texto,
  // The page-count screen's list: one item per document, the fields Codigo, Titulo, Obrigatorio
  // ("True"/"False"), MaximoPagina, Extensao, ResolucaoDpi, Tipo, QualidadeJpeg, Compressao,
  // Sensibilidade, IntensidadeR, IntensidadeG, IntensidadeB and the item's order number, joined by
  // "|". No database work.
  Itens,
};

struct ListaDocumentos {
  FormaListaDocumentos Forma = FormaListaDocumentos::Texto;
  std::vector<std::string> Linhas;
};

// Columns of an item of the Itens form.
enum ColunaItemDocumento : int {
  ciCodigo = 0,
  ciTitulo = 1,
  ciObrigatorio = 2,
  ciMaximoPagina = 3,
  ciExtensao = 4,
  ciResolucao = 5,
  ciOrdem = 13,
};
inline constexpr int kColunasItemDocumento = 14;

// The number of document lines of the last list built (its lines less 2); the page-count screen
// sizes its controls by it, the verify button counts with it.
inline int gloQtdDocumentos = 0;

// The line of a document in the Texto form.
std::string LinhaDocumento(const TDocumento& Documento);
// The prefix a document's line is found by: "   - " + title + " (Max. ".
std::string ChaveLinhaDocumento(const TDocumento& Documento);
// The item of a document in the Itens form.
std::string ItemDocumento(const TDocumento& Documento, int Ordem);
// The fields of an item (at least kColunasItemDocumento, missing ones empty).
std::vector<std::string> CamposItemDocumento(const std::string& Item);

// By the document's Acao: 0 IncluirDocumento, 1 RemoverDocumento, other values nothing.
// The three answer false when the scan-server connection had been lost under them (the wizard
// was restarted and the caller abandons its step); a failing statement ends the program.
bool AplicarDocumento(const TDocumento& Documento, ListaDocumentos& Lista);
// Adds the document or refreshes its line (Texto: also its page rows, inserted or updated).
bool IncluirDocumento(const TDocumento& Documento, ListaDocumentos& Lista);
// Removes the document's first line (Texto: also its page rows).
bool RemoverDocumento(const TDocumento& Documento, ListaDocumentos& Lista);

// Sorts the lines from position Inicio ascending by bytes (case-sensitive), keeping equal lines in
// their order; when the line at Inicio contains "Foto" it stays first.
void OrdenarLinhasDocumentos(std::vector<std::string>& Linhas, std::size_t Inicio);

// What the build of a list group did (Atendimento::AbrirPedido, workflow/atendimento.h).
struct ResultadoListaDocumentos {
  bool Abandonado = false;          // the connection to the scan server was lost: the wizard restarted
  bool RepetirMovimento = false;    // the screen is not to be shown: the last move is to be repeated
  std::vector<std::string> Linhas;  // the list's text lines, sorted when the parameter asks for it
};

// The selection text of the chosen options: "<tel_codigo>;<gru_codigo>;<opc_codigo>|" for each
// option chosen and visible, in history order.
std::string TextoSelecao();

// The shared fatal path of the wizard's database steps: shows the layer's message (caption
// "Zaltor QZ - Atenção", OK, information; over Owner when given), logs it under Operacao and ends
// the program.
[[noreturn]] void FalhaFatalBancoAssistente(const std::string& Operacao, const std::string& Mensagem,
                                            QObject* Owner = nullptr);

// A statement and a query of the wizard's database steps; a failure takes that fatal path.
void AlterarBancoAssistente(const std::string& Operacao, const std::string& Sql);
void ConsultarBancoAssistente(const std::string& Operacao, const std::string& Sql, engine::Query& Q);
