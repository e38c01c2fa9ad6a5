#pragma once
// The button box's port for tests: the port component is made on a fake port of Estado
// (fake_port.h) for as long as the object lives (colaboradores::FabricaPortaLPT).
#include <memory>

#include "tests/support/lpt/fake_port.h"
#include "tests/support/substituto.h"
#include "workflow/untDispositivo.h"

class FabricaPortaFalsa final : public FabricaPortaLPT {
 public:
  explicit FabricaPortaFalsa(lpt::FakePortState* Estado) : estado_(Estado) {}
  FabricaPortaFalsa(const FabricaPortaFalsa&) = delete;
  FabricaPortaFalsa& operator=(const FabricaPortaFalsa&) = delete;

  std::unique_ptr<lpt::Port> NovaPorta() override { return std::make_unique<lpt::FakePort>(estado_); }

 private:
  lpt::FakePortState* estado_;
  Substituto<FabricaPortaLPT> instalado_{colaboradores::FabricaPortaLPT, *this};
};
