/*
 * Keeps users, databases and rights in one tab-separated text file and checks passwords against
 * salted PBKDF2 hashes. Questions and changes both begin with load(), which parses the file into a
 * Data; a change edits that copy and gives it to save(), which writes a new file and renames it
 * over the old one. Nothing parsed stays in memory between calls; only derived password hashes do.
 * Names are matched through same(), and one unreadable line makes load() throw, so a change cannot
 * write back half of a file.
 */
#include "platform/engine/server_configuration.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/engine/derivation_cache.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/name_case.h"
#include "platform/os/file_streams.h"

namespace engine {

namespace {

// Written into each new hash and read back from there by matches(), so changing it affects new
// hashes only; stored ones are still checked with their own count.
constexpr int kIterations = 60000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Both sides are folded first, so "Admin" and "ADMIN" are one name for duplicate checks, lookups
// and removals alike.
bool same(const std::string& a, const std::string& b) { return upperAscii(a) == upperAscii(b); }

std::string hex(const unsigned char* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // The high half of the byte comes first: 0x3f becomes "3f". The bytes must be unsigned, or the
    // shift could give a negative index.
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Reads two digits at a time, so "3f0a" gives the bytes 0x3f and 0x0a. Text that is no hex number
// makes std::stoi throw a std::logic_error, which matches() catches.
std::string unhex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

// Takes the salt as raw bytes, not hex, and returns 32 raw bytes that may include zeros, so
// callers must go by size(). The count is a parameter because matches() has to repeat the one
// stored with the hash.
std::string pbkdf2(const std::string& password, const std::string& salt, int iterations) {
  unsigned char out[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), sizeof out, out) != 1)
    throw EngineError(kConfigurationError, "Cannot derive the password hash");
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

// Builds "pbkdf2-sha256$60000$", 32 hex digits of salt, "$" and 64 hex digits of digest. No tab,
// backslash or line break can occur in it, which is why save() writes the hash unescaped.
std::string newHash(const std::string& password) {
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, sizeof salt) != 1) throw EngineError(kConfigurationError, "No random bytes for the salt");
  const std::string saltBytes(reinterpret_cast<char*>(salt), sizeof salt);
  const std::string digest = pbkdf2(password, saltBytes, kIterations);
  return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + hex(salt, sizeof salt) + "$" +
         hex(reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
}

// A server (re)written at every start of the program stores its user with the hash worked out
// the first time: the same salt and digest, instead of the slow derivation each time.
std::string hashPassword(const std::string& password) {
  // One cache for the whole process, keyed by the password: this is where prepareHash() leaves the
  // result that a later addUser() picks up.
  static DerivationCache hashes;
  return hashes.get(password, [&] { return newHash(password); });
}

// Declared early because the two functions call each other. The recursion ends at once: the dummy
// hash is well formed, so matches() does not come back here for it.
bool matches(const std::string& stored, const std::string& password);

// A hash no password is checked against in earnest: a login for a user without a usable hash
// runs the same derivation on it, so that the answer takes as long as for a wrong password and
// the time tells nobody which user names exist.
void spendLikeAPasswordCheck(const std::string& password) {
  static const std::string dummy = newHash("");
  (void)matches(dummy, password);
}

bool matches(const std::string& stored, const std::string& password) {
  // Splits at "$" into four parts; the last getline takes the rest of the text. A stored "!" is
  // read whole as the scheme and fails the comparison.
  std::stringstream in(stored);
  std::string scheme, iterations, salt, digest;
  if (!std::getline(in, scheme, '$') || scheme != "pbkdf2-sha256" || !std::getline(in, iterations, '$') ||
      !std::getline(in, salt, '$') || !std::getline(in, digest)) {
    spendLikeAPasswordCheck(password);
    return false;  // the built-in user's "!" and anything unreadable match nothing
  }
  // A salt, digest or count that is no number, or is out of range, throws a std::logic_error and
  // counts as a wrong password.
  try {
    const std::string expected = unhex(digest);
    const std::string actual = pbkdf2(password, unhex(salt), std::stoi(iterations));
    // The sizes go first because CRYPTO_memcmp reads actual.size() bytes from both sides. Its
    // running time does not show how many leading bytes agree.
    return expected.size() == actual.size() && CRYPTO_memcmp(expected.data(), actual.data(), actual.size()) == 0;
  } catch (const std::logic_error&) {
    return false;
  }
}

// Fields are separated by tabs; a backslash, tab or line break inside a field is escaped.
std::string escape(const std::string& s) {
  // The backslash itself must be doubled: a folder C:\temp is stored as C:\\temp, since a single
  // backslash before the t would be read back as a tab.
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. Before any character but t, n
    // or r it yields that character, which also turns a doubled backslash into one.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Cuts at the real tabs first and unescapes each piece afterwards, so an escaped tab stays inside
// its field. There is at least one field, which lets load() look at f[0] unchecked; a trailing tab
// adds an empty last field.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    out.push_back(unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

[[noreturn]] void configurationError(const std::string& path, const std::string& what) {
  throw EngineError(kConfigurationError, "The server configuration file '" + path + "' " + what);
}

}  // namespace

ServerConfiguration::Data ServerConfiguration::load() const {
  Data data;
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) {
    // The starting configuration exists in memory only; the file appears with the first save().
    data.users.push_back({ServerUser{kBuiltInUser, "", true, 0}, "!"});
    return data;
  }
  os::InputFile in(path_);
  // Opening a directory as a file can succeed on Linux, so that case is asked for separately.
  if (!in || std::filesystem::is_directory(path_, ec)) configurationError(path_, "cannot be read");
  std::string line;
  while (std::getline(in, line)) {
    // Accepts files with CRLF line ends. A carriage return belonging to a field is stored escaped,
    // so it is not lost here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Skipped lines are not kept in Data: comments added by hand vanish at the next save().
    if (line.empty() || line[0] == '#') continue;
    const auto f = fields(line);
    try {
      // Order and number of fields must agree with save(). For a user they are the tag, name,
      // hash, administrator flag, connection limit and description, so the description is f[5]
      // although ServerUser has it second.
      if (f[0] == "user" && f.size() == 6)
        data.users.push_back({ServerUser{f[1], f[5], f[3] == "1", std::stoi(f[4])}, f[2]});
      else if (f[0] == "database" && f.size() == 4)
        data.databases.push_back({f[1], f[2], f[3]});
      else if (f[0] == "rights" && f.size() == 4)
        data.rights.push_back({f[1], f[2], static_cast<unsigned>(std::stoul(f[3]))});
      else
        configurationError(path_, "holds an unreadable line");
    } catch (const std::logic_error&) {
      configurationError(path_, "holds an unreadable line");
    }
  }
  // getline stops the same way at the end of the file and at a read error. Without this check a
  // list cut short would pass for the whole one and could be saved over it.
  if (in.bad()) configurationError(path_, "cannot be read");
  return data;
}

