/*
 * Calls the exports of zlt02.so directly and through the Qt helpers, and compares the results with
 * the expected table. The fixture loads the library and resolves its functions before a test and
 * unloads it afterwards. Pictures travel as owning pointers that give their memory back through
 * the library's own release function, so they must not outlive the loaded library. The later tests
 * check how the pixels arrive in Qt: format, transparency and the two halves of a button glyph.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <memory>

#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "tests/images/expected_pictures.h"
#include "tests/images/zlt02_fixture.h"

namespace {

class Zlt02 : public ComPastaPrograma {
 protected:
  void SetUp() override {
    ComPastaPrograma::SetUp();
    biblioteca_ = std::make_unique<BibliotecaCompanheira>(kArquivoZlt02);
    ASSERT_TRUE(biblioteca_->carregada()) << biblioteca_->erro();
    // The lookup gives a bare address, so the compiler can't check these casts; the function types
    // must match what the library really exports.
    bitmap_ = reinterpret_cast<Zlt02CarregarBitmap>(biblioteca_->simbolo(kExportCarregarBitmap));
    icone_ = reinterpret_cast<Zlt02CarregarIcone>(biblioteca_->simbolo(kExportCarregarIcone));
    liberar_ = reinterpret_cast<Zlt02LiberarMemoria>(biblioteca_->simbolo(kExportLiberarMemoria));
    // Stops here on a missing export, since the helpers below call these pointers unchecked.
    ASSERT_TRUE(bitmap_ && icone_ && liberar_);
  }
  void TearDown() override {
    // Unloading leaves the three function pointers dangling. Pictures local to a test body are
    // already released by now, as the body ends before TearDown runs.
    biblioteca_.reset();
    ComPastaPrograma::TearDown();
  }

  using Figura = std::unique_ptr<Zlt02Figura, Zlt02LiberarMemoria>;
  // A null answer becomes an empty pointer, for which unique_ptr doesn't call the release
  // function.
  Figura bitmap(const char* nome) const { return Figura(bitmap_(nome), liberar_); }
  Figura icone(const char* nome) const { return Figura(icone_(nome), liberar_); }

  std::unique_ptr<BibliotecaCompanheira> biblioteca_;
  Zlt02CarregarBitmap bitmap_ = nullptr;
  Zlt02CarregarIcone icone_ = nullptr;
  Zlt02LiberarMemoria liberar_ = nullptr;
};

// Size and depth are compared first, so memcmp is reached just for pictures of equal shape. The
// byte count comes from a, which requires b to use the same row length.
bool mesmosPixels(const Zlt02Figura& a, const Zlt02Figura& b) {
  return a.Largura == b.Largura && a.Altura == b.Altura && a.BitsPorPixel == b.BitsPorPixel &&
         std::memcmp(a.Pixels, b.Pixels, static_cast<std::size_t>(a.BytesPorLinha * a.Altura)) == 0;
}

}  // namespace

TEST_F(Zlt02, EveryPictureHasItsSizeAndDepthUnderEitherCase) {
  ASSERT_EQ(FigurasEsperadas().size(), 60u);
  for (const FiguraEsperada& e : FigurasEsperadas()) {
    SCOPED_TRACE(e.nome);
    const std::string minusculo = QString::fromLatin1(e.nome).toLower().toStdString();
    const Figura maiusculo = e.icone ? icone(e.nome) : bitmap(e.nome);
    // Both pictures are held at once, so two separate answers are compared rather than one reused
    // after release.
    const Figura comoPedido = e.icone ? icone(minusculo.c_str()) : bitmap(minusculo.c_str());
    ASSERT_TRUE(maiusculo && comoPedido);
    EXPECT_EQ(maiusculo->Largura, e.largura);
    EXPECT_EQ(maiusculo->Altura, e.altura);
    EXPECT_EQ(maiusculo->BitsPorPixel, e.bits);
    EXPECT_TRUE(mesmosPixels(*maiusculo, *comoPedido));
    // An 8-bit pixel is a palette index, so more than 256 colours could not be addressed.
    if (e.bits == 8) {
      EXPECT_GT(maiusculo->CoresPaleta, 1);
      EXPECT_LE(maiusculo->CoresPaleta, 256);
    }

    // QIcon may answer a smaller pixmap than asked for but doesn't enlarge one, so an icon that is
    // too small shows up in the size check.
    const QImage imagem = e.icone ? LerIconeZlt02(*biblioteca_, minusculo).pixmap(e.largura, e.altura).toImage()
                                  : LerBitmapZlt02(*biblioteca_, minusculo);
    EXPECT_EQ(imagem.size(), QSize(e.largura, e.altura));
  }
}

TEST_F(Zlt02, BitmapsAndIconsAreSeparateKinds) {
  EXPECT_EQ(bitmap("question")->Largura, 16);
  EXPECT_EQ(icone("question")->Largura, 24);
  EXPECT_EQ(bitmap("erro")->Largura, 397);
  EXPECT_EQ(icone("erro")->Largura, 32);
  EXPECT_FALSE(bitmap("information"));
  EXPECT_FALSE(icone("ok"));
}

// Near misses of real names: one letter more, one less, a trailing space and an accented letter.
// Apart from letter case, a name must match in full.
TEST_F(Zlt02, UnknownNamesGiveNothing) {
  for (const char* nome : {"", "oka", "o", "OK ", "logo-zaltor3", "ÓK"}) {
    EXPECT_FALSE(bitmap(nome)) << nome;
    EXPECT_FALSE(icone(nome)) << nome;
  }
  EXPECT_FALSE(bitmap(nullptr));
  EXPECT_TRUE(LerBitmapZlt02(*biblioteca_, "nenhuma").isNull());
  EXPECT_TRUE(LerIconeZlt02(*biblioteca_, "nenhuma").isNull());
}

TEST_F(Zlt02, IdentityAnswersTheSharedConstant) {
  const std::optional<std::string> chave = biblioteca_->textoLargo(kExportChaveImagem);
  ASSERT_TRUE(chave);
  EXPECT_EQ(*chave, QString::fromWCharArray(kChaveImagem).toStdString());
  // Keeps two empty texts from passing as equal.
  EXPECT_FALSE(chave->empty());
}

TEST_F(Zlt02, OnlyTheFourExportsAreVisible) {
  for (const char* nome : {"CarregarBitmap", "CarregarIcone", "ChaveImagem", "LiberarMemoria"})
    EXPECT_NE(biblioteca_->simbolo(nome), nullptr) << nome;
  // These are the mangled C++ names of kFiguras and kQuantidadeFiguras in namespace zlt02; the
  // lookup must not find them.
  EXPECT_EQ(biblioteca_->simbolo("_ZN5zlt028kFigurasE"), nullptr);
  EXPECT_EQ(biblioteca_->simbolo("_ZN5zlt0218kQuantidadeFigurasE"), nullptr);
}

TEST_F(Zlt02, GlyphsAreTransparentWithAGreyDisabledHalf) {
  const QImage ok = LerBitmapZlt02(*biblioteca_, "ok");
  ASSERT_EQ(ok.format(), QImage::Format_RGB888);
  const QImage transparente = BitmapTransparente(ok).toImage();
  EXPECT_EQ(qAlpha(transparente.pixel(0, 15)), 0);
  EXPECT_EQ(qAlpha(transparente.pixel(0, 0)), 0);

  int desenhados = 0;
  // Walks the right half of the 32x16 bitmap, columns 16 to 31, which is the disabled state.
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x) {
      const QRgb p = transparente.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      ++desenhados;
      // Grey; a pixel that blends to the transparent colour is kept one step off it.
      EXPECT_EQ(qRed(p), qGreen(p));
      EXPECT_NEAR(qGreen(p), qBlue(p), 1);
    }
  }
  // Transparent pixels were skipped, so an empty half would otherwise pass without a single colour
  // check.
  EXPECT_GT(desenhados, 10);

  // Split into two states, the 32-pixel bitmap gives 16x16 each: left for Normal, right for
  // Disabled.
  const QIcon glifo = GlifoBotao(ok, 2);
  // QImage treats images of different formats as unequal, so both sides are converted to one
  // format first.
  const auto argb = [](const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); };
  EXPECT_EQ(argb(glifo.pixmap(16, 16, QIcon::Normal).toImage()), argb(transparente.copy(0, 0, 16, 16)));
  EXPECT_EQ(argb(glifo.pixmap(16, 16, QIcon::Disabled).toImage()), argb(transparente.copy(16, 0, 16, 16)));
}

TEST_F(Zlt02, DepthsComeThroughAsQtFormats) {
  EXPECT_EQ(LerBitmapZlt02(*biblioteca_, "db_find16_hd").format(), QImage::Format_Indexed8);
  const QImage pergunta = LerBitmapZlt02(*biblioteca_, "question");
  EXPECT_EQ(pergunta.format(), QImage::Format_ARGB32);
  // A clear corner and a solid middle show that the alpha values arrive in Qt.
  EXPECT_EQ(qAlpha(pergunta.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(pergunta.pixel(8, 8)), 255);
  // An 8-bit glyph keeps its transparent corner.
  EXPECT_EQ(qAlpha(BitmapTransparente(LerBitmapZlt02(*biblioteca_, "group_user16_h")).toImage().pixel(0, 15)), 0);
}
