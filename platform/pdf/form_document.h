#pragma once
// A PDF form document: load a file, read and set fields by their titles, flatten the fields into
// the page contents, save. A document that did not load stays empty: no pages, no fields, and
// every change answers false. The work is done over qpdf in the PDF module (render_module.h),
// loaded the first time a form is: a load answers false, with the reason, when it cannot be.
#include <QByteArray>
#include <memory>
#include <string>

#include "platform/pdf/render_module.h"

namespace pdf {

class FormDocument {
 public:
  FormDocument();
  ~FormDocument();
  FormDocument(const FormDocument&) = delete;
  FormDocument& operator=(const FormDocument&) = delete;

  // Loads a PDF file; false (and an empty document) when it cannot be read as a PDF with pages.
  bool load(const std::string& path);
  bool loaded() const { return static_cast<bool>(form_); }
  // Why the last load, change or save failed.
  const std::string& lastError() const { return form_ ? form_->lastError() : lastError_; }

  int pageCount() const;
  int fieldCount() const;
  // Fully qualified title of field `index` (1-based, in the form's order).
  std::string fieldTitle(int index) const;
  // Value of the field with this title as UTF-8; a check box answers "X" when ticked and "" when
  // not; an unknown title answers "".
  std::string fieldValue(const std::string& title) const;
  bool hasField(const std::string& title) const;

  // Sets the field with this title. Text and choice fields take the UTF-8 text; a check box is
  // ticked by "X" (its own on state, whatever the template calls it) and cleared by "".
  bool setFieldValue(const std::string& title, const std::string& utf8Value);

  // Draws field `index` (1-based) into its pages and removes it from the form; later fields move
  // up by one. False when the index is out of range or a widget of the field has no appearance.
  bool flattenField(int index);
  // Passes over fields 1 to n (n read at the start of each pass) until a pass meets no failure or
  // flattens nothing at all; appearances of changed values are generated first.
  FlattenResult flattenAll();

  bool save(const std::string& path);
  // The document as PDF bytes (empty when nothing is loaded).
  QByteArray bytes();

 private:
  std::unique_ptr<module::Form> form_;
  std::string lastError_;
};

}  // namespace pdf
