#include "workflow/untImpressora.h"

#include "platform/os/printer_queue.h"

void PausarImpressora(const std::string& Nome, bool Retomar, std::string& Resultado) {
  Resultado = "Erro Inesperado.";
  const zaltor::os::QueueAnswer resposta = zaltor::os::PausePrinterQueue(Nome, Retomar);
  Resultado = resposta.ok ? "True" : resposta.error;
}
