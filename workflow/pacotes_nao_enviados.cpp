/*
 * Keeps built archives from being lost by parking them in a folder beside the work folder until
 * their database rows take them. Archives arrive there from the sweep of the work folder or singly
 * after a failed store, always named <number>.zlt, so one storing pass serves both. That pass
 * checks the row and the MD5, deletes what no longer belongs, and leaves in place what the
 * database could not answer for. The folder itself is the only state between calls. The sweep has
 * to run before the work folder is emptied.
 */
#include "workflow/pacotes_nao_enviados.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/pasta_dados.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/parametros.h"

namespace fs = std::filesystem;

namespace {

const char* const kOperacao = "PacotesNaoEnviados";

}  // namespace

std::string PastaPacotesNaoEnviados(const std::string& PastaTrabalho) {
  // The final slash goes first so that the suffix extends the folder's name: "/x/temp/" gives
  // "/x/temp.pendentes/", a sibling and not a subfolder.
  return SemBarraFinal(PastaTrabalho) + ".pendentes/";
}

int SepararPacotesNaoEnviados(const std::string& PastaTrabalho) {
  std::error_code ec;
  const fs::path trabalho = SemBarraFinal(PastaTrabalho);
  // A link in the work folder's place is not followed.
  if (!fs::is_directory(fs::symlink_status(trabalho, ec))) return 0;
  const fs::path espera = PastaPacotesNaoEnviados(PastaTrabalho);
  int movidos = 0;
  for (const auto& item : fs::directory_iterator(trabalho, ec)) {
    const std::string numero = item.path().filename().string();
    if (!SomenteDigitos(numero) || !fs::is_directory(item.symlink_status(ec))) continue;
    const fs::path arquivo = item.path() / (numero + ".zlt");
    if (!fs::is_regular_file(fs::symlink_status(arquivo, ec))) continue;
    // Made only when there is an archive to move. A failure here shows up as the failure of the
    // rename below.
    fs::create_directories(espera, ec);
    // An archive already waiting under the same number is replaced.
    fs::rename(arquivo, espera / (numero + ".zlt"), ec);
    if (ec) {
      SalvarLog(kOperacao, gloArquivoLog, "Pacote " + numero + " não pôde ser guardado: " + ec.message());
      continue;
    }
    ++movidos;
  }
  return movidos;
}

int GuardarPacotesNaoEnviados(QObject* Owner, const std::string& PastaTrabalho, const std::string& NomeEstacao) {
  std::error_code ec;
  const fs::path espera = PastaPacotesNaoEnviados(PastaTrabalho);
  if (!fs::is_directory(fs::symlink_status(espera, ec))) return 0;
  int guardados = 0;
  for (const auto& item : fs::directory_iterator(espera, ec)) {
    const std::string nome = item.path().filename().string();
    // Cuts the four characters of the extension: "123.zlt" gives "123", and a name of four
    // characters or fewer gives an empty number.
    const std::string numero = nome.size() > 4 ? nome.substr(0, nome.size() - 4) : "";
    std::error_code erro;
    if (!SomenteDigitos(numero) || nome.substr(numero.size()) != ".zlt" || !item.is_regular_file(erro)) {
      // Strays are deleted, folders with their contents, since the waiting folder can be removed
      // at the end only when empty.
      fs::remove_all(item.path(), erro);
      continue;
    }
    auto q = CriarQueryDB("qryPacoteNaoEnviado" + numero);
    std::string r;
    ConsultarDB(Owner,
                "SELECT pac_md5 FROM tab_pacotes WHERE pac_id = " + numero + " AND pac_owner = " +
                    TextoSQL(NomeEstacao) + " AND pac_status IN (1,2) AND pac_arquivo IS NULL",
                gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    // The database did not answer: the archive waits for the next try.
    if (r != "True") continue;
    if (q->isEmpty()) {
      fs::remove(item.path(), erro);
      continue;
    }
    q->first();
    // The row's MD5 was taken from the whole archive, so a file cut short during a copy is dropped
    // here instead of being stored.
    if (q->fieldByName("pac_md5").asString() != Md5Arquivo(item.path().string())) {
      SalvarLog(kOperacao, gloArquivoLog, "Pacote " + numero + ": o arquivo guardado não confere com o MD5 do registro.");
      fs::remove(item.path(), erro);
      continue;
    }
    InserirArquivoDB(Owner, gloNomeDB, "tab_pacotes", "pac_id = " + numero, "pac_arquivo", item.path().string(),
                     gloArquivoLog, ChaveDados, r);
    // The file stays on disk, so a later call tries this package again.
    if (r != "True") {
      SalvarLog(kOperacao, gloArquivoLog, "Pacote " + numero + " não pôde ser guardado no banco: " + r);
      continue;
    }
    SalvarLog(kOperacao, gloArquivoLog, "Pacote " + numero + " montado e não enviado guardado para o reenvio.");
    // Deleted only after the row has the archive. If the program ends between the two, the next
    // call finds pac_arquivo filled, gets no row from the query and deletes the leftover.
    fs::remove(item.path(), erro);
    ++guardados;
  }
  fs::remove(espera, ec);  // only once it is empty
  return guardados;
}

bool AguardarPacoteNaoGuardado(const std::string& PacId, const std::string& Arquivo, const std::string& PastaTrabalho) {
  std::error_code ec;
  if (!SomenteDigitos(PacId) || !fs::is_regular_file(fs::symlink_status(Arquivo, ec))) return false;
  const fs::path espera = PastaPacotesNaoEnviados(PastaTrabalho);
  fs::create_directories(espera, ec);
  // The name has to be the one GuardarPacotesNaoEnviados parses, whatever Arquivo was called.
  const fs::path destino = espera / (PacId + ".zlt");
  fs::rename(Arquivo, destino, ec);
  if (ec) {
    // Another file system: a copy, the original removed only once the copy is whole.
    ec.clear();
    // Overwriting lets a new try replace a partial copy left by an earlier one.
    fs::copy_file(Arquivo, destino, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::remove(Arquivo, ec);
  }
  if (ec) {
    SalvarLog(kOperacao, gloArquivoLog, "Pacote " + PacId + " não pôde ser guardado: " + ec.message());
    return false;
  }
  SalvarLog(kOperacao, gloArquivoLog, "Pacote " + PacId + " aguarda o banco para o reenvio.");
  return true;
}

bool PacoteAguardaBanco(const std::string& PacId, const std::string& PastaTrabalho) {
  std::error_code ec;
  // Digits alone cannot form a path that leads out of the waiting folder.
  return SomenteDigitos(PacId) && fs::is_regular_file(fs::symlink_status(
                                      fs::path(PastaPacotesNaoEnviados(PastaTrabalho)) / (PacId + ".zlt"), ec));
}
