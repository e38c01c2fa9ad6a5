#pragma once
// The pictures compiled into zlt02.so; the table itself is generated at build time from the SVG
// sources (see tools/rasterise_pictures.cpp).
#include <cstddef>
#include <cstdint>

namespace zlt02 {

enum class TipoFigura : int { Bitmap = 1, Icone = 2 };

struct FiguraEmbutida {
  const char* Nome;
  TipoFigura Tipo;
  std::int32_t Largura;
  std::int32_t Altura;
  std::int32_t BitsPorPixel;
  std::int32_t BytesPorLinha;
  std::int32_t CoresPaleta;
  const std::uint32_t* Paleta;
  const unsigned char* Pixels;
};

extern const FiguraEmbutida kFiguras[];
extern const std::size_t kQuantidadeFiguras;

}  // namespace zlt02
