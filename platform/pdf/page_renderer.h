#pragma once
// Renders the pages of a PDF document into images over poppler. Poppler lives in a module of its
// own (render_module.h), loaded the first time a document is loaded here, so that a start of the
// program does not pay for it.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace pdf {

namespace module {
class Document;
}

class PageRenderer {
 public:
  PageRenderer();
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // Loads PDF bytes or a PDF file; false (and no pages) when poppler cannot read them, or when
  // the renderer's module cannot be loaded (lastError says why).
  bool load(const QByteArray& pdfBytes);
  bool loadFile(const std::string& path);
  void clear();
  // Why the last load failed ("" after one that worked).
  const std::string& lastError() const { return lastError_; }

  int pageCount() const;
  // Page `page` (1-based) at `dpi` dots per inch in both directions; a null image when the page
  // does not exist or the resolution is not positive.
  QImage renderPage(int page, int dpi) const;
  // Every page at `dpi` as a JPEG file of that quality, page i + 1 into files[i] (pages beyond
  // the list are not rendered), several pages at once; false with the first page that could not
  // be rendered or written (0 when no page is to blame: no document, no positive resolution).
  bool writePagesJpeg(int dpi, int quality, const std::vector<std::string>& files, int& failedPage) const;
  // The text poppler reads from page `page` (1-based).
  QString pageText(int page) const;
  // Form fields poppler still finds on page `page` (1-based).
  int formFieldCount(int page) const;

 private:
  std::unique_ptr<module::Document> document_;
  std::string lastError_;
};

}  // namespace pdf
