#pragma once
// The station's scanner layer for tests (colaboradores::FabricaFonteScanner), in place for as long
// as the object lives: fake scanners on one shared state, or the program's own SANE layer for the
// tests that scan on the SANE test device (sane_test_folder.h) or through a helper program of
// their own.
#include <memory>
#include <utility>

#include "shell/digitalizacao.h"
#include "tests/support/imaging/fake_scanner.h"
#include "tests/support/substituto.h"

class FabricaScannerFalsa final : public FabricaFonteScanner {
 public:
  explicit FabricaScannerFalsa(std::shared_ptr<imaging::FakeScannerState> Estado) : estado_(std::move(Estado)) {}
  FabricaScannerFalsa(const FabricaScannerFalsa&) = delete;
  FabricaScannerFalsa& operator=(const FabricaScannerFalsa&) = delete;

  std::unique_ptr<imaging::ScannerSource> NovaFonte() override {
    return std::make_unique<imaging::FakeScannerSource>(estado_);
  }

 private:
  std::shared_ptr<imaging::FakeScannerState> estado_;
  Substituto<FabricaFonteScanner> instalado_{colaboradores::FabricaFonteScanner, *this};
};

class ScannerSaneInstalado {
 public:
  // The helper program and time limits of the test's choice (fake_sane_helper.h), or the program's.
  explicit ScannerSaneInstalado(imaging::SaneOptions Opcoes = {}) : sane_(std::move(Opcoes)) {}
  ScannerSaneInstalado(const ScannerSaneInstalado&) = delete;
  ScannerSaneInstalado& operator=(const ScannerSaneInstalado&) = delete;

 private:
  FabricaFonteScannerSane sane_;
  Substituto<FabricaFonteScanner> instalado_{colaboradores::FabricaFonteScanner, sane_};
};
