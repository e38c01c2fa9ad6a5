/*
 * Loads a shared library from a given folder and looks up its exports by name. The constructor
 * records a bad name, a missing file or a refused load as a state and a message, leaving the
 * handle null. Later calls all pass through simbolo, which answers nullptr for that handle.
 */
#include "foundation/companion_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "foundation/texto_largo.h"
#include "platform/os/program_path.h"

std::string PastaBibliotecasCompanheiras() { return os::ProgramFolder(); }

BibliotecaCompanheira::BibliotecaCompanheira(const std::string& nomeArquivo, const std::string& pasta) {
  // Only a plain file name inside the folder is ever loaded.
  if (pasta.empty() || nomeArquivo.empty() || nomeArquivo.find('/') != std::string::npos) {
    caminho_ = nomeArquivo;
    estado_ = Estado::ArquivoAusente;
    erro_ = "Biblioteca inválida: '" + nomeArquivo + "'";
    return;
  }
  // dlopen searches the system's folders for a name without a slash; an absolute path rules that
  // out.
  caminho_ = (std::filesystem::absolute(std::filesystem::path(pasta)) / nomeArquivo).string();
  std::error_code falha;
  if (!std::filesystem::is_regular_file(caminho_, falha)) {
    estado_ = Estado::ArquivoAusente;
    erro_ = "Arquivo não encontrado: " + caminho_;
    return;
  }
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the library's symbols from resolving references in libraries loaded later.
  handle_ = dlopen(caminho_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    estado_ = Estado::FalhaCarga;
    const char* motivo = dlerror();
    erro_ = "Falha ao carregar " + caminho_ + (motivo ? std::string(": ") + motivo : std::string());
    return;
  }
  estado_ = Estado::Carregada;
}

BibliotecaCompanheira::~BibliotecaCompanheira() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* BibliotecaCompanheira::simbolo(const char* nome) const {
  // Returning early keeps the constructor's message in erro_.
  if (handle_ == nullptr) return nullptr;
  dlerror();
  void* endereco = dlsym(handle_, nome);
  if (endereco == nullptr) {
    erro_ = std::string("Função não encontrada em ") + caminho_ + ": " + nome;
  } else {
    erro_.clear();
  }
  return endereco;
}

void BibliotecaCompanheira::liberar(void* memoria) const {
  if (memoria == nullptr) return;
  if (auto* libera = funcao<void(void*)>(kExportLiberarMemoria)) libera(memoria);
}

std::optional<std::string> BibliotecaCompanheira::textoLargo(const char* nomeExport) const {
  auto* exportada = funcao<wchar_t*()>(nomeExport);
  if (exportada == nullptr) return std::nullopt;
  auto* libera = funcao<void(void*)>(kExportLiberarMemoria);
  if (libera == nullptr) return std::nullopt;  // an answer we could not free is not taken
  wchar_t* resposta = exportada();
  // Both lookups have succeeded by now, so a null answer leaves erro_ empty.
  if (resposta == nullptr) return std::nullopt;
  // The text is converted into its own string before the library's block is freed.
  std::string texto = deTextoLargo(resposta);
  libera(resposta);
  return texto;
}
