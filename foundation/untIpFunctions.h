#pragma once
// This computer's IPv4 addresses with their masks.
#include <stdexcept>
#include <string>
#include <vector>

// Raised when the address table cannot be read, with the system's texts: "Function %s is not
// supported by the operating system." (50), "Function %s. Invalid parameter" (87) and "Function
// %s. No adapter information exists for the local computer." (232), %s being "GetIpAddrTable".
class EIpHlpError : public std::runtime_error {
 public:
  EIpHlpError(int Codigo, const std::string& Mensagem) : std::runtime_error(Mensagem), codigo_(Codigo) {}
  int Codigo() const { return codigo_; }

 private:
  int codigo_;
};

// Two lines for every IPv4 address of the computer, loopback included, in ascending address
// order: the address, then its mask, dotted. Throws EIpHlpError, or std::system_error for other
// failures of the system.
std::vector<std::string> ListarEnderecosIP();
