/*
 * Passes a pause or resume to the print queue and turns the answer into Resultado.
 */
#include "workflow/untImpressora.h"

#include "platform/os/printer_queue.h"

void PausarImpressora(const std::string& Nome, bool Retomar, std::string& Resultado) {
  Resultado = "Erro Inesperado.";
  const os::QueueAnswer resposta = os::PausePrinterQueue(Nome, Retomar);
  Resultado = resposta.ok ? "True" : resposta.error;
}
