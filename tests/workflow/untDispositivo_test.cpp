// The button box: what the status byte says (attached, green, red, none), the driver's two
// opening modes, an unplugged box, and lamp writes that keep the other lamp.
#include "workflow/untDispositivo.h"

#include <gtest/gtest.h>

#include "foundation/untSalvarLogTxt.h"
#include "tests/support/lpt/fabrica_porta_falsa.h"
#include "tests/support/lpt/fake_port.h"
#include "tests/support/substituto.h"
#include "tests/support/temp_dir.h"

using lpt::FakePort;
using lpt::FakePortState;

namespace {

// The fake port and the factory both hold a pointer to estado, so a test changes the status or the
// failing modes there, even after porta() has built the port, and reads back what was written or
// opened.
class Dispositivo : public ::testing::Test {
 protected:
  void SetUp() override { gloArquivoLog = dir.file("zaltor.log"); }
  // gloLPT is global and would outlive the fixture, while the port it holds works on this
  // fixture's estado, so it must go before the members are destroyed.
  void TearDown() override { gloLPT.reset(); }
  lpt::ParallelPort porta() { return lpt::ParallelPort(std::make_unique<FakePort>(&estado)); }

  TempDir dir;
  FakePortState estado;
  FabricaPortaFalsa fabrica{&estado};
};

TEST_F(Dispositivo, TabelaDoByteDeStatus) {
  struct Caso {
    uint8_t status;
    const char* verificar;
    const char* botao;
  };
  // Pin 13 is bit 0x10, pin 10 bit 0x40 (low = pressed), pin 11 the inverse of bit 0x80.
  const Caso casos[] = {
      {0x40, "True", kBotaoNenhum},                                        // attached, idle
      {0x00, "True", kBotaoVerde},                                         // green
      {0xC0, "True", kBotaoVermelho},                                      // red
      {0x80, "True", kBotaoVermelho},                                      // both pressed
      {0x47, "True", kBotaoNenhum},                                        // other bits ignored
      {0x50, kMsgDispositivoNaoEncontrado, kMsgDispositivoNaoEncontrado},  // unplugged
      {0x10, kMsgDispositivoNaoEncontrado, kMsgDispositivoNaoEncontrado},  // unplugged, "green"
      {0x90, kMsgDispositivoNaoEncontrado, kMsgDispositivoNaoEncontrado},  // unplugged, "red"
  };
  // One port serves every row, so the table also shows that the status is read again on each call
  // and not kept from the row before.
  auto lpt = porta();
  for (const auto& c : casos) {
    estado.status = c.status;
    std::string resultado;
    VerificarDispositivo(&lpt, resultado);
    // The cast prints the status as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(resultado, c.verificar) << int(c.status);
    LerBotao(&lpt, resultado);
    EXPECT_EQ(resultado, c.botao) << int(c.status);
  }
}

TEST_F(Dispositivo, PinosDefinidosPeloNivel) {
  auto lpt = porta();
  std::string resultado;
  estado.SetPin(11, false);
  LerBotao(&lpt, resultado);
  EXPECT_EQ(resultado, kBotaoVermelho);
  // Pin 11 has to go back up before pin 10 is pulled down, because red wins when both buttons are
  // pressed.
  estado.SetPin(11, true);
  estado.SetPin(10, false);
  LerBotao(&lpt, resultado);
  EXPECT_EQ(resultado, kBotaoVerde);
  // Pin 10 is still low here, so the missing box must take precedence over a pressed button.
  estado.SetPin(13, true);
  LerBotao(&lpt, resultado);
  EXPECT_EQ(resultado, kMsgDispositivoNaoEncontrado);
}

TEST_F(Dispositivo, LampadaMantemAOutra) {
  auto lpt = porta();
  std::string resultado;
  AcionarSaida(&lpt, 0, true, resultado);
  EXPECT_EQ(resultado, "True");
  AcionarSaida(&lpt, 1, true, resultado);
  AcionarSaida(&lpt, 0, false, resultado);
  AcionarSaida(&lpt, 0, true, resultado);
  AcionarSaida(&lpt, 1, false, resultado);
  AcionarSaida(&lpt, 2, true, resultado);
  AcionarSaida(&lpt, 2, false, resultado);
  // Output 0 is bit 0x01, output 1 is bit 0x02 and output 2 is both. Switching 0 off after 0x03
  // leaves 0x02, and switching 1 off after the next 0x03 leaves 0x01, so each byte is built from
  // the one before.
  EXPECT_EQ(estado.writes, (std::vector<uint8_t>{0x01, 0x03, 0x02, 0x03, 0x01, 0x03, 0x00}));
  EXPECT_EQ(lpt.DataCopy(), 0x00);
}

TEST_F(Dispositivo, CaixaDesligadaNaoAcendeNada) {
  auto lpt = porta();
  std::string resultado;
  // This write reaches the box while it is still attached; it is the single 0x01 expected at the
  // end.
  AcionarSaida(&lpt, 0, true, resultado);
  estado.status = 0x50;
  for (int saida : {0, 1, 2}) {
    AcionarSaida(&lpt, saida, true, resultado);
    EXPECT_EQ(resultado, kMsgDispositivoNaoEncontrado);
  }
  EXPECT_EQ(estado.writes, (std::vector<uint8_t>{0x01}));
}

TEST_F(Dispositivo, EscritaRecusadaNaoEhSucessoNemMudaACopia) {
  auto lpt = porta();
  std::string resultado;
  AcionarSaida(&lpt, 1, true, resultado);
  estado.writeFails = true;
  AcionarSaida(&lpt, 0, true, resultado);
  EXPECT_EQ(resultado, kMsgDispositivoNaoEncontrado);
  // The refused write would have made the byte 0x03. The copy stays at 0x02, the last byte the
  // port accepted.
  EXPECT_EQ(lpt.DataCopy(), 0x02);
  estado.writeFails = false;
  AcionarSaida(&lpt, 1, false, resultado);
  // Clearing bit 0x02 from the copy 0x02 gives 0x00. Had the copy taken the refused lamp, this
  // byte would be 0x01.
  EXPECT_EQ(estado.writes.back(), 0x00);
}

TEST_F(Dispositivo, DriverTentaOModo1EDepoisO2) {
  {
    auto lpt = porta();
    // Setting the failure after porta() still works because the driver is opened at the first use,
    // inside LerBotao.
    estado.failingModes = {1};
    std::string resultado;
    LerBotao(&lpt, resultado);
    EXPECT_EQ(resultado, kBotaoNenhum);
    EXPECT_EQ(estado.openModes, (std::vector<int>{1, 2}));
    CarregarDriver(&lpt, resultado);  // already open: not opened again
    EXPECT_EQ(estado.openModes.size(), 2u);
  }
  estado = FakePortState{};
  estado.failingModes = {1, 2};
  auto lpt = porta();
  std::string resultado;
  // These two share a signature and fit in one loop; AcionarSaida takes an output and a state, so
  // it is called separately below.
  for (auto rotina : {VerificarDispositivo, LerBotao}) {
    rotina(&lpt, resultado);
    EXPECT_EQ(resultado, kMsgDriverLPT);
  }
  AcionarSaida(&lpt, 0, true, resultado);
  EXPECT_EQ(resultado, kMsgDriverLPT);
  AcionarSaida(nullptr, 0, true, resultado);
  EXPECT_EQ(resultado, kMsgDriverLPT);
  EXPECT_TRUE(estado.writes.empty());
}

TEST_F(Dispositivo, GanchosDaInicializacao) {
  estado.status = 0x40;
  EXPECT_TRUE(CarregarDriverCaixa());
  // A fatal check, because the next lines dereference gloLPT.
  ASSERT_TRUE(gloLPT);
  std::string resultado;
  // Both lamps are lit first, so the 0x00 checked below can come from nothing but switching them
  // off.
  AcionarSaida(gloLPT.get(), 2, true, resultado);
  EXPECT_TRUE(ApagarLampadasCaixa());
  EXPECT_EQ(estado.writes.back(), 0x00);
  EXPECT_TRUE(CarregarDriverCaixa());  // the component and its open driver are kept
  EXPECT_EQ(estado.openModes.size(), 1u);

  estado.status = 0x50;
  EXPECT_FALSE(ApagarLampadasCaixa());
  // Dropping the component drops its open driver too; otherwise the next call would keep it and
  // never meet the failing modes.
  gloLPT.reset();
  estado = FakePortState{};
  estado.failingModes = {1, 2};
  EXPECT_FALSE(CarregarDriverCaixa());
  EXPECT_NE(readFileBytes(gloArquivoLog).find("CARREGARDRIVERCAIXA=> N"), std::string::npos);
}

TEST_F(Dispositivo, PortaRealSemParport) {
  // The ppdev backend on the device of the settings: no such device here, so the driver fails.
  writeFileBytes(dir.file("zaltor.conf"), "[lpt]\ndispositivo=" + dir.file("parport9") + "\n");
  setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);
  FabricaPortaPpdev ppdev;
  // Declared after ppdev, so it is destroyed first and the installed factory never outlives its
  // object.
  const Substituto<FabricaPortaLPT> ppdevInstalada(colaboradores::FabricaPortaLPT, ppdev);
  EXPECT_FALSE(CarregarDriverCaixa());
  unsetenv("ZALTOR_CONF");
  // Finding the path in the log shows that the device came from the settings file and not from a
  // default.
  EXPECT_NE(readFileBytes(gloArquivoLog).find(dir.file("parport9")), std::string::npos);
}

}  // namespace
