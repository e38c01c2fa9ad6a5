// The parallel port: pin levels from the status byte (pin 11 through the port's inversion), data
// bits set one at a time, and the ppdev backend on paths that are no parallel port.
#include "platform/lpt/ppdev_port.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

TEST(PortaParalela, NiveisDosPinosDeEntrada) {
  struct Caso {
    uint8_t status;
    int pin;
    bool high;
  };
  const Caso casos[] = {
      {0x10, 13, true}, {0x00, 13, false}, {0x40, 10, true}, {0xBF, 10, false}, {0x00, 11, true}, {0x80, 11, false},
      {0x7F, 11, true}, {0xFF, 11, false}, {0x08, 15, true}, {0x20, 12, true},  {0xFF, 2, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(lpt::StatusPinHigh(c.status, c.pin), c.high) << int(c.status) << " pin " << c.pin;
  }
}

TEST(PortaParalela, BitDeDadosMudaSoOProprio) {
  EXPECT_EQ(lpt::WithDataBit(0x00, 0, true), 0x01);
  EXPECT_EQ(lpt::WithDataBit(0x02, 0, true), 0x03);
  EXPECT_EQ(lpt::WithDataBit(0x03, 1, false), 0x01);
  EXPECT_EQ(lpt::WithDataBit(0xFF, 7, false), 0x7F);
  EXPECT_EQ(lpt::WithDataBit(0x5A, 8, true), 0x5A);
}

TEST(PortaParalela, PpdevRecusaOQueNaoEPorta) {
  TempDir dir;
  writeFileBytes(dir.file("parport0"), "");
  for (const std::string& caminho : {dir.file("nao-existe"), dir.file("parport0"), std::string("/dev/null")}) {
    for (int modo : {1, 2}) {
      lpt::PpdevPort porta(caminho);
      std::string erro;
      EXPECT_FALSE(porta.Open(modo, &erro)) << caminho;
      EXPECT_FALSE(porta.IsOpen());
      EXPECT_NE(erro.find(caminho), std::string::npos) << erro;
    }
  }
  lpt::PpdevPort fechada(dir.file("parport0"));
  uint8_t status = 0;
  std::string erro;
  EXPECT_FALSE(fechada.ReadStatus(&status, &erro));
  EXPECT_FALSE(fechada.WriteData(0x01, &erro));
}

}  // namespace
