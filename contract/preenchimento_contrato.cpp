/*
 * Turns the controls of a contract form into field values of a PDF template and hands back a
 * flattened document for display. PrepararContratoPDF drives the work: it loads the template, has
 * PreencherFormularioContrato fill it, flattens it and passes the bytes to the renderer. Values
 * that draw on several controls come from a lookup by control name built once per filling. Nothing
 * is kept between calls, and failures go to the log rather than to the caller.
 */
#include "contract/preenchimento_contrato.h"

#include <algorithm>
#include <map>
#include <optional>

#include "foundation/texto.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/pdf/form_document.h"
#include "platform/pdf/page_renderer.h"

namespace {

class TextosControles {
 public:
  explicit TextosControles(const std::vector<ControleContrato>& controles) {
    for (const auto& c : controles) {
      // Check boxes are left out, and emplace keeps the first text if a name occurs twice.
      if (c.TipoControle == ControleContrato::Tipo::Edicao) textos_.emplace(c.Nome, c.Texto);
    }
  }
  std::string Texto(const std::string& nome) const {
    const auto it = textos_.find(nome);
    return it == textos_.end() ? std::string() : it->second;
  }
  // The first of the named edits that is not empty.
  std::optional<std::string> Primeiro(std::initializer_list<const char*> nomes) const {
    // The order of the names is the precedence. Text is not trimmed, so an edit holding only
    // blanks counts as filled.
    for (const char* nome : nomes) {
      const std::string texto = Texto(nome);
      if (!texto.empty()) return texto;
    }
    return std::nullopt;
  }
  // Street "Rua A" and number "10" give "Rua A, 10".
  std::string Endereco(const char* rua, const char* numero) const { return Texto(rua) + ", " + Texto(numero); }

 private:
  std::map<std::string, std::string> textos_;
};

// The composed value of a title for a kind, when the title has one.
std::optional<std::string> ValorEspecial(int tipo, const std::string& titulo, const TextosControles& t) {
  // No value means the control's own text is used. That is also the outcome when Primeiro finds
  // all its edits empty.
  switch (tipo) {
    case 0:
      if (titulo == "Text3") return t.Primeiro({"a1Text3", "a2Text3"});
      if (titulo == "Text9") return t.Endereco("taText9", "edtEnderecoNumero");
      break;
    case 1:
      if (titulo == "Text2") return t.Primeiro({"p1Text2", "p2Text2", "p3Text2"});
      break;
    case 2:
      if (titulo == "Text3") return t.Primeiro({"t1Text3", "t2Text3"});
      if (titulo == "Text7") return t.Primeiro({"t1Text7", "t2Text7"});
      break;
    case 3:
      if (titulo == "Text3") return t.Primeiro({"f1Text3", "f2Text3"});
      if (titulo == "Text9") return t.Endereco("afText9", "edtEnderecoNumeroFixa");
      if (titulo == "Text70") return t.Endereco("afText70", "edtEnderecoNumeroFixaI");
      if (titulo == "Text75") return t.Endereco("afText75", "edtEnderecoNumeroFixaC");
      break;
    case 4:
      if (titulo == "Text3") return t.Primeiro({"n1Text3", "n2Text3"});
      if (titulo == "Text7") return t.Primeiro({"n1Text7", "n2Text7"});
      break;
    default:
      break;
  }
  return std::nullopt;
}

// The copy fields of a kind: title and value.
std::vector<std::pair<std::string, std::string>> Copias(int tipo, const TextosControles& t) {
  switch (tipo) {
    case 0:
      return {{"Text88", t.Texto("taText1")},
              {"Text89", t.Primeiro({"a1Text3", "a2Text3"}).value_or("")},
              {"Text90", t.Texto("taText28")}};
    case 2:
      return {{"Text30", t.Texto("ttText1")}, {"Text28", t.Texto("ttText21")}, {"Text29", t.Texto("ttText22")}};
    case 3:
      return {{"Text88", t.Texto("afText1")},
              {"Text89", t.Primeiro({"f1Text3", "f2Text3"}).value_or("")},
              {"Text90", t.Texto("afText28")}};
    case 4:
      return {{"Text30", t.Texto("tfText1")}, {"Text28", t.Texto("tfText21")}, {"Text29", t.Texto("tfText22")}};
    default:
      return {};
  }
}

}  // namespace

std::string TituloCampoContrato(const ControleContrato& Controle) {
  // "a1Text3" and "a2Text3" both give "Text3", so several controls can share one field. A name of
  // two characters or fewer gives an empty title, which the filling skips.
  std::string titulo = Controle.Nome.size() > 2 ? Controle.Nome.substr(2) : std::string();
  if (Controle.TipoControle == ControleContrato::Tipo::Caixa) std::replace(titulo.begin(), titulo.end(), '_', ' ');
  return titulo;
}

void PreencherFormularioContrato(pdf::FormDocument& Formulario, int TipoContrato,
                                 const std::vector<ControleContrato>& Controles) {
  const TextosControles textos(Controles);
  for (const auto& controle : Controles) {
    const std::string titulo = TituloCampoContrato(controle);
    if (titulo.empty() || !Formulario.hasField(titulo)) continue;
    if (controle.TipoControle == ControleContrato::Tipo::Caixa) {
      // An unticked box writes nothing, so the field keeps whatever the template holds.
      if (controle.Marcado) Formulario.setFieldValue(titulo, "X");
      continue;
    }
    // The first value stays. With a1Text3 empty and a2Text3 filled, the first control already
    // writes the second one's text through ValorEspecial, and the second then finds the field
    // taken. Text preset in the template is kept as well.
    if (!Aparar(Formulario.fieldValue(titulo)).empty()) continue;
    const std::string valor = ValorEspecial(TipoContrato, titulo, textos).value_or(controle.Texto);
    Formulario.setFieldValue(titulo, valor);
  }
  // Runs after the loop because it overwrites: a value the loop put in one of these fields is
  // replaced.
  for (const auto& [titulo, valor] : Copias(TipoContrato, textos)) {
    if (Formulario.hasField(titulo)) Formulario.setFieldValue(titulo, valor);
  }
}

std::unique_ptr<pdf::PageRenderer> PrepararContratoPDF(const std::string& ArquivoModelo, int TipoContrato,
                                                       const std::vector<ControleContrato>& Controles) {
  // Created before the template is read, so that each return has a document to give, if need be
  // one without pages.
  auto documento = std::make_unique<pdf::PageRenderer>();
  pdf::FormDocument formulario;
  if (!formulario.load(ArquivoModelo)) {
    SalvarLog("PrepararContratoPDF", gloArquivoLog,
              "Modelo de contrato não carregado (" + ArquivoModelo + "): " + formulario.lastError());
    return documento;
  }
  PreencherFormularioContrato(formulario, TipoContrato, Controles);
  // Has to follow the filling, since it fixes the values into the pages. Fields that remain are
  // only logged and the preview goes on.
  const pdf::FlattenResult achatado = formulario.flattenAll();
  if (achatado.fieldsLeft > 0) {
    SalvarLog(
        "PrepararContratoPDF", gloArquivoLog,
        std::to_string(achatado.fieldsLeft) + " campo(s) do modelo " + ArquivoModelo + " não puderam ser fixados");
  }
  if (!documento->load(formulario.bytes())) {
    SalvarLog("PrepararContratoPDF", gloArquivoLog, "Contrato preenchido ilegível: " + formulario.lastError());
  }
  return documento;
}
