#pragma once
// Opening a folder tree to the station's users. The data folder is shared by every user of the
// station; on Linux the users that share it are the members of the folder's owning group. Each
// folder and file of the tree gets a POSIX access-list entry for that group (read, write and, for
// folders, search); folders also pass the entry on to what is created in them and keep their
// group (setgid). Nobody outside the group ("other") is ever given access.
#include <sys/types.h>

#include <optional>
#include <string>

// The group an entry names; no value is an invalid identifier.
using IdentificadorGrupo = std::optional<gid_t>;

// Rights of an entry, as access-list permission bits (4 read, 2 write, 1 execute/search).
using MascaraAcesso = unsigned;
// Read, write, execute and delete (deleting needs write on the folder).
constexpr MascaraAcesso kMascaraLiberarAcesso = 7;

// The tree of Diretorio for the folder's owning group with kMascaraLiberarAcesso. True when every
// folder and file got the entry; a folder that does not exist answers true, a blank path false.
bool LiberarAcessoDiretorio(const std::string& Diretorio);

// The walk for any group and rights: the folder's contents, then the folder once more.
bool AplicarPermissaoArvore(const std::string& Diretorio, const IdentificadorGrupo& Sid, MascaraAcesso Mascara);

// One folder and everything below it; names beginning with "." are skipped, symbolic links below
// the folder are never followed (each entry is opened from its folder's descriptor), pipes,
// sockets and devices are left alone, and the walk stops at the first failure.
bool AplicarPermissaoConteudo(const std::string& Diretorio, const IdentificadorGrupo& Sid, MascaraAcesso Mascara);

// One folder or file: the group's old entries are replaced by one new entry; nobody else's rights
// change. Arquivo marks a file
// reached by the walk (it changes nothing here: files never pass entries on).
bool AplicarPermissao(const std::string& Caminho, const IdentificadorGrupo& Sid, MascaraAcesso Mascara, bool Arquivo);
