// The customer's photo group on a fake webcam and the station's own database: the camera list
// and preview sizes, frames cut or padded to 352 x 288, the capture stored enciphered in the photo
// row (format by the document's extension), the re-capture, the stored photo shown again, no
// camera, and a request without the photo.
#include "shell/grupos/grupo_foto.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <deque>
#include <filesystem>
#include <memory>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/rotinas.h"
#include "platform/imaging/image_file.h"
#include "shell/globais.h"
#include "shell/grupos/montar_grupo.h"
#include "tests/support/banco_teste.h"
#include "tests/support/imaging/fake_webcam.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/substituto.h"
#include "workflow/assistente.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace {

namespace fs = std::filesystem;

// A picture whose four quadrants have four colours, so a cut or a pad shows where it came from.
QImage quadrantes(int largura, int altura) {
  QImage img(largura, altura, QImage::Format_RGB32);
  for (int y = 0; y < altura; ++y)
    for (int x = 0; x < largura; ++x)
      img.setPixel(x, y, x < largura / 2 ? (y < altura / 2 ? 0xFFFF0000u : 0xFF00FF00u)
                                         : (y < altura / 2 ? 0xFF0000FFu : 0xFFFFFF00u));
  return img;
}

class GrupoFoto : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    ChaveDados = "frase dos dados da foto";
    ChaveBase = "frase base da foto";
    gloDiretorioTemp = dir.file("temp") + "/";
    fs::create_directories(gloDiretorioTemp);
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    estacao = NomeComputadorTeste();
    ResponderDialogos(pedidos, respostas);
    Rotinas() = {};
    globaisAssistente = {};
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    InstalarGrupoFoto();
    container.resize(600, 400);
  }
  void TearDown() override {
    grupo.reset();
    DefinirRespondedorDialogo(nullptr);
    gloTelas.clear();
    gloSequencia.clear();
    std::string r;
    InicializaDB(nullptr, true, 1, r);
  }

  void sql(const std::string& comando) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados, comando, r);
    ASSERT_EQ(r, "True") << comando;
  }

  // The photo row the document list leaves for a request with the photo.
  void linhaFoto() {
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_ordem, "
        "dod_digitalizar) VALUES (1, 1, " +
        TextoSQL(estacao) + ", 'JPG', 1, True)");
  }

  // The rules and history of a request whose chosen option asks for the photo with Extensao.
  void historicoComFoto(const std::string& extensao) {
    TTela tela;
    tela.Codigo = 5;
    TGrupo g;
    g.Tipo = "RADIO";
    TOpcao o;
    o.Selecionada = true;
    TDocumento d;
    d.Codigo = 1;
    d.Titulo = "Foto";
    d.Pro.Extensao = extensao;
    o.Documentos.push_back(d);
    g.Opcoes.push_back(o);
    tela.Grupos.push_back(g);
    gloTelas = {tela};
    IniciarSequencia(1, 5);
  }

  TGrupoFoto* montar() {
    TGrupo g;
    g.Tipo = "FOTO";
    grupo.reset(MontarGrupo(g, 0, &container));
    return dynamic_cast<TGrupoFoto*>(grupo.get());
  }

  // The photo row's picture, deciphered; empty when there is none.
  std::string fotoGuardada() {
    const std::string arquivo = dir.file("guardada.bin");
    std::string r;
    RecuperarArquivoDB(nullptr, gloArquivoLog, "guardada.bin", "zaltor", "tab_documentos_digitalizados",
                       "doc_codigo = 1 AND dod_pagina = 1 AND dod_owner = " + TextoSQL(estacao), "dod_arquivo",
                       dir.file("") , ChaveDados, r);
    if (r != "True" || !fs::exists(arquivo) || fs::file_size(arquivo) == 0) return {};
    guardadaCifrada = readFileBytes(arquivo);
    CryptFile(false, arquivo, dir.file(""), ChaveDados, r);
    EXPECT_EQ(r, "True");
    return readFileBytes(arquivo);
  }

  static QImage imagemDe(const std::string& bytes) { return QImage::fromData(QByteArray::fromStdString(bytes)); }

  PortasDBTeste portasLivres;
  TempDir dir;
  std::string estacao;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  imaging::FakeWebcam camera;
  Substituto<imaging::WebcamSource> cameraInstalada{colaboradores::WebCam, camera};
  QWidget container;
  std::unique_ptr<QWidget> grupo;
  std::string guardadaCifrada;
};

