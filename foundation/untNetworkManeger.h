#pragma once
// Network answers: whether a TCP port accepts a connection in time, the domain part of an
// address's DNS name, and the address of a host name. None of them throws.
#include <string>

// True when a TCP connection to Host:Port completes within TimeoutMs milliseconds. Host must be a
// dotted IPv4 address (a name is not resolved: false). A refused connection answers at once.
bool TestarPortaTCP(const std::string& Host, int Port, int TimeoutMs);

// The DNS name of the dotted address without everything up to and including its first "." (the
// whole name when it has no dot); empty when the address has no name.
void ObterDominioIP(const std::string& Address, std::string& Result);
// The rule alone, for a name.
std::string DominioDoNome(const std::string& Nome);

// The dotted IPv4 address of a host name (or of a dotted address), or "-1".
void ObterIPHost(const std::string& Host, std::string& Result);
