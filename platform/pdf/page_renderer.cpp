/*
 * Holds at most one opened document and forwards page queries to it; module::Load supplies the
 * function that opens it. Loading drops the previous document before anything can fail, so after a
 * failed load the queries give empty answers and not the old file's pages.
 */
#include "platform/pdf/page_renderer.h"

#include <QFile>

#include "platform/pdf/module_loader.h"

namespace pdf {

// Defined here because deleting document_ needs the full Document type, which the header only
// declares.
PageRenderer::PageRenderer() = default;
PageRenderer::~PageRenderer() = default;

bool PageRenderer::load(const QByteArray& pdfBytes) {
  document_.reset();
  lastError_.clear();
  if (pdfBytes.isEmpty()) {
    lastError_ = "no PDF bytes";
    return false;
  }
  const module::Loaded& m = module::Load();
  if (!m.open) {
    lastError_ = m.error;
    return false;
  }
  document_.reset(m.open(pdfBytes.constData(), static_cast<std::size_t>(pdfBytes.size())));
  if (!document_) lastError_ = "poppler cannot read the document";
  return document_ != nullptr;
}

bool PageRenderer::loadFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    // load is not reached on this path, so the old document is dropped here.
    document_.reset();
    lastError_ = "cannot read " + path;
    return false;
  }
  return load(file.readAll());
}

void PageRenderer::clear() { document_.reset(); }

int PageRenderer::pageCount() const { return document_ ? document_->pageCount() : 0; }

QImage PageRenderer::renderPage(int page, int dpi) const {
  return document_ ? document_->renderPage(page, dpi) : QImage();
}

bool PageRenderer::writePagesJpeg(int dpi, int quality, const std::vector<std::string>& files, int& failedPage) const {
  // Set before the test, so that a caller without a document reads 0, no page to blame.
  failedPage = 0;
  return document_ && document_->writePagesJpeg(dpi, quality, files, failedPage);
}

QString PageRenderer::pageText(int page) const { return document_ ? document_->pageText(page) : QString(); }

int PageRenderer::formFieldCount(int page) const { return document_ ? document_->formFieldCount(page) : 0; }

}  // namespace pdf
