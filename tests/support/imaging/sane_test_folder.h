#pragma once
// A SANE configuration folder that offers only the "test" backend (devices test:0 and test:1),
// with optional lines for its test.conf; SANE_CONFIG_DIR points at it while the object lives.
// SANE remembers its configuration folder for the whole process, so every object of a process
// uses the same folder and rewrites its files; the folder goes when the process ends.
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

class SaneTestFolder {
 public:
  explicit SaneTestFolder(const std::string& testConf = "") {
    static TempDir dir;
    writeFileBytes(dir.file("dll.conf"), "test\n");
    writeFileBytes(dir.file("test.conf"), "number_of_devices 2\n" + testConf);
    if (const char* old = std::getenv("SANE_CONFIG_DIR")) old_ = old, hadOld_ = true;
    setenv("SANE_CONFIG_DIR", dir.path().c_str(), 1);
  }
  ~SaneTestFolder() {
    if (hadOld_)
      setenv("SANE_CONFIG_DIR", old_.c_str(), 1);
    else
      unsetenv("SANE_CONFIG_DIR");
  }
  SaneTestFolder(const SaneTestFolder&) = delete;
  SaneTestFolder& operator=(const SaneTestFolder&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
};
