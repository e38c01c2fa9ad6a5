#include "shell/dispositivos_estacao.h"

#include "workflow/untDispositivo.h"

void InstalarDispositivosEstacao() {
  static FabricaPortaPpdev porta;
  colaboradores::FabricaPortaLPT.Instalar(porta);
}
