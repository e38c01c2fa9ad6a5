// The windows' table as the Qt side fills it for the code without widgets: the progress window's
// bar moved the way the package build and the upload move it, and a picture's size read from its
// header.
#include "foundation/janelas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProgressBar>
#include <QWidget>

#include "foundation/ui/instalar_janelas.h"
#include "platform/ui/progresso.h"
#include "tests/support/temp_dir.h"

namespace {

class JanelasTest : public ::testing::Test {
 protected:
  void SetUp() override { InstalarJanelas(janelas); }
  void TearDown() override { FecharProgresso(); }

  TabelaJanelas janelas;
};

}  // namespace

TEST_F(JanelasTest, BuildMovesTheBarOfAnOpenEnabledWindowOnlyAndUploadShowsIt) {
  // No window open: nothing to move, nothing breaks.
  EXPECT_TRUE(janelas.PosicionarBarraProgresso(20));
  EXPECT_TRUE(janelas.AvancarBarraProgresso());
  EXPECT_TRUE(janelas.ExibirBarraProgresso(40));

  QWidget dono;
  janelas.MostrarProgresso(&dono, "\r\n\r\nMontando pacote para envio. Aguarde...");
  ASSERT_FALSE(JanelaProgresso.isNull());
  EXPECT_EQ(JanelaProgresso->parentWidget(), &dono);
  QProgressBar* barra = JanelaProgresso->barra();

  // The package build moves the bar without showing it.
  janelas.PosicionarBarraProgresso(20);
  janelas.AvancarBarraProgresso();
  janelas.AvancarBarraProgresso();
  EXPECT_EQ(barra->value(), 22);
  EXPECT_FALSE(barra->isVisibleTo(JanelaProgresso));

  // A disabled window keeps its bar.
  JanelaProgresso->setEnabled(false);
  janelas.PosicionarBarraProgresso(60);
  janelas.AvancarBarraProgresso();
  EXPECT_EQ(barra->value(), 22);

  // The upload's progress shows the bar and moves it whatever the window's state.
  janelas.ExibirBarraProgresso(40);
  EXPECT_TRUE(barra->isVisibleTo(JanelaProgresso));
  EXPECT_EQ(barra->value(), 40);

  janelas.AtualizarProgresso("\r\n\r\nEnviando Protocolo. Aguarde...", 75);
  EXPECT_EQ(barra->value(), 75);
  janelas.FecharProgresso();
  EXPECT_FALSE(gloAguardeAtivo);
}

TEST_F(JanelasTest, PictureSizeFromItsHeader) {
  TempDir dir;
  ASSERT_TRUE(QImage(37, 21, QImage::Format_RGB888).save(QString::fromStdString(dir.file("pagina.png"))));
  ASSERT_TRUE(QImage(12, 9, QImage::Format_Grayscale8).save(QString::fromStdString(dir.file("pagina.jpg"))));
  writeFileBytes(dir.file("ruim.jpg"), "não é imagem");
  writeFileBytes(dir.file("vazio.png"), "");
  const struct {
    const char* arquivo;
    bool lido;
    int largura;
    int altura;
  } casos[] = {
      {"pagina.png", true, 37, 21}, {"pagina.jpg", true, 12, 9},   {"ruim.jpg", false, -1, -1},
      {"vazio.png", false, -1, -1}, {"falta.png", false, -1, -1},
  };
  for (const auto& c : casos) {
    int largura = -1;
    int altura = -1;
    EXPECT_EQ(janelas.TamanhoImagem(dir.file(c.arquivo), largura, altura), c.lido) << c.arquivo;
    EXPECT_EQ(largura, c.largura) << c.arquivo;
    EXPECT_EQ(altura, c.altura) << c.arquivo;
  }
}
