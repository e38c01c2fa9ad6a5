#include "platform/os/posix_acl.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace zaltor::os {
namespace {

struct AclFree {
  void operator()(void* p) const { acl_free(p); }
};
using AclHandle = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// Removes every named-group entry of gid, then adds one with the permissions.
bool setGroupEntry(acl_t& acl, gid_t gid, unsigned permissions) {
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;) {
    acl_tag_t tag;
    bool removed = false;
    if (acl_get_tag_type(entry, &tag) == 0 && tag == ACL_GROUP) {
      auto* qualifier = static_cast<gid_t*>(acl_get_qualifier(entry));
      if (qualifier && *qualifier == gid) {
        if (acl_delete_entry(acl, entry) != 0) {
          acl_free(qualifier);
          return false;
        }
        removed = true;
      }
      if (qualifier) acl_free(qualifier);
    }
    // Deleting an entry moves the list on; start over from the first entry then.
    which = removed ? ACL_FIRST_ENTRY : ACL_NEXT_ENTRY;
  }
  acl_permset_t permset;
  if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, ACL_GROUP) != 0 ||
      acl_set_qualifier(entry, &gid) != 0 || acl_get_permset(entry, &permset) != 0 || acl_clear_perms(permset) != 0)
    return false;
  for (acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
    if ((permissions & perm) && acl_add_perm(permset, perm) != 0) return false;
  return acl_calc_mask(&acl) == 0 && acl_valid(acl) == 0;
}

bool fail(std::error_code& ec) {
  ec.assign(errno ? errno : EINVAL, std::generic_category());
  return false;
}

}  // namespace

bool grantGroupAccess(const std::string& path, gid_t gid, unsigned permissions, std::error_code& ec) {
  ec.clear();
  errno = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(ec);
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder && !(st.st_mode & S_IXUSR)) permissions &= ~static_cast<unsigned>(kAclExecute);

  AclHandle access(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!access) return fail(ec);
  acl_t acl = access.release();
  const bool accessOk = setGroupEntry(acl, gid, permissions);
  access.reset(acl);
  if (!accessOk || acl_set_file(path.c_str(), ACL_TYPE_ACCESS, access.get()) != 0) return fail(ec);
  if (!folder) return true;

  // A folder without a default list starts one from its (new) access list.
  AclHandle inherited(acl_get_file(path.c_str(), ACL_TYPE_DEFAULT));
  if (!inherited) return fail(ec);
  if (acl_entries(inherited.get()) <= 0) {
    inherited.reset(acl_dup(access.get()));
    if (!inherited) return fail(ec);
  } else {
    acl = inherited.release();
    const bool ok = setGroupEntry(acl, gid, permissions);
    inherited.reset(acl);
    if (!ok) return fail(ec);
  }
  if (acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, inherited.get()) != 0) return fail(ec);

  if (st.st_gid == gid && !(st.st_mode & S_ISGID)) {
    // acl_set_file keeps the mode's special bits; read the mode again for the new group bits.
    if (::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), (st.st_mode & 07777) | S_ISGID) != 0) return fail(ec);
  }
  return true;
}

}  // namespace zaltor::os
