// Opening a folder tree to its owning group through POSIX access lists, on real files.
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "outro_usuario.h"
#include "temp_dir.h"
#include "untNTSecurityU.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
  acl_tag_t tag;
  unsigned id;  // user or group of a named entry, else 0
  unsigned perms;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const std::string& path, acl_type_t type = ACL_TYPE_ACCESS) {
  std::vector<Entry> out;
  acl_t acl = acl_get_file(path.c_str(), type);
  if (!acl) return out;
  acl_entry_t e;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &e) == 1; which = ACL_NEXT_ENTRY) {
    Entry entry{};
    acl_get_tag_type(e, &entry.tag);
    if (entry.tag == ACL_USER || entry.tag == ACL_GROUP) {
      void* q = acl_get_qualifier(e);
      entry.id = *static_cast<unsigned*>(q);
      acl_free(q);
    }
    acl_permset_t ps;
    acl_get_permset(e, &ps);
    entry.perms = (acl_get_perm(ps, ACL_READ) ? 4 : 0) | (acl_get_perm(ps, ACL_WRITE) ? 2 : 0) |
                  (acl_get_perm(ps, ACL_EXECUTE) ? 1 : 0);
    out.push_back(entry);
  }
  acl_free(acl);
  return out;
}

// The named-group entries of gid.
std::vector<Entry> groupEntries(const std::string& path, gid_t gid, acl_type_t type = ACL_TYPE_ACCESS) {
  std::vector<Entry> out;
  for (const auto& e : entries(path, type))
    if (e.tag == ACL_GROUP && e.id == gid) out.push_back(e);
  return out;
}

unsigned otherPerms(const std::string& path, acl_type_t type = ACL_TYPE_ACCESS) {
  for (const auto& e : entries(path, type))
    if (e.tag == ACL_OTHER) return e.perms;
  return 99;
}

// What the named user or group can really do: its entry as far as the mask lets it work.
unsigned effectivePerms(const std::string& path, acl_tag_t tag, unsigned id, acl_type_t type = ACL_TYPE_ACCESS) {
  unsigned mask = 7, perms = 99;
  for (const auto& e : entries(path, type)) {
    if (e.tag == ACL_MASK) mask = e.perms;
    if (e.tag == tag && e.id == id) perms = e.perms;
  }
  return perms == 99 ? 99 : perms & mask;
}

void setAcl(const std::string& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS) {
  acl_t acl = acl_from_text(text);
  ASSERT_NE(acl, nullptr) << text;
  ASSERT_EQ(acl_set_file(path.c_str(), type, acl), 0) << path;
  acl_free(acl);
}

class Permissoes : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.file("dados");
    fs::create_directories(root + "/Data/antigos");
    fs::create_directories(root + "/FTP");
    writeFileBytes(root + "/Data/zaltor.1zt", "db");
    writeFileBytes(root + "/Data/antigos/velho.1zt", "db");
    writeFileBytes(root + "/FTP/pagina.tif", "img");
    writeFileBytes(root + "/.oculto", "x");
    for (const auto& p : fs::recursive_directory_iterator(root))
      ::chmod(p.path().c_str(), p.is_directory() ? 0700 : 0600);
    ::chmod(root.c_str(), 0700);
    struct stat st {};
    ::stat(root.c_str(), &st);
    gid = st.st_gid;
    acl_t probe = acl_get_file(root.c_str(), ACL_TYPE_ACCESS);
    if (!probe && errno == ENOTSUP) GTEST_SKIP() << "no access lists here";
    acl_free(probe);
  }

  TempDir dir;
  std::string root;
  gid_t gid = 0;
};

}  // namespace

TEST_F(Permissoes, EveryFolderAndFileGetsOneEntryForTheOwningGroupAndOthersNothing) {
  ASSERT_TRUE(LiberarAcessoDiretorio(root + "/"));
  for (const std::string& folder : {root, root + "/Data", root + "/Data/antigos", root + "/FTP"}) {
    EXPECT_EQ(groupEntries(folder, gid), (std::vector<Entry>{{ACL_GROUP, gid, 7}})) << folder;
    EXPECT_EQ(groupEntries(folder, gid, ACL_TYPE_DEFAULT), (std::vector<Entry>{{ACL_GROUP, gid, 7}})) << folder;
    EXPECT_EQ(otherPerms(folder), 0u) << folder;
    EXPECT_EQ(otherPerms(folder, ACL_TYPE_DEFAULT), 0u) << folder;
    struct stat st {};
    ::stat(folder.c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_ISGID) << folder;
    EXPECT_EQ(st.st_mode & 0070, 0070u) << folder;  // the mask lets the entry work
  }
  for (const std::string& file :
       {root + "/Data/zaltor.1zt", root + "/Data/antigos/velho.1zt", root + "/FTP/pagina.tif"}) {
    EXPECT_EQ(groupEntries(file, gid), (std::vector<Entry>{{ACL_GROUP, gid, 6}})) << file;  // data files: no execute
    EXPECT_EQ(otherPerms(file), 0u) << file;
  }
  EXPECT_TRUE(groupEntries(root + "/.oculto", gid).empty());  // names with a leading dot are skipped
}

