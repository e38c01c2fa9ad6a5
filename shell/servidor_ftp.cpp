/*
 * Runs the one FTP server through which pages reach this station's receiving folder.
 * AtivarServidorFTP builds the settings, starts a server and keeps it in gServidor until
 * PararServidorFTP takes it out; gMutex guards that pointer. DefinirPaginaFTPAguardada tells the
 * stored-page callback whether a scan job is waiting, which decides if an arrival gets a log line.
 * ArquivosRecebidosFTP reads the folder directly and needs no running server.
 */
#include "shell/servidor_ftp.h"

#include <QString>
#include <atomic>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/estacao_local.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/zaltor_conf.h"
#include "platform/ftp/ftp_commands.h"
#include "platform/ftp/ftp_folder.h"
#include "platform/ftp/ftp_server.h"
#include "shell/globais.h"
#include "shell/inicializacao_regras.h"
#include "shell/untZaltor.h"

namespace {

const std::string kOperacao = "ServidorFTP";
const std::string kUsuarioPadrao = "zaltor";
const std::string kFimSuporte = "\r\nAo persistir o problema entre em contato com o suporte técnico.";

std::mutex gMutex;
std::unique_ptr<ftp::Server> gServidor;
// Atomic because the server's stored-page callback reads it without taking gMutex while the
// program sets it.
std::atomic<bool> gPaginaAguardada{false};

// The log line of a page that arrives while no scan job waits for it.
std::string paginaSemReserva(const std::string& Nome, std::uint64_t Tamanho) {
  // An empty text means that the page was expected and there is nothing to report.
  if (gPaginaAguardada) return {};
  return "Página \"" + ftp::logText(Nome) + "\" (" + std::to_string(Tamanho) +
         " bytes) recebida sem reserva aguardando; será excluída quando a próxima reserva começar";
}

// The account and port from the settings; nothing, with Erro set, when they are unusable.
std::optional<ftp::ServerSettings> ajustesDaInstalacao(std::string& Erro) {
  ftp::ServerSettings ajustes;
  ajustes.user = LerConfiguracao("ftp", "usuario").value_or("");
  if (ajustes.user.empty()) ajustes.user = kUsuarioPadrao;
  ajustes.password = LerConfiguracao("ftp", "senha").value_or("");
  if (ajustes.password.empty()) {
    Erro = TextoConfiguracaoAusente("ftp", "senha", arquivoConfiguracao());
    return std::nullopt;
  }
  const std::string porta = LerConfiguracao("ftp", "porta").value_or("21");
  unsigned numero = 0;
  const auto [fim, falha] = std::from_chars(porta.data(), porta.data() + porta.size(), numero);
  // The whole text must be a number from 1 to 65535: "21x" stops before the end, "-1" does not
  // parse as unsigned, and 0 and 65536 fall outside the range.
  if (falha != std::errc() || fim != porta.data() + porta.size() || numero == 0 || numero > 65535) {
    Erro = "Porta do servidor FTP inválida: \"" + porta + "\" na seção [ftp] de " + arquivoConfiguracao() + ".";
    return std::nullopt;
  }
  ajustes.port = static_cast<std::uint16_t>(numero);
  ajustes.folder = gloDiretorioFTP;
  const std::string endereco = EnderecoEscutaEstacao();
  // The station's own listening address comes first; the global one serves only when that is
  // empty.
  ajustes.bindAddress = endereco.empty() ? gloEnderecoEscutaFTP : endereco;
  ajustes.systemType = "WIN32";
  // The connection threads log by themselves; they get their own copy of the log's path.
  ajustes.onEvent = [arquivoLog = gloArquivoLog](const std::string& Texto) { SalvarLog(kOperacao, arquivoLog, Texto); };
  ajustes.onStored = paginaSemReserva;
  return ajustes;
}

void mostrarFalha(const std::string& Texto) {
  SalvarLog(kOperacao, gloArquivoLog, "Erro ativando o servidor FTP. " + Texto);
  std::string resposta;
  MostraDialogo(frmZaltorQZ, kCaptionAtencao, "Erro ativando o servidor FTP.\r\n" + Texto + kFimSuporte, {bdOk}, idErro,
                resposta);
}

}  // namespace

bool ServidorFTPAtivo() {
  std::lock_guard lock(gMutex);
  return gServidor && gServidor->running();
}

bool AtivarServidorFTP() {
  std::string erro;
  {
    // The lock covers the running check and the start together, so two callers cannot both start a
    // server. It ends before mostrarFalha, so the dialogue is not shown with gMutex held.
    std::lock_guard lock(gMutex);
    if (gServidor && gServidor->running()) return true;
    gPaginaAguardada = false;
    const std::optional<ftp::ServerSettings> ajustes = ajustesDaInstalacao(erro);
    if (ajustes) {
      auto servidor = std::make_unique<ftp::Server>();
      if (servidor->start(*ajustes, erro)) {
        // Only a started server gets here, replacing one that is no longer running; a server that
        // failed to start is destroyed with its local pointer.
        gServidor = std::move(servidor);
        SalvarLog(kOperacao, gloArquivoLog,
                  "Servidor FTP ativo na porta " + std::to_string(gServidor->port()) + ", pasta " + gloDiretorioFTP);
        return true;
      }
    }
  }
  mostrarFalha(erro);
  return false;
}

void PararServidorFTP() {
  std::unique_ptr<ftp::Server> servidor;
  {
    std::lock_guard lock(gMutex);
    // Taken out under the lock but stopped after it, so ServidorFTPAtivo answers false at once
    // instead of waiting for the stop. A second call finds nothing and returns.
    servidor = std::move(gServidor);
  }
  if (!servidor) return;
  servidor->stop();
  SalvarLog(kOperacao, gloArquivoLog, "Servidor FTP parado.");
}

void DefinirPaginaFTPAguardada(bool Aguardada) { gPaginaAguardada = Aguardada; }

std::vector<std::string> ArquivosRecebidosFTP(const std::string& Extensao) {
  const QString fim = "." + QString::fromStdString(Extensao);
  std::vector<std::string> arquivos;
  for (const std::string& nome : ftp::completeFiles(gloDiretorioFTP)) {
    // The dot is part of the ending: for "jpg", "a.JPG" matches and "ajpg" does not.
    if (QString::fromStdString(nome).endsWith(fim, Qt::CaseInsensitive)) arquivos.push_back(nome);
  }
  return arquivos;
}
