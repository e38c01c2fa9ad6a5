#pragma once
// The first send of a built package to the reception service (one HTTPS multipart post through
// PostarPacote, workflow/postar_pacote.h) and the package row's outcome: status 3 with the
// protocol, or the archive kept for a later resend, or (with on-line inspection) the package
// discarded.
#include <string>

#include "workflow/pacote_em_envio.h"
#include "workflow/postar_pacote.h"

class QObject;

// What a first send did: Resultado "True" when the service took the package, else the status or
// failure text; Protocolo the service's protocol when it took it.
struct ResultadoEnvio {
  std::string Resultado;
  std::string Protocolo;
};

// The first send's time limit in seconds, for the whole post.
inline constexpr int kTempoLimiteEnvio = 60;

// Sends the archive pac_id + ".zlt" of the package's work folder to URL. ComProgresso shows the
// progress window, Notificar the toast of a success, ManterPasta keeps the work folder in every
// case; the post ends after TempoLimite seconds. The archive goes into the row before the post; when the row cannot
// take it, it waits in the waiting folder (workflow/pacotes_nao_enviados.h) for the next try, so a package kept for the
// resend is never lost.
ResultadoEnvio EnviarPacoteMontado(QObject* Owner, const std::string& PacId, const std::string& URL, bool ComProgresso,
                                   bool Notificar, bool ManterPasta, int TempoLimite = kTempoLimiteEnvio);
// The same send with the time limit kTempoLimiteEnvio, its outcome as EnviarPacoteMontado's
// Resultado.
void EnviarPacote(QObject* Owner, const std::string& PacId, const std::string& URL, bool ComProgresso, bool Notificar,
                  bool ManterPasta, std::string& Resultado);

// After a failed send: whether the package really waits for the resend: its row is there, was not
// set aside, and its archive is in the row or in the waiting folder. False once it was discarded
// under on-line inspection, refused outright, or has no archive left, which the operator must
// redo. A row that cannot be read counts as waiting.
bool PacoteAguardaReenvio(const std::string& PacId);

// Records a failed attempt on the row: status 3 when it holds a protocol, else 2; Tentativas
// added to pac_tentativas; MensagemErro as pac_ultimo_erro. Resultado "True" or a message.
void ErroTransferencia(QObject* Owner, const std::string& PacId, const std::string& MensagemErro,
                       const std::string& Tentativas, std::string& Resultado);
