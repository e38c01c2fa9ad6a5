#pragma once
// POSIX access lists (libacl), which stand in for the Windows access-control lists.
#include <sys/types.h>

#include <string>
#include <system_error>

namespace zaltor::os {

// Permission bits of one access-list entry.
enum AclPermission : unsigned { kAclRead = 4, kAclWrite = 2, kAclExecute = 1 };

// Gives group gid the permissions on path (symbolic links followed) through a named-group entry of
// its access list, replacing any entry that group had; the mask entry is recomputed so that the
// rights take effect. Regular files get execute only when their owner has it. A folder gets the
// same entry in its default list (so what is created inside inherits it) and, when gid is the
// folder's own group, the setgid bit (so new entries keep that group). Other users' and groups'
// entries are kept and the "other" class is never changed. False with the system error in ec when
// the path cannot be read or its lists cannot be written (for example on a file system without
// access lists, or when this user may not change the path).
bool grantGroupAccess(const std::string& path, gid_t gid, unsigned permissions, std::error_code& ec);

}  // namespace zaltor::os
