#pragma once
// The process table as /proc shows it to this process.
#include <sys/types.h>

#include <string>
#include <vector>

namespace os {

struct ProcessEntry {
  pid_t pid = 0;
  uid_t uid = 0;           // owner of the process (its effective user)
  std::string executable;  // full path of its program file
};

// Every process whose program file can be read; kernel threads and, for an ordinary user, other
// users' processes cannot and are left out. A program file replaced or removed while it runs keeps
// its old path.
std::vector<ProcessEntry> listProcesses();

// True when some process holds the file open with write access, this process included. Only
// processes whose descriptors this process may inspect are seen (for an ordinary user: its own).
bool isOpenForWriting(const std::string& path);

}  // namespace os