TEST_F(GrupoFoto, OneCameraHidesTheListAndEnlargesThePreviewTwoCamerasShowIt) {
  linhaFoto();
  TGrupoFoto* foto = montar();
  ASSERT_NE(foto, nullptr);
  // The panel's components in order: camera list, preview, button.
  EXPECT_TRUE(foto->lstWebCam->isHidden());
  const int lista = foto->lstWebCam->height();
  EXPECT_EQ(foto->imgWebCam->geometry(), QRect((600 - 288 - lista) / 2, 5, 288 + lista, 215 + lista));
  EXPECT_EQ(foto->btnCapturar->text(), "&Capturar");
  EXPECT_EQ(foto->btnCapturar->y(), foto->imgWebCam->y() + foto->imgWebCam->height() + 5);
  EXPECT_EQ(camera.running, 0) << "the live preview runs at once";
  EXPECT_TRUE(pedidos.empty());

  grupo.reset();
  EXPECT_EQ(camera.running, -1) << "the camera stops with its screen";
  camera.cameras = {"Câmera A", "Câmera B"};
  foto = montar();
  ASSERT_NE(foto, nullptr);
  EXPECT_FALSE(foto->lstWebCam->isHidden());
  EXPECT_EQ(foto->lstWebCam->count(), 2);
  EXPECT_EQ(foto->lstWebCam->geometry(), QRect(200, 5, 200, lista));
  EXPECT_EQ(foto->imgWebCam->geometry(), QRect(156, 5 + lista + 5, 288, 215));
  // Choosing the other camera starts it.
  foto->lstWebCam->setCurrentIndex(1);
  EXPECT_EQ(camera.running, 1);
  // A camera that fails on the change keeps the state quietly.
  camera.startFails = true;
  foto->lstWebCam->setCurrentIndex(0);
  EXPECT_TRUE(pedidos.empty());
}

