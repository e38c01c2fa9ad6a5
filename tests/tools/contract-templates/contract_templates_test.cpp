// The template tool as the demo installation runs it, and the forms it writes.
#include "tools/contract-templates/contract_templates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <filesystem>
#include <vector>

#include "platform/pdf/form_document.h"
#include "platform/pdf/page_renderer.h"
#include "tests/support/temp_dir.h"

namespace ct = contract_templates;

namespace {
QString Ferramenta() {
  return QDir(qEnvironmentVariable("ZALTOR_PROGRAM_DIR"))
      .absoluteFilePath(QStringLiteral("../tools-bin/contract-templates"));
}
}  // namespace

TEST(ContractTemplates, WritesEveryKindAndItsVariants) {
  TempDir dir;
  QProcess tool;
  tool.start(Ferramenta(), {QString::fromStdString(dir.path().string()), QStringLiteral("--variants")});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

  for (int kind = 0; kind < ct::kKinds; ++kind) {
    const std::string name = ct::TemplateFileName(kind);
    EXPECT_EQ(name, "00" + std::to_string(kind + 1) + ".zlt");
    pdf::FormDocument form;
    ASSERT_TRUE(form.load(dir.file(name))) << name << ": " << form.lastError();
    EXPECT_EQ(form.pageCount(), ct::PageCount(kind));
    const auto fields = ct::Fields(kind);
    ASSERT_EQ(form.fieldCount(), static_cast<int>(fields.size())) << name;
    for (int i = 1; i <= form.fieldCount(); ++i) EXPECT_EQ(form.fieldTitle(i), fields[i - 1].title) << name;
    // Every box can be ticked through its own on state, every text field takes accented text.
    for (const auto& field : fields) {
      const std::string value = field.kind == ct::FieldKind::CheckBox ? "X" : "Ç";
      ASSERT_TRUE(form.setFieldValue(field.title, value)) << name << " " << field.title;
      EXPECT_EQ(form.fieldValue(field.title), value) << name << " " << field.title;
    }
    EXPECT_EQ(form.flattenAll().fieldsLeft, 0) << name;

    pdf::FormDocument damaged;
    EXPECT_FALSE(damaged.load(dir.file(name.substr(0, 3) + "-danificado.zlt"))) << name;
    pdf::FormDocument unflattenable;
    ASSERT_TRUE(unflattenable.load(dir.file(name.substr(0, 3) + "-inflexivel.zlt"))) << name;
    EXPECT_EQ(unflattenable.flattenAll().fieldsLeft, 1) << name;
  }
  // Kind 0 and kind 3 carry the copy fields on their last page.
  pdf::PageRenderer renderer;
  ASSERT_TRUE(renderer.loadFile(dir.file("001.zlt")));
  EXPECT_EQ(renderer.pageCount(), 11);
  EXPECT_EQ(renderer.formFieldCount(11), 3);
}

TEST(ContractTemplates, RefusesAMissingFolderArgument) {
  QProcess tool;
  tool.start(Ferramenta(), {});
  ASSERT_TRUE(tool.waitForFinished(60000));
  EXPECT_EQ(tool.exitCode(), 2);
}

// An option the tool does not know is refused with the usage line before anything is written: an
// operator's "--help" never becomes a folder of that name.
TEST(ContractTemplates, RefusesAnUnknownOptionWithItsUsage) {
  TempDir dir;
  const QString pasta = QString::fromStdString(dir.file("modelos"));
  const std::vector<QStringList> casos = {
      {QStringLiteral("--help")},
      {QStringLiteral("-h")},
      {pasta, QStringLiteral("--variantes")},
      {QStringLiteral("--variants"), QStringLiteral("-x"), pasta},
  };
  for (const QStringList& argumentos : casos) {
    SCOPED_TRACE(argumentos.join(' ').toStdString());
    QProcess tool;
    tool.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    tool.start(Ferramenta(), argumentos);
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_EQ(tool.readAllStandardError().toStdString(), "uso: contract-templates <pasta> [--variants]\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}
