/*
 * Pictures leave the library as raw pixel records that must be given back to it, and end here as
 * Qt objects with their own memory. lerFigura finds both the loading and the releasing export, and
 * imagemDaFigura checks the record and copies it; the bitmap and icon readers differ in the export
 * they name. GlifoBotao clears the background of the whole strip through BitmapTransparente before
 * it cuts out single images, and AplicarGlifoBotao joins these steps for one button. A failure at
 * any step travels on as a null image or icon.
 */
#include "foundation/ui/companion_images.h"

#include <cstring>
#include <memory>

#include "foundation/companion_zlt02.h"

namespace {

QImage imagemDaFigura(const Zlt02Figura& figura) {
  QImage::Format formato;
  int bytesPorPixel;
  switch (figura.BitsPorPixel) {
    case 8:
      formato = QImage::Format_Indexed8;
      bytesPorPixel = 1;
      break;
    case 24:
      formato = QImage::Format_RGB888;
      bytesPorPixel = 3;
      break;
    case 32:
      formato = QImage::Format_ARGB32;
      bytesPorPixel = 4;
      break;
    default:
      return {};
  }
  // The stride must cover a full row of pixels: 10 pixels at 24 bits need 30 bytes, so 32 passes
  // and 28 is refused, as is a negative stride.
  if (figura.Largura <= 0 || figura.Altura <= 0 || figura.Pixels == nullptr ||
      figura.BytesPorLinha < figura.Largura * bytesPorPixel)
    return {};
  QImage imagem(figura.Largura, figura.Altura, formato);
  if (formato == QImage::Format_Indexed8) {
    if (figura.Paleta == nullptr || figura.CoresPaleta <= 0 || figura.CoresPaleta > 256) return {};
    QList<QRgb> cores(figura.Paleta, figura.Paleta + figura.CoresPaleta);
    imagem.setColorTable(cores);
  }
  // Row by row, because the strides may differ: QImage pads its lines to 4 bytes, so those 30
  // bytes sit in a line of 32.
  for (int y = 0; y < figura.Altura; ++y) {
    std::memcpy(imagem.scanLine(y), figura.Pixels + static_cast<std::ptrdiff_t>(y) * figura.BytesPorLinha,
                static_cast<std::size_t>(figura.Largura * bytesPorPixel));
  }
  return imagem;
}

QImage lerFigura(const BibliotecaCompanheira& zlt02, const char* nomeExport, const std::string& nome) {
  auto carregar = reinterpret_cast<Zlt02CarregarBitmap>(zlt02.simbolo(nomeExport));
  auto liberar = reinterpret_cast<Zlt02LiberarMemoria>(zlt02.simbolo(kExportLiberarMemoria));
  if (carregar == nullptr || liberar == nullptr) return {};
  // The library's own function releases the record on every way out, after the copy is made.
  std::unique_ptr<Zlt02Figura, Zlt02LiberarMemoria> figura(carregar(nome.c_str()), liberar);
  if (!figura) return {};
  return imagemDaFigura(*figura);
}

}  // namespace

QImage LerBitmapZlt02(const BibliotecaCompanheira& zlt02, const std::string& nome) {
  return lerFigura(zlt02, kExportCarregarBitmap, nome);
}

QIcon LerIconeZlt02(const BibliotecaCompanheira& zlt02, const std::string& nome) {
  const QImage imagem = lerFigura(zlt02, kExportCarregarIcone, nome);
  return imagem.isNull() ? QIcon() : QIcon(QPixmap::fromImage(imagem));
}

QPixmap BitmapTransparente(const QImage& bitmap) {
  if (bitmap.isNull()) return {};
  if (bitmap.hasAlphaChannel()) return QPixmap::fromImage(bitmap);
  // In a strip, this one pixel of the first image decides the transparent colour for all of them.
  const QRgb fundo = bitmap.pixel(0, bitmap.height() - 1);
  QImage comAlfa = bitmap.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < comAlfa.height(); ++y) {
    auto* linha = reinterpret_cast<QRgb*>(comAlfa.scanLine(y));
    for (int x = 0; x < comAlfa.width(); ++x) {
      // Alpha is left out of the comparison; a match becomes fully transparent wherever it lies,
      // inside the drawing too.
      if ((linha[x] & 0xFFFFFFu) == (fundo & 0xFFFFFFu)) linha[x] = 0;
    }
  }
  return QPixmap::fromImage(comAlfa);
}

QIcon GlifoBotao(const QImage& glifos, int numGlifos) {
  if (glifos.isNull() || numGlifos < 1) return {};
  // Whole division: a strip 33 wide with 2 images gives 16 each and drops the last column; more
  // images than columns gives 0 and no icon.
  const int largura = glifos.width() / numGlifos;
  if (largura <= 0) return {};
  const QPixmap tudo = BitmapTransparente(glifos);
  QIcon icone;
  icone.addPixmap(tudo.copy(0, 0, largura, glifos.height()), QIcon::Normal);
  if (numGlifos >= 2) icone.addPixmap(tudo.copy(largura, 0, largura, glifos.height()), QIcon::Disabled);
  return icone;
}

bool AplicarGlifoBotao(QAbstractButton* botao, const BibliotecaCompanheira& zlt02, const char* nome, int numGlifos) {
  if (!botao || !botao->icon().isNull() || numGlifos < 1) return false;
  const QImage imagem = LerBitmapZlt02(zlt02, nome);
  if (imagem.isNull()) return false;
  const QIcon icone = GlifoBotao(imagem, numGlifos);
  if (icone.isNull()) return false;
  botao->setIcon(icone);
  botao->setIconSize(QSize(imagem.width() / numGlifos, imagem.height()));
  return true;
}
