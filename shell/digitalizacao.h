#pragma once
// The station's own scanner: one page into a file, every sheet of the feeder to a page handler,
// and the list of scanners for the configuration dialog.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/colaborador.h"
#include "platform/imaging/scanner.h"

// Results are "True" or a message for the operator; nothing is shown here.
inline const char* const kMsgErroInicializarScanner = "Erro inicializando scanner: ";
inline const char* const kMsgVerifiqueScanner =
    "Por favor, verifique o posicionamento do documento ou a conexão do scanner e tente "
    "novamente.\r\n\r\n Scanner: ";
inline const char* const kMsgFalhaCaptura = "Falha na captura da Imagem.\r\n\r\nPor favor, redigitaliza o documento.";
inline const char* const kMsgFalhaPropriedades =
    "Falha na atualização das propriedades da imagen digitalizada. \r\n\r\nPor favor, redigitaliza o "
    "documento.";

// Acquires one page from the scanner named Scanner (the name rule: an exact name, else the first
// device whose name begins with it, ignoring case) and saves it as Arquivo in the format of its
// extension. Resolucao in dpi, lowered by 50 down to 100 while the device does not take it; Tipo 0
// black and white, 1 grey, 2 colour; QualidadeJpeg and Compressao as the page files read them.
// The printer queue named Scanner is paused while the page is scanned and always resumed. An
// exception of the scanner layer or of the writer answers kMsgFalhaPropriedades (scan again); a
// transfer that arrived damaged (damaged JPEG data, frames that do not fit their data, more data
// than a page can carry) answers kMsgFalhaCaptura.
void Digitalizar(const std::string& Scanner, const std::string& ArquivoLog, const std::string& Arquivo, int Resolucao,
                 int Tipo, int QualidadeJpeg, int Compressao, std::string& Resultado);

// Acquires every sheet in the feeder, both sides where the device can, and hands each page to
// AoAdquirir as it arrives (the page carries the resolution it was scanned at), so that pages
// already read stay with the caller when the batch fails later. The device is opened once for
// the whole batch. gloContadorPagina starts at 1. Arquivo, QualidadeJpeg and Compressao are not
// used. The batch pauses no printer queue; a failed acquisition resumes the one named Scanner. An
// exception answers kMsgFalhaPropriedades; a page whose transfer arrived damaged kMsgFalhaCaptura. AoAdquirir answers
// false when it could not keep its page: no further page is read and Resultado is kMsgLoteInterrompido (the handler has
// its own account of the failure).
inline const char* const kMsgLoteInterrompido = "Digitalização interrompida: a página lida não pôde ser gravada.";
using TratadorPagina = std::function<bool(const QImage& Pagina)>;
void DigitalizarLote(const std::string& Scanner, const std::string& ArquivoLog, const std::string& Arquivo,
                     int Resolucao, int Tipo, int QualidadeJpeg, int Compressao, const TratadorPagina& AoAdquirir,
                     std::string& Resultado);

// Line 0 "True" once the listing ran, then the names of the scanners in the order the scanner
// layer lists them.
std::vector<std::string> ListarScaners();

// The scanner layer the routines above use: each of them takes a fresh source and drops it when
// done. Called from the scanning threads as well.
class FabricaFonteScanner {
 public:
  virtual ~FabricaFonteScanner() = default;
  virtual std::unique_ptr<imaging::ScannerSource> NovaFonte() = 0;
};

// The station's scanner layer: SANE, every source started with the same options (by default the
// helper beside the program and the normal time limits).
class FabricaFonteScannerSane final : public FabricaFonteScanner {
 public:
  explicit FabricaFonteScannerSane(imaging::SaneOptions Opcoes = {}) : opcoes_(std::move(Opcoes)) {}
  std::unique_ptr<imaging::ScannerSource> NovaFonte() override;

 private:
  imaging::SaneOptions opcoes_;
};

namespace colaboradores {
inline Colaborador<::FabricaFonteScanner> FabricaFonteScanner{"FabricaFonteScanner"};
}  // namespace colaboradores
