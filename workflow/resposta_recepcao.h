#pragma once
// The reception service's reply words and the upload state the upload handlers keep: plain
// functions, shared by the package upload, the resend and the contract upload.
#include <QDateTime>
#include <cstdint>
#include <string>

#include "platform/web/web_client.h"

// One upload's state, written by the handlers during the post and read by the sender afterwards.
struct EstadoUpload {
  std::string Status;  // the status text shown or stored as the last error
  std::string Dados;   // on success: protocol, "|", date and time
  // Only a reply carrying "enviook" is a success; a reply that merely reads "ok" is not.
  bool Sucesso = false;
  // The service answered (with any text); false when the post itself failed.
  bool Respondeu = false;
};

// The reply words, applied in order to a block of reply text (later rules override earlier ones).
void UploadTransfer(EstadoUpload& Estado, const std::string& Texto);
// Whether the status is the service's own refusal of the package, which sending the same archive
// again cannot change: the MD5, "CP" and scanning refusals always; the password refusal only when
// the password sent was the package's own operator's (a resend posts the password of whoever is
// logged in, which a later login may set right).
bool RecusaDefinitiva(const std::string& Status, bool SenhaDoDono);

// A transfer error as the status text: the code in decimal, " - " and the description.
void UploadError(EstadoUpload& Estado, int Codigo, const std::string& Descricao);
// The description of a failed post to Url for the operator: the common network failures (no
// connection, time-out, name not found, certificate) in a short Portuguese text naming the
// server, any other as the web client words it.
std::string DescricaoFalhaEnvio(const web::WebError& Erro, const std::string& Url);

// A success's reply data split at its first "|": the protocol and the moment of reception (every
// further "|" counts as a blank; day/month/year). A text that is no date gives 01/01/2005 00:00:00.
struct ReciboRecepcao {
  std::string Protocolo;
  QDateTime Recebido;
};
ReciboRecepcao LerDadosRecepcao(const std::string& Dados);

// Sizes as the messages show them: bytes / 1024 (KB) or / 1024 / 1024 (MB), rounded, with "." as
// the thousands separator.
std::string TamanhoEmKB(std::int64_t Bytes);
std::string TamanhoEmMB(std::int64_t Bytes);
