#pragma once
// A banded report: a title band on the first page, a page header and a page footer on every
// page, and body blocks that are each kept together on one page. Measures are points (1/72 inch)
// on the page's printable area; the painter handed to a band is already in those units.
#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPrinter;

namespace report {

struct Band {
  double height = 0;
  std::function<void(QPainter& painter, const QRectF& area)> draw;
  QString text;  // what find looks for in this band
};

struct Definition {
  QString name;
  QPageLayout layout;  // page size, orientation and margins
  bool frame = false;  // a frame around the printable area
  Band title;
  Band pageHeader;
  double footerHeight = 0;
  std::function<void(QPainter& painter, const QRectF& area, int page, int pages)> footer;
  std::vector<Band> blocks;
};

// The blocks on each page, in order. A block taller than a whole page gets a page of its own.
std::vector<std::vector<int>> paginate(const Definition& report);

// Draws page index (0-based) of the pages into a painter whose unit is the point, on the
// printable area's origin.
void drawPage(const Definition& report, const std::vector<std::vector<int>>& pages, int index, QPainter& painter);

// Renders every page to a paged device (a PDF writer or a printer); false when it cannot paint.
bool render(const Definition& report, QPagedPaintDevice& device);

// Writes the report as a PDF file (fonts embedded); false with error set when it cannot.
bool exportPdf(const Definition& report, const QString& path, QString& error);

// Sends the report to a printer; false with error set when it cannot.
bool print(const Definition& report, QPrinter& printer, QString& error);

// The pages whose bands hold text (case-insensitive), from page start on.
int findPage(const Definition& report, const std::vector<std::vector<int>>& pages, const QString& text, int start);

}  // namespace report
