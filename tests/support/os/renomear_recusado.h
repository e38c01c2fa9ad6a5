#pragma once
// A file system that refuses to rename, for the paths that must survive a failed final rename: the
// body runs in a child process in which every rename of a file is refused (EACCES, as a folder
// without write permission refuses it), through a seccomp filter that cannot be lifted again.
#include <functional>

// Runs Corpo in the child and answers how many renames it tried; -1 when Corpo answered false or
// the child did not end normally. The parent's files show what the child left behind.
int TentativasComRenomearRecusado(const std::function<bool()>& Corpo);
