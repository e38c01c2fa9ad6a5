#pragma once
// The station's devices in their collaborator slots: the SANE scanners
// (colaboradores::FabricaFonteScanner), the button box's parallel port on ppdev
// (colaboradores::FabricaPortaLPT) and the V4L2 webcams (colaboradores::WebCam). The program's
// wiring runs it before anything uses a device.
void InstalarDispositivosEstacao();
