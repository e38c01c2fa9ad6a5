#include "database/portas_servidor_db.h"

#include <atomic>

namespace {

std::atomic<int> gPortaPrincipal{kPortaPrincipalPadraoDB};
std::atomic<int> gPortaAdmin{kPortaAdminPadraoDB};

}  // namespace

int PortaPrincipalDB() { return gPortaPrincipal; }

int PortaAdminDB() { return gPortaAdmin; }

void DefinirPortasServidorDB(int principal, int admin) {
  gPortaPrincipal = principal;
  gPortaAdmin = admin;
}
