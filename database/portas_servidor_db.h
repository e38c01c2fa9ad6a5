#pragma once
// The two ports of the database server: the main one, where the stations' sessions connect and
// the availability probe knocks, and the administration one. Every station of a network uses the
// same pair. Whoever opens, probes or reconnects to a server asks here.
#include "foundation/colaborador.h"

inline constexpr int kPortaPrincipalPadraoDB = 8897;
inline constexpr int kPortaAdminPadraoDB = 8898;

// Where the ports come from; 0 lets a server that starts listening take a free port of its own.
// Read from any thread.
class PortasServidorDB {
 public:
  virtual ~PortasServidorDB() = default;
  virtual int Principal() const = 0;
  virtual int Admin() const = 0;
};

// A pair that never changes: the network's own unless built with others.
class PortasServidorDBFixas final : public PortasServidorDB {
 public:
  explicit PortasServidorDBFixas(int Principal = kPortaPrincipalPadraoDB, int Admin = kPortaAdminPadraoDB)
      : principal_(Principal), admin_(Admin) {}
  int Principal() const override { return principal_; }
  int Admin() const override { return admin_; }

 private:
  const int principal_;
  const int admin_;
};

namespace colaboradores {
inline Colaborador<::PortasServidorDB> PortasServidorDB{"PortasServidorDB"};
}  // namespace colaboradores

// The ports of colaboradores::PortasServidorDB.
int PortaPrincipalDB();
int PortaAdminDB();

// Installs the network's fixed pair (8897 and 8898) in colaboradores::PortasServidorDB.
void InstalarPortasServidorDB();
