/*
 * Produces PDF forms for the contract kinds from a compact table of field names. Layout() gives a
 * kind's entry, Fields() expands its notation into a list of titles with type and page, and
 * WriteForm() draws each page and builds the interactive fields on it. WriteTemplate() joins these
 * steps for one kind. The order of the notation is also the order in which fields are placed on
 * the page, so editing the table moves them.
 */
#include "tools/contract-templates/contract_templates.h"

#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <sstream>
#include <stdexcept>

namespace contract_templates {
namespace {

// Each kind's fields, page by page, in a short notation: "T3" is "Text3", "C24" is "Check Box24",
// "T96-100" a run of numbers. The last entry holds the copies, which sit on the last page.
struct KindLayout {
  const char* heading;
  // May exceed the entries of fieldPages. The first kind has 11 pages and five entries: pages 6 to
  // 10 have no fields, and page 11 holds the copies.
  int pages;
  std::vector<const char*> fieldPages;
  const char* copies;
};

// The table is built once, on the first call, and lasts until the program ends, so callers may
// keep the reference. Kinds count from 0; others throw before the table is indexed.
const KindLayout& Layout(int kind) {
  static const KindLayout layouts[kKinds] = {
      {"Termo de Adesão e Contratação de Serviços SMP",
       11,
       {"T3 T1 T4 T5 T6 T2 T14 T17 C1 C2 T16 T15 T7 T8 T13 T9 T10 T11 T12 C50 C51",
        "C3 C4 C5 T19 C6 T20 C7 C8 C9 C10 C11 C12 T18 C13",
        "T21 T32 T43 T54 T65 T22 T33 T44 T55 T66 T96-100 T23 T34 T45 T56 T67 T24 T35 T46 T57 T68 "
        "T25 T36 T47 T58 T69 T26 T37 T48 T59 T70 T28 T39 T50 T61 T72 T29 T40 T51 T62 T73 T30 T41 "
        "T52 T63 T74 T31 T42 T53 T64 T75 T76-80",
        "C22 T81 C23 C37 C38 C24-30", "T82 T84 T83 C32-35 C31 T86 C36"},
       "T88 T89 T90"},
      {"Termo de Solicitação de Portabilidade", 2, {"T2 T1 T3 T4 T5 T6 C30-33 T7 T8 T9 C34 C35"}, ""},
      {"Termo de Transferência de Titularidade",
       6,
       {"T3 T1 T2 T4 T31 T5", "T7 T6 T10 T14 T11 T12 T13 T17 T15 T18 T19 C13 C14 T20 T16 T8 T9", "T21 T22 T23",
        "T24 T26 T25"},
       "T30 T28 T29"},
      {"Termo de Adesão e Contratação de Serviços STFC",
       11,
       {"T3 T1 T2 T4-17 C1 C2 T79 T75 T76 T77 T78 T74 T70 T71 T72 T73", "C3-11 C13 C12 C14 T18 C15 C16 T19 C17 C18 T20",
        "T21 T32 T43 T54 T22 T33 T44 T55 T96-99 T23 T34 T45 T56 T24 T35 T46 T57 T25 T36 T47 T58 "
        "T26 T37 T48 T59 T27 T38 T49 T60 T28 T39 T50 T61 T29 T40 T51 T62 T30 T41 T52 T63",
        "C22 T81 C23 C37 C24-30", "T82 T84 T83 C32-35 C36"},
       "T88 T89 T90"},
      {"Termo de Transferência de Linha Fixa",
       6,
       {"T3 T1 T2 T4 T31 T5", "T7 T6 T10 T14 T11 T12 T13 T17 T15 T18 T19 C13 C14 T20 T16 T35 T32 T33 T34", "T21 T22",
        "T24 T26 T25"},
       "T30 T28 T29"},
  };
  if (kind < 0 || kind >= kKinds) throw std::out_of_range("tipo de contrato inválido");
  return layouts[kind];
}

// Expands one page's notation: "C24-30" becomes "Check Box24" to "Check Box30", seven fields. A
// token that does not start with "C" is a text field, and a number that cannot be read makes stoi
// throw.
void AddFields(const std::string& notation, int page, std::vector<FieldDef>& fields) {
  std::istringstream in(notation);
  std::string token;
  while (in >> token) {
    const FieldKind kind = token[0] == 'C' ? FieldKind::CheckBox : FieldKind::Text;
    const std::string prefix = kind == FieldKind::CheckBox ? "Check Box" : "Text";
    const std::string numbers = token.substr(1);
    const auto dash = numbers.find('-');
    const int first = std::stoi(numbers.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(numbers.substr(dash + 1));
    for (int n = first; n <= last; ++n) {
      const std::string title = prefix + std::to_string(n);
      // Looks through the fields of earlier pages too, so a repeated title stays on the page where
      // it first appeared. In a PDF form the title identifies the field.
      bool known = false;
      for (const auto& f : fields) known = known || f.title == title;
      if (!known) fields.push_back({title, kind, page});
    }
  }
}

// A PDF string literal of UTF-8 text in the fonts' WinAnsi encoding.
std::string PdfText(const std::string& utf8) {
  // unparse() adds the delimiters and escapes parentheses and backslashes, so the result can go
  // straight into a content stream. A character outside the encoding becomes "?".
  return QPDFObjectHandle::newString(QUtil::utf8_to_win_ansi(utf8, '?')).unparse();
}

QPDFObjectHandle Stream(QPDF& pdf, const std::string& content, const std::string& dictionary) {
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
  QPDFObjectHandle extra = QPDFObjectHandle::parse(dictionary);
  // The entries are added to the dictionary the stream already has.
  for (const auto& key : extra.getKeys()) stream.getDict().replaceKey(key, extra.getKey(key));
  return stream;
}

// Field placement: three columns of label and box, rows from the top of an A4 page.
constexpr double kPageWidth = 595, kPageHeight = 842;
// The third column starts at x = 390 and its text boxes end at 562, inside the page width of 595.
// A fourth would start at 570 and run off the page.
constexpr double kColumnWidth = 180, kLeft = 30, kTop = 760, kRowHeight = 15;
constexpr double kLabelWidth = 62, kBoxHeight = 11;
// The last row lies at 760 - 47 * 15 = 55, still above the bottom edge. Three columns give room
// for 144 fields a page.
constexpr int kRowsPerColumn = 48;

}  // namespace

std::string TemplateFileName(int kind) {
  // Called only for its range check, so a bad kind throws instead of giving a file name. Kind 0
  // gives "001.zlt".
  Layout(kind);
  return "00" + std::to_string(kind + 1) + ".zlt";
}

int PageCount(int kind) { return Layout(kind).pages; }

// The copies are added last, on the final page; an empty notation adds nothing.
std::vector<FieldDef> Fields(int kind) {
  const KindLayout& layout = Layout(kind);
  std::vector<FieldDef> fields;
  for (std::size_t p = 0; p < layout.fieldPages.size(); ++p) {
    AddFields(layout.fieldPages[p], static_cast<int>(p) + 1, fields);
  }
  AddFields(layout.copies, layout.pages, fields);
  return fields;
}

// Builds the whole document in memory and touches the file only at the end. Fields are placed in
// list order, and one whose page is outside 1 to pageCount is left out.
void WriteForm(const std::string& path, int pageCount, const std::vector<FieldDef>& fields, const std::string& heading,
               Variant variant) {
  QPDF pdf;
  pdf.emptyPDF();
  const std::string fontDict = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  // As an indirect object the font is stored once and referred to by each page and appearance.
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(fontDict));
  QPDFObjectHandle fontResources = QPDFObjectHandle::newDictionary();
  fontResources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
  fontResources.getKey("/Font").replaceKey("/Helv", font);

