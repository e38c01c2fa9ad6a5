#pragma once
// Filling a contract kind's PDF form from the contract form's controls, and the document the
// preview shows: the template loaded, filled and flattened.
#include <memory>
#include <string>
#include <vector>

namespace pdf {
class FormDocument;
class PageRenderer;
}  // namespace pdf

// One control of the visible term, as the contract form holds it.
struct ControleContrato {
  enum class Tipo { Edicao, Caixa };  // edits, mask edits and drop-down lists; check boxes
  std::string Nome;                   // control name, "taText1", "taCheck_Box5"
  Tipo TipoControle = Tipo::Edicao;
  std::string Texto;     // edits: the text (UTF-8)
  bool Marcado = false;  // check boxes: ticked
};

// Title of the PDF field that receives a control: the name without its first two characters, a
// check box's "_" replaced by a blank ("taCheck_Box24" gives "Check Box24").
std::string TituloCampoContrato(const ControleContrato& Controle);

// Fills the form of contract kind TipoContrato (0 to 4) from the controls of its visible term, in
// the order the form created them: an edit sets its field only while the field is empty (some
// titles take a composed value: CPF else CNPJ, street and number), a ticked box sets "X", and the
// copy fields of the kind are set last, always. Titles the template lacks are skipped.
void PreencherFormularioContrato(pdf::FormDocument& Formulario, int TipoContrato,
                                 const std::vector<ControleContrato>& Controles);

// The preview's document: ArquivoModelo loaded, filled and flattened. A template that does not
// load gives an empty document (no pages), as the preview then shows nothing and prints nothing;
// the reason is logged.
std::unique_ptr<pdf::PageRenderer> PrepararContratoPDF(const std::string& ArquivoModelo, int TipoContrato,
                                                       const std::vector<ControleContrato>& Controles);
