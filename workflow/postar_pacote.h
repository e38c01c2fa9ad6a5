#pragma once
// The one post of a package to the reception service, for its first send and its resends alike:
// the size limits, the form fields from the package row, the post (with or without the progress
// window), the reply words, and what the row then says: received (protocol and moment), or the
// failed attempt recorded, the package set aside when the service refused it outright. What the
// callers do before (build the archive, or fetch it from the row) and after (keep or delete
// their files) stays theirs.
#include <cstdint>
#include <string>

#include "workflow/resposta_recepcao.h"

class QObject;
class PacoteEmEnvio;
namespace engine {
class Query;
}

// A stored package with the texts of its row, as the pending-package queries read them.
struct PacoteGuardado {
  std::string pac_id, pac_usuario, pac_cpfcnpj, pac_rg, pac_md5, pac_pdv, pac_versao, pac_tentativas, pac_ultimo_erro,
      pac_adicional, pac_ad_protocolo, pac_ad_acesso, pac_tipo, pac_data_dig, pac_codigo_auxiliar, pac_insp_online,
      pac_processamento_online;
};

// The columns of PacoteGuardado, for a SELECT that LerPacoteGuardado reads.
inline const std::string kColunasPacoteGuardado =
    "pac_id, pac_usuario, pac_cpfcnpj, pac_rg, pac_md5, pac_pdv, pac_versao, pac_tentativas, pac_ultimo_erro, "
    "pac_adicional, pac_ad_protocolo, pac_ad_acesso, pac_tipo, pac_data_dig, pac_codigo_auxiliar, pac_insp_online, "
    "pac_processamento_online";

// The current row of a query that selects the columns of PacoteGuardado (by their names).
PacoteGuardado LerPacoteGuardado(const engine::Query& Consulta);

// How one send posts: what differs between the first send and a resend.
struct PostagemPacote {
  std::string Arquivo;           // the archive on disk
  std::string NomeArquivo;       // the name it is posted under
  std::string Etapa;             // the field "etapa"
  int TempoLimite = 60;          // seconds
  bool ComProgresso = false;     // the progress window while it posts
  bool Notificar = false;        // the corner notice of a success
  bool MarcarAdicional = false;  // a success sets pac_adicional to 1
};

enum class DesfechoPostagem {
  Recebido,       // the service has it and the row says so
  ForaDoLimite,   // outside the size limits: never posted, 50 attempts recorded
  NaoEntregue,    // posted and not taken, or the post failed: the attempt recorded
  NaoPostado,     // not posted: the package is no longer this station's, or its claim failed
  RegistroFalhou  // the service has it but the row could not say so: the attempt recorded
};

struct ResultadoPostagem {
  DesfechoPostagem Desfecho = DesfechoPostagem::NaoPostado;
  std::string Mensagem;    // "True" when received, otherwise the text for the caller's result
  std::string Protocolo;   // the service's protocol when received
  bool Respondeu = false;  // the service answered, whatever it said
  bool Recusado = false;   // the package was set aside
};

// Posts the archive of the package Linha to URL (through colaboradores::TransporteWeb) while Envio
// holds it, and records the outcome on the row. The claim is renewed right before the post; a
// package whose claim another station took meanwhile is not posted.
ResultadoPostagem PostarPacote(QObject* Owner, const PacoteGuardado& Linha, const PostagemPacote& Postagem,
                               const std::string& URL, PacoteEmEnvio& Envio);

// The row as received by the service: status 3, protocol, moment of reception and the archive
// gone, in one statement so that a row never holds a protocol while it still waits; Adicional
// also sets pac_adicional to 1. Two rounds with a reconnect before each. "True" or the message.
std::string MarcarPacoteRecebido(QObject* Owner, const std::string& PacId, const ReciboRecepcao& Recibo,
                                 bool Adicional);

// A failed attempt recorded on the row (ErroTransferencia); a failure to record it is logged.
void RegistrarTentativa(QObject* Owner, const std::string& PacId, const std::string& Mensagem,
                        const std::string& Tentativas);

// Whether the password a post sends now is the own password of the package's operator Usuario:
// that operator is the one logged in.
bool SenhaDoDono(const std::string& Usuario);

// The text for an archive of Bytes outside the size limits (over par_tamanho_pacote, or 10 KB or
// less); empty within them.
std::string ForaDoLimiteTamanho(std::int64_t Bytes);

// The progress window's bar at Percentual; every multiple of 5 lets pending window messages run.
void UploadProgress(int Percentual);
