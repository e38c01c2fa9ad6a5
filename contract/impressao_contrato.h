#pragma once
// Printing the contract: its pages rendered as page images in the work folder, then printed in
// page order as one printer job, so that no other job lands between a customer's pages.
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace pdf {
class PageRenderer;
}

// Where the page images go: one printer document for all of them.
class ImpressoraContrato {
 public:
  virtual ~ImpressoraContrato() = default;
  // Prints the image files in the order given, each on a page of its own, as one job; "OK", or
  // the failure's message text.
  virtual std::string ImprimirImagens(const std::vector<QString>& Arquivos) = 0;
};

// The station's printer through Qt PrintSupport (CUPS underneath): portrait, no margins, each image
// fitted to its page and centred. A failure aborts the job, so nothing half-made reaches the queue.
class ImpressoraQt : public ImpressoraContrato {
 public:
  explicit ImpressoraQt(std::unique_ptr<QPrinter> Impressora);
  ~ImpressoraQt() override;
  std::string ImprimirImagens(const std::vector<QString>& Arquivos) override;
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
// Prints the page images in page order as one job and removes them once it was printed; the
// answer is the job's result ("" when there was nothing to print). After a failure the images stay
// for the caller to remove.
std::string ImprimirImagensContrato(const QString& Pasta, ImpressoraContrato& Impressora);
