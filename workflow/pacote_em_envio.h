#pragma once
// A package being sent belongs to that send alone, also across the stations that share one
// database: the send marks it in this process and claims its row (pac_envio_estacao, the station,
// and pac_envio_desde, the moment by the database server's clock). Every other send, of this
// station or another, leaves a claimed package alone. A claim that is not renewed lapses, so a
// station that died in the middle of a send holds its packages no longer than the time limit,
// and the same station, started again, takes them back at once.
//
// While a send runs on the user-interface thread the queued send workers wait for it to end
// (workflow/threads_envio.h), so nothing else is sent inside a send.
#include <QDateTime>
#include <string>

// How long a claim holds without being renewed: longer than the longest post (a resend's 600 s)
// together with its status query and row updates.
inline constexpr int kPrazoEnvioSegundos = 15 * 60;

// Whether a claim read from the row (Detentor, Desde) leaves the package free for Estacao at the
// moment Agora of the database server's clock: no claim, Estacao's own claim, or one older than
// the time limit.
bool EnvioLivrePara(const std::string& Estacao, const std::string& Detentor, const QDateTime& Desde,
                    const QDateTime& Agora);

class PacoteEmEnvio {
 public:
  // Marks the package in this process and claims its row for this station.
  explicit PacoteEmEnvio(std::string PacId);
  // Gives the claim up when the last mark of the package in this process ends.
  ~PacoteEmEnvio();
  PacoteEmEnvio(const PacoteEmEnvio&) = delete;
  PacoteEmEnvio& operator=(const PacoteEmEnvio&) = delete;

  // The package is this send's: its row is claimed for this station.
  bool Obtido() const { return obtido_; }
  // Another station holds the package (its name in Detentor()); false when the claim failed for
  // another reason, a database failure, whose message is Motivo().
  bool EmOutraEstacao() const { return !detentor_.empty(); }
  const std::string& Detentor() const { return detentor_; }
  // Why the package is not this send's, for the log and the caller's result.
  const std::string& Motivo() const { return motivo_; }

  // Claims the row again, from now: right before a post, so that the claim outlasts it. False
  // (and Obtido() false) when the package is no longer this station's.
  bool Renovar();

 private:
  void reivindicar();

  std::string pacId_;
  std::string estacao_;
  bool obtido_ = false;
  std::string detentor_;
  std::string motivo_;
};

// Whether a PacoteEmEnvio of this process marks the package now.
bool PacoteSendoEnviado(const std::string& PacId);

// How many sends run now on the user-interface thread (any thread may ask).
int EnviosEmCurso();
