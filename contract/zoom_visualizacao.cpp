#include "contract/zoom_visualizacao.h"

#include <algorithm>

namespace {
int AbaixoDe25(int zoom) {
  // Floor division, so that the steps stay on multiples of 25 for any value.
  return (zoom >= 0 ? zoom / 25 : (zoom - 24) / 25) * 25;
}
}  // namespace

int ZoomAcima(int Zoom) { return std::max(kZoomMinimo, AbaixoDe25(Zoom) + 25); }

int ZoomAbaixo(int Zoom) {
  const int base = AbaixoDe25(Zoom);
  return std::max(kZoomMinimo, base == Zoom ? base - 25 : base);
}

int ZoomDoTexto(const QString& Texto) {
  bool ok = false;
  const int zoom = Texto.trimmed().toInt(&ok);
  return ok ? std::max(kZoomMinimo, zoom) : kZoomMinimo;
}

int ResolucaoDoZoom(int Zoom) { return Zoom * 120 / 100; }
