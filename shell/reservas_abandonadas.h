#pragma once
// A scan server does not wait for a station that is gone. The reservation of a client station
// whose session on this server's database is lost (the station was killed, cut off or went
// silent for too long) is freed and logged; so is, at the latest, a reservation held beyond its
// own time-out, which a live station cancels itself. No page is scanned or stored for a station
// without its session: the operator at the scanner is told instead.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A client's reservation row as the watch reads it.
struct ReservaCliente {
  std::int64_t Id = 0;
  std::string Usuario;
  std::string Computador;
};

enum class MotivoLiberacao { SemSessao, TempoEsgotado };

struct ReservaALiberar {
  ReservaCliente Reserva;
  MotivoLiberacao Motivo = MotivoLiberacao::SemSessao;
};

// What the server's watch decides from what it sees, pass after pass.
class VigiaReservas {
 public:
  using Instante = std::chrono::steady_clock::time_point;
  // How long a station may be without its session (its link being made again) before its
  // reservation goes.
  static constexpr std::chrono::seconds kToleranciaSemSessao{10};
  // A live station cancels its own reservation at the time-out; the server waits this much longer.
  static constexpr std::chrono::minutes kFolgaTempoReserva{1};

  // Reservas: the client reservations now (the server station's own rows left out); Conectada:
  // whether a station holds its session; TempoReserva: the reservations' time-out. A reservation
  // counts from the first pass that saw it.
  std::vector<ReservaALiberar> Avaliar(const std::vector<ReservaCliente>& Reservas,
                                       const std::function<bool(const std::string&)>& Conectada, Instante Agora,
                                       std::chrono::minutes TempoReserva);

 private:
  struct Vista {
    Instante Desde;
    std::optional<Instante> SemSessaoDesde;
  };
  std::map<std::int64_t, Vista> vistas_;
};

// The log line of a freed reservation.
std::string TextoReservaLiberada(const ReservaALiberar& Liberada, int TempoReservaMinutos);

// One pass of this scan server's watch, at most once a second: reads the client reservations,
// frees those to free and logs each. Timer items 2, 3 and 4 run it before their own work.
void VigiarReservas();

// Whether the page DocCodigo/Pagina scanned or received for Estacao may go into its rows. False
// when the station no longer holds its session: its reservation is freed, the operator at the
// scanner told and the log written.
bool EstacaoRecebePagina(const std::string& Estacao, const std::string& DocCodigo, const std::string& Pagina);
