/*
 * Writes a one-sheet spreadsheet through libxlsxwriter. The constructor opens the book, adds the
 * sheet and prepares the two cell formats; the write calls then fill cells, and close() produces
 * the file and ends the use of the book. Library failures are not thrown: the constructor leaves a
 * message in error_, while a failed cell sets a flag that turns later writes into no-ops and makes
 * close() return false.
 */
#include "platform/xlsx/workbook.h"

#include <xlsxwriter.h>

#include "platform/os/system_library.h"

namespace xlsx {

namespace {

// libxlsxwriter, opened the first time a workbook is written.
#define ZALTOR_XLSX_FUNCTIONS(F) \
  F(format_set_num_format)       \
  F(lxw_strerror)                \
  F(workbook_add_format)         \
  F(workbook_add_worksheet)      \
  F(workbook_close)              \
  F(workbook_new)                \
  F(worksheet_set_column)        \
  F(worksheet_write_datetime)    \
  F(worksheet_write_number)      \
  F(worksheet_write_string)
ZALTOR_SYSTEM_LIBRARY(Library, lib, "libxlsxwriter.so.4", ZALTOR_XLSX_FUNCTIONS)

}  // namespace

struct Workbook::Impl {
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* text = nullptr;
  lxw_format* dateTime = nullptr;
  bool failed = false;
};

Workbook::Workbook(const std::string& path, const std::string& sheetName) : impl_(std::make_unique<Impl>()) {
  // Without the library the book stays null, which keeps ok() false and stops close() and the
  // destructor from calling functions that were not loaded.
  if (!lib().error.empty()) {
    error_ = "cannot create " + path + ": " + lib().error;
    return;
  }
  impl_->book = lib().workbook_new(path.c_str());
  if (!impl_->book) {
    error_ = "cannot create " + path;
    return;
  }
  // A null name lets the library choose its default one.
  impl_->sheet = lib().workbook_add_worksheet(impl_->book, sheetName.empty() ? nullptr : sheetName.c_str());
  if (!impl_->sheet) error_ = "invalid sheet name " + sheetName;
  impl_->text = lib().workbook_add_format(impl_->book);
  lib().format_set_num_format(impl_->text, "@");
  impl_->dateTime = lib().workbook_add_format(impl_->book);
  lib().format_set_num_format(impl_->dateTime, "dd/mm/yyyy hh:mm:ss");
}

Workbook::~Workbook() {
  // A workbook never closed is dropped without leaving its file behind half-written.
  if (impl_->book) close();
}

bool Workbook::ok() const { return impl_->book && impl_->sheet && !impl_->failed; }

// Only ever raises the flag, so a later success cannot hide an earlier failure.
static void check(lxw_error e, bool& failed) {
  if (e != LXW_NO_ERROR) failed = true;
}

// Rows and columns count from zero: (0, 0) is cell A1.
void Workbook::writeText(int row, int col, const std::string& value) {
  if (!ok()) return;
  check(lib().worksheet_write_string(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                     value.c_str(), impl_->text),
        impl_->failed);
}

void Workbook::writeNumber(int row, int col, double value) {
  if (!ok()) return;
  check(lib().worksheet_write_number(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                     nullptr),
        impl_->failed);
}

void Workbook::writeDateTime(int row, int col, const DateTime& v) {
  if (!ok()) return;
  lxw_datetime d{v.year, v.month, v.day, v.hour, v.minute, static_cast<double>(v.second)};
  check(lib().worksheet_write_datetime(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), &d,
                                       impl_->dateTime),
        impl_->failed);
}

void Workbook::setColumnWidth(int col, double width) {
  if (!ok()) return;
  check(lib().worksheet_set_column(impl_->sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width,
                                   nullptr),
        impl_->failed);
}

bool Workbook::close() {
  if (!impl_->book) return false;
  // The library frees the book even when closing fails, so both pointers are cleared before the
  // result is looked at; a second close() then returns false.
  const lxw_error e = lib().workbook_close(impl_->book);
  impl_->book = nullptr;
  impl_->sheet = nullptr;
  if (e != LXW_NO_ERROR) {
    error_ = lib().lxw_strerror(e);
    return false;
  }
  // The file has been written by now, but it lacks the failed cell and whatever was skipped after
  // it.
  if (impl_->failed) {
    error_ = "a cell could not be written";
    return false;
  }
  return true;
}

}  // namespace xlsx
