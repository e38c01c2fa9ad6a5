#include "platform/pdf/page_renderer.h"

#include <poppler-form.h>
#include <poppler-qt6.h>

namespace pdf {
namespace {

std::unique_ptr<Poppler::Document> prepared(std::unique_ptr<Poppler::Document> document) {
  if (!document || document->isLocked() || document->numPages() < 1) return nullptr;
  document->setRenderHint(Poppler::Document::Antialiasing, true);
  document->setRenderHint(Poppler::Document::TextAntialiasing, true);
  return document;
}

}  // namespace

PageRenderer::PageRenderer() = default;
PageRenderer::~PageRenderer() = default;

bool PageRenderer::load(const QByteArray& pdfBytes) {
  document_ = pdfBytes.isEmpty() ? nullptr : prepared(Poppler::Document::loadFromData(pdfBytes));
  return document_ != nullptr;
}

bool PageRenderer::loadFile(const std::string& path) {
  document_ = prepared(Poppler::Document::load(QString::fromStdString(path)));
  return document_ != nullptr;
}

void PageRenderer::clear() { document_.reset(); }

int PageRenderer::pageCount() const { return document_ ? document_->numPages() : 0; }

QImage PageRenderer::renderPage(int page, int dpi) const {
  if (!document_ || dpi <= 0 || page < 1 || page > document_->numPages()) return {};
  std::unique_ptr<Poppler::Page> p = document_->page(page - 1);
  if (!p) return {};
  return p->renderToImage(dpi, dpi);
}

QString PageRenderer::pageText(int page) const {
  if (!document_ || page < 1 || page > document_->numPages()) return {};
  std::unique_ptr<Poppler::Page> p = document_->page(page - 1);
  return p ? p->text(QRectF()) : QString();
}

int PageRenderer::formFieldCount(int page) const {
  if (!document_ || page < 1 || page > document_->numPages()) return 0;
  std::unique_ptr<Poppler::Page> p = document_->page(page - 1);
  return p ? static_cast<int>(p->formFields().size()) : 0;
}

}  // namespace pdf
