// The PDF module's form documents (render_module.h) over qpdf: load a file, read and set fields by
// their titles, flatten the fields into the page contents, save.
#include <QByteArray>
#include <memory>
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

#include "platform/pdf/render_module.h"

namespace pdf::module {
namespace {

// Titles are compared exactly, and of several fields with one title the first is taken. The
// returned helper refers to the field in the document, so changes made through it stay there.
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
      // The keys come sorted, so with /Off and /Sim the answer is /Sim; the first widget that
      // names a ticked state decides for the whole field.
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
    // Items are matched by object and generation number, so og must belong to an indirect object;
    // direct ones all share 0 0.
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
  // With /ZFld1 taken the answer is /ZFld2. flattenField enters each name it uses in the resources
  // before asking for another, so two widgets on a page do not collide.
  for (int n = 1;; ++n) {
    std::string name = "/ZFld" + std::to_string(n);
    if (!xobjects.isDictionary() || !xobjects.hasKey(name)) return name;
  }
}

// Owns the qpdf document and builds the helpers anew in each call, so that a list of fields
// reflects what flattenField removed. The public methods catch what qpdf throws: the const ones
// answer 0, false or empty text, the others keep the message in lastError_.
class QpdfForm final : public Form {
 public:
  explicit QpdfForm(std::unique_ptr<QPDF> qpdf) : qpdf_(std::move(qpdf)) {}

  const std::string& lastError() const override { return lastError_; }
  int pageCount() const override;
  int fieldCount() const override;
  std::string fieldTitle(int index) const override;
  std::string fieldValue(const std::string& title) const override;
  bool hasField(const std::string& title) const override;
  bool setFieldValue(const std::string& title, const std::string& utf8Value) override;
  bool flattenField(int index) override;
  FlattenResult flattenAll() override;
  bool save(const std::string& path) override;
  QByteArray bytes() override;

 private:
  void generateAppearances();
  std::unique_ptr<QPDF> qpdf_;
  std::string lastError_;
};

}  // namespace

int QpdfForm::pageCount() const {
  try {
    return static_cast<int>(QPDFPageDocumentHelper(*qpdf_).getAllPages().size());
  } catch (const std::exception&) {
    return 0;
  }
}

int QpdfForm::fieldCount() const {
  try {
    return static_cast<int>(QPDFAcroFormDocumentHelper(*qpdf_).getFormFields().size());
  } catch (const std::exception&) {
    return 0;
  }
}

std::string QpdfForm::fieldTitle(int index) const {
  // Indexes count from 1: with three fields, 3 reads fields[2], while 0 and 4 answer an empty
  // title.
  if (index < 1) return {};
  try {
    auto fields = QPDFAcroFormDocumentHelper(*qpdf_).getFormFields();
    if (index > static_cast<int>(fields.size())) return {};
    return fields[index - 1].getFullyQualifiedName();
  } catch (const std::exception&) {
    return {};
  }
}

