/*
 * Holds at most one form and passes the work on to it, answering with zero, empty or false while
 * there is none. load fetches the PDF module and asks it for the form, so it has to succeed before
 * the other methods have anything to work on.
 */
#include "platform/pdf/form_document.h"

#include "platform/pdf/module_loader.h"

namespace pdf {

FormDocument::FormDocument() = default;
FormDocument::~FormDocument() = default;

bool FormDocument::load(const std::string& path) {
  // The old form goes first, so a failed load leaves the document empty and not with the former
  // file.
  form_.reset();
  lastError_.clear();
  const module::Loaded& m = module::Load();
  if (!m.openForm) {
    lastError_ = m.error;
    return false;
  }
  // The unique_ptr takes over the form; a null leaves the document empty, with the reason in
  // lastError_.
  form_.reset(m.openForm(path, lastError_));
  return form_ != nullptr;
}

int FormDocument::pageCount() const { return form_ ? form_->pageCount() : 0; }

int FormDocument::fieldCount() const { return form_ ? form_->fieldCount() : 0; }

std::string FormDocument::fieldTitle(int index) const { return form_ ? form_->fieldTitle(index) : std::string(); }

std::string FormDocument::fieldValue(const std::string& title) const {
  return form_ ? form_->fieldValue(title) : std::string();
}

bool FormDocument::hasField(const std::string& title) const { return form_ && form_->hasField(title); }

bool FormDocument::setFieldValue(const std::string& title, const std::string& utf8Value) {
  if (!form_) {
    lastError_ = "nenhum documento carregado";
    return false;
  }
  return form_->setFieldValue(title, utf8Value);
}

bool FormDocument::flattenField(int index) { return form_ && form_->flattenField(index); }

FlattenResult FormDocument::flattenAll() { return form_ ? form_->flattenAll() : FlattenResult{}; }

bool FormDocument::save(const std::string& path) {
  if (!form_) {
    lastError_ = "nenhum documento carregado";
    return false;
  }
  return form_->save(path);
}

QByteArray FormDocument::bytes() { return form_ ? form_->bytes() : QByteArray(); }

}  // namespace pdf
