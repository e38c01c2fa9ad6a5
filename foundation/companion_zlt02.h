#pragma once
// The binary interface of the image library zlt02.so, shared by the library and the programs that
// load it. Plain C types only: the library is loaded at run time and its exports looked up by name.
#include <stdint.h>
#include <wchar.h>

extern "C" {

// A picture handed out by the library: one block of memory, freed with LiberarMemoria.
// Pixels run row by row from the top. By BitsPorPixel:
//   8  one palette index per pixel; Paleta holds CoresPaleta colours 0xFFRRGGBB
//   24 three bytes per pixel: red, green, blue
//   32 one 32-bit word per pixel in the machine's byte order: 0xAARRGGBB, alpha not premultiplied
// Bitmaps without alpha are drawn "transparent" by leaving out the colour of their bottom-left
// pixel; glyphs hold their normal and disabled images side by side.
struct Zlt02Figura {
  int32_t Largura;
  int32_t Altura;
  int32_t BitsPorPixel;
  int32_t BytesPorLinha;
  int32_t CoresPaleta;
  const uint32_t* Paleta;
  const uint8_t* Pixels;
};

// Bitmaps and icons are separate kinds; names are matched without regard to letter case.
// Both answer nullptr for an unknown name.
typedef Zlt02Figura* (*Zlt02CarregarBitmap)(const char* nome);
typedef Zlt02Figura* (*Zlt02CarregarIcone)(const char* nome);
// The library's identity text, a wide string the caller frees with LiberarMemoria.
typedef wchar_t* (*Zlt02ChaveImagem)(void);
typedef void (*Zlt02LiberarMemoria)(void* memoria);

}  // extern "C"

inline constexpr const char* kArquivoZlt02 = "zlt02.so";
inline constexpr const char* kExportCarregarBitmap = "CarregarBitmap";
inline constexpr const char* kExportCarregarIcone = "CarregarIcone";
inline constexpr const char* kExportChaveImagem = "ChaveImagem";

// The identity text ChaveImagem answers; the main program compares the library's answer with it.
inline constexpr const wchar_t kChaveImagem[] = L"Zaltor-zlt02-imagens-4f1c7e92b3a6d058";
