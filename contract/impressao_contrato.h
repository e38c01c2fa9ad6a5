#pragma once
// Printing the contract: its pages rendered as page images in the work folder, each image printed
// on one page of its own printer job, in page order.
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace pdf {
class PageRenderer;
}

// Where the page images go: one printer document per image.
class ImpressoraContrato {
 public:
  virtual ~ImpressoraContrato() = default;
  // Prints one image file on one page; "OK", or the failure's message text.
  virtual std::string ImprimirImagem(const QString& Arquivo) = 0;
};

// The station's printer through Qt PrintSupport (CUPS underneath): portrait, no margins, the image
// fitted to the page and centred. A failure aborts the job, so nothing half-made reaches the queue.
class ImpressoraQt : public ImpressoraContrato {
 public:
  explicit ImpressoraQt(std::unique_ptr<QPrinter> Impressora);
  ~ImpressoraQt() override;
  std::string ImprimirImagem(const QString& Arquivo) override;
  QPrinter& Impressora() { return *impressora_; }

 private:
  std::unique_ptr<QPrinter> impressora_;
};

// Name pattern of the page images: "ContratoPagina" + page number + ".jpg".
QString NomeImagemPagina(int Pagina);
// The page images ("Contrato*.jpg") of the work folder, in page order (a name without a page
// number after the others, by name).
std::vector<QString> ImagensContrato(const QString& Pasta);
// Removes every "Contrato*.jpg" of the work folder; false when one could not be removed.
bool ExcluirImagensContrato(const QString& Pasta);
// Renders every page at 300 dpi as "ContratoPagina<n>.jpg"; false (and the message) when one page
// cannot be rendered or written.
bool GravarImagensContrato(const pdf::PageRenderer& Documento, const QString& Pasta, std::string& Erro);
// Prints the page images in page order, removing each after it printed, until one fails; the
// answer is the last result ("" when there was nothing to print).
std::string ImprimirImagensContrato(const QString& Pasta, ImpressoraContrato& Impressora);
