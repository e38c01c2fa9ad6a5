#pragma once
// The Huffman tables a JPEG file carries, to tell a file written with the standard tables from one
// written with tables made for its image.
#include <cstdint>
#include <map>
#include <string>

// Every table of the file's DHT segments, by class and number (class * 16 + number): its sixteen
// code counts followed by its symbols.
inline std::map<int, std::string> TabelasHuffman(const std::string& jpeg) {
  std::map<int, std::string> tabelas;
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && uint8_t(jpeg[i]) == 0xFF) {
    const uint8_t marcador = uint8_t(jpeg[i + 1]);
    const std::size_t tamanho = (std::size_t(uint8_t(jpeg[i + 2])) << 8) | uint8_t(jpeg[i + 3]);
    if (marcador == 0xDA || i + 2 + tamanho > jpeg.size()) break;
    if (marcador == 0xC4) {
      for (std::size_t t = i + 4; t + 17 <= i + 2 + tamanho;) {
        std::size_t simbolos = 0;
        for (std::size_t k = 1; k <= 16; ++k) simbolos += uint8_t(jpeg[t + k]);
        tabelas[uint8_t(jpeg[t])] = jpeg.substr(t + 1, 16 + simbolos);
        t += 17 + simbolos;
      }
    }
    i += 2 + tamanho;
  }
  return tabelas;
}

// Whether the file's DC tables are the standard ones (those of the JPEG standard's annex K, which
// every writer uses unless it makes tables for the image).
inline bool TabelasDcPadrao(const std::string& jpeg) {
  const std::string simbolos("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12);
  const std::string luminancia = std::string("\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 16);
  const std::string crominancia = std::string("\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00", 16);
  const auto tabelas = TabelasHuffman(jpeg);
  const auto dc0 = tabelas.find(0x00), dc1 = tabelas.find(0x01);
  if (dc0 == tabelas.end() || dc0->second != luminancia + simbolos) return false;
  return dc1 == tabelas.end() || dc1->second == crominancia + simbolos;
}
