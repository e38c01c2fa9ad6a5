#pragma once
// The reservation view of the scanning screen on a station that is not stand-alone: the operator
// reserves the scan server's scanner, walks to the server and presses its green button for each
// page; the view follows the pages as they land in this station's rows and moves the wizard on
// by itself when the last one is in.
//
// Reservation rows (tab_reserva, res_id > 0; row 0 is the server's presence row): state 0
// reserved, 1 the server waits for the green button, 2 the server is scanning.
#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QTableWidget;
class QTimer;
class QWidget;
namespace ui {
class TLMDButton;
}

inline const char* const kCaptionReservarScanner = "&Reservar Scanner";
inline const char* const kCaptionCancelarReserva = "&Cancelar Reserva";
inline const char* const kCaptionScannerReservado = "Scaner Reservado. Aguarde...";
inline const char* const kStatusDigitalizar = "Digitalizar";
inline const char* const kStatusDigitalizado = "Digitalizado";

// One line of the view's grid: USUARIO, DOCUMENTO, PAGINA, STATUS, the document code, its order.
using LinhaGridReserva = std::array<std::string, 6>;

// The view's controls and its counters. It lives inside the scanning group's panel, as long as
// the screen does.
class TVisaoReserva : public QObject {
 public:
  explicit TVisaoReserva(QWidget* Painel);

  QWidget* Painel() const { return painel_; }
  QTimer* Timer = nullptr;
  ui::TLMDButton* btnReservar = nullptr;
  QObject* DataSource = nullptr;  // "enabled" property: whether the grid shows its query
  QTableWidget* Grid = nullptr;
  ui::TLMDButton* btnCancelar = nullptr;

  std::vector<LinhaGridReserva> Linhas;  // what the grid shows
  int Ticks = 0;                         // the timer's tag: ticks since the last full minute
  std::int64_t Minutos = 0;              // minutes since the view was built

 private:
  QWidget* painel_;
};

// Builds the view into Painel (timer, "&Reservar Scanner", data source, grid, "&Cancelar
// Reserva", in this order) and clears gloPermiteAvancar. Answers the view.
TVisaoReserva* MontarReservaScanner(QWidget* Painel);

// Click handler of both buttons, told apart by the caption.
void ReservarScannerClick(TVisaoReserva* Visao, QObject* Sender);

// One tick of the view's timer.
void ReservaTimer(TVisaoReserva* Visao);

// The view's texts for the message of a reservation held by someone else.
std::string TextoScannerReservado(const std::string& Usuario);
