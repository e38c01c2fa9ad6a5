#pragma once
// The database server's ports a test chooses (colaboradores::PortasServidorDB), in place for as
// long as the object lives. Both are 0 unless given: a server a test opens listens on free ports
// the system picks, never on a station's, and a probe or a reconnect reaches only the server the
// test points the station at with Apontar.
#include <atomic>

#include "database/portas_servidor_db.h"
#include "tests/support/substituto.h"

class PortasDBTeste final : public PortasServidorDB {
 public:
  explicit PortasDBTeste(int Principal = 0, int Admin = 0) : principal_(Principal), admin_(Admin) {}
  PortasDBTeste(const PortasDBTeste&) = delete;
  PortasDBTeste& operator=(const PortasDBTeste&) = delete;

  int Principal() const override { return principal_; }
  int Admin() const override { return admin_; }
  void Apontar(int Principal, int Admin) {
    principal_ = Principal;
    admin_ = Admin;
  }

 private:
  std::atomic<int> principal_;
  std::atomic<int> admin_;
  Substituto<PortasServidorDB> instalado_{colaboradores::PortasServidorDB, *this};
};
