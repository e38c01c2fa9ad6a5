#pragma once
// Hands the progress window (platform/ui/progresso.h) its background picture from the image
// library, read each time a window opens.
void InstalarFundoProgresso();
