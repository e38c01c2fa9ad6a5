#pragma once
// The station's devices in their collaborator slots: the button box's parallel port on ppdev
// (colaboradores::FabricaPortaLPT). The program's wiring runs it before anything uses a device.
void InstalarDispositivosEstacao();
