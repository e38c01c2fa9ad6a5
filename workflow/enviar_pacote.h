#pragma once
// The upload of a built package to the reception service (one HTTPS multipart post), the reading
// of its reply and the package row's outcome: status 3 with the protocol, or the archive kept in
// the row for a later resend, or (with on-line inspection) the package discarded.
#include <functional>
#include <string>

class QObject;

// Sends the archive pac_id + ".zlt" of the package's work folder to URL. Resultado "True" on
// success, else the status or failure text. ComProgresso shows the progress window, Notificar the
// toast of a success, ManterPasta keeps the work folder in every case. The work folder is deleted
// only once the archive is safe in the row or the service has it.
void EnviarPacote(QObject* Owner, const std::string& PacId, const std::string& URL, bool ComProgresso, bool Notificar,
                  bool ManterPasta, std::string& Resultado);

// Marks a package as being sent by the interface itself for its lifetime (the closing screen's
// build and send, any first send): the background resend starts no worker for it meanwhile, so a
// package whose post is still in flight is never posted a second time. Marks nest.
class PacoteEmEnvio {
 public:
  explicit PacoteEmEnvio(std::string PacId);
  ~PacoteEmEnvio();
  PacoteEmEnvio(const PacoteEmEnvio&) = delete;
  PacoteEmEnvio& operator=(const PacoteEmEnvio&) = delete;

 private:
  std::string pacId_;
};
// Whether a PacoteEmEnvio marks the package now.
bool PacoteSendoEnviado(const std::string& PacId);

// After a failed send: whether the package still waits for the resend (its row is there and was
// not set aside as refused). False once it was discarded under on-line inspection or refused
// outright, which the operator must redo. A row that cannot be read counts as waiting.
bool PacoteAguardaReenvio(const std::string& PacId);

// Records a failed attempt on the row: status 3 when it holds a protocol, else 2; Tentativas
// added to pac_tentativas; MensagemErro as pac_ultimo_erro. Resultado "True" or a message.
void ErroTransferencia(QObject* Owner, const std::string& PacId, const std::string& MensagemErro,
                       const std::string& Tentativas, std::string& Resultado);

// The progress window's bar at Percentual; every multiple of 5 lets pending window messages run.
void UploadProgress(int Percentual);

// A fresh probe of the client's services (ConfirmarConexaoWEB of the routine table): true when
// they answer now. A package is discarded under on-line inspection only when it says so; an empty
// routine is logged and answers false.
bool ConfirmarConexaoWEBEnvio();

namespace envio_testing {
// The post's time limit in seconds (60 normally); 0 restores it.
void DefinirTempoLimite(int segundos);
// Runs between the post's reply and the row's update (tests end the process there).
void DefinirAposPost(std::function<void()> acao);
}  // namespace envio_testing
