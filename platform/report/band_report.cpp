/*
 * Lays out a banded report and paints it on whatever painter or paged device it is given. paginate
 * assigns blocks to pages by height, drawPage paints one such page in points, and render scales a
 * device to points and calls drawPage page by page. The page list holds indices into blocks, so it
 * must come from the same Definition it is drawn with.
 */
#include "platform/report/band_report.h"

#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>

namespace report {

namespace {

// Keeps only the size of the paint rectangle: the painter's origin already lies at the margin
// corner.
QRectF printable(const Definition& r) {
  const QRectF full = r.layout.paintRect(QPageLayout::Point);
  return QRectF(0, 0, full.width(), full.height());
}

double firstPageBody(const Definition& r) {
  return printable(r).height() - r.title.height - r.pageHeader.height - r.footerHeight;
}

double otherPageBody(const Definition& r) { return printable(r).height() - r.pageHeader.height - r.footerHeight; }

}  // namespace

// Fills pages greedily and never moves a block forward to fill a gap. With 100 points left, blocks
// of 60, 50 and 30 put 60 on this page and the other two on the next. Without blocks there is
// still one page, for the title.
std::vector<std::vector<int>> paginate(const Definition& r) {
  std::vector<std::vector<int>> pages(1);
  double left = firstPageBody(r);
  for (int i = 0; i < static_cast<int>(r.blocks.size()); ++i) {
    const double h = r.blocks[i].height;
    // Without the test for an empty page, a block too tall for the first page would leave that
    // page with no blocks.
    if (h > left && !pages.back().empty()) {
      pages.emplace_back();
      left = otherPageBody(r);
    }
    pages.back().push_back(i);
    left -= h;
  }
  return pages;
}

void drawPage(const Definition& r, const std::vector<std::vector<int>>& pages, int index, QPainter& p) {
  const QRectF area = printable(r);
  double y = 0;
  if (r.frame) {
    p.save();
    p.setPen(QPen(Qt::black, 0.5));
    p.drawRect(area);
    p.restore();
  }
  // y is shared by reference, so each band drawn pushes the next one down; save and restore keep
  // one band's pen or transform from reaching another.
  auto band = [&p, &area, &y](const Band& b) {
    if (!b.draw || b.height <= 0) return;
    p.save();
    b.draw(p, QRectF(area.left(), y, area.width(), b.height));
    p.restore();
    y += b.height;
  };
  if (index == 0) band(r.title);
  band(r.pageHeader);
  for (int i : pages[static_cast<std::size_t>(index)]) band(r.blocks[static_cast<std::size_t>(i)]);
  if (r.footer) {
    p.save();
    r.footer(p, QRectF(area.left(), area.bottom() - r.footerHeight, area.width(), r.footerHeight), index + 1,
             static_cast<int>(pages.size()));
    p.restore();
  }
}

bool render(const Definition& r, QPagedPaintDevice& device) {
  device.setPageLayout(r.layout);
  const auto pages = paginate(r);
  QPainter p;
  if (!p.begin(&device)) return false;
  // The painter starts on the printable area in device pixels; bands are drawn in points.
  const double scale = device.logicalDpiX() / 72.0;
  for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
    if (i > 0 && !device.newPage()) return false;
    p.save();
    // At 300 dpi the factor is 300 / 72, about 4.17 pixels a point. It is undone after each page,
    // or the factors would multiply.
    p.scale(scale, device.logicalDpiY() / 72.0);
    drawPage(r, pages, i, p);
    p.restore();
  }
  return p.end();
}

bool exportPdf(const Definition& r, const QString& path, QString& error) {
  QPdfWriter writer(path);
  writer.setTitle(r.name);
  writer.setCreator(QStringLiteral("Zaltor"));
  writer.setResolution(300);
  if (!render(r, writer)) {
    error = QStringLiteral("cannot write ") + path;
    return false;
  }
  return true;
}

bool print(const Definition& r, QPrinter& printer, QString& error) {
  printer.setDocName(r.name);
  if (!render(r, printer)) {
    error = QStringLiteral("cannot print to ") + printer.printerName();
    return false;
  }
  return true;
}

// Returns the first match at or after start, or -1. The title counts for page 0 only; the header
// is on every page, so a match there returns the first page examined.
int findPage(const Definition& r, const std::vector<std::vector<int>>& pages, const QString& text, int start) {
  for (int i = std::max(0, start); i < static_cast<int>(pages.size()); ++i) {
    if (i == 0 && r.title.text.contains(text, Qt::CaseInsensitive)) return i;
    if (r.pageHeader.text.contains(text, Qt::CaseInsensitive)) return i;
    for (int b : pages[static_cast<std::size_t>(i)])
      if (r.blocks[static_cast<std::size_t>(b)].text.contains(text, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

}  // namespace report
