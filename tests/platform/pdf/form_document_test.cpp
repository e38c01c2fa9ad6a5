// PDF forms over qpdf and poppler, on templates written by the contract-templates tool, and the
// place the renderer's module is loaded from.
#include "platform/pdf/form_document.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QRegularExpression>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/program_path.h"
#include "platform/pdf/page_renderer.h"
#include "platform/pdf/render_module.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/temp_dir.h"
#include "tools/contract-templates/contract_templates.h"

namespace ct = contract_templates;

namespace {

int TotalFormFields(const pdf::PageRenderer& renderer) {
  int total = 0;
  for (int p = 1; p <= renderer.pageCount(); ++p) total += renderer.formFieldCount(p);
  return total;
}

QString AllText(const pdf::PageRenderer& renderer) {
  QString text;
  for (int p = 1; p <= renderer.pageCount(); ++p) text += renderer.pageText(p) + "\n";
  return text;
}

}  // namespace

TEST(FormDocument, FillsByTitleFlattensEveryFieldAndPopplerReadsTheValues) {
  TempDir dir;
  const std::string path = dir.file("002.zlt");
  ct::WriteTemplate(path, 1);
  pdf::FormDocument doc;
  ASSERT_TRUE(doc.load(path)) << doc.lastError();
  EXPECT_EQ(doc.pageCount(), 2);
  EXPECT_EQ(doc.fieldCount(), static_cast<int>(ct::Fields(1).size()));

  EXPECT_EQ(doc.fieldValue("Text1"), "");
  ASSERT_TRUE(doc.setFieldValue("Text1", "JOÃO CONCEIÇÃO ÁVILA"));
  ASSERT_TRUE(doc.setFieldValue("Text2", "12.345.678-9"));
  ASSERT_TRUE(doc.setFieldValue("Check Box31", "X"));
  EXPECT_EQ(doc.fieldValue("Text1"), "JOÃO CONCEIÇÃO ÁVILA");
  EXPECT_EQ(doc.fieldValue("Check Box31"), "X");
  EXPECT_EQ(doc.fieldValue("Check Box30"), "");
  EXPECT_FALSE(doc.setFieldValue("Text999", "x"));
  EXPECT_FALSE(doc.setFieldValue("Check Box30", "sim"));

  const pdf::FlattenResult result = doc.flattenAll();
  EXPECT_EQ(result.fieldsLeft, 0);
  // Each pass flattens fields 1 to n while the rest move up, so later indices wait for the next.
  EXPECT_GT(result.passes, 1);
  EXPECT_EQ(doc.fieldCount(), 0);

  pdf::PageRenderer renderer;
  ASSERT_TRUE(renderer.load(doc.bytes()));
  EXPECT_EQ(renderer.pageCount(), 2);
  EXPECT_EQ(TotalFormFields(renderer), 0);
  const QString text = AllText(renderer);
  EXPECT_TRUE(text.contains(QStringLiteral("JOÃO CONCEIÇÃO ÁVILA"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("12.345.678-9")));
  // The ticked box draws its on-state appearance; the clear ones draw nothing.
  EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bX\\b"))), 1) << text.toStdString();

  // A saved and reloaded copy holds no form either.
  const std::string saved = dir.file("saida.pdf");
  ASSERT_TRUE(doc.save(saved));
  pdf::FormDocument again;
  ASSERT_TRUE(again.load(saved));
  EXPECT_EQ(again.fieldCount(), 0);
}

TEST(FormDocument, FlatteningByIndexRenumbersTheFieldsThatFollow) {
  TempDir dir;
  const std::string path = dir.file("003.zlt");
  ct::WriteTemplate(path, 2);
  pdf::FormDocument doc;
  ASSERT_TRUE(doc.load(path));
  const int n = doc.fieldCount();
  const std::string second = doc.fieldTitle(2);
  EXPECT_FALSE(doc.flattenField(0));
  EXPECT_FALSE(doc.flattenField(n + 1));
  ASSERT_TRUE(doc.flattenField(1));
  EXPECT_EQ(doc.fieldCount(), n - 1);
  EXPECT_EQ(doc.fieldTitle(1), second);
}

TEST(FormDocument, PassesStopWhenAFieldCanNeverBeFlattened) {
  TempDir dir;
  const std::string path = dir.file("001-inflexivel.zlt");
  ct::WriteTemplate(path, 0, ct::Variant::Unflattenable);
  pdf::FormDocument doc;
  ASSERT_TRUE(doc.load(path));
  ASSERT_TRUE(doc.setFieldValue("Text1", "MARIA"));
  const pdf::FlattenResult result = doc.flattenAll();
  EXPECT_EQ(result.fieldsLeft, 1);
  EXPECT_EQ(doc.fieldTitle(1), ct::kUnflattenableTitle);
  EXPECT_GT(result.passes, 1);
  EXPECT_LT(result.passes, 20);
  pdf::PageRenderer renderer;
  ASSERT_TRUE(renderer.load(doc.bytes()));
  EXPECT_TRUE(renderer.pageText(1).contains(QStringLiteral("MARIA")));
}

TEST(FormDocument, ADamagedFileLeavesAnEmptyDocument) {
  TempDir dir;
  const std::string path = dir.file("001-danificado.zlt");
  ct::WriteTemplate(path, 0, ct::Variant::Damaged);
  for (const std::string& file : {path, dir.file("ausente.zlt")}) {
    pdf::FormDocument doc;
    EXPECT_FALSE(doc.load(file)) << file;
    EXPECT_FALSE(doc.lastError().empty());
    EXPECT_FALSE(doc.loaded());
    EXPECT_EQ(doc.pageCount(), 0);
    EXPECT_EQ(doc.fieldCount(), 0);
    EXPECT_FALSE(doc.setFieldValue("Text1", "x"));
    EXPECT_EQ(doc.flattenAll().passes, 0);
    EXPECT_TRUE(doc.bytes().isEmpty());
    pdf::PageRenderer renderer;
    EXPECT_FALSE(renderer.loadFile(file));
    EXPECT_EQ(renderer.pageCount(), 0);
    EXPECT_TRUE(renderer.renderPage(1, 120).isNull());
  }
}

TEST(PageRenderer, RendersAPageAtTheAskedResolution) {
  TempDir dir;
  const std::string path = dir.file("005.zlt");
  ct::WriteTemplate(path, 4);
  pdf::PageRenderer renderer;
  ASSERT_TRUE(renderer.loadFile(path));
  EXPECT_EQ(renderer.pageCount(), ct::PageCount(4));
  // An A4 page is 595 by 842 points, 72 to the inch.
  struct Case {
    int dpi, width, height;
  };
  for (const Case c : {Case{120, 992, 1403}, Case{30, 248, 351}, Case{300, 2479, 3508}}) {
    const QImage image = renderer.renderPage(1, c.dpi);
    EXPECT_NEAR(image.width(), c.width, 1) << c.dpi;
    EXPECT_NEAR(image.height(), c.height, 1) << c.dpi;
  }
  EXPECT_TRUE(renderer.renderPage(0, 120).isNull());
  EXPECT_TRUE(renderer.renderPage(renderer.pageCount() + 1, 120).isNull());
  EXPECT_TRUE(renderer.renderPage(1, 0).isNull());
  EXPECT_TRUE(renderer.renderPage(1, -30).isNull());
}

TEST(PageRenderer, WritesEveryPageAsAJpegInItsOwnFileAndNamesThePageThatFails) {
  TempDir dir;
  const std::string path = dir.file("001.zlt");
  ct::WriteTemplate(path, 0);
  pdf::PageRenderer renderer;
  ASSERT_TRUE(renderer.loadFile(path));
  const int pages = renderer.pageCount();
  ASSERT_GT(pages, 4);  // more pages than printing workers
  std::vector<std::string> files;
  for (int p = 1; p <= pages; ++p) files.push_back(dir.file("pagina" + std::to_string(p) + ".jpg"));
  int failed = -1;
  ASSERT_TRUE(renderer.writePagesJpeg(100, 75, files, failed));
  EXPECT_EQ(failed, 0);
  for (int p = 1; p <= pages; ++p) {
    // Each file holds its own page: the same picture the screen gets, as JPEG.
    QImageReader reader(QString::fromStdString(files[static_cast<std::size_t>(p - 1)]));
    EXPECT_EQ(reader.format(), "jpeg") << p;
    const QImage written = reader.read();
    const QImage drawn = renderer.renderPage(p, 100);
    ASSERT_EQ(written.size(), drawn.size()) << p;
    // JPEG keeps the picture, not every pixel: the mean difference of a sample stays small.
    long difference = 0, samples = 0;
    for (int y = 0; y < drawn.height(); y += 7)
      for (int x = 0; x < drawn.width(); x += 11, ++samples)
        difference += std::abs(qGray(written.pixel(x, y)) - qGray(drawn.pixel(x, y)));
    EXPECT_LT(static_cast<double>(difference) / static_cast<double>(samples), 3.0) << p;
  }

  // A page whose file cannot be written is named; so is no page at all for a bad resolution.
  files[2] = dir.file("falta/pagina3.jpg");
  EXPECT_FALSE(renderer.writePagesJpeg(100, 75, files, failed));
  EXPECT_EQ(failed, 3);
  EXPECT_FALSE(renderer.writePagesJpeg(0, 75, files, failed));
  EXPECT_EQ(failed, 0);
  pdf::PageRenderer empty;
  EXPECT_FALSE(empty.writePagesJpeg(300, 75, files, failed));
  EXPECT_EQ(failed, 0);
}

// Run as a child by the test below: loads the PDF the parent names, as pages and as a form, and
// writes what came of each.
TEST(PageRendererFilho, CarregaODocumento) {
  const char* documento = std::getenv("ZALTOR_TESTE_PDF");
  const char* saida = std::getenv("ZALTOR_TESTE_PDF_SAIDA");
  if (!documento || !saida) GTEST_SKIP() << "only as the child of PageRenderer.LoadsItsModuleFromBesideTheProgramOnly";
  pdf::PageRenderer renderer;
  pdf::FormDocument formulario;
  const std::string paginas =
      renderer.loadFile(documento) ? "pages " + std::to_string(renderer.pageCount()) : renderer.lastError();
  const std::string campos =
      formulario.load(documento) ? "fields " + std::to_string(formulario.fieldCount()) : formulario.lastError();
  writeFileBytes(saida, paginas + "\n" + campos);
}

// The PDF module is code: it is loaded from beside the running program only, never from the
// folder the program was built in; without it, pages and forms both fail with the reason.
TEST(PageRenderer, LoadsItsModuleFromBesideTheProgramOnly) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string documento = dir.file("005.zlt");
  ct::WriteTemplate(documento, 4);
  fs::create_directories(dir.path() / "programa");
  const std::string programa = dir.file("programa/teste_pdf");
  fs::copy_file(os::ProgramPath(), programa);
  const auto carregar = [&] {
    const std::string saida = dir.file("saida");
    fs::remove(saida);
    setenv("ZALTOR_TESTE_PDF", documento.c_str(), 1);
    setenv("ZALTOR_TESTE_PDF_SAIDA", saida.c_str(), 1);
    ChildProcess filho({programa, "--gtest_filter=PageRendererFilho.*"});
    unsetenv("ZALTOR_TESTE_PDF");
    unsetenv("ZALTOR_TESTE_PDF_SAIDA");
    filho.closeStdin();
    EXPECT_TRUE(filho.waitExit(std::chrono::seconds(60)));
    return fs::exists(saida) ? readFileBytes(saida) : std::string("no answer");
  };
  const std::string ausente =
      std::string("the PDF module ") + pdf::module::kModuleFile + " is missing beside the program";
  EXPECT_EQ(carregar(), ausente + "\n" + ausente);
  fs::copy_file(fs::path(os::ProgramFolder()) / pdf::module::kModuleFile,
                fs::path(dir.path()) / "programa" / pdf::module::kModuleFile);
  pdf::FormDocument modelo;
  ASSERT_TRUE(modelo.load(documento)) << modelo.lastError();
  EXPECT_EQ(carregar(),
            "pages " + std::to_string(ct::PageCount(4)) + "\nfields " + std::to_string(modelo.fieldCount()));
}