bool QpdfForm::hasField(const std::string& title) const {
  try {
    return findField(*qpdf_, title).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

std::string QpdfForm::fieldValue(const std::string& title) const {
  try {
    auto field = findField(*qpdf_, title);
    if (!field) return {};
    if (field->isCheckbox()) {
      QPDFObjectHandle value = field->getValue();
      // A box without a name under /V counts as not ticked, like one set to /Off.
      return value.isName() && value.getName() != "/Off" ? "X" : "";
    }
    return field->getValueAsString();
  } catch (const std::exception&) {
    return {};
  }
}

bool QpdfForm::setFieldValue(const std::string& title, const std::string& utf8Value) {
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
      // /V holds the field's value and /AS picks the appearance a widget shows; if they differed,
      // the box would look other than it reads.
      field->getObjectHandle().replaceKey("/V", QPDFObjectHandle::newName(state));
      QPDFAcroFormDocumentHelper acro(*qpdf_);
      for (auto& widget : acro.getAnnotationsForField(*field)) {
        widget.getObjectHandle().replaceKey("/AS", QPDFObjectHandle::newName(state));
      }
      return true;
    }
    // qpdf's setter also marks the form as needing appearances. flattenAll generates them before
    // it starts; flattenField called alone does not, and works with the appearance already there.
    field->setV(utf8Value);
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
}

void QpdfForm::generateAppearances() {
  QPDFAcroFormDocumentHelper acro(*qpdf_);
  acro.generateAppearancesIfNeeded();
}

bool QpdfForm::flattenField(int index) {
  if (index < 1) return false;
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
        // The second argument asks for a copy when the resources are shared or inherited, so a
        // name added here does not reach other pages.
        QPDFObjectHandle resources = page.getAttribute("/Resources", true);
        if (!resources.isDictionary()) {
          resources = pageObject.replaceKeyAndGetNew("/Resources", QPDFObjectHandle::newDictionary());
        }
        std::string name = freeXObjectName(resources);
        std::string drawn = annot.getPageContentForAppearance(name, rotate);
        // Nothing is drawn for a hidden widget, but its annotation still leaves the page below.
        if (!drawn.empty()) {
          // Merging an empty /XObject creates the entry when it is missing and keeps the names
          // already in it.
          resources.mergeResources(QPDFObjectHandle::parse("<< /XObject << >> >>"));
          resources.getKey("/XObject").replaceKey(name, annot.getAppearanceStream("/N"));
          content += drawn;
        }
        removeFromArray(pageObject, "/Annots", og);
      }
      if (!content.empty()) {
        // The page then reads q, old content, Q, drawn fields: a transformation or colour the old
        // content leaves behind does not affect the appearances after it.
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

// Flattening a field moves the later ones up, so a pass skips the field after each success and
// further passes pick it up. With A, B, C and D that can all be flattened, pass 1 takes A at index
// 1 and C at index 2, and 3 and 4 are out of range; pass 2 takes B and fails at 2; pass 3 takes D
// without a failure. The result is 3 passes and no fields left.
FlattenResult QpdfForm::flattenAll() {
  FlattenResult result;
  try {
    generateAppearances();
  } catch (const std::exception& e) {
    // A failure here does not stop the work: fields that already have an appearance can still be
    // flattened.
    lastError_ = e.what();
  }
  for (;;) {
    // Another pass begins only when at least one field was flattened, so n shrinks and the loop
    // ends. Without fields it ends after one pass.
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

QByteArray QpdfForm::bytes() {
  try {
    QPDFWriter writer(*qpdf_);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // QByteArray copies the bytes; the writer's buffer is gone once this returns.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return {};
  }
}

// qpdf reads objects from the loaded file as it needs them, and the writer truncates its target on
// opening, so path must not name the file the form was loaded from.
bool QpdfForm::save(const std::string& path) {
  try {
    QPDFWriter writer(*qpdf_, path.c_str());
    writer.write();
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
}

}  // namespace pdf::module

// The module's entry point; C linkage keeps its symbol name free of C++ mangling. The caller owns
// the returned form; null means failure, with the reason in error.
extern "C" __attribute__((visibility("default"))) pdf::module::Form* zaltor_pdf_open_form(const std::string& path,
                                                                                          std::string& error) {
  try {
    auto qpdf = std::make_unique<QPDF>();
    // Without this qpdf writes its warnings about damaged files to standard error.
    qpdf->setSuppressWarnings(true);
    qpdf->processFile(path.c_str());
    if (QPDFPageDocumentHelper(*qpdf).getAllPages().empty()) {
      error = "o documento não tem páginas";
      return nullptr;
    }
    // Reading the form once makes a broken field tree fail here rather than later.
    QPDFAcroFormDocumentHelper(*qpdf).getFormFields();
    return new pdf::module::QpdfForm(std::move(qpdf));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}
