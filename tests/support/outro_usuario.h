#pragma once
// Runs a piece of a test as another user, so that a test of "this account may not change that
// file" also works when the tests run as root (for whom no file is closed).
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// The user and group the piece runs as: nobody and nogroup.
inline constexpr uid_t kUidOutroUsuario = 65534;
inline constexpr gid_t kGidOutroUsuario = 65534;

// True when this process may become another user (it runs as root).
bool PodeTrocarDeUsuario();

// Runs fn in a child process that has moved into the folder Pasta and then dropped to
// kUidOutroUsuario/kGidOutroUsuario with no supplementary groups (the same calls setpriv --reuid
// --regid --clear-groups makes), and answers the child's exit code (fn's answer). fn names what
// it works on relative to Pasta, so the other user needs no right on the folders above it (only
// search on Pasta itself). Nothing when this process may not change user, the child could not
// move or drop, or it did not end within a minute (it is killed then).
std::optional<int> ExecutarComoOutroUsuario(const std::string& Pasta, const std::function<int()>& fn);
