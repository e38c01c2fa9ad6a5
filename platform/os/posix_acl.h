#pragma once
// POSIX access lists (libacl), which stand in for the Windows access-control lists.
#include <sys/types.h>

#include <string>
#include <system_error>

namespace os {

// Permission bits of one access-list entry.
enum AclPermission : unsigned { kAclRead = 4, kAclWrite = 2, kAclExecute = 1 };

// Gives group gid the permissions on the file or folder open on fd (for reading, or path-only)
// through a named-group entry of its access list, replacing any entry that
// group had. Nobody else's rights change: the mask entry grows only by what the new entry needs,
// and the other entries of the group class are first cut to what the old mask let them have.
// Regular files get execute only when their owner has it. A folder gets the same entry in its
// default list (so what is created inside inherits it); a folder without a default list gets one
// made of its owner, group and other entries and the new entry only. When gid is the folder's own
// group it also gets the setgid bit (so new entries keep that group). The "other" class is never
// changed. False with the system error in ec when the lists cannot be read or written (for example
// on a file system without access lists, or when this user may not change the file).
bool grantGroupAccess(int fd, gid_t gid, unsigned permissions, std::error_code& ec);

// The same for a path; a symbolic link given here is followed.
bool grantGroupAccess(const std::string& path, gid_t gid, unsigned permissions, std::error_code& ec);

// Opens a file or folder for grantGroupAccess: for reading, without blocking; a symbolic link in
// the last part is followed only by openForAccessList with followLink. A file of the folder that
// this user may not read is opened path-only. -1 with errno set when it cannot be opened.
int openForAccessList(const std::string& path, bool followLink);
int openForAccessListAt(int dirfd, const char* name);

}  // namespace os