TEST_F(Permissoes, RunningTwiceLeavesOneEntryAndKeepsOtherEntries) {
  const std::string file = root + "/FTP/pagina.tif";
  acl_t acl = acl_from_text("u::rw-,u:4242:r--,g::---,g:4343:r-x,m::r-x,o::---");
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl), 0);
  acl_free(acl);

  ASSERT_TRUE(LiberarAcessoDiretorio(root));
  ASSERT_TRUE(LiberarAcessoDiretorio(root));
  EXPECT_EQ(groupEntries(file, gid).size(), 1u);
  EXPECT_EQ(groupEntries(root, gid).size(), 1u);
  EXPECT_EQ(groupEntries(root, gid, ACL_TYPE_DEFAULT).size(), 1u);
  const auto all = entries(file);
  EXPECT_NE(std::find(all.begin(), all.end(), Entry{ACL_USER, 4242, 4}), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), Entry{ACL_GROUP, 4343, 5}), all.end());
}

TEST_F(Permissoes, WhatIsCreatedLaterInheritsTheEntryAndTheGroup) {
  ASSERT_TRUE(LiberarAcessoDiretorio(root));
  const std::string later = root + "/FTP/nova.tif";
  writeFileBytes(later, "img");
  fs::create_directory(root + "/FTP/lote");
  EXPECT_EQ(groupEntries(later, gid), (std::vector<Entry>{{ACL_GROUP, gid, 7}}));  // masked by the file's mode
  struct stat st {};
  ::stat(later.c_str(), &st);
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_EQ(st.st_mode & 0007, 0u);
  EXPECT_EQ(groupEntries(root + "/FTP/lote", gid, ACL_TYPE_DEFAULT).size(), 1u);
}

TEST_F(Permissoes, LinksAreNotFollowed) {
  TempDir outside;
  const std::string target = outside.file("alheio.txt");
  writeFileBytes(target, "x");
  fs::create_symlink(target, root + "/FTP/link.tif");
  fs::create_directory_symlink(outside.path(), root + "/FTP/pasta-link");
  ASSERT_TRUE(LiberarAcessoDiretorio(root));
  EXPECT_TRUE(groupEntries(target, gid).empty());
  EXPECT_TRUE(groupEntries(outside.path().string(), gid).empty());
}

TEST_F(Permissoes, PathsAndIdentifiers) {
  EXPECT_TRUE(LiberarAcessoDiretorio(dir.file("nao-existe")));
  EXPECT_TRUE(AplicarPermissaoArvore(dir.file("nao-existe"), gid, kMascaraLiberarAcesso));
  EXPECT_FALSE(LiberarAcessoDiretorio(""));
  EXPECT_FALSE(LiberarAcessoDiretorio("   "));
  EXPECT_FALSE(AplicarPermissaoArvore(" ", gid, kMascaraLiberarAcesso));
  EXPECT_FALSE(AplicarPermissao(root, std::nullopt, kMascaraLiberarAcesso, false));
  EXPECT_FALSE(AplicarPermissaoArvore(root, std::nullopt, kMascaraLiberarAcesso));
  EXPECT_FALSE(AplicarPermissao(dir.file("nao-existe"), gid, kMascaraLiberarAcesso, true));
  // A single file given directly.
  EXPECT_TRUE(AplicarPermissao(root + "/.oculto", gid, 4, false));
  EXPECT_EQ(groupEntries(root + "/.oculto", gid), (std::vector<Entry>{{ACL_GROUP, gid, 4}}));
}

