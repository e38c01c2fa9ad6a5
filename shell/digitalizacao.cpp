#include "shell/digitalizacao.h"

#include "database/untBancoDadosDBISAM.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/jpeg_check.h"
#include "platform/imaging/scanner_rules.h"
#include "platform/os/process_end.h"
#include "workflow/untImpressora.h"

namespace {

// The device the configured name selects: the device of exactly that name when it opens (no
// listing, which can take long with network scanners around), else the first listed device whose
// name begins with it, ignoring case. An empty name when none matches.
struct Escolha {
  bool achado = false;
  std::string nome;
  std::unique_ptr<imaging::ScannerDevice> aberto;
};

Escolha EscolherDispositivo(imaging::ScannerSource& fonte, const std::string& Scanner) {
  imaging::ScanStatus estado = imaging::ScanStatus::Good;
  if (auto aberto = fonte.Open(Scanner, &estado)) return {true, Scanner, std::move(aberto)};
  std::vector<std::string> nomes;
  for (const auto& d : fonte.ListDevices()) nomes.push_back(d.name);
  const auto indice = imaging::SelectDevice(nomes, Scanner);
  if (!indice) return {};
  return {true, nomes[*indice], nullptr};
}

bool TipoValido(int Tipo) { return Tipo >= 0 && Tipo <= 2; }

// Opens the chosen device when it is not open yet and gives it the kind of image and the
// resolution (with its fallback). Answers the device, or null with Resultado set.
std::unique_ptr<imaging::ScannerDevice> PrepararDispositivo(imaging::ScannerSource& fonte, Escolha& escolha,
                                                            const std::string& Scanner, const std::string& ArquivoLog,
                                                            int Resolucao, int Tipo, std::string& Resultado) {
  imaging::ScanStatus estado = imaging::ScanStatus::Good;
  auto aparelho = escolha.aberto ? std::move(escolha.aberto) : fonte.Open(escolha.nome, &estado);
  if (!aparelho) {
    SalvarLog("Digitalizar", ArquivoLog, escolha.nome + ": " + imaging::ScanStatusText(estado));
    Resultado = kMsgVerifiqueScanner + Scanner;
    return nullptr;
  }
  if (!TipoValido(Tipo) || !aparelho->SetPixelType(static_cast<imaging::PixelType>(Tipo))) {
    SalvarLog("Digitalizar", ArquivoLog, escolha.nome + ": tipo de imagem " + std::to_string(Tipo) + " não aceito");
    Resultado = kMsgFalhaPropriedades;
    return nullptr;
  }
  imaging::NegotiateResolution(*aparelho, Resolucao);
  return aparelho;
}

// An exception of the scanner layer or of the image writer: logged, and the operator is asked to
// scan again. Ending the program (os::ProcessEndRequested) goes on up.
template <class Corpo>
void SemExcecoes(const std::string& ArquivoLog, std::string& Resultado, Corpo&& corpo) {
  try {
    corpo();
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    SalvarLog("Digitalizar", ArquivoLog, e.what());
    Resultado = kMsgFalhaPropriedades;
  }
}

// A page whose transfer arrived damaged is scanned again; any other failure asks the operator to
// look at the document and the scanner.
std::string MensagemFalhaLeitura(imaging::ScanStatus estado, const std::string& Scanner) {
  return estado == imaging::ScanStatus::Damaged ? kMsgFalhaCaptura : kMsgVerifiqueScanner + Scanner;
}

void RetomarFila(const std::string& Scanner) {
  std::string ignorado;
  PausarImpressora(Scanner, true, ignorado);
}

void DigitalizarPagina(const std::string& Scanner, const std::string& ArquivoLog, const std::string& Arquivo,
                       int Resolucao, int Tipo, int QualidadeJpeg, int Compressao, std::string& Resultado) {
  auto fonte = colaboradores::FabricaFonteScanner->NovaFonte();
  Escolha escolha = EscolherDispositivo(*fonte, Scanner);
  if (!escolha.achado) {
    Resultado = kMsgErroInicializarScanner + Scanner;
    SalvarLog("Digitalizar", ArquivoLog, Resultado);
    return;
  }

  // The queue is paused from here on and resumed on every way out.
  std::string ignorado;
  PausarImpressora(Scanner, false, ignorado);
  struct Retomar {
    const std::string& nome;
    ~Retomar() { RetomarFila(nome); }
  } retomar{Scanner};

  imaging::ScannedPage pagina;
  {
    auto aparelho = PrepararDispositivo(*fonte, escolha, Scanner, ArquivoLog, Resolucao, Tipo, Resultado);
    if (!aparelho) return;
    const imaging::ScanStatus estado = aparelho->ReadPage(&pagina);
    if (estado != imaging::ScanStatus::Good) {
      SalvarLog("Digitalizar", ArquivoLog, escolha.nome + ": " + imaging::ScanStatusText(estado));
      Resultado = MensagemFalhaLeitura(estado, Scanner);
      return;
    }
  }  // the device is closed here

  if (imaging::IsDamagedJpegWarning(pagina.jpegWarning)) {
    SalvarLog("Digitalizar", ArquivoLog, escolha.nome + ": " + pagina.jpegWarning);
    Resultado = kMsgFalhaCaptura;
    return;
  }
  std::string erro;
  // A single page is written with Huffman tables made for it.
  const imaging::SaveSettings ajustes{pagina.dpi, QualidadeJpeg, Compressao, true};
  if (!imaging::SaveImage(pagina.image, Arquivo, ajustes, &erro)) {
    SalvarLog("Digitalizar", ArquivoLog, erro);
    Resultado = kMsgFalhaPropriedades;
    return;
  }
  Resultado = "True";
}

void DigitalizarFolhas(const std::string& Scanner, const std::string& ArquivoLog, int Resolucao, int Tipo,
                       const TratadorPagina& AoAdquirir, std::string& Resultado) {
  auto fonte = colaboradores::FabricaFonteScanner->NovaFonte();
  Escolha escolha = EscolherDispositivo(*fonte, Scanner);
  if (!escolha.achado) {
    Resultado = kMsgErroInicializarScanner + Scanner;
    SalvarLog("Digitalizar", ArquivoLog, Resultado);
    return;
  }
  gloContadorPagina = 1;
  auto aparelho = PrepararDispositivo(*fonte, escolha, Scanner, ArquivoLog, Resolucao, Tipo, Resultado);
  if (!aparelho) {
    // The batch pauses no queue, but a failed acquisition resumes the one of the scanner's name.
    if (Resultado != kMsgFalhaPropriedades) RetomarFila(Scanner);
    return;
  }

  bool frenteEVerso = false;
  imaging::BatchResult lote;
  const auto entregar = [&](imaging::ScannedPage& pagina) { return AoAdquirir(pagina.image); };
  if (aparelho->UseFeeder(true, &frenteEVerso)) {
    lote = imaging::ScanBatch(*aparelho, entregar);
  } else {
    // A device without a feeder gives the one page on its glass.
    imaging::ScannedPage pagina;
    lote.status = aparelho->ReadPage(&pagina);
    if (lote.status == imaging::ScanStatus::Good) {
      lote.pages = 1;
      lote.stoppedByHandler = !entregar(pagina);
    }
  }
  if (lote.stoppedByHandler) {
    SalvarLog("Digitalizar", ArquivoLog,
              escolha.nome + ": lote interrompido após " + std::to_string(lote.pages) + " página(s)");
    Resultado = kMsgLoteInterrompido;
    return;
  }
  if (lote.status != imaging::ScanStatus::Good) {
    SalvarLog("Digitalizar", ArquivoLog,
              escolha.nome + ": " + imaging::ScanStatusText(lote.status) + " após " + std::to_string(lote.pages) +
                  " página(s)");
    Resultado = MensagemFalhaLeitura(lote.status, Scanner);
    aparelho.reset();
    RetomarFila(Scanner);
    return;
  }
  Resultado = "True";
}

}  // namespace

