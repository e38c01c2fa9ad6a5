#pragma once
// The two ports of the database server: the main one, where the stations' sessions connect and
// the availability probe knocks, and the administration one. Every station of a network uses the
// same pair. Whoever opens, probes or reconnects to a server asks here.

inline constexpr int kPortaPrincipalPadraoDB = 8897;
inline constexpr int kPortaAdminPadraoDB = 8898;

int PortaPrincipalDB();
int PortaAdminDB();

namespace portas_db_testing {
// Moves both ports; 0 lets a server that starts listening take a free port of its own. Tests put
// the defaults back with DefinirPortasServidorDB(kPortaPrincipalPadraoDB, kPortaAdminPadraoDB).
void DefinirPortasServidorDB(int principal, int admin);
}  // namespace portas_db_testing
