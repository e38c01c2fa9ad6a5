#include "foundation/untNTSecurityU.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <system_error>

#include "foundation/texto.h"
#include "platform/os/posix_acl.h"

namespace {

// Closes the descriptor when it goes.
struct Descritor {
  explicit Descritor(int f) : fd(f) {}
  ~Descritor() {
    if (fd >= 0) ::close(fd);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int fd;
};

// One open file or folder.
bool aplicarNoDescritor(int fd, const IdentificadorGrupo& Sid, MascaraAcesso Mascara) {
  if (!Sid) return false;
  std::error_code ec;
  return os::grantGroupAccess(fd, *Sid, Mascara, ec);
}

// The folder open on dirfd and everything below it. Every entry is opened from its folder's
// descriptor without following a symbolic link, so a link put in place of an entry during the
// walk is never followed to somewhere else.
bool conteudoDoDescritor(int dirfd, const IdentificadorGrupo& Sid, MascaraAcesso Mascara) {
  if (!aplicarNoDescritor(dirfd, Sid, Mascara)) return false;
  const int lista = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (lista < 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(lista), ::closedir);
  if (!dir) {
    ::close(lista);
    return false;
  }
  while (dirent* e = ::readdir(dir.get())) {
    if (e->d_name[0] == '.') continue;
    struct stat st {};
    if (::fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // Links are never followed; pipes, sockets and devices hold no station data.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    const Descritor fd(os::openForAccessListAt(dirfd, e->d_name));
    struct stat aberto {};
    if (fd.fd < 0 || ::fstat(fd.fd, &aberto) != 0) return false;
    const bool ok =
        S_ISDIR(aberto.st_mode) ? conteudoDoDescritor(fd.fd, Sid, Mascara) : aplicarNoDescritor(fd.fd, Sid, Mascara);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool AplicarPermissao(const std::string& Caminho, const IdentificadorGrupo& Sid, MascaraAcesso Mascara,
                      bool /*Arquivo*/) {
  if (!Sid) return false;
  std::error_code ec;
  return os::grantGroupAccess(Caminho, *Sid, Mascara, ec);
}

bool AplicarPermissaoConteudo(const std::string& Diretorio, const IdentificadorGrupo& Sid, MascaraAcesso Mascara) {
  if (!Sid) return false;
  const Descritor fd(os::openForAccessList(Diretorio, true));
  struct stat st {};
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return conteudoDoDescritor(fd.fd, Sid, Mascara);
}

bool AplicarPermissaoArvore(const std::string& Diretorio, const IdentificadorGrupo& Sid, MascaraAcesso Mascara) {
  std::string folder = Aparar(Diretorio);
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!Sid) return false;
  // The folder the caller named (a link to it is followed here), then the walk below it from its
  // descriptor, then that same folder once more.
  const Descritor fd(os::openForAccessList(folder, true));
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!conteudoDoDescritor(fd.fd, Sid, Mascara)) return false;
  return aplicarNoDescritor(fd.fd, Sid, Mascara);
}

bool LiberarAcessoDiretorio(const std::string& Diretorio) {
  const std::string folder = Aparar(Diretorio);
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return true;
  return AplicarPermissaoArvore(folder, IdentificadorGrupo(st.st_gid), kMascaraLiberarAcesso);
}
