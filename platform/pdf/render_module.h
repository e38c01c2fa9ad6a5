#pragma once
// The PDF module: poppler and qpdf, and everything they pull in (fonts, colour management,
// certificate libraries), live in a shared object of their own that the program loads the first
// time it renders a page or fills a form, not at every start. PageRenderer (page_renderer.h) and
// FormDocument (form_document.h) are its fronts; this is the border between them and it.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

namespace pdf {

// Outcome of flattening every field of a form.
struct FlattenResult {
  int passes = 0;
  int fieldsLeft = 0;  // fields that no pass could flatten
};

}  // namespace pdf

namespace pdf::module {

// One PDF document opened in the module.
class Document {
 public:
  virtual ~Document() = default;
  virtual int pageCount() const = 0;
  // Pages are counted from 1; see PageRenderer for what each answers.
  virtual QImage renderPage(int page, int dpi) const = 0;
  virtual QString pageText(int page) const = 0;
  virtual int formFieldCount(int page) const = 0;
  // Renders page i + 1 into files[i] as a JPEG of that quality, pages in parallel; false with
  // the first page that failed (0: none to blame, a resolution that is not positive).
  virtual bool writePagesJpeg(int dpi, int quality, const std::vector<std::string>& files, int& failedPage) const = 0;
};

// The function the module exports under kOpenSymbol: a document of the PDF bytes (the module
// keeps its own copy), or null when they are no PDF with pages. The caller deletes it.
using OpenFunction = Document* (*)(const char* bytes, std::size_t size);
inline constexpr const char* kOpenSymbol = "zaltor_pdf_open";
// One PDF form opened in the module; see FormDocument for what each answers.
class Form {
 public:
  virtual ~Form() = default;
  // Why the last change or save failed.
  virtual const std::string& lastError() const = 0;
  virtual int pageCount() const = 0;
  virtual int fieldCount() const = 0;
  virtual std::string fieldTitle(int index) const = 0;
  virtual std::string fieldValue(const std::string& title) const = 0;
  virtual bool hasField(const std::string& title) const = 0;
  virtual bool setFieldValue(const std::string& title, const std::string& utf8Value) = 0;
  virtual bool flattenField(int index) = 0;
  virtual FlattenResult flattenAll() = 0;
  virtual bool save(const std::string& path) = 0;
  virtual QByteArray bytes() = 0;
};

// The function the module exports under kOpenFormSymbol: the form of the PDF file at path, or
// null with the reason in error when it cannot be read as a PDF with pages. The caller deletes it.
using OpenFormFunction = Form* (*)(const std::string& path, std::string& error);
inline constexpr const char* kOpenFormSymbol = "zaltor_pdf_open_form";
// The module's file, beside the program.
inline constexpr const char* kModuleFile = "zaltor_pdf.so";

}  // namespace pdf::module