TEST_F(Permissoes, NobodyElseGainsRightsAndOnlyTheNewEntryIsPassedOn) {
  // A reader whose entry says more than the mask lets it have, on a file and on the folder.
  const std::string file = root + "/FTP/pagina.tif";
  setAcl(file, "u::rw-,u:4242:rw-,g::rw-,g:4343:rwx,m::r--,o::---");
  setAcl(root, "u::rwx,u:4242:rwx,g::rwx,g:4343:rwx,m::r-x,o::---");
  ASSERT_TRUE(entries(root, ACL_TYPE_DEFAULT).empty());

  ASSERT_TRUE(LiberarAcessoDiretorio(root));
  for (const std::string& path : {file, root}) {
    const unsigned before = path == file ? 4u : 5u;
    EXPECT_EQ(effectivePerms(path, ACL_USER, 4242), before) << path;
    EXPECT_EQ(effectivePerms(path, ACL_GROUP, 4343), before) << path;
    EXPECT_EQ(effectivePerms(path, ACL_GROUP, gid), path == file ? 6u : 7u) << path;
  }
  // The folder's new default list: owner, group, other and the new entry, nothing else.
  const auto inherited = entries(root, ACL_TYPE_DEFAULT);
  EXPECT_EQ(
      inherited,
      (std::vector<Entry>{
          {ACL_USER_OBJ, 0, 7}, {ACL_GROUP_OBJ, 0, 5}, {ACL_GROUP, gid, 7}, {ACL_MASK, 0, 7}, {ACL_OTHER, 0, 0}}));

  // A default list the folder already has keeps its other entries as they worked.
  setAcl(root + "/Data", "u::rwx,u:4242:rwx,g::---,m::r-x,o::---", ACL_TYPE_DEFAULT);
  ASSERT_TRUE(LiberarAcessoDiretorio(root));
  EXPECT_EQ(effectivePerms(root + "/Data", ACL_USER, 4242, ACL_TYPE_DEFAULT), 5u);
  EXPECT_EQ(effectivePerms(root + "/Data", ACL_GROUP, gid, ACL_TYPE_DEFAULT), 7u);
}

TEST_F(Permissoes, AFileTheAccountMayNotChangeStopsTheWalk) {
  if (!PodeTrocarDeUsuario()) GTEST_SKIP() << "needs root to give the tree to another user";
  // A folder's inherited list is reached through /proc/self/fd, which the other user must be able
  // to reach (a bare root folder made by mktemp is closed to everybody but root).
  ::chmod(dir.path().c_str(), 0755);
  if (ExecutarComoOutroUsuario(dir.path().string(), [] { return ::access("/proc/self/fd", X_OK) == 0 ? 1 : 0; }) != 1)
    GTEST_SKIP() << "the other user cannot reach /proc/self/fd on this machine";
  // The tree belongs to the other user, except one file that stays root's.
  ::chmod(dir.path().c_str(), 0755);
  for (const auto& p : fs::recursive_directory_iterator(root))
    ASSERT_EQ(::lchown(p.path().c_str(), kUidOutroUsuario, kGidOutroUsuario), 0);
  ASSERT_EQ(::chown(root.c_str(), kUidOutroUsuario, kGidOutroUsuario), 0);
  const std::string closed = root + "/FTP/pagina.tif";
  ASSERT_EQ(::chown(closed.c_str(), 0, kGidOutroUsuario), 0);
  ::chmod(closed.c_str(), 0640);

  const auto answer =
      ExecutarComoOutroUsuario(dir.path().string(), [] { return LiberarAcessoDiretorio("dados") ? 1 : 0; });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, 0);
  EXPECT_TRUE(groupEntries(closed, kGidOutroUsuario).empty());
  // What was done before the failure stays: the folder itself is the first to get its entry.
  EXPECT_EQ(groupEntries(root, kGidOutroUsuario), (std::vector<Entry>{{ACL_GROUP, kGidOutroUsuario, 7}}));

  // Without the closed file the same user gets through the whole tree, also through a file of
  // its own that it may not read.
  ASSERT_EQ(::chown(closed.c_str(), kUidOutroUsuario, kGidOutroUsuario), 0);
  const std::string unreadable = root + "/Data/zaltor.1zt";
  ::chmod(unreadable.c_str(), 0200);
  EXPECT_EQ(ExecutarComoOutroUsuario(dir.path().string(), [] { return LiberarAcessoDiretorio("dados") ? 1 : 0; }), 1);
  EXPECT_EQ(groupEntries(closed, kGidOutroUsuario), (std::vector<Entry>{{ACL_GROUP, kGidOutroUsuario, 6}}));
  EXPECT_EQ(groupEntries(unreadable, kGidOutroUsuario), (std::vector<Entry>{{ACL_GROUP, kGidOutroUsuario, 6}}));
}
