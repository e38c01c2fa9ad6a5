#include "platform/pdf/page_renderer.h"

#include <dlfcn.h>

#include <QFile>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/os/program_path.h"
#include "platform/pdf/render_module.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;

struct Module {
  module::OpenFunction open = nullptr;
  std::string error;
};

// The module beside the running program, and only there: code is never loaded from anywhere
// else. Loaded once, kept for the rest of the run.
const Module& renderModule() {
  static const Module loaded = [] {
    Module m;
    const std::string folder = os::ProgramFolder();
    std::error_code ec;
    const std::string place = (fs::path(folder) / module::kModuleFile).string();
    if (folder.empty() || !fs::exists(place, ec)) {
      m.error = std::string("the PDF module ") + module::kModuleFile + " is missing beside the program";
      return m;
    }
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      m.error = std::string("the PDF module cannot be loaded: ") + ::dlerror();
      return m;
    }
    m.open = reinterpret_cast<module::OpenFunction>(::dlsym(handle, module::kOpenSymbol));
    if (!m.open) m.error = "the PDF module " + place + " has no " + module::kOpenSymbol;
    return m;
  }();
  return loaded;
}

}  // namespace

PageRenderer::PageRenderer() = default;
PageRenderer::~PageRenderer() = default;

bool PageRenderer::load(const QByteArray& pdfBytes) {
  document_.reset();
  lastError_.clear();
  if (pdfBytes.isEmpty()) {
    lastError_ = "no PDF bytes";
    return false;
  }
  const Module& m = renderModule();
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
  failedPage = 0;
  return document_ && document_->writePagesJpeg(dpi, quality, files, failedPage);
}

QString PageRenderer::pageText(int page) const { return document_ ? document_->pageText(page) : QString(); }

int PageRenderer::formFieldCount(int page) const { return document_ ? document_->formFieldCount(page) : 0; }

}  // namespace pdf
