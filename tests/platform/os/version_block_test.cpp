// Version blocks compiled into deliverables and read back from their files.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/untFuncoesWindows.h"
#include "platform/os/version_block_reader.h"
#include "tests/support/temp_dir.h"

namespace {
using Lines = std::vector<std::string>;
// The link leads to the running test binary, so the tests read the version block compiled into
// this very program.
const std::string kSelf = std::filesystem::read_symlink("/proc/self/exe").string();
}  // namespace

TEST(VersaoArquivo, EveryKeyInOrderWithFlags) {
  Lines lines;
  ASSERT_TRUE(LerVersaoArquivo(kSelf, lines));
  // Values come without their key names, in a fixed order, which is why one missing key moves all
  // later values up. The last three lines are worded from the block's numeric fields.
  const Lines expected{"Zaltor Sistemas",
                       "Teste do bloco de versão",
                       "1.2.3.4",
                       "test_os_version_block_test",
                       "Copyright \"Zaltor\" \\ 2026",
                       "test_os_version_block_test",
                       "Zaltor QZ",
                       "1.2",
                       "linha com ção",
                       "Atributos: *Debug* *Patched* ",
                       "Plataforma (OS): Win32 API",
                       "Tipo de Arquivo: Aplicacao"};
  EXPECT_EQ(lines, expected);
}

TEST(VersaoArquivo, AbsentKeysShiftLaterValuesAndLinesAreAppended) {
  Lines lines{"já estava"};
  ASSERT_TRUE(LerVersaoArquivo(ZALTOR_TEST_CHILD, lines));
  // The line already in the vector stays first, so the block's own values start at index 1.
  const Lines expected{"já estava",
                       "Programa auxiliar dos testes",
                       "2.3.4.5",
                       "zaltor_os_test_child",
                       "Plataforma (OS): Win32 API",
                       "Tipo de Arquivo: Aplicacao"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lines[2], "2.3.4.5");  // FileVersion second of the block, not third: no company name
}

TEST(VersaoArquivo, FilesWithoutBlock) {
  TempDir dir;
  writeFileBytes(dir.file("vazio"), "");
  writeFileBytes(dir.file("texto"), "sem bloco de versão");
  // An empty file, plain text, a missing path and a folder all give false, and the caller's lines
  // stay as they were.
  for (const std::string& path : {std::string(ZALTOR_TEST_CHILD_PLAIN), dir.file("vazio"), dir.file("texto"),
                                  dir.file("nao-existe"), dir.path().string()}) {
    Lines lines{"antes"};
    EXPECT_FALSE(LerVersaoArquivo(path, lines)) << path;
    EXPECT_EQ(lines, Lines{"antes"}) << path;
  }
}

TEST(VersaoArquivo, ParserSkipsBrokenBlocksAndTakesTheFirstWholeOne) {
  using os::parseVersionBlock;
  const std::string m = os::versionBlockMarker();
  // Adding '\0' as a char keeps it in the string; inside a literal it would end the text there.
  auto field = [](const std::string& key, const std::string& value) { return key + '\0' + value + '\0'; };
  // One more NUL where the next key would start closes the block. It is built by count because
  // std::string("\0") would be empty.
  const std::string end(1, '\0');
  const std::string good = m + field("FileVersion", "9.9") + field("#FileType", "0x2") + end;
  EXPECT_FALSE(parseVersionBlock(m + end));                            // no key at all
  EXPECT_FALSE(parseVersionBlock(m + field("FileVersion", "9.9")));    // no end
  EXPECT_FALSE(parseVersionBlock(m + field("#FileOS", "abc") + end));  // bad number
  EXPECT_FALSE(parseVersionBlock(m + field("Outra", "x") + end));      // unknown key
  // The first marker is followed by "quebrado" instead of a known key, so the parser has to give
  // up on it and go on to the second marker. Text before and after the whole block does not
  // matter.
  const auto block = parseVersionBlock("lixo" + m + "quebrado" + good + "resto");
  ASSERT_TRUE(block);
  ASSERT_NE(block->find("FileVersion"), nullptr);
  EXPECT_EQ(*block->find("FileVersion"), "9.9");
  // "0x2" is read as hexadecimal.
  EXPECT_EQ(block->fileType, 2u);
}
