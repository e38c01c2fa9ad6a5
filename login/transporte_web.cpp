// The hidden browser's page loads over the system's HTTPS client.
#include "untAutenticacaoURL.h"

std::string AutenticarURL(const PaginasLogin&, const std::string&, const std::string&, const std::string&,
                          const std::string&) {
  return "Validando.";  // placeholder until the client keeps cookies across requests
}
