/*
 * Turns the reception service's reply, or a failed post, into the status kept in EstadoUpload, and
 * formats what the messages show. A reply goes through UploadTransfer and a failed post through
 * UploadError; both overwrite Status, Sucesso and Respondeu. RecusaDefinitiva then judges the
 * resulting text, and LerDadosRecepcao splits the Dados of a success.
 */
#include "workflow/resposta_recepcao.h"

#include <QString>
#include <QUrl>
#include <cmath>

void UploadTransfer(EstadoUpload& Estado, const std::string& Texto) {
  const QString texto = QString::fromStdString(Texto);
  std::string status = Texto;
  if (texto.contains("errosenha", Qt::CaseInsensitive)) status = "Senha Inválida!";
  if (Texto == "md5erro") status = "Erro de MD5 na transferência";
  if (Texto == "erroCP") status = "Erro CP na transferência";
  if (Texto == "erroZB") status = "Falha no processo de digitalização. Por favor, redigitalizar.";
  // Undoes the password rule when an "ADICIONAL:" text also contains "errosenha".
  if (Texto.rfind("ADICIONAL:", 0) == 0) status = Texto;
  // The success word may follow an "@": "x@enviook12|A" is tested from "enviook" on and leaves
  // "12|A" in Dados.
  const std::size_t arroba = Texto.find('@');
  const std::string parte = arroba == std::string::npos ? Texto : Texto.substr(arroba + 1);
  if (parte.rfind("enviook", 0) == 0) {
    status = "ok";
    Estado.Dados = parte.substr(7);
    Estado.Sucesso = true;
  } else {
    // Dados is not cleared here, so it means something only while Sucesso is true.
    Estado.Sucesso = false;
  }
  Estado.Status = status;
  Estado.Respondeu = true;
}

// Compares whole texts, so these literals must stay identical to the ones UploadTransfer assigns.
bool RecusaDefinitiva(const std::string& Status, bool SenhaDoDono) {
  if (Status == "Senha Inválida!") return SenhaDoDono;
  return Status == "Erro de MD5 na transferência" || Status == "Erro CP na transferência" ||
         Status == "Falha no processo de digitalização. Por favor, redigitalizar.";
}

void UploadError(EstadoUpload& Estado, int Codigo, const std::string& Descricao) {
  Estado.Status = std::to_string(Codigo) + " - " + Descricao;
  Estado.Sucesso = false;
  Estado.Respondeu = false;
}

std::string DescricaoFalhaEnvio(const web::WebError& Erro, const std::string& Url) {
  const QUrl endereco(QString::fromStdString(Url));
  std::string servidor = endereco.host().toStdString();
  // QUrl gives -1 when the address names no port.
  if (endereco.port() >= 0) servidor += ":" + std::to_string(endereco.port());
  switch (web::transportFailure(Erro)) {
    case web::TransportFailure::CannotConnect:
      return "Não foi possível conectar ao servidor " + servidor + ".";
    case web::TransportFailure::TimedOut:
      return "Tempo esgotado esperando o servidor " + servidor + ".";
    case web::TransportFailure::NameNotFound:
      return "Servidor não encontrado: " + servidor + ".";
    case web::TransportFailure::Certificate:
      return "Certificado do servidor " + servidor + " inválido ou não confiável.";
    case web::TransportFailure::SecureConnection:
      return "Falha na conexão segura com o servidor " + servidor + ".";
    case web::TransportFailure::Other:
      break;
  }
  return Erro.what();
}

ReciboRecepcao LerDadosRecepcao(const std::string& Dados) {
  ReciboRecepcao r;
  const std::size_t barra = Dados.find('|');
  // Without a "|" the whole text becomes the protocol, and the empty moment falls through to the
  // default date.
  r.Protocolo = Dados.substr(0, barra);
  QString momento = barra == std::string::npos ? QString() : QString::fromStdString(Dados.substr(barra + 1));
  momento = momento.replace('|', ' ').simplified();
  // Tried from the fullest format to the shortest, since each must match the whole text; seconds,
  // or the whole time, may be absent.
  for (const char* formato : {"d/M/yyyy H:m:s", "d/M/yyyy H:m", "d/M/yyyy"}) {
    r.Recebido = QDateTime::fromString(momento, formato);
    if (r.Recebido.isValid()) return r;
  }
  r.Recebido = QDateTime(QDate(2005, 1, 1), QTime(0, 0, 0));
  return r;
}

namespace {

std::string milhares(double valor) {
  std::string digitos = std::to_string(std::llround(valor));
  std::string r;
  const int n = static_cast<int>(digitos.size());
  for (int i = 0; i < n; ++i) {
    // A dot goes in wherever a multiple of three digits remains: 1234567 has 6 left at i = 1 and 3
    // left at i = 4, giving 1.234.567.
    if (i > 0 && (n - i) % 3 == 0) r += '.';
    r += digitos[static_cast<std::size_t>(i)];
  }
  return r;
}

}  // namespace

// Rounds to the nearest unit with halves going up: 1536 bytes are 1.5 and show as 2, 500 bytes
// show as 0.
std::string TamanhoEmKB(std::int64_t Bytes) { return milhares(static_cast<double>(Bytes) / 1024.0); }
std::string TamanhoEmMB(std::int64_t Bytes) { return milhares(static_cast<double>(Bytes) / 1024.0 / 1024.0); }