void ServerConfiguration::save(const Data& data) const {
  std::string text = "# Database server configuration: users, databases and rights.\n";
  for (const auto& u : data.users)
    text += "user\t" + escape(u.user.name) + "\t" + u.hash + "\t" + (u.user.administrator ? "1" : "0") + "\t" +
            std::to_string(u.user.maxConnections) + "\t" + escape(u.user.description) + "\n";
  for (const auto& d : data.databases)
    text += "database\t" + escape(d.name) + "\t" + escape(d.description) + "\t" + escape(d.folder) + "\n";
  for (const auto& r : data.rights)
    text += "rights\t" + escape(r.database) + "\t" + escape(r.user) + "\t" + std::to_string(r.mask) + "\n";

  // Written beside the file and renamed over it: readers see the old file or the new one. It is
  // not flushed to disk: the station's database layer deletes it and writes it from the
  // installation's settings at every server start (four writes each time), so a copy lost to a
  // power cut costs nothing, while a wait for the disk would slow every start.
  std::string temp = path_ + ".XXXXXX";
  // mkostemp replaces the X's in temp itself, so temp names the real file from here on. Being in
  // the same folder keeps the rename within one file system.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) configurationError(path_, std::string("cannot be written (") + std::strerror(errno) + ")");
  // Only the owner may read the hashes. The rename brings this mode along, whatever mode the
  // replaced file had.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    // A write may take only part of the text: with 300 of 1000 bytes done, the next round offers
    // the remaining 700.
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += static_cast<std::size_t>(w);
  }
  // close() stands first so that the descriptor is released even after a failed write; its own
  // failure counts as a failed write too.
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
    // Kept now because unlink may overwrite errno before the message is built.
    const int err = errno;
    ::unlink(temp.c_str());
    configurationError(path_, std::string("cannot be written (") + std::strerror(err) + ")");
  }
}

