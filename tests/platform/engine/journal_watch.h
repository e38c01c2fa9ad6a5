/*
 * Puts a second SQLite file layer in front of the "unix" one. A new watch clears the counts and
 * makes this layer the default; each file opened through it is then a File that wraps the real
 * one, and its method table passes calls on, noting writes and flushes when the file is a journal.
 * The counts, the method table and the layer are statics that outlive the watch, because
 * connections may still call into them. Create the watch before opening the database to be
 * observed, and keep one at a time, since they share the counts.
 */
#pragma once
// The system's own SQLite file layer with a look at the write-ahead journals: what reaches them
// is counted, writes and flushes to disk, in order, so a test can tell whether the commits it made
// were flushed. While a watch lives, databases opened without naming a file layer go through it;
// once it is gone the system's layer is the default again (a connection opened meanwhile keeps
// the watching layer, which only passes its calls on).
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

class JournalWatch {
 public:
  // The counts are cleared before the layer is registered, so nothing from an earlier watch is
  // left. With no write seen yet, the journal counts as flushed.
  JournalWatch() {
    state().writes = 0;
    state().syncs = 0;
    state().syncedSinceLastWrite = true;
    sqlite3_vfs* vfs = layer();
    if (!vfs || sqlite3_vfs_register(vfs, 1) != SQLITE_OK) throw std::runtime_error("journal watch: no file layer");
  }
  // Registering a layer SQLite already knows only makes it the default again. The watching layer
  // stays registered, so open connections can go on using it.
  ~JournalWatch() { sqlite3_vfs_register(parent(), 1); }
  JournalWatch(const JournalWatch&) = delete;
  JournalWatch& operator=(const JournalWatch&) = delete;

  int writes() const { return state().writes; }
  int syncs() const { return state().syncs; }
  // True when no journal write came after the last flush of a journal.
  bool syncedSinceLastWrite() const { return state().syncedSinceLastWrite; }

 private:
  // Atomic because SQLite calls the file methods on whichever thread is using the connection.
  struct State {
    std::atomic<int> writes{0};
    std::atomic<int> syncs{0};
    std::atomic<bool> syncedSinceLastWrite{true};
  };
  static State& state() {
    static State s;
    return s;
  }

  // SQLite sees only the base, and the methods cast its pointer back to File, so base must stay
  // the first member. The real file lies in the same block of memory, right after this struct.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool journal;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static sqlite3_vfs* parent() {
    // Looked up by name and not as the default, which could be the watching layer itself. The
    // result is null where SQLite has no such layer, and layer() passes that on.
    static sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
    return vfs;
  }

  static const sqlite3_io_methods* methods() {
    static const sqlite3_io_methods m = [] {
      sqlite3_io_methods io{};
      // Version 3 tells SQLite that the shared memory and fetch methods below are present;
      // write-ahead journals in normal locking mode need the shared memory ones.
      io.iVersion = 3;
      io.xClose = [](sqlite3_file* f) {
        const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
        f->pMethods = nullptr;
        return rc;
      };
      io.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), out, n, at);
      };
      io.xWrite = [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        // Noted before the real write is made, so a write that fails counts too and leaves the
        // journal marked as not flushed.
        if (reinterpret_cast<File*>(f)->journal) {
          ++state().writes;
          state().syncedSinceLastWrite = false;
        }
        return real(f)->pMethods->xWrite(real(f), in, n, at);
      };
      io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
      io.xSync = [](sqlite3_file* f, int flags) {
        const int rc = real(f)->pMethods->xSync(real(f), flags);
        // Noted only after the real flush has succeeded: a failed one must not make earlier writes
        // look as if they were on disk.
        if (reinterpret_cast<File*>(f)->journal && rc == SQLITE_OK) {
          ++state().syncs;
          state().syncedSinceLastWrite = true;
        }
        return rc;
      };
      io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); };
      io.xLock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); };
      io.xUnlock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); };
      io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
      };
      io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      };
      io.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
      io.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
      io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
      };
      io.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      };
      io.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
      io.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); };
      io.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), at, n, out);
      };
      io.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), at, p);
      };
      return io;
    }();
    return &m;
  }

  static sqlite3_vfs* layer() {
    static sqlite3_vfs vfs = [] {
      sqlite3_vfs v{};
      sqlite3_vfs* p = parent();
      if (!p) return v;
      v.iVersion = 2;
      // SQLite allocates this many bytes for each file it opens, so the size has to cover both the
      // wrapper and the real layer's own structure.
      v.szOsFile = static_cast<int>(sizeof(File)) + p->szOsFile;
      v.mxPathname = p->mxPathname;
      v.zName = "journal-watch";
      v.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        // The first byte after the wrapper, which is where the extra szOsFile bytes begin.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // SQLite passes this flag when it opens a write-ahead journal, so no file name has to be
        // examined. The main database file goes through the same layer uncounted.
        file->journal = (flags & SQLITE_OPEN_WAL) != 0;
        // Clears the real file's method pointer, so it does not hold leftover memory if the open
        // fails before setting it.
        std::memset(file->real, 0, static_cast<std::size_t>(parent()->szOsFile));
        const int rc = parent()->xOpen(parent(), name, file->real, flags, outFlags);
        // A null method table tells SQLite that the file was not opened and that xClose must not
        // be called for it.
        f->pMethods = rc == SQLITE_OK ? methods() : nullptr;
        return rc;
      };
      v.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        return parent()->xDelete(parent(), name, syncDir);
      };
      v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return parent()->xAccess(parent(), name, flags, out);
      };
      v.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
        return parent()->xFullPathname(parent(), name, n, out);
      };
      v.xDlOpen = [](sqlite3_vfs*, const char* name) { return parent()->xDlOpen(parent(), name); };
      v.xDlError = [](sqlite3_vfs*, int n, char* out) { parent()->xDlError(parent(), n, out); };
      v.xDlSym = [](sqlite3_vfs*, void* h, const char* name) { return parent()->xDlSym(parent(), h, name); };
      v.xDlClose = [](sqlite3_vfs*, void* h) { parent()->xDlClose(parent(), h); };
      v.xRandomness = [](sqlite3_vfs*, int n, char* out) { return parent()->xRandomness(parent(), n, out); };
      v.xSleep = [](sqlite3_vfs*, int us) { return parent()->xSleep(parent(), us); };
      v.xCurrentTime = [](sqlite3_vfs*, double* out) { return parent()->xCurrentTime(parent(), out); };
      v.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return parent()->xGetLastError(parent(), n, out); };
      v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return parent()->xCurrentTimeInt64(parent(), out); };
      return v;
    }();
    // The size stays 0 only when there was no parent layer to build on; the constructor turns this
    // null into an exception.
    return vfs.szOsFile > 0 ? &vfs : nullptr;
  }
};
