/*
 * Answers each port question through the installed PortasServidorDB, asked anew on every call.
 */
#include "database/portas_servidor_db.h"

int PortaPrincipalDB() { return colaboradores::PortasServidorDB->Principal(); }

int PortaAdminDB() { return colaboradores::PortasServidorDB->Admin(); }

void InstalarPortasServidorDB() {
  static PortasServidorDBFixas rede;
  colaboradores::PortasServidorDB.Instalar(rede);
}
