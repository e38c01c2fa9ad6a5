#pragma once
// The button box of a local scan server, on the station's parallel port: pin 13 low means the box
// is attached, pin 10 low the green button, pin 11 low the red button; data line 0 is the ready
// lamp and data line 1 the scanning lamp. Results are "True" or a message for the operator.
#include <memory>
#include <string>

#include "foundation/colaborador.h"
#include "platform/lpt/port.h"

inline const char* const kMsgDriverLPT =
    "Não foi possível carregar o driver TVicLPT.\r\nVerifique o dispositivo de acionamento.";
inline const char* const kMsgDispositivoNaoEncontrado = "Dispositivo não encontrado.";
inline const char* const kBotaoNenhum = "Nenhum botão pressionado.";
inline const char* const kBotaoVerde = "Verde";
inline const char* const kBotaoVermelho = "Vermelho";

// The port component of the button box; created by CarregarDriverCaixa on a port of
// colaboradores::FabricaPortaLPT.
extern std::unique_ptr<lpt::ParallelPort> gloLPT;

// Opens the port's driver when it is not open yet, trying opening mode 1 and then mode 2.
void CarregarDriver(lpt::ParallelPort* LPT, std::string& Resultado);
// "True" when the box is attached (pin 13 low), "Dispositivo não encontrado." when not or when
// the port cannot be read; the driver's failure text when it cannot be opened.
void VerificarDispositivo(lpt::ParallelPort* LPT, std::string& Resultado);
// "Verde", "Vermelho" (also with both pressed) or "Nenhum botão pressionado."; the failure text
// of VerificarDispositivo otherwise.
void LerBotao(lpt::ParallelPort* LPT, std::string& Resultado);
// Saida 0 sets the ready lamp to Valor, 1 the scanning lamp, 2 both; other data lines keep their
// level. "True", the failure text of VerificarDispositivo, or "Dispositivo não encontrado." when
// the port does not take the write.
void AcionarSaida(lpt::ParallelPort* LPT, int Saida, bool Valor, std::string& Resultado);

// The initialisation of a local scan server in button-box mode: creates gloLPT when missing
// and loads its driver; then switches both lamps off. Each answers whether it worked and logs
// the reason when not.
bool CarregarDriverCaixa();
bool ApagarLampadasCaixa();

// What makes the port backend gloLPT is created on.
class FabricaPortaLPT {
 public:
  virtual ~FabricaPortaLPT() = default;
  virtual std::unique_ptr<lpt::Port> NovaPorta() = 0;
};

// The station's port: ppdev on the device of zaltor.conf's [lpt] dispositivo (default
// /dev/parport0), read when the port is made.
class FabricaPortaPpdev final : public FabricaPortaLPT {
 public:
  std::unique_ptr<lpt::Port> NovaPorta() override;
};

namespace colaboradores {
inline Colaborador<::FabricaPortaLPT> FabricaPortaLPT{"FabricaPortaLPT"};
}  // namespace colaboradores
