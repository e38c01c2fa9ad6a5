// The image library: button glyphs, logos, backgrounds and dialog pictures, looked up by name.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "foundation/companion_zlt02.h"
#include "images/picture_table.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// when the build hides symbols.
#define ZLT02_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool mesmoNome(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const auto ca = static_cast<unsigned char>(*a);
    const auto cb = static_cast<unsigned char>(*b);
    const auto baixa = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    if (baixa(ca) != baixa(cb)) return false;
  }
  // The loop stops at the first terminator, so names match only when both end there: "ok" against
  // "okay" compares a terminator with an a and fails.
  return *a == *b;
}

// The type is part of the lookup, so a bitmap and an icon may share a name. A null or unknown name
// gives null, which copiar passes on.
const zlt02::FiguraEmbutida* procurar(const char* nome, zlt02::TipoFigura tipo) {
  if (nome == nullptr) return nullptr;
  for (std::size_t i = 0; i < zlt02::kQuantidadeFiguras; ++i) {
    const zlt02::FiguraEmbutida& f = zlt02::kFiguras[i];
    if (f.Tipo == tipo && mesmoNome(f.Nome, nome)) return &f;
  }
  return nullptr;
}

// One block holding the description, the palette and the pixels, so one free releases it all.
Zlt02Figura* copiar(const zlt02::FiguraEmbutida* f) {
  if (f == nullptr) return nullptr;
  const std::size_t bytesPaleta = static_cast<std::size_t>(f->CoresPaleta) * sizeof(std::uint32_t);
  // A 16 by 16 picture with 48 bytes per line needs 48 * 16 = 768 bytes here.
  const std::size_t bytesPixels = static_cast<std::size_t>(f->BytesPorLinha) * static_cast<std::size_t>(f->Altura);
  auto* bloco = static_cast<unsigned char*>(std::malloc(sizeof(Zlt02Figura) + bytesPaleta + bytesPixels));
  if (bloco == nullptr) return nullptr;
  auto* figura = reinterpret_cast<Zlt02Figura*>(bloco);
  auto* paleta = reinterpret_cast<std::uint32_t*>(bloco + sizeof(Zlt02Figura));
  unsigned char* pixels = bloco + sizeof(Zlt02Figura) + bytesPaleta;
  // Pictures without a palette have a null Paleta, so there is nothing to copy.
  if (bytesPaleta > 0) std::memcpy(paleta, f->Paleta, bytesPaleta);
  std::memcpy(pixels, f->Pixels, bytesPixels);
  *figura = Zlt02Figura{
      f->Largura, f->Altura, f->BitsPorPixel, f->BytesPorLinha, f->CoresPaleta, bytesPaleta > 0 ? paleta : nullptr,
      pixels};
  return figura;
}

}  // namespace

ZLT02_EXPORT Zlt02Figura* CarregarBitmap(const char* nome) { return copiar(procurar(nome, zlt02::TipoFigura::Bitmap)); }

ZLT02_EXPORT Zlt02Figura* CarregarIcone(const char* nome) { return copiar(procurar(nome, zlt02::TipoFigura::Icone)); }

ZLT02_EXPORT wchar_t* ChaveImagem(void) {
  const std::size_t tamanho = sizeof(kChaveImagem);
  auto* copia = static_cast<wchar_t*>(std::malloc(tamanho));
  if (copia != nullptr) std::memcpy(copia, kChaveImagem, tamanho);
  return copia;
}

// Blocks from the three functions above come from this library's malloc and must be released here,
// so that both ends use the same heap. Null is accepted.
ZLT02_EXPORT void LiberarMemoria(void* memoria) { std::free(memoria); }