  // A copy, so the extra check box does not reach the caller's list.
  std::vector<FieldDef> all = fields;
  if (variant == Variant::Unflattenable) all.push_back({kUnflattenableTitle, FieldKind::CheckBox, 1});

  QPDFPageDocumentHelper pages(pdf);
  QPDFObjectHandle fieldList = QPDFObjectHandle::newArray();
  for (int page = 1; page <= pageCount; ++page) {
    // Indirect from the start, because each widget's /P entry refers back to its page.
    QPDFObjectHandle pageObject = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(static_cast<int>(kPageWidth)) + " " +
                                std::to_string(static_cast<int>(kPageHeight)) + "] >>"));
    pageObject.replaceKey("/Resources", fontResources.shallowCopy());
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    std::ostringstream content;
    content << "BT /Helv 14 Tf 30 800 Td " << PdfText(heading) << " Tj ET\n";
    content << "BT /Helv 9 Tf 30 785 Td "
            << PdfText("Página " + std::to_string(page) + " de " + std::to_string(pageCount)) << " Tj ET\n";
    int slot = 0;
    for (const auto& field : all) {
      if (field.page != page) continue;
      // Integer division gives the column, the remainder the row: slot 50 is column 1, row 2, so x
      // = 210 and y = 730.
      const double x = kLeft + (slot / kRowsPerColumn) * kColumnWidth;
      const double y = kTop - (slot % kRowsPerColumn) * kRowHeight;
      ++slot;
      content << "BT /Helv 7 Tf " << x << " " << y + 2 << " Td " << PdfText(field.title) << " Tj ET\n";
      const bool box = field.kind == FieldKind::CheckBox;
      // A check box is 11 wide, as high as it is; a text box takes 180 - 62 - 8 = 110.
      const double bx = x + kLabelWidth, width = box ? kBoxHeight : kColumnWidth - kLabelWidth - 8;
      content << "0.6 G 0.5 w " << bx << " " << y << " " << width << " " << kBoxHeight << " re S 0 G\n";
      QPDFObjectHandle widget = QPDFObjectHandle::newDictionary();
      widget.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
      widget.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
      // The print flag: without it the field would be missing on paper.
      widget.replaceKey("/F", QPDFObjectHandle::newInteger(4));
      widget.replaceKey("/T", QPDFObjectHandle::newUnicodeString(field.title));
      widget.replaceKey("/P", pageObject);
      widget.replaceKey("/Rect",
                        QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(bx, y, bx + width, y + kBoxHeight)));
      // Appearances have their own origin, and the same size as /Rect keeps them from being
      // scaled.
      const std::string bbox = "[0 0 " + std::to_string(width) + " " + std::to_string(kBoxHeight) + "]";
      if (box) {
        widget.replaceKey("/FT", QPDFObjectHandle::newName("/Btn"));
        widget.replaceKey("/V", QPDFObjectHandle::newName("/Off"));
        widget.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 9 Tf 0 g"));
        // The special check box gets neither a state nor an appearance, so flattening finds
        // nothing to draw for it.
        if (!(variant == Variant::Unflattenable && field.title == kUnflattenableTitle)) {
          widget.replaceKey("/AS", QPDFObjectHandle::newName("/Off"));
          QPDFObjectHandle normal = QPDFObjectHandle::newDictionary();
          // In a check box's /N dictionary the key other than /Off names its checked state; /AS
          // selects the one shown.
          normal.replaceKey("/" + kOnState, Stream(pdf, "BT /Helv 9 Tf 2.5 2.5 Td (X) Tj ET\n",
                                                   "<< /Type /XObject /Subtype /Form /BBox " + bbox + " >>"));
          normal.getKey("/" + kOnState).getDict().replaceKey("/Resources", fontResources.shallowCopy());
          normal.replaceKey("/Off", Stream(pdf, "", "<< /Type /XObject /Subtype /Form /BBox " + bbox + " >>"));
          QPDFObjectHandle appearance = QPDFObjectHandle::newDictionary();
          appearance.replaceKey("/N", normal);
          widget.replaceKey("/AP", appearance);
        }
      } else {
        widget.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
        widget.replaceKey("/V", QPDFObjectHandle::newUnicodeString(""));
        widget.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 8 Tf 0 g"));
        QPDFObjectHandle appearance = QPDFObjectHandle::newDictionary();
        // An empty marked section, the place where a viewer puts the field's text.
        appearance.replaceKey("/N",
                              Stream(pdf, "/Tx BMC\nEMC\n", "<< /Type /XObject /Subtype /Form /BBox " + bbox + " >>"));
        appearance.getKey("/N").getDict().replaceKey("/Resources", fontResources.shallowCopy());
        widget.replaceKey("/AP", appearance);
      }
      // Field and widget are one object, listed both in the page's annotations and in the form. It
      // must be indirect so that both lists mean the same one.
      QPDFObjectHandle widgetObject = pdf.makeIndirectObject(widget);
      annots.appendItem(widgetObject);
      fieldList.appendItem(widgetObject);
    }
    // Thirty lines, from y = 740 down to 740 - 29 * 20 = 160.
    if (slot == 0) {
      // Pages without fields carry the contract's clauses.
      for (int line = 0; line < 30; ++line) {
        content << "BT /Helv 9 Tf 30 " << 740 - line * 20 << " Td "
                << PdfText("Cláusula " + std::to_string(line + 1) +
                           ": condições gerais de prestação do serviço, página " + std::to_string(page) + ".")
                << " Tj ET\n";
      }
    }
    pageObject.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.str()));
    if (annots.getArrayNItems() > 0) pageObject.replaceKey("/Annots", annots);
    // false appends the page at the end, which keeps the page order.
    pages.addPage(QPDFPageObjectHelper(pageObject), false);
  }
  QPDFObjectHandle acroForm = QPDFObjectHandle::newDictionary();
  acroForm.replaceKey("/Fields", fieldList);
  // The fields' /DA strings name the font /Helv, which a viewer looks up in these resources.
  acroForm.replaceKey("/DR", fontResources.shallowCopy());
  acroForm.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 8 Tf 0 g"));
  pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroForm));

  QPDFWriter writer(pdf);
  // Kept in memory so that the damaged variant can be cut from the finished bytes.
  writer.setOutputMemory();
  // A fixed document ID; the usual one changes from run to run, so equal input would give
  // different bytes.
  writer.setStaticID(true);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  std::string bytes(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  if (variant == Variant::Damaged) {
    // Half a document behind a broken header: no reader can rebuild a page from it.
    bytes = "%XDF-0.0 damaged\n" + bytes.substr(bytes.size() / 2);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test brings out errors of the last flush. A failed open is caught by the
  // same test.
  out.close();
  if (!out) throw std::runtime_error("não foi possível gravar " + path);
}

void WriteTemplate(const std::string& path, int kind, Variant variant) {
  // An invalid kind throws here, before a file is created or emptied.
  const KindLayout& layout = Layout(kind);
  WriteForm(path, layout.pages, Fields(kind), layout.heading, variant);
}

}  // namespace contract_templates
