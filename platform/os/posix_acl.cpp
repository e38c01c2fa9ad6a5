#include "platform/os/posix_acl.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace os {
namespace {

struct AclFree {
  void operator()(void* p) const { acl_free(p); }
};
using AclHandle = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

constexpr acl_perm_t kPerms[] = {ACL_READ, ACL_WRITE, ACL_EXECUTE};

unsigned entryPermissions(acl_entry_t entry) {
  acl_permset_t permset;
  if (acl_get_permset(entry, &permset) != 0) return 0;
  unsigned bits = 0;
  for (acl_perm_t perm : kPerms)
    if (acl_get_perm(permset, perm) == 1) bits |= perm;
  return bits;
}

bool setEntryPermissions(acl_entry_t entry, unsigned bits) {
  acl_permset_t permset;
  if (acl_get_permset(entry, &permset) != 0 || acl_clear_perms(permset) != 0) return false;
  for (acl_perm_t perm : kPerms)
    if ((bits & perm) && acl_add_perm(permset, perm) != 0) return false;
  return acl_set_permset(entry, permset) == 0;
}

bool addEntry(acl_t& acl, acl_tag_t tag, const void* qualifier, unsigned bits) {
  acl_entry_t entry;
  return acl_create_entry(&acl, &entry) == 0 && acl_set_tag_type(entry, tag) == 0 &&
         (qualifier == nullptr || acl_set_qualifier(entry, qualifier) == 0) && setEntryPermissions(entry, bits);
}

// Permissions of the first entry with the tag; `fallback` when there is none.
unsigned tagPermissions(acl_t acl, acl_tag_t wanted, unsigned fallback) {
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    if (acl_get_tag_type(entry, &tag) == 0 && tag == wanted) return entryPermissions(entry);
  }
  return fallback;
}

bool isGroupEntryOf(acl_entry_t entry, gid_t gid) {
  acl_tag_t tag;
  if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP) return false;
  auto* qualifier = static_cast<gid_t*>(acl_get_qualifier(entry));
  const bool same = qualifier != nullptr && *qualifier == gid;
  if (qualifier) acl_free(qualifier);
  return same;
}

// Replaces gid's named entries by one with the permissions, without giving anybody else more than
// they could do before: a new mask is the union of the group class, so every other entry of that
// class is first cut down to what the old mask let it have.
bool setGroupEntry(acl_t& acl, gid_t gid, unsigned permissions) {
  const unsigned oldMask = tagPermissions(acl, ACL_MASK, 7);
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;) {
    if (isGroupEntryOf(entry, gid)) {
      if (acl_delete_entry(acl, entry) != 0) return false;
      // Deleting an entry moves the list on; start over from the first entry then.
      which = ACL_FIRST_ENTRY;
      continue;
    }
    acl_tag_t tag;
    if (acl_get_tag_type(entry, &tag) != 0) return false;
    if ((tag == ACL_USER || tag == ACL_GROUP || tag == ACL_GROUP_OBJ) &&
        !setEntryPermissions(entry, entryPermissions(entry) & oldMask))
      return false;
    which = ACL_NEXT_ENTRY;
  }
  return addEntry(acl, ACL_GROUP, &gid, permissions) && acl_calc_mask(&acl) == 0 && acl_valid(acl) == 0;
}

// A default list for a folder that had none: its owner, group and other rights (the group's as
// far as the mask let them work) and the new entry; nothing else of the access list is passed on.
AclHandle newDefaultList(acl_t access, gid_t gid, unsigned permissions) {
  const unsigned mask = tagPermissions(access, ACL_MASK, 7);
  AclHandle result(acl_init(5));
  if (!result) return result;
  acl_t acl = result.release();
  const bool ok = addEntry(acl, ACL_USER_OBJ, nullptr, tagPermissions(access, ACL_USER_OBJ, 0)) &&
                  addEntry(acl, ACL_GROUP_OBJ, nullptr, tagPermissions(access, ACL_GROUP_OBJ, 0) & mask) &&
                  addEntry(acl, ACL_OTHER, nullptr, tagPermissions(access, ACL_OTHER, 0)) &&
                  addEntry(acl, ACL_GROUP, &gid, permissions) && acl_calc_mask(&acl) == 0 && acl_valid(acl) == 0;
  result.reset(acl);
  if (!ok) result.reset();
  return result;
}

bool fail(std::error_code& ec) {
  ec.assign(errno ? errno : EINVAL, std::generic_category());
  return false;
}

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

int openForAccessList(const std::string& path, bool followLink) {
  return ::open(path.c_str(), kOpenFlags | (followLink ? 0 : O_NOFOLLOW));
}

int openForAccessListAt(int dirfd, const char* name) {
  const int fd = ::openat(dirfd, name, kOpenFlags | O_NOFOLLOW);
  // A file of this user that it may not read still takes a new list: a path-only descriptor.
  if (fd < 0 && errno == EACCES) return ::openat(dirfd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

bool grantGroupAccess(int fd, gid_t gid, unsigned permissions, std::error_code& ec) {
  ec.clear();
  errno = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(ec);
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder && !(st.st_mode & S_IXUSR)) permissions &= ~static_cast<unsigned>(kAclExecute);

  // The descriptor's own entry in /proc names the very file that is open, whatever happened to
  // its path meanwhile: the way to the default list (no descriptor call exists for it) and to a
  // path-only descriptor's lists.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int flags = ::fcntl(fd, F_GETFL);
  const bool pathOnly = flags >= 0 && (flags & O_PATH) != 0;
  AclHandle access(pathOnly ? acl_get_file(self.c_str(), ACL_TYPE_ACCESS) : acl_get_fd(fd));
  if (!access) return fail(ec);
  acl_t acl = access.release();
  const bool accessOk = setGroupEntry(acl, gid, permissions);
  access.reset(acl);
  if (!accessOk) return fail(ec);
  if ((pathOnly ? acl_set_file(self.c_str(), ACL_TYPE_ACCESS, access.get()) : acl_set_fd(fd, access.get())) != 0)
    return fail(ec);
  if (!folder) return true;

  AclHandle inherited(acl_get_file(self.c_str(), ACL_TYPE_DEFAULT));
  if (!inherited) return fail(ec);
  if (acl_entries(inherited.get()) <= 0) {
    inherited = newDefaultList(access.get(), gid, permissions);
    if (!inherited) return fail(ec);
  } else {
    acl = inherited.release();
    const bool ok = setGroupEntry(acl, gid, permissions);
    inherited.reset(acl);
    if (!ok) return fail(ec);
  }
  if (acl_set_file(self.c_str(), ACL_TYPE_DEFAULT, inherited.get()) != 0) return fail(ec);

  if (st.st_gid == gid && !(st.st_mode & S_ISGID)) {
    // Setting the list keeps the mode's special bits; read the mode again for the new group bits.
    if (::fstat(fd, &st) != 0 || (pathOnly ? ::chmod(self.c_str(), (st.st_mode & 07777) | S_ISGID)
                                           : ::fchmod(fd, (st.st_mode & 07777) | S_ISGID)) != 0)
      return fail(ec);
  }
  return true;
}

bool grantGroupAccess(const std::string& path, gid_t gid, unsigned permissions, std::error_code& ec) {
  errno = 0;
  const int fd = openForAccessList(path, true);
  if (fd < 0) return fail(ec);
  const bool ok = grantGroupAccess(fd, gid, permissions, ec);
  ::close(fd);
  return ok;
}

}  // namespace os
