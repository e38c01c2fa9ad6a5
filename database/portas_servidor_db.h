#pragma once
// The two ports of the database server: the main one, where the stations' sessions connect and
// the availability probe knocks, and the administration one. Every station of a network uses the
// same pair. Whoever opens, probes or reconnects to a server asks here.

inline constexpr int kPortaPrincipalPadraoDB = 8897;
inline constexpr int kPortaAdminPadraoDB = 8898;

int PortaPrincipalDB();
int PortaAdminDB();

// A setting: moves both ports for this process (a network of its own beside a shop's, as the tests
// run one); 0 lets a server that starts listening take a free port of its own.
// DefinirPortasServidorDB(kPortaPrincipalPadraoDB, kPortaAdminPadraoDB) puts the defaults back.
void DefinirPortasServidorDB(int principal, int admin);
