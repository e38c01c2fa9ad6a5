#pragma once
// The page renderer's module: poppler and everything it pulls in (fonts, colour management,
// certificate libraries) live in a shared object of their own that the program loads the first
// time it renders a page, not at every start. PageRenderer (page_renderer.h) is its front; this
// is the border between the two.
#include <QImage>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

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
// The module's file, beside the program.
inline constexpr const char* kModuleFile = "zaltor_pdf.so";

}  // namespace pdf::module
