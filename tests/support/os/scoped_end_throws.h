#pragma once
// An end of the process that throws os::ProcessEndRequested and ends nothing (neither this test
// program nor the other processes it was handed: they may be sibling test programs), installed as
// colaboradores::FimProcesso for as long as the object lives. Fatal paths can so be tested in
// process.
#include "foundation/untProcessos.h"
#include "platform/os/process_end.h"
#include "tests/support/substituto.h"

namespace os {

class ScopedEndThrows final : public ProcessEnd {
 public:
  ScopedEndThrows() = default;
  ScopedEndThrows(const ScopedEndThrows&) = delete;
  ScopedEndThrows& operator=(const ScopedEndThrows&) = delete;

  [[noreturn]] void endThisProcess(int exitCode, const std::vector<pid_t>&) override {
    throw ProcessEndRequested(exitCode);
  }

 private:
  Substituto<ProcessEnd> instalado_{colaboradores::FimProcesso, *this};
};

}  // namespace os
