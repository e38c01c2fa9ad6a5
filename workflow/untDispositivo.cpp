/*
 * Drives the button box through one chain of checks: reading a button or switching a lamp first
 * verifies the box, and verifying first loads the driver, so each step goes on only when the one
 * before left "True" in Resultado. The start-up functions work on the shared gloLPT, where
 * CarregarDriverCaixa has to come before ApagarLampadasCaixa.
 */
#include "workflow/untDispositivo.h"

#include "foundation/untSalvarLogTxt.h"
#include "foundation/zaltor_conf.h"
#include "platform/lpt/ppdev_port.h"

std::unique_ptr<lpt::ParallelPort> gloLPT;

namespace {

constexpr int kPinoSelecao = 13;
constexpr int kPinoVerde = 10;
constexpr int kPinoVermelho = 11;

// The level of an input pin; false when the port cannot be read.
bool lerPino(lpt::ParallelPort* LPT, int pino, bool* alto) {
  std::string erro;
  if (LPT->ReadPin(pino, alto, &erro)) return true;
  SalvarLog("Dispositivo", gloArquivoLog, erro);
  return false;
}

}  // namespace

std::unique_ptr<lpt::Port> FabricaPortaPpdev::NovaPorta() {
  // The setting is read on each call, but gloLPT keeps the port it was created on, so a changed
  // setting does not reach an existing gloLPT.
  return std::make_unique<lpt::PpdevPort>(LerConfiguracao("lpt", "dispositivo").value_or("/dev/parport0"));
}

void CarregarDriver(lpt::ParallelPort* LPT, std::string& Resultado) {
  // The failure text is set first, so a null LPT and two failed opening modes both end with it.
  Resultado = kMsgDriverLPT;
  if (LPT == nullptr) return;
  if (LPT->Active()) {
    Resultado = "True";
    return;
  }
  std::string erro;
  for (int modo : {1, 2}) {
    if (LPT->OpenDriver(modo, &erro)) {
      Resultado = "True";
      return;
    }
    SalvarLog("CarregarDriver", gloArquivoLog, erro);
  }
}

void VerificarDispositivo(lpt::ParallelPort* LPT, std::string& Resultado) {
  CarregarDriver(LPT, Resultado);
  if (Resultado != "True") return;
  bool alto = true;
  // Low means attached: a successful read with alto false gives "True", while a high pin or a
  // failed read gives the message.
  Resultado = lerPino(LPT, kPinoSelecao, &alto) && !alto ? "True" : kMsgDispositivoNaoEncontrado;
}

void LerBotao(lpt::ParallelPort* LPT, std::string& Resultado) {
  VerificarDispositivo(LPT, Resultado);
  if (Resultado != "True") return;
  bool verde = true;
  bool vermelho = true;
  if (!lerPino(LPT, kPinoVerde, &verde) || !lerPino(LPT, kPinoVermelho, &vermelho)) {
    Resultado = kMsgDispositivoNaoEncontrado;
    return;
  }
  Resultado = kBotaoNenhum;
  if (!verde) Resultado = kBotaoVerde;
  if (!vermelho) Resultado = kBotaoVermelho;
}

void AcionarSaida(lpt::ParallelPort* LPT, int Saida, bool Valor, std::string& Resultado) {
  VerificarDispositivo(LPT, Resultado);
  if (Resultado != "True") return;
  uint8_t linhas = 0;
  switch (Saida) {
    case 0:
      linhas = 0x01;
      break;
    case 1:
      linhas = 0x02;
      break;
    case 2:
      linhas = 0x03;
      break;
    default:
      return;
  }
  std::string erro;
  if (!LPT->SetDataBits(linhas, Valor, &erro)) {
    SalvarLog("AcionarSaida", gloArquivoLog, erro);
    Resultado = kMsgDispositivoNaoEncontrado;
  }
}

bool CarregarDriverCaixa() {
  // The component stays after a failed load, so a later call tries the driver again on the same
  // port.
  if (!gloLPT) gloLPT = std::make_unique<lpt::ParallelPort>(colaboradores::FabricaPortaLPT->NovaPorta());
  std::string resultado;
  CarregarDriver(gloLPT.get(), resultado);
  if (resultado == "True") return true;
  SalvarLog("CarregarDriverCaixa", gloArquivoLog, resultado);
  return false;
}

bool ApagarLampadasCaixa() {
  std::string resultado;
  AcionarSaida(gloLPT.get(), 2, false, resultado);
  if (resultado == "True") return true;
  SalvarLog("ApagarLampadasCaixa", gloArquivoLog, resultado);
  return false;
}
