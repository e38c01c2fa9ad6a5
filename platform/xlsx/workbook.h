#pragma once
// A one-sheet workbook written to a .xlsx file: text cells (kept as typed, leading zeros too),
// number cells, date-time cells and column widths. Rows and columns count from 0.
#include <memory>
#include <string>

namespace xlsx {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Workbook {
 public:
  // Opens a new file at path (UTF-8 texts) with its one sheet named sheetName (the spreadsheet
  // program's default name when empty); ok() tells whether it could be created.
  explicit Workbook(const std::string& path, const std::string& sheetName = {});
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  bool ok() const;
  void writeText(int row, int col, const std::string& text);
  void writeNumber(int row, int col, double value);
  // Shown as "dd/mm/yyyy hh:mm:ss".
  void writeDateTime(int row, int col, const DateTime& value);
  void setColumnWidth(int col, double width);
  // Writes the file; false (and error() set) when it cannot be written.
  bool close();
  const std::string& error() const { return error_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace xlsx
