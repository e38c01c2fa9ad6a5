#pragma once
#include <netdb.h>
#include <sys/socket.h>

// Whether this machine resolves the name "localhost" (a bare container root may have no
// /etc/hosts); tests that need the name skip themselves without it.
inline bool localhostResolves() {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  const bool ok = getaddrinfo("localhost", nullptr, &hints, &result) == 0;
  if (result) freeaddrinfo(result);
  return ok;
}
