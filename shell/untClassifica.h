#pragma once
// The page-organisation form "Organização": every captured page of the station's open package as
// a thumbnail (six to a screen page), the large view of the selected page with its rotation
// buttons, the menu that says which document and page an image really is, printing of the ticked
// pages, and the three ways out: confirm and send (mrOk), back (mrRetry) or cancel (mrCancel).
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/image_view.h"
#include "shell/untVisualizaEn.h"
#include "workflow/paginas_organizacao.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QSize;
class QToolButton;
namespace ui {
class TLMDButton;
}  // namespace ui

// The modal results the group reads.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrRetry = 4;

// The printer of the ticked pages: one document, each page on a sheet of its own.
class ImpressoraPaginas {
 public:
  virtual ~ImpressoraPaginas() = default;
  // Each answers "OK" or the failure's text.
  virtual std::string Iniciar() = 0;
  virtual std::string ImprimirPagina(const QImage& Imagem) = 0;
  virtual std::string Finalizar() = 0;
};

// The station's printer through Qt PrintSupport (CUPS underneath): portrait, each image centred on
// its sheet, shrunk to fit where it is larger. A failure aborts the job.
class ImpressoraPaginasQt : public ImpressoraPaginas {
 public:
  explicit ImpressoraPaginasQt(std::unique_ptr<QPrinter> Impressora);
  ~ImpressoraPaginasQt() override;
  std::string Iniciar() override;
  std::string ImprimirPagina(const QImage& Imagem) override;
  std::string Finalizar() override;
  QPrinter& Impressora() { return *impressora_; }

 private:
  struct Pintor;
  std::unique_ptr<QPrinter> impressora_;
  std::unique_ptr<Pintor> pintor_;
  bool primeira_ = true;
};

// Asks for the printer (the print dialog); nullptr when the operator cancels.
using EscolherImpressoraPaginas = std::function<std::unique_ptr<ImpressoraPaginas>(QWidget* Pai)>;
std::unique_ptr<ImpressoraPaginas> DialogoImpressaoPaginas(QWidget* Pai);

// A thumbnail: the page fitted into it, the page index it stands for (-1 for a photo page), a
// click; neither wheel nor drag moves the picture.
class TMiniatura : public ui::ImageView {
 public:
  explicit TMiniatura(QWidget* parent) : ui::ImageView(parent) {}
  int Tag = 0;

 protected:
  void wheelEvent(QWheelEvent* Evento) override;
  void mouseMoveEvent(QMouseEvent* Evento) override;
};

class TfrmClassifica;
// Opens the preview of the page file ArquivoPagina that a second click on the selected thumbnail
// asks for; ComRotacao: the preview may rotate the form's current page.
using AbrirVisualizacaoPagina =
    std::function<void(TfrmClassifica* Dono, const std::string& ArquivoPagina, bool ComRotacao)>;
// The program's: the preview form over the organisation form.
void VisualizacaoSobreClassifica(TfrmClassifica* Dono, const std::string& ArquivoPagina, bool ComRotacao);

class TfrmClassifica : public QDialog, public OrigemPaginaVisualizacao {
  Q_OBJECT
 public:
  // Runs FormCreate: reads the open package and its pages. When it finds nothing to show, the
  // form has already said why and exec() answers mrCancel at once.
  // AbrirVisualizacao opens a page's preview; EscolhaImpressora asks for the printer of the
  // ticked pages.
  explicit TfrmClassifica(QWidget* parent = nullptr,
                          AbrirVisualizacaoPagina AbrirVisualizacao = VisualizacaoSobreClassifica,
                          EscolherImpressoraPaginas EscolhaImpressora = DialogoImpressaoPaginas);
  ~TfrmClassifica() override;

  int exec() override;

  // The package the form organised.
  const std::string& PacId() const { return pacId_; }
  const std::string& PacOwner() const { return pacOwner_; }

  // ---- Handlers
  void FormResize();
  void prcRedesenha(bool Recarregar);
  void Img1Click(int Pagina);
  void BtnG2Click(int Tag);
  void btnAntClick();
  void btnProClick();
  void btnPadraoDropDown(int Pagina);
  void prcMenuItemClick(QAction* Entrada);
  void btnConfClick();
  void btnNConfClick();
  void btnImprimirClick();
  void btnOkClick();
  void btnCancelarClick();
  void btnCancelatudoClick();

