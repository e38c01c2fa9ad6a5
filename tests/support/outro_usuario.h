#pragma once
// Runs a piece of a test as another user, so that a test of "this account may not change that
// file" also works when the tests run as root (for whom no file is closed).
#include <sys/types.h>

#include <functional>
#include <optional>

// The user and group the piece runs as: nobody and nogroup.
inline constexpr uid_t kUidOutroUsuario = 65534;
inline constexpr gid_t kGidOutroUsuario = 65534;

// True when this process may become another user (it runs as root).
bool PodeTrocarDeUsuario();

// Runs fn in a child process that has dropped to kUidOutroUsuario/kGidOutroUsuario with no
// supplementary groups (the same calls setpriv --reuid --regid --clear-groups makes), and answers
// the child's exit code (fn's answer). Nothing when this process may not change user, the child
// could not drop, or it did not end within a minute (it is killed then).
std::optional<int> ExecutarComoOutroUsuario(const std::function<int()>& fn);
