#pragma once
// The preview's zoom: steps of 25, never below 25; the page resolution follows the zoom.
#include <QString>

inline constexpr int kZoomMinimo = 25;

// "Mais zoom": the next multiple of 25 above the value.
int ZoomAcima(int Zoom);
// "Menus zoom": the multiple of 25 below the value (25 less when it is one), never below 25.
int ZoomAbaixo(int Zoom);
// The zoom of the zoom box's text: a number, at least 25 (an empty or unreadable text gives 25).
int ZoomDoTexto(const QString& Texto);
// Dots per inch of a page shown at the zoom: zoom × 120 ÷ 100, so 100 gives 120.
int ResolucaoDoZoom(int Zoom);
