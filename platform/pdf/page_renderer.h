#pragma once
// Renders the pages of a PDF document into images over poppler.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <string>

namespace Poppler {
class Document;
}

namespace pdf {

class PageRenderer {
 public:
  PageRenderer();
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // Loads PDF bytes or a PDF file; false (and no pages) when poppler cannot read them.
  bool load(const QByteArray& pdfBytes);
  bool loadFile(const std::string& path);
  void clear();

  int pageCount() const;
  // Page `page` (1-based) at `dpi` dots per inch in both directions; a null image when the page
  // does not exist or the resolution is not positive.
  QImage renderPage(int page, int dpi) const;
  // The text poppler reads from page `page` (1-based).
  QString pageText(int page) const;
  // Form fields poppler still finds on page `page` (1-based).
  int formFieldCount(int page) const;

 private:
  std::unique_ptr<Poppler::Document> document_;
};

}  // namespace pdf
