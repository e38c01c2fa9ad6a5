#include "foundation/untNTSecurityU.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <system_error>

#include "platform/os/posix_acl.h"

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool AplicarPermissao(const std::string& Caminho, const IdentificadorGrupo& Sid, MascaraAcesso Mascara,
                      bool /*Arquivo*/) {
  if (!Sid) return false;
  std::error_code ec;
  return zaltor::os::grantGroupAccess(Caminho, *Sid, Mascara, ec);
}

bool AplicarPermissaoConteudo(const std::string& Diretorio, const IdentificadorGrupo& Sid, MascaraAcesso Mascara) {
  if (!AplicarPermissao(Diretorio, Sid, Mascara, false)) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Diretorio.c_str()), ::closedir);
  if (!dir) return false;
  while (dirent* e = ::readdir(dir.get())) {
    if (e->d_name[0] == '.') continue;
    const std::string path = Diretorio + "/" + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) continue;
    const bool ok =
        S_ISDIR(st.st_mode) ? AplicarPermissaoConteudo(path, Sid, Mascara) : AplicarPermissao(path, Sid, Mascara, true);
    if (!ok) return false;
  }
  return true;
}

bool AplicarPermissaoArvore(const std::string& Diretorio, const IdentificadorGrupo& Sid, MascaraAcesso Mascara) {
  std::string folder = trimmed(Diretorio);
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!AplicarPermissaoConteudo(folder, Sid, Mascara)) return false;
  return AplicarPermissao(folder, Sid, Mascara, false);
}

bool LiberarAcessoDiretorio(const std::string& Diretorio) {
  const std::string folder = trimmed(Diretorio);
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return true;
  return AplicarPermissaoArvore(folder, IdentificadorGrupo(st.st_gid), kMascaraLiberarAcesso);
}
