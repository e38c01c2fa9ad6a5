/*
 * Puts the station's scanner, parallel-port and webcam implementations into their collaborator
 * slots. The objects are function statics, so they outlive the call that installs them.
 */
#include "shell/dispositivos_estacao.h"

#include "platform/imaging/v4l2_webcam.h"
#include "shell/digitalizacao.h"
#include "shell/grupos/grupo_foto.h"
#include "workflow/untDispositivo.h"

void InstalarDispositivosEstacao() {
  static FabricaFonteScannerSane scanners;
  colaboradores::FabricaFonteScanner.Instalar(scanners);
  static FabricaPortaPpdev porta;
  colaboradores::FabricaPortaLPT.Instalar(porta);
  static imaging::V4l2Webcam cameras;
  colaboradores::WebCam.Instalar(cameras);
}
