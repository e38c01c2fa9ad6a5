/*
 * Shows a report one page at a time in a dialog and hands printing and export to the band report
 * functions. The constructor paginates once, so zooming and paging only repaint. showPage and
 * setZoom limit their value, store it and call refresh, which draws the page into an image, puts
 * it on the canvas label and updates the counter and navigation buttons. Search and width fitting
 * go through the same two methods.
 */
#include "platform/report/preview_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {

QToolButton* button(QWidget* parent, QLayout* layout, const QString& text, const QString& name) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setObjectName(name);
  layout->addWidget(b);
  return b;
}

}  // namespace

PreviewWindow::PreviewWindow(Definition report, QString pdfFileName, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), pdfFileName_(std::move(pdfFileName)) {
  setWindowTitle(report_.name);
  resize(1000, 700);
  // Has to precede fitWidth at the end of the constructor, whose repaint already reads this list.
  pages_ = paginate(report_);

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  btnPrint = button(this, bar, tr("Imprimir"), QStringLiteral("btnPrint"));
  btnExport = button(this, bar, tr("Exportar PDF"), QStringLiteral("btnExport"));
  btnZoomIn = button(this, bar, QStringLiteral("+"), QStringLiteral("btnZoomIn"));
  btnZoomOut = button(this, bar, QStringLiteral("-"), QStringLiteral("btnZoomOut"));
  btnPageWidth = button(this, bar, tr("Largura"), QStringLiteral("btnPageWidth"));
  btnFirst = button(this, bar, QStringLiteral("|<"), QStringLiteral("btnFirst"));
  btnPrevious = button(this, bar, QStringLiteral("<"), QStringLiteral("btnPrevious"));
  lblPage = new QLabel(this);
  bar->addWidget(lblPage);
  btnNext = button(this, bar, QStringLiteral(">"), QStringLiteral("btnNext"));
  btnLast = button(this, bar, QStringLiteral(">|"), QStringLiteral("btnLast"));
  edtFind = new QLineEdit(this);
  edtFind->setPlaceholderText(tr("Localizar"));
  bar->addWidget(edtFind);
  bar->addStretch();

  area_ = new QScrollArea(this);
  area_->setAlignment(Qt::AlignCenter);
  area_->setBackgroundRole(QPalette::Dark);
  // Created without a parent because setWidget makes the scroll area its owner.
  canvas_ = new QLabel;
  area_->setWidget(canvas_);
  layout->addWidget(area_);

  connect(btnPrint, &QToolButton::clicked, this, [this] { printReport(); });
  connect(btnExport, &QToolButton::clicked, this, [this] { exportReport(); });
  connect(btnZoomIn, &QToolButton::clicked, this, [this] { setZoom(zoom_ * 1.25); });
  connect(btnZoomOut, &QToolButton::clicked, this, [this] { setZoom(zoom_ / 1.25); });
  connect(btnPageWidth, &QToolButton::clicked, this, [this] { fitWidth(); });
  connect(btnFirst, &QToolButton::clicked, this, [this] { showPage(0); });
  connect(btnPrevious, &QToolButton::clicked, this, [this] { showPage(page_ - 1); });
  connect(btnNext, &QToolButton::clicked, this, [this] { showPage(page_ + 1); });
  connect(btnLast, &QToolButton::clicked, this, [this] { showPage(pageCount() - 1); });
  connect(edtFind, &QLineEdit::returnPressed, this, [this] { find(edtFind->text()); });
  fitWidth();
}

void PreviewWindow::showPage(int index) {
  // Limits the index here so that the buttons can pass page_ - 1 or page_ + 1 unchecked. paginate
  // returns at least one page, so the upper bound is never below 0, as std::clamp requires.
  page_ = std::clamp(index, 0, pageCount() - 1);
  refresh();
}

void PreviewWindow::setZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  refresh();
}

void PreviewWindow::fitWidth() {
  const QRectF paper = report_.layout.fullRect(QPageLayout::Point);
  // Until the layout has run, the viewport can report a small width unrelated to its final one; at
  // 100 pixels or less the dialog's own width is used.
  const int largura = area_->viewport()->width() > 100 ? area_->viewport()->width() : QWidget::width();
  // Leaves 24 pixels free beside the page: a width of 1000 and paper 595 points wide give 976 /
  // 595, a zoom of about 1.64.
  setZoom((largura - 24) / paper.width());
}

bool PreviewWindow::find(const QString& text) {
  if (text.isEmpty()) return false;
  // Starts after the current page so that repeating a search moves on. The second call wraps round
  // to the beginning and can end on the current page again.
  int found = findPage(report_, pages_, text, page_ + 1);
  if (found < 0) found = findPage(report_, pages_, text, 0);
  if (found < 0) return false;
  showPage(found);
  return true;
}

void PreviewWindow::refresh() {
  const QRectF paper = report_.layout.fullRect(QPageLayout::Point);
  const QMarginsF margins = report_.layout.margins(QPageLayout::Point);
  // One point becomes zoom_ pixels: at zoom 2, paper of 595 x 842 points makes an image of 1190 x
  // 1684.
  QImage image((paper.size() * zoom_).toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(zoom_, zoom_);
  // Follows the scaling, so the margins count in points; drawPage expects its origin at the corner
  // of the printable area.
  p.translate(margins.left(), margins.top());
  drawPage(report_, pages_, page_, p);
  p.end();
  canvas_->setPixmap(QPixmap::fromImage(image));
  // The scroll area does not resize its widget by default, so the label must take the image's size
  // for the scroll bars to match.
  canvas_->resize(image.size());
  lblPage->setText(QStringLiteral("%1 / %2").arg(page_ + 1).arg(pageCount()));
  btnFirst->setEnabled(page_ > 0);
  btnPrevious->setEnabled(page_ > 0);
  btnNext->setEnabled(page_ + 1 < pageCount());
  btnLast->setEnabled(page_ + 1 < pageCount());
}

void PreviewWindow::printReport() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  lastError_.clear();
  print(report_, printer, lastError_);
}

void PreviewWindow::exportReport() {
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Exportar PDF"), pdfFileName_, QStringLiteral("PDF (*.pdf)"));
  if (path.isEmpty()) return;
  // Cleared first because exportPdf writes the error only when it fails.
  lastError_.clear();
  exportPdf(report_, path, lastError_);
}

}  // namespace report