std::vector<ServerUser> ServerConfiguration::users() const {
  std::vector<ServerUser> out;
  // The loop keeps the temporary Data from load() alive until it ends. The hashes are left out of
  // the answer.
  for (const auto& u : load().users) out.push_back(u.user);
  return out;
}

void ServerConfiguration::addUser(const std::string& name, const std::string& password, const std::string& description,
                                  bool administrator, int maxConnections) {
  if (name.empty()) throw EngineError(kConfigurationError, "A user needs a name");
  Data data = load();
  // Looked up before hashing, so a name already taken does not cost a slow derivation.
  for (const auto& u : data.users)
    if (same(u.user.name, name)) throw EngineError(kConfigurationError, "The user '" + name + "' already exists");
  data.users.push_back({ServerUser{name, description, administrator, maxConnections}, hashPassword(password)});
  save(data);
}

// An unknown name is no error. Once a file exists the built-in user is not added again, so
// removing it lasts.
void ServerConfiguration::removeUser(const std::string& name) {
  Data data = load();
  std::erase_if(data.users, [&](const StoredUser& u) { return same(u.user.name, name); });
  // The rights go too, or a later user of the same name would inherit them.
  std::erase_if(data.rights, [&](const Rights& r) { return same(r.user, name); });
  save(data);
}

bool ServerConfiguration::verifyPassword(const std::string& name, const std::string& password) const {
  for (const auto& u : load().users)
    if (same(u.user.name, name)) return matches(u.hash, password);
  spendLikeAPasswordCheck(password);
  return false;
}

// The result is dropped; the call is made to fill the cache in hashPassword().
void ServerConfiguration::prepareHash(const std::string& password) { hashPassword(password); }

std::vector<ServerDatabase> ServerConfiguration::databases() const {
  return load().databases;
}

void ServerConfiguration::addDatabase(const std::string& name, const std::string& description,
                                      const std::string& folder) {
  if (name.empty()) throw EngineError(kConfigurationError, "A database needs a name");
  Data data = load();
  for (const auto& d : data.databases)
    if (same(d.name, name)) throw EngineError(kConfigurationError, "The database '" + name + "' already exists");
  data.databases.push_back({name, description, folder});
  save(data);
}

// Replaces the earlier mask instead of adding to it: setting 3 and then 4 leaves 4, not 7. Both
// names must exist already.
void ServerConfiguration::setRights(const std::string& database, const std::string& user, unsigned rights) {
  Data data = load();
  bool knownUser = false, knownDatabase = false;
  for (const auto& u : data.users) knownUser = knownUser || same(u.user.name, user);
  for (const auto& d : data.databases) knownDatabase = knownDatabase || same(d.name, database);
  if (!knownUser) throw EngineError(kConfigurationError, "The user '" + user + "' does not exist");
  if (!knownDatabase) throw EngineError(kConfigurationError, "The database '" + database + "' does not exist");
  std::erase_if(data.rights, [&](const Rights& r) { return same(r.database, database) && same(r.user, user); });
  data.rights.push_back({database, user, rights});
  save(data);
}

// No entry and an entry with mask 0 give the same answer. The administrator flag plays no part
// here.
unsigned ServerConfiguration::rights(const std::string& database, const std::string& user) const {
  for (const auto& r : load().rights)
    if (same(r.database, database) && same(r.user, user)) return r.mask;
  return 0;
}

}  // namespace engine
