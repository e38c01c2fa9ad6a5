#pragma once
// The report's preview: one page at a time, with print, PDF export, zoom (in, out, page width),
// find and page navigation. Modal; nothing in it edits the report.
#include <QDialog>
#include <QString>
#include <vector>

#include "platform/report/band_report.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace report {

class PreviewWindow : public QDialog {
 public:
  PreviewWindow(Definition report, QString pdfFileName, QWidget* parent = nullptr);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  int currentPage() const { return page_; }
  double zoom() const { return zoom_; }

  void showPage(int index);
  void setZoom(double zoom);
  void fitWidth();
  // Goes to the next page, from the current one on, that holds text; false when none does.
  bool find(const QString& text);
  // Asks for a printer and prints; asks for a file name and writes the PDF.
  void printReport();
  void exportReport();
  // The errors of the last print or export, empty when it went well.
  const QString& lastError() const { return lastError_; }

  QToolButton* btnPrint = nullptr;
  QToolButton* btnExport = nullptr;
  QToolButton* btnFirst = nullptr;
  QToolButton* btnPrevious = nullptr;
  QToolButton* btnNext = nullptr;
  QToolButton* btnLast = nullptr;
  QToolButton* btnZoomIn = nullptr;
  QToolButton* btnZoomOut = nullptr;
  QToolButton* btnPageWidth = nullptr;
  QLineEdit* edtFind = nullptr;
  QLabel* lblPage = nullptr;

 private:
  void refresh();

  Definition report_;
  std::vector<std::vector<int>> pages_;
  QString pdfFileName_;
  QScrollArea* area_ = nullptr;
  QLabel* canvas_ = nullptr;
  int page_ = 0;
  double zoom_ = 1.0;
  QString lastError_;
};

}  // namespace report
