/*
 * Checks how a BibliotecaCompanheira finds, opens and releases zlt02.so, and what it reports when
 * it can't. The fixture tests use the copy beside the test program, while the plain tests need no
 * such copy and pass a temporary folder where one is called for. Results are read through
 * carregada(), estado() and erro(), and the process's own memory map confirms from outside the
 * class whether the library is really present.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/companion_zlt02.h"
#include "tests/images/zlt02_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Linux lists the path of each mapped file in /proc/self/maps. The slash in the search text keeps
// a name that merely ends the same way, such as "libzlt02.so", from matching. The answer covers
// the whole process, so a handle held elsewhere would also make it true.
bool zlt02Mapeada() {
  std::ifstream mapas("/proc/self/maps");
  const std::string texto((std::istreambuf_iterator<char>(mapas)), std::istreambuf_iterator<char>());
  return texto.find("/zlt02.so") != std::string::npos;
}

}  // namespace

using BibliotecaCompanheiraTest = ComPastaPrograma;

// The inner block matters: the object must be destroyed at its closing brace before the map is
// read again, or the last check would still see the library.
TEST_F(BibliotecaCompanheiraTest, LoadsByAbsolutePathAndFreesAfterUse) {
  {
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    ASSERT_TRUE(zlt02.carregada()) << zlt02.erro();
    EXPECT_EQ(zlt02.estado(), BibliotecaCompanheira::Estado::Carregada);
    EXPECT_TRUE(std::filesystem::path(zlt02.caminho()).is_absolute());
    EXPECT_EQ(std::filesystem::path(zlt02.caminho()).parent_path(), std::filesystem::absolute(pasta_));
    EXPECT_TRUE(zlt02Mapeada());
  }
  EXPECT_FALSE(zlt02Mapeada());
}

// erro() follows the latest lookup. A failed one leaves the missing name in the text, and the
// successful one at the end clears it, so these calls can't be reordered freely.
TEST_F(BibliotecaCompanheiraTest, MissingSymbolIsAClearResult) {
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  ASSERT_TRUE(zlt02.carregada());
  EXPECT_EQ(zlt02.simbolo("ChaveKervado"), nullptr);
  EXPECT_NE(zlt02.erro().find("ChaveKervado"), std::string::npos) << zlt02.erro();
  EXPECT_FALSE(zlt02.textoLargo("ChaveKervado"));
  EXPECT_NE(zlt02.simbolo(kExportChaveImagem), nullptr);
  EXPECT_TRUE(zlt02.erro().empty());
}

TEST(BibliotecaCompanheiraSemPrograma, MissingOrBrokenFileIsAClearResult) {
  TempDir pasta;
  {
    const BibliotecaCompanheira ausente(kArquivoZlt02, pasta.path().string());
    EXPECT_FALSE(ausente.carregada());
    EXPECT_EQ(ausente.estado(), BibliotecaCompanheira::Estado::ArquivoAusente);
    EXPECT_NE(ausente.erro().find(pasta.file("zlt02.so")), std::string::npos) << ausente.erro();
    EXPECT_EQ(ausente.simbolo(kExportChaveImagem), nullptr);
    EXPECT_FALSE(ausente.textoLargo(kExportChaveImagem));
    // Nothing was loaded, so there is no release function to call; the check is that this returns
    // normally.
    ausente.liberar(nullptr);

    // The same path now exists but holds no library, which must give FalhaCarga rather than
    // ArquivoAusente.
    writeFileBytes(pasta.file("zlt02.so"), "not a shared object");
    const BibliotecaCompanheira quebrada(kArquivoZlt02, pasta.path().string());
    EXPECT_FALSE(quebrada.carregada());
    EXPECT_EQ(quebrada.estado(), BibliotecaCompanheira::Estado::FalhaCarga);
    EXPECT_FALSE(quebrada.erro().empty());
  }
}

TEST_F(BibliotecaCompanheiraTest, OnlyPlainNamesInsideTheProgramFolderAreLoaded) {
  // A real library waits at every path a name could lead to outside the program folder: above it,
  // in a subfolder and in an unrelated folder given by absolute path.
  TempDir raiz;
  const std::filesystem::path programa = raiz.path() / "programa";
  std::filesystem::create_directories(programa / "sub");
  std::filesystem::create_directories(raiz.path() / "outra");
  const std::filesystem::path real = std::filesystem::path(pasta_) / kArquivoZlt02;
  // The program folder itself gets no copy, and copy_file would throw if a destination already
  // existed.
  for (const auto& destino :
       {raiz.path() / kArquivoZlt02, programa / "sub" / kArquivoZlt02, raiz.path() / "outra" / kArquivoZlt02})
    std::filesystem::copy_file(real, destino);

  const std::string absoluto = (raiz.path() / "outra" / kArquivoZlt02).string();
  for (const std::string& nome : {std::string("../") + kArquivoZlt02, absoluto, std::string("sub/") + kArquivoZlt02,
                                  std::string("./sub/") + kArquivoZlt02, std::string()}) {
    // For the names that carry a path a loadable file does exist, so ArquivoAusente here means the
    // name itself was refused. The empty name would lead to the folder.
    const BibliotecaCompanheira fora(nome, programa.string());
    EXPECT_FALSE(fora.carregada()) << nome;
    EXPECT_EQ(fora.estado(), BibliotecaCompanheira::Estado::ArquivoAusente) << nome;
  }
  // Each object is gone by now, so this catches a mapping that outlived its object.
  EXPECT_FALSE(zlt02Mapeada());
}

TEST(BibliotecaCompanheiraSemPrograma, DefaultFolderIsTheExecutables) {
  // canonical follows the /proc/self/exe link to the real executable, so the expected folder
  // doesn't depend on the working directory.
  EXPECT_EQ(std::filesystem::path(PastaBibliotecasCompanheiras()),
            std::filesystem::canonical("/proc/self/exe").parent_path());
}
