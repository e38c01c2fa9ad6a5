#include "platform/pdf/form_document.h"

#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <stdexcept>
#include <vector>

namespace pdf {
namespace {

std::optional<QPDFFormFieldObjectHelper> findField(QPDF& qpdf, const std::string& title) {
  QPDFAcroFormDocumentHelper acro(qpdf);
  for (auto& field : acro.getFormFields()) {
    if (field.getFullyQualifiedName() == title) return field;
  }
  return std::nullopt;
}

// The name of a check box's ticked state: the normal appearance that is not /Off. Templates name
// it as they like ("/Yes", "/Sim", "/1"); a box without appearances takes "/Yes".
std::string onState(QPDF& qpdf, QPDFFormFieldObjectHelper& field) {
  QPDFAcroFormDocumentHelper acro(qpdf);
  for (auto& widget : acro.getAnnotationsForField(field)) {
    QPDFObjectHandle normal = widget.getAppearanceDictionary().getKey("/N");
    if (!normal.isDictionary()) continue;
    for (const auto& key : normal.getKeys()) {
      if (key != "/Off") return key;
    }
  }
  return "/Yes";
}

// Removes one object from an array held under `key` of `holder`; true when it was there.
bool removeFromArray(QPDFObjectHandle holder, const std::string& key, QPDFObjGen og) {
  if (!holder.isDictionary()) return false;
  QPDFObjectHandle array = holder.getKey(key);
  if (!array.isArray()) return false;
  std::vector<QPDFObjectHandle> kept;
  bool removed = false;
  for (auto& item : array.getArrayAsVector()) {
    if (item.getObjGen() == og) {
      removed = true;
    } else {
      kept.push_back(item);
    }
  }
  if (removed) holder.replaceKey(key, QPDFObjectHandle::newArray(kept));
  return removed;
}

// A resource name the page does not use yet.
std::string freeXObjectName(QPDFObjectHandle resources) {
  QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
  for (int n = 1;; ++n) {
    std::string name = "/ZFld" + std::to_string(n);
    if (!xobjects.isDictionary() || !xobjects.hasKey(name)) return name;
  }
}

}  // namespace

FormDocument::FormDocument() = default;
FormDocument::~FormDocument() = default;

bool FormDocument::load(const std::string& path) {
  qpdf_.reset();
  lastError_.clear();
  try {
    auto qpdf = std::make_unique<QPDF>();
    qpdf->setSuppressWarnings(true);
    qpdf->processFile(path.c_str());
    if (QPDFPageDocumentHelper(*qpdf).getAllPages().empty()) {
      lastError_ = "o documento não tem páginas";
      return false;
    }
    // Reading the form once makes a broken field tree fail here rather than later.
    QPDFAcroFormDocumentHelper(*qpdf).getFormFields();
    qpdf_ = std::move(qpdf);
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
}

int FormDocument::pageCount() const {
  if (!qpdf_) return 0;
  try {
    return static_cast<int>(QPDFPageDocumentHelper(*qpdf_).getAllPages().size());
  } catch (const std::exception&) {
    return 0;
  }
}

int FormDocument::fieldCount() const {
  if (!qpdf_) return 0;
  try {
    return static_cast<int>(QPDFAcroFormDocumentHelper(*qpdf_).getFormFields().size());
  } catch (const std::exception&) {
    return 0;
  }
}

std::string FormDocument::fieldTitle(int index) const {
  if (!qpdf_ || index < 1) return {};
  try {
    auto fields = QPDFAcroFormDocumentHelper(*qpdf_).getFormFields();
    if (index > static_cast<int>(fields.size())) return {};
    return fields[index - 1].getFullyQualifiedName();
  } catch (const std::exception&) {
    return {};
  }
}

bool FormDocument::hasField(const std::string& title) const {
  if (!qpdf_) return false;
  try {
    return findField(*qpdf_, title).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

std::string FormDocument::fieldValue(const std::string& title) const {
  if (!qpdf_) return {};
  try {
    auto field = findField(*qpdf_, title);
    if (!field) return {};
    if (field->isCheckbox()) {
      QPDFObjectHandle value = field->getValue();
      return value.isName() && value.getName() != "/Off" ? "X" : "";
    }
    return field->getValueAsString();
  } catch (const std::exception&) {
    return {};
  }
}

bool FormDocument::setFieldValue(const std::string& title, const std::string& utf8Value) {
  if (!qpdf_) {
    lastError_ = "nenhum documento carregado";
    return false;
  }
  try {
    auto field = findField(*qpdf_, title);
    if (!field) {
      lastError_ = "campo inexistente: " + title;
      return false;
    }
    if (field->isCheckbox()) {
      if (utf8Value != "X" && !utf8Value.empty()) {
        lastError_ = "valor inválido para a caixa de marcação " + title + ": " + utf8Value;
        return false;
      }
      // qpdf's own setter knows only /Yes, so the value and every widget's state are set here.
      const std::string state = utf8Value == "X" ? onState(*qpdf_, *field) : "/Off";
      field->getObjectHandle().replaceKey("/V", QPDFObjectHandle::newName(state));
      QPDFAcroFormDocumentHelper acro(*qpdf_);
      for (auto& widget : acro.getAnnotationsForField(*field)) {
        widget.getObjectHandle().replaceKey("/AS", QPDFObjectHandle::newName(state));
      }
      return true;
    }
    field->setV(utf8Value);
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
}

void FormDocument::generateAppearances() {
  QPDFAcroFormDocumentHelper acro(*qpdf_);
  acro.generateAppearancesIfNeeded();
}

bool FormDocument::flattenField(int index) {
  if (!qpdf_ || index < 1) return false;
  try {
    QPDFAcroFormDocumentHelper acro(*qpdf_);
    auto fields = acro.getFormFields();
    if (index > static_cast<int>(fields.size())) return false;
    QPDFFormFieldObjectHelper field = fields[index - 1];
    auto widgets = acro.getAnnotationsForField(field);
    // Every widget must have its appearance before anything changes.
    for (auto& widget : widgets) {
      if (!widget.getAppearanceStream("/N").isStream()) {
        lastError_ = "o campo " + field.getFullyQualifiedName() + " não tem aparência";
        return false;
      }
    }
    std::set<QPDFObjGen> widgetIds;
    for (auto& widget : widgets) widgetIds.insert(widget.getObjectHandle().getObjGen());

    for (auto& page : QPDFPageDocumentHelper(*qpdf_).getAllPages()) {
      QPDFObjectHandle pageObject = page.getObjectHandle();
      std::string content;
      for (auto& annot : page.getAnnotations("/Widget")) {
        QPDFObjGen og = annot.getObjectHandle().getObjGen();
        if (!widgetIds.count(og)) continue;
        int rotate = 0;
        QPDFObjectHandle rotation = page.getAttribute("/Rotate", false);
        if (rotation.isInteger() && rotation.getIntValue() % 90 == 0) rotate = rotation.getIntValueAsInt();
        QPDFObjectHandle resources = page.getAttribute("/Resources", true);
        if (!resources.isDictionary()) {
          resources = pageObject.replaceKeyAndGetNew("/Resources", QPDFObjectHandle::newDictionary());
        }
        std::string name = freeXObjectName(resources);
        std::string drawn = annot.getPageContentForAppearance(name, rotate);
        if (!drawn.empty()) {
          resources.mergeResources(QPDFObjectHandle::parse("<< /XObject << >> >>"));
          resources.getKey("/XObject").replaceKey(name, annot.getAppearanceStream("/N"));
          content += drawn;
        }
        removeFromArray(pageObject, "/Annots", og);
      }
      if (!content.empty()) {
        page.addPageContents(QPDFObjectHandle::newStream(qpdf_.get(), "q\n"), true);
        page.addPageContents(QPDFObjectHandle::newStream(qpdf_.get(), "\nQ\n" + content), false);
      }
    }
    // The field leaves the form: out of its parent's kids, or out of the form's field list.
    QPDFObjectHandle fieldObject = field.getObjectHandle();
    QPDFObjectHandle parent = fieldObject.getKey("/Parent");
    if (parent.isDictionary()) removeFromArray(parent, "/Kids", fieldObject.getObjGen());
    acro.removeFormFields({fieldObject.getObjGen()});
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
}

FlattenResult FormDocument::flattenAll() {
  FlattenResult result;
  if (!qpdf_) return result;
  try {
    generateAppearances();
  } catch (const std::exception& e) {
    lastError_ = e.what();
  }
  for (;;) {
    const int n = fieldCount();
    ++result.passes;
    int failures = 0;
    for (int i = 1; i <= n; ++i) {
      if (!flattenField(i)) ++failures;
    }
    // A pass without failures ended the work; a pass that flattened nothing cannot be followed
    // by a more successful one.
    if (failures == 0 || failures == n) break;
  }
  result.fieldsLeft = fieldCount();
  return result;
}

QByteArray FormDocument::bytes() {
  if (!qpdf_) return {};
  try {
    QPDFWriter writer(*qpdf_);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return {};
  }
}

bool FormDocument::save(const std::string& path) {
  if (!qpdf_) {
    lastError_ = "nenhum documento carregado";
    return false;
  }
  try {
    QPDFWriter writer(*qpdf_, path.c_str());
    writer.write();
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
}

}  // namespace pdf
