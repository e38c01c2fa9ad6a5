/*
 * Writes the pages of a contract as numbered JPEG files, finds them again by name and paints them
 * on the printer through a single QPainter. GravarImagensContrato and ImprimirImagensContrato
 * share nothing but the folder and the name pattern, so images left from an earlier contract are
 * printed too unless ExcluirImagensContrato runs first. The text "OK" is compared literally as the
 * sign of success; an empty result means no images were found, and other text is a message.
 */
#include "contract/impressao_contrato.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>

#include "platform/pdf/page_renderer.h"

namespace {

constexpr int kResolucaoImpressao = 300;
// The JPEG quality of the page images (the usual 75).
constexpr int kQualidadeImpressao = 75;

// Page number of a page image's name; -1 for another "Contrato*.jpg".
int PaginaDoNome(const QString& nome) {
  // At most nine digits are accepted so that the number fits an int. "contratopagina12.JPG" gives
  // 12; "ContratoPaginaX.jpg" gives -1.
  static const QRegularExpression padrao(QStringLiteral("^ContratoPagina(\\d{1,9})\\.jpg$"),
                                         QRegularExpression::CaseInsensitiveOption);
  const auto m = padrao.match(nome);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

ImpressoraQt::ImpressoraQt(std::unique_ptr<QPrinter> Impressora) : impressora_(std::move(Impressora)) {}
// Defined here because the header only forward-declares QPrinter, and unique_ptr needs the
// complete type to delete it.
ImpressoraQt::~ImpressoraQt() = default;

std::string ImpressoraQt::ImprimirImagens(const std::vector<QString>& Arquivos) {
  if (Arquivos.empty()) return "OK";
  auto naoCarregou = [](const QString& arquivo, const QImageReader& leitor) {
    return "Não foi possível carregar a imagem " + arquivo.toStdString() + ": " + leitor.errorString().toStdString();
  };
  // Every page must read as an image before the job starts (a page at 300 dpi is large: each is
  // loaded only when its turn comes).
  for (const QString& arquivo : Arquivos) {
    QImageReader leitor(arquivo);
    // Checks the header only; damaged pixel data shows up later, in read().
    if (!leitor.canRead() || !leitor.size().isValid()) return naoCarregou(arquivo, leitor);
  }
  QPrinter& impressora = *impressora_;
  // Page layout is set before the painter begins, as Qt does not apply every printer setting to a
  // job under way.
  impressora.setPageOrientation(QPageLayout::Portrait);
  impressora.setFullPage(true);
  impressora.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter pintor;
  if (!pintor.begin(&impressora)) return "Não foi possível iniciar o documento na impressora";
  // Nothing half-made reaches the queue.
  auto abandonar = [&](const std::string& mensagem) {
    // abort must precede end, which would otherwise complete the job normally.
    impressora.abort();
    pintor.end();
    return mensagem;
  };
  for (std::size_t i = 0; i < Arquivos.size(); ++i) {
    QImageReader leitor(Arquivos[i]);
    const QImage imagem = leitor.read();
    if (imagem.isNull()) return abandonar(naoCarregou(Arquivos[i], leitor));
    // begin has already opened the first page, so a new one is asked for from the second image on.
    if (i > 0 && !impressora.newPage()) return abandonar("A impressora recusou a página " + Arquivos[i].toStdString());
    const QRect pagina = pintor.viewport();
    // An image of 1200 x 1800 on a page of 2400 x 3000 becomes 2000 x 3000, placed 200 from the
    // left.
    const QSize tamanho = imagem.size().scaled(pagina.size(), Qt::KeepAspectRatio);
    const QRect alvo(pagina.x() + (pagina.width() - tamanho.width()) / 2,
                     pagina.y() + (pagina.height() - tamanho.height()) / 2, tamanho.width(), tamanho.height());
    pintor.drawImage(alvo, imagem);
    if (impressora.printerState() == QPrinter::Error)
      return abandonar("A impressora recusou a página " + Arquivos[i].toStdString());
  }
  if (!pintor.end() || impressora.printerState() == QPrinter::Error) {
    return "Falha ao enviar o contrato para a impressora";
  }
  return "OK";
}

QString NomeImagemPagina(int Pagina) { return QStringLiteral("ContratoPagina%1.jpg").arg(Pagina); }

std::vector<QString> ImagensContrato(const QString& Pasta) {
  const QStringList nomes =
      QDir(Pasta).entryList({QStringLiteral("Contrato*.jpg")}, QDir::Files | QDir::Hidden, QDir::Name);
  std::vector<QString> lista(nomes.begin(), nomes.end());
  // By name, page 10 would come before page 2. Unnumbered names compare equal, so the stable sort
  // keeps their name order.
  std::stable_sort(lista.begin(), lista.end(), [](const QString& a, const QString& b) {
    const int pa = PaginaDoNome(a), pb = PaginaDoNome(b);
    if ((pa < 0) != (pb < 0)) return pb < 0;
    return pa < pb;
  });
  return lista;
}

bool ExcluirImagensContrato(const QString& Pasta) {
  bool todas = true;
  // remove stands before && so that one failure does not stop the remaining deletions.
  for (const QString& nome : ImagensContrato(Pasta)) todas = QFile::remove(QDir(Pasta).filePath(nome)) && todas;
  return todas;
}

bool GravarImagensContrato(const pdf::PageRenderer& Documento, const QString& Pasta, std::string& Erro) {
  std::vector<std::string> arquivos;
  for (int pagina = 1; pagina <= Documento.pageCount(); ++pagina)
    arquivos.push_back(QDir(Pasta).filePath(NomeImagemPagina(pagina)).toStdString());
  if (arquivos.empty()) return true;
  int falhou = 0;
  if (Documento.writePagesJpeg(kResolucaoImpressao, kQualidadeImpressao, arquivos, falhou)) return true;
  // Keeps the page number in the message at 1 or more if falhou was left at 0.
  const int pagina = std::max(falhou, 1);
  Erro = "Não foi possível gerar a imagem da página " + std::to_string(pagina) + " do contrato (" +
         QDir(Pasta).filePath(NomeImagemPagina(pagina)).toStdString() + ")";
  return false;
}

std::string ImprimirImagensContrato(const QString& Pasta, ImpressoraContrato& Impressora) {
  std::vector<QString> arquivos;
  for (const QString& nome : ImagensContrato(Pasta)) arquivos.push_back(QDir(Pasta).filePath(nome));
  if (arquivos.empty()) return {};
  const std::string resultado = Impressora.ImprimirImagens(arquivos);
  if (resultado != "OK") return resultado;
  for (const QString& arquivo : arquivos) {
    // A page left behind would print again with the next contract.
    if (!QFile::remove(arquivo)) return "Não foi possível excluir a imagem impressa " + arquivo.toStdString();
  }
  return resultado;
}
