/*
 * Deletes leftovers from the work folder in a single pass over its direct entries.
 * LimparPastaTrabalhoCliente reads the waiting packages first, then hands LimparPastaTrabalho a
 * callback that combines those rows with the send queue and the package being sent. A failed
 * deletion is logged and the pass goes on with the next entry.
 */
#include "workflow/limpeza_pasta_trabalho.h"

#include <QRegularExpression>
#include <filesystem>
#include <set>

#include "database/untBancoDadosDBISAM.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/process_end.h"
#include "workflow/enviar_pacote.h"
#include "workflow/threads_envio.h"

namespace fs = std::filesystem;

namespace {

// The patterns are anchored to the whole name: "12-3.jpg" is a page, "12.jpg" is not. Contract
// images match in any case, "contrato.sql" only as written.
bool arquivoDePagina(const std::string& nome) {
  static const QRegularExpression pagina(QStringLiteral("^[0-9]+-[0-9]+\\.[A-Za-z0-9]+$"));
  static const QRegularExpression contrato(QStringLiteral("^Contrato.*\\.jpg$"),
                                           QRegularExpression::CaseInsensitiveOption);
  const QString n = QString::fromStdString(nome);
  return pagina.match(n).hasMatch() || contrato.match(n).hasMatch() || nome == "contrato.sql";
}

// The packages built and waiting for a send (status 1 or 2); false when they could not be read.
bool pacotesAguardando(std::set<std::string>& Ids) {
  // The false answer matters because an empty set alone would look like no package waiting, and
  // the caller would then let package folders go.
  auto q = CriarQueryDB("qryLimpezaPastaTrabalho");
  std::string r;
  ConsultarDB(nullptr, "SELECT pac_id FROM tab_pacotes WHERE pac_status = 1 OR pac_status = 2", gloArquivoLog,
              gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") {
    SalvarLog("LimparPastaTrabalho", gloArquivoLog, r);
    return false;
  }
  for (q->first(); !q->eof(); q->next()) Ids.insert(std::to_string(q->fieldByName("pac_id").asLargeInt()));
  return true;
}

}  // namespace

std::vector<std::string> LimparPastaTrabalho(const std::string& Pasta, bool ComPaginas,
                                             const std::function<bool(const std::string& PacId)>& Manter) {
  std::vector<std::string> removidos;
  std::error_code ec;
  std::vector<fs::directory_entry> entradas;
  // The entries are collected before anything is removed, since deleting during a directory walk
  // leaves it unspecified what the iterator still returns. A folder that can't be opened yields no
  // entries and an empty answer.
  for (fs::directory_iterator it(Pasta, ec), fim; !ec && it != fim; it.increment(ec)) entradas.push_back(*it);
  for (const fs::directory_entry& e : entradas) {
    const std::string nome = e.path().filename().string();
    std::error_code tipo;
    // A link is never followed: only real folders and files of the work folder are looked at.
    if (e.is_symlink(tipo)) continue;
    bool remover = false;
    if (e.is_directory(tipo)) {
      // With a null Manter no numbered folder is kept.
      remover = nome.rfind("dmp_", 0) == 0 || (SomenteDigitos(nome) && !(Manter && Manter(nome)));
    } else if (e.is_regular_file(tipo)) {
      remover = ComPaginas && arquivoDePagina(nome);
    }
    if (!remover) continue;
    std::error_code erro;
    fs::remove_all(e.path(), erro);
    if (erro) {
      SalvarLog("LimparPastaTrabalho", gloArquivoLog, "Não foi possível excluir " + e.path().string() + ": " +
                                                          erro.message());
      continue;
    }
    removidos.push_back(nome);
  }
  return removidos;
}

void LimparPastaTrabalhoCliente() {
  if (gloDiretorioTemp.empty()) return;
  try {
    std::set<std::string> aguardando;
    // Without the rows nothing tells which package folder still matters: they all stay.
    const bool lidos = pacotesAguardando(aguardando);
    // When the rows could not be read, only the numbered folders are held back; "dmp_" folders
    // still go, and page files too unless this is the scan server.
    LimparPastaTrabalho(gloDiretorioTemp, !gloEstacaoServidor, [&](const std::string& PacId) {
      return !lidos || aguardando.count(PacId) > 0 || PacoteNaFilaEnvio(PacId) || PacoteSendoEnviado(PacId);
    });
  } catch (const os::ProcessEndRequested&) {
    // Stands ahead of the general handler so that a request to end the program reaches the caller
    // instead of being logged here as a failed cleaning.
    throw;
  } catch (const std::exception& e) {
    SalvarLog("LimparPastaTrabalho", gloArquivoLog, e.what());
  }
}