std::unique_ptr<imaging::ScannerSource> FabricaFonteScannerSane::NovaFonte() {
  return imaging::CreateSaneSource(opcoes_);
}

void Digitalizar(const std::string& Scanner, const std::string& ArquivoLog, const std::string& Arquivo, int Resolucao,
                 int Tipo, int QualidadeJpeg, int Compressao, std::string& Resultado) {
  Resultado = "Erro Inesperado.";
  SemExcecoes(ArquivoLog, Resultado, [&] {
    DigitalizarPagina(Scanner, ArquivoLog, Arquivo, Resolucao, Tipo, QualidadeJpeg, Compressao, Resultado);
  });
}

void DigitalizarLote(const std::string& Scanner, const std::string& ArquivoLog, const std::string& /*Arquivo*/,
                     int Resolucao, int Tipo, int /*QualidadeJpeg*/, int /*Compressao*/,
                     const TratadorPagina& AoAdquirir, std::string& Resultado) {
  Resultado = "Erro Inesperado.";
  SemExcecoes(ArquivoLog, Resultado,
              [&] { DigitalizarFolhas(Scanner, ArquivoLog, Resolucao, Tipo, AoAdquirir, Resultado); });
}

std::vector<std::string> ListarScaners() {
  std::vector<std::string> lista{"ListarScaners - Erro Inesperado."};
  auto fonte = colaboradores::FabricaFonteScanner->NovaFonte();
  for (const auto& d : fonte->ListDevices()) lista.push_back(d.name);
  lista[0] = "True";
  return lista;
}