TEST_F(GrupoFoto, FramesAreCutOrPaddedAroundTheCentreNeverScaled) {
  linhaFoto();
  TGrupoFoto* foto = montar();
  ASSERT_NE(foto, nullptr);
  // 640 x 480: the central 352 x 288 pixels.
  ASSERT_TRUE(camera.Deliver(quadrantes(640, 480)));
  const QImage grande = foto->imgWebCam->image();
  ASSERT_EQ(grande.size(), QSize(352, 288));
  EXPECT_EQ(grande.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(grande.pixel(351, 287), 0xFFFFFF00u);
  EXPECT_EQ(grande.pixel(175, 143), 0xFFFF0000u);
  EXPECT_EQ(grande.pixel(176, 144), 0xFFFFFF00u);
  // 320 x 240: a black border of 16 pixels left and right, 24 above and below.
  ASSERT_TRUE(camera.Deliver(quadrantes(320, 240)));
  const QImage pequeno = foto->imgWebCam->image();
  ASSERT_EQ(pequeno.size(), QSize(352, 288));
  EXPECT_EQ(qRgb(0, 0, 0), pequeno.pixel(15, 100) | 0xFF000000u);
  EXPECT_EQ(pequeno.pixel(16, 24), 0xFFFF0000u);
  EXPECT_EQ(qRgb(0, 0, 0), pequeno.pixel(100, 23) | 0xFF000000u);
  EXPECT_EQ(pequeno.pixel(335, 263), 0xFFFFFF00u);
  EXPECT_EQ(qRgb(0, 0, 0), pequeno.pixel(336, 263) | 0xFF000000u);
  EXPECT_EQ(qRgb(0, 0, 0), pequeno.pixel(335, 264) | 0xFF000000u);
}

TEST_F(GrupoFoto, CaptureStoresTheFrameEncipheredAndRecaptureReplacesIt) {
  linhaFoto();
  historicoComFoto("PNG");
  TGrupoFoto* foto = montar();
  ASSERT_NE(foto, nullptr);
  ASSERT_TRUE(camera.Deliver(quadrantes(352, 288)));
  foto->btnCapturar->click();
  EXPECT_EQ(foto->btnCapturar->text(), "Capturar &Novamente");
  EXPECT_EQ(camera.running, -1) << "the preview keeps the last frame";
  EXPECT_FALSE(fs::exists(gloDiretorioTemp + "1-1.png")) << "the work file is deleted once stored";
  const std::string primeira = fotoGuardada();
  ASSERT_FALSE(primeira.empty());
  EXPECT_EQ(primeira.substr(1, 3), "PNG") << "format by the document's extension";
  EXPECT_NE(guardadaCifrada.substr(1, 3), "PNG") << "the row holds the picture enciphered";
  EXPECT_EQ(imagemDe(primeira).pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(imagemDe(primeira).size(), QSize(352, 288));

  // "Capturar Novamente" starts the preview again; the next capture replaces the photo.
  foto->btnCapturar->click();
  EXPECT_EQ(foto->btnCapturar->text(), "&Capturar");
  EXPECT_EQ(camera.running, 0);
  EXPECT_EQ(camera.starts, 2);
  QImage azul(352, 288, QImage::Format_RGB32);
  azul.fill(Qt::blue);
  ASSERT_TRUE(camera.Deliver(azul));
  foto->btnCapturar->click();
  const std::string segunda = fotoGuardada();
  EXPECT_EQ(imagemDe(segunda).pixel(0, 0), 0xFF0000FFu);
  EXPECT_TRUE(pedidos.empty());
}

TEST_F(GrupoFoto, ReturningAfterACaptureShowsTheStoredPhotoWithoutTheCamera) {
  linhaFoto();
  TGrupoFoto* foto = montar();
  ASSERT_NE(foto, nullptr);
  ASSERT_TRUE(camera.Deliver(quadrantes(352, 288)));
  foto->btnCapturar->click();
  // Without a document setting the photo is a JPEG.
  EXPECT_EQ(fotoGuardada().substr(0, 2), "\xFF\xD8");
  grupo.reset();

  camera.starts = 0;
  foto = montar();
  ASSERT_NE(foto, nullptr);
  EXPECT_EQ(foto->btnCapturar->text(), "Capturar &Novamente");
  EXPECT_EQ(camera.starts, 0);
  EXPECT_EQ(foto->imgWebCam->image().size(), QSize(352, 288));
  // The work file of the shown photo stays enciphered.
  ASSERT_TRUE(fs::exists(gloDiretorioTemp + "1-1.jpg"));
  EXPECT_NE(readFileBytes(gloDiretorioTemp + "1-1.jpg").substr(0, 2), "\xFF\xD8");
}

TEST_F(GrupoFoto, NoCameraOrACameraThatFailsSaysSoAndBuildsNoButton) {
  linhaFoto();
  camera.cameras.clear();
  TGrupoFoto* foto = montar();
  ASSERT_NE(foto, nullptr);
  EXPECT_EQ(foto->btnCapturar, nullptr);
  EXPECT_EQ(foto->imgWebCam, nullptr);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "WebCam não localizada.");
  EXPECT_EQ(pedidos[0].Icone, idInformacao);
  grupo.reset();

  camera.cameras = {"Câmera"};
  camera.startFails = true;
  pedidos.clear();
  foto = montar();
  ASSERT_NE(foto, nullptr);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "WebCam não localizada.");
}

TEST_F(GrupoFoto, ARequestWithoutThePhotoPassesTheScreen) {
  // No photo row: the screen repeats the last move and builds nothing.
  gloBotaoAcionado = "btnAvancar";
  EXPECT_EQ(montar(), nullptr);
  EXPECT_EQ(grupo, nullptr);
  EXPECT_EQ(camera.starts, 0);
  // With no move to repeat, the screen is built.
  gloBotaoAcionado.clear();
  EXPECT_NE(montar(), nullptr);
}

}  // namespace