  // ---- State, for the preview and for tests
  int QuantidadePaginas() const { return static_cast<int>(arquivos_.size()); }
  int PaginaTela() const { return paginaTela_; }
  int PaginasTela() const { return paginasTela_; }
  // The page file of page i (committed name).
  const std::string& ArquivoPagina(int i) const { return arquivos_[static_cast<std::size_t>(i)]; }
  const std::string& ArquivoPendente(int i) const { return pendentes_[static_cast<std::size_t>(i)]; }
  const std::string& Legenda(int i) const { return legendas_[static_cast<std::size_t>(i)]; }
  bool Alterado() const { return alterado_; }
  // The page shown in the large view (its index), and the thumbnail of page i.
  int PaginaPrincipal() const;
  TMiniatura* Miniatura(int i) const { return miniaturas_[static_cast<std::size_t>(i)]; }
  QLabel* Rotulo(int i) const { return rotulos_[static_cast<std::size_t>(i)]; }
  QToolButton* BotaoDocumento(int i) const { return botoes_[static_cast<std::size_t>(i)]; }
  QCheckBox* Imprimir(int i) const { return imprimir_[static_cast<std::size_t>(i)]; }
  // The menu entry of that caption (the first one); nullptr when there is none.
  QAction* EntradaMenu(const std::string& Legenda) const;
  // The menu entry of that document and page; nullptr when there is none.
  QAction* EntradaMenu(int Documento, int Pagina) const;
  bool EntradaMarcada(const QAction* Entrada) const;
  // What the preview's rotation acts on: the current page (none for a photo page).
  std::string ArquivoPaginaAtual() const override;
  void PaginaGirada(const std::string& ArquivoPlano) override;

  // Controls of the form definition.
  QWidget* PnPrincipal;
  ui::ImageView* imgPrincipal;
  QWidget* pnG;
  ui::TLMDButton* btnG1;
  ui::TLMDButton* btnG2;
  ui::TLMDButton* btnG3;
  QWidget* PnBaixo;
  ui::TLMDButton* btnCancelatudo;
  ui::TLMDButton* btnCancelar;
  ui::TLMDButton* btnImprimir;
  ui::TLMDButton* btnOk;
  QWidget* pnlImagem;
  QWidget* shpBox;
  QToolButton* btnPadrao;
  ui::TLMDButton* btnAnt;
  ui::TLMDButton* btnPro;
  ui::TLMDButton* btnNConf;
  ui::TLMDButton* btnConf;
  QMenu* popDocumento;

 public slots:
  void done(int Resultado) override;

 protected:
  void resizeEvent(QResizeEvent* Evento) override;

 private:
  // The creation: the open package's captured pages (none when the form closes instead), one
  // thumbnail with its caption, menu entry and work file per page, the button pictures.
  void FormCreate();
  // The package and its pages; nullopt (the form already said why) when there is nothing to show.
  std::optional<PaginasParaOrganizar> lerPaginasDoPacote();
  void criarMiniatura(int i, const PaginaParaOrganizar& Pagina, const std::string& Pasta, const QSize& TamanhoMini);
  void aplicarGlifos();
  void ExibirMiniatura(int i, const std::string& Legenda, int Codigo);
  void selecionar(int Pagina, bool AbrirVisualizacao);
  void marcarEntradas();
  bool carregarPagina(const std::string& Arquivo, QImage& Imagem);
  void fecharNaCriacao();

  std::string pacId_;
  std::string pacOwner_;
  std::vector<TMiniatura*> miniaturas_;
  std::vector<QLabel*> rotulos_;
  std::vector<QToolButton*> botoes_;
  std::vector<QCheckBox*> imprimir_;
  std::vector<std::string> legendas_;             // current captions
  std::vector<std::string> legendasConfirmadas_;  // committed captions
  std::vector<std::string> arquivos_;             // committed page files
  std::vector<std::string> pendentes_;            // pending new file names ("" while a page has none)
  // The menu entry (one per document and page) each page holds, pending and committed; nullptr
  // for a photo page and for a page that lost its entry.
  std::vector<QAction*> entradas_;
  std::vector<QAction*> entradasConfirmadas_;
  std::vector<int> documentos_;
  std::vector<int> paginasDoc_;
  int margem_ = 10;
  int paginaTela_ = 1;
  int paginasTela_ = 1;
  int paginaPrincipal_ = -1;  // the page of the large view
  int quadroTag_ = -2;        // tag of the framed thumbnail; -2 while none is framed
  bool alterado_ = false;
  bool fechandoPorBotao_ = false;
  bool fecharAoAbrir_ = false;
  EscolherImpressoraPaginas escolherImpressora_;
  AbrirVisualizacaoPagina abrirVisualizacao_;
};

// The page file's path after gloDiretorioTemp, trimmed.
std::string RetirarPasta(const std::string& Caminho);
// The file name's part before the first "-".
std::string DocumentoArquivo(const std::string& Caminho);
// The file name's part between the first "-" and the first ".".
std::string PaginaArquivo(const std::string& Caminho);
