// The page renderer's module (render_module.h) over poppler's own rendering classes: a splash
// output device draws a page into a bitmap, which becomes a picture for the screen or a JPEG file
// for the printer. Printing renders its pages in parallel, each worker drawing page after page
// into one bitmap of its own: a new bitmap for every 300-dpi page would cost more in fresh memory
// than the drawing itself.
#include "platform/pdf/render_module.h"

#include <Error.h>
#include <Form.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashErrorCodes.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace pdf::module {
namespace {

// What the library would print about damaged files goes nowhere: callers learn of a file that
// cannot be read from the answers.
void silence(ErrorCategory, Goffset, const char*) {}

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(silence);
  });
}

// Workers that print pages at once, at most.
constexpr unsigned kMaxWorkers = 4;

class PopplerDocument final : public Document {
 public:
  explicit PopplerDocument(std::string bytes) : bytes_(std::move(bytes)), doc_(open()) {}

  bool ok() const { return doc_ && doc_->isOk() && doc_->getNumPages() >= 1; }

  int pageCount() const override { return doc_->getNumPages(); }

  QImage renderPage(int page, int dpi) const override {
    if (dpi <= 0 || page < 1 || page > pageCount()) return {};
    std::lock_guard lock(mutex_);
    SplashColor paper = {255, 255, 255, 255};
    SplashOutputDev out(splashModeXBGR8, 4, false, paper, true);
    prepare(out, *doc_);
    draw(out, *doc_, page, dpi);
    SplashBitmap* bitmap = out.getBitmap();
    if (!bitmap) return {};
    QImage image(bitmap->getWidth(), bitmap->getHeight(), QImage::Format_RGB32);
    if (image.isNull()) return {};
    const int bytesPerRow = std::min<int>(static_cast<int>(image.bytesPerLine()), bitmap->getRowSize());
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(image.scanLine(y), bitmap->getDataPtr() + static_cast<std::ptrdiff_t>(y) * bitmap->getRowSize(),
                  static_cast<std::size_t>(bytesPerRow));
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    return image;
  }

  QString pageText(int page) const override {
    if (page < 1 || page > pageCount()) return {};
    std::lock_guard lock(mutex_);
    TextOutputDev out(nullptr, false, 0, false, false);
    doc_->displayPageSlice(&out, page, 72, 72, 0, false, true, false, -1, -1, -1, -1);
    Page* p = doc_->getPage(page);
    if (!p) return {};
    std::unique_ptr<GooString> text(out.getText(0, 0, p->getCropWidth(), p->getCropHeight()));
    return text ? QString::fromUtf8(text->c_str()) : QString();
  }

  int formFieldCount(int page) const override {
    if (page < 1 || page > pageCount()) return 0;
    std::lock_guard lock(mutex_);
    Page* p = doc_->getPage(page);
    if (!p) return 0;
    const std::unique_ptr<FormPageWidgets> widgets = p->getFormWidgets();
    return widgets ? widgets->getNumWidgets() : 0;
  }

  bool writePagesJpeg(int dpi, int quality, const std::vector<std::string>& files, int& failedPage) const override {
    const int pages = std::min(pageCount(), static_cast<int>(files.size()));
    failedPage = 0;
    if (dpi <= 0) return false;
    // Pages are handed out in order; the first page that fails stops the others.
    std::atomic<int> next{1};
    std::atomic<int> failed{0};
    const unsigned workers = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxWorkers);
    auto work = [&] {
      // A document of the worker's own: one document is not drawn by two threads at once.
      const std::unique_ptr<PDFDoc> doc = open();
      if (!doc || !doc->isOk()) {
        failed = 1;
        return;
      }
      SplashColor paper = {255, 255, 255};
      SplashOutputDev out(splashModeRGB8, 4, false, paper, true);
      prepare(out, *doc);
      for (int page; !failed && (page = next++) <= pages;) {
        draw(out, *doc, page, dpi);
        SplashBitmap* bitmap = out.getBitmap();
        SplashBitmap::WriteImgParams params;
        params.jpegQuality = quality;
        const std::string& file = files[static_cast<std::size_t>(page - 1)];
        if (!bitmap || bitmap->writeImgFile(splashFormatJpeg, file.c_str(), dpi, dpi, &params) != splashOk) {
          int none = 0;
          failed.compare_exchange_strong(none, page);
        }
      }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < std::min<unsigned>(workers, static_cast<unsigned>(std::max(pages, 1))); ++i)
      threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    failedPage = failed;
    return failedPage == 0;
  }

 private:
  std::unique_ptr<PDFDoc> open() const {
    auto* stream = new MemStream(bytes_.data(), 0, static_cast<Goffset>(bytes_.size()), Object(objNull));
    return std::make_unique<PDFDoc>(stream);
  }

  static void prepare(SplashOutputDev& out, PDFDoc& doc) {
    out.setFontAntialias(true);
    out.setVectorAntialias(true);
    out.setFreeTypeHinting(false, false);
    out.startDoc(&doc);
  }

  // The page as the screen shows it: its crop box, annotations drawn.
  static void draw(SplashOutputDev& out, PDFDoc& doc, int page, int dpi) {
    doc.displayPageSlice(&out, page, dpi, dpi, 0, false, true, false, -1, -1, -1, -1);
  }

  const std::string bytes_;
  std::unique_ptr<PDFDoc> doc_;
  mutable std::mutex mutex_;  // the shared document is drawn by one caller at a time
};

}  // namespace
}  // namespace pdf::module

extern "C" __attribute__((visibility("default"))) pdf::module::Document* zaltor_pdf_open(const char* bytes,
                                                                                         std::size_t size) {
  pdf::module::initialiseOnce();
  if (!bytes || size == 0) return nullptr;
  auto document = std::make_unique<pdf::module::PopplerDocument>(std::string(bytes, size));
  return document->ok() ? document.release() : nullptr;
}
