#pragma once
// Writes the contract form templates of the demo installation and of the tests: one multi-page PDF
// form per contract kind, with a text or check-box field for every title the contract form fills.
#include <string>
#include <vector>

namespace contract_templates {

enum class FieldKind { Text, CheckBox };

struct FieldDef {
  std::string title;  // "Text3", "Check Box24"
  FieldKind kind = FieldKind::Text;
  int page = 1;  // 1-based
};

enum class Variant {
  Normal,
  // Bytes that no PDF reader accepts as a document.
  Damaged,
  // The normal form plus one check box without any appearance, which can never be flattened.
  Unflattenable,
};

// Kinds 0 to 4.
constexpr int kKinds = 5;
// File name of a kind's template in the program folder: "001.zlt" to "005.zlt".
std::string TemplateFileName(int kind);
int PageCount(int kind);
// The fields of a kind's template, in the order the form lists them.
std::vector<FieldDef> Fields(int kind);
// The title of the check box that the unflattenable variant adds.
inline const std::string kUnflattenableTitle = "Check Box99";
// The on state of the template's check boxes (not the usual name, so that filling must find it).
inline const std::string kOnState = "Sim";

// A template whose pages and fields are given; pageCount pages, fields placed on their pages.
// Throws std::runtime_error when the file cannot be written.
void WriteForm(const std::string& path, int pageCount, const std::vector<FieldDef>& fields, const std::string& heading,
               Variant variant = Variant::Normal);
// The template of a contract kind.
void WriteTemplate(const std::string& path, int kind, Variant variant = Variant::Normal);

}  // namespace contract_templates
