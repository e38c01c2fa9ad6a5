/*
 * Builds the scanning screen over a query of page rows and moves through it with three buttons
 * that share one click handler. The query's cursor is the screen's only notion of the current
 * page: the label, the button states and the preview are derived from it. A captured page is
 * restored to its work file if needed and deciphered for display; a new scan is shown, registered
 * in the database and followed by a fresh read of the list, with the cursor put back on the same
 * row. Database failures end in FalhaFatalBancoAssistente, while a failed scan only informs the
 * operator and leaves the row as it was.
 */
#include "shell/grupos/grupo_digitalizador.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"
#include "platform/os/process_end.h"
#include "platform/ui/image_view.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/botoes_assistente.h"
#include "shell/carregar_pagina_cifrada.h"
#include "shell/digitalizacao.h"
#include "shell/grupos/apoio_grupos.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/reserva_scanner.h"
#include "shell/untVisualizaEn.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/lista_documentos.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/parametros.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

namespace {

// The main form: the window of the loaded screens.
QWidget* formularioPrincipal(QWidget* Container) {
  // frmZaltorQZ counts only once gloTelas holds screens; before that the container's own top-level
  // window serves, and a null container gives nullptr.
  if (!gloTelas.empty() && frmZaltorQZ) return frmZaltorQZ;
  return Container ? Container->window() : nullptr;
}

// ---- The scanning screen's page list ----------------------------------------------------------

std::string textoPagina(const engine::Query& q) {
  return "   - " + TextoCampo(q, "doc_titulo") + " - Pag. " + std::to_string(InteiroCampo(q, "dod_pagina"));
}

// A row counts as captured exactly when dod_arquivo is not null; the scan button's caption and the
// preview both follow from this.
bool linhaTemImagem(const engine::Query& q) { return !q.fieldByName("dod_arquivo").isNull(); }

// Rows count from 1, as recNo does: for linha 3 the cursor goes to the first row and then steps
// twice. A list that has become shorter stops the walk at its end, and linha 1 or less stays on
// the first row.
void irParaLinha(engine::Query& q, int linha) {
  q.first();
  for (int i = 1; i < linha && !q.eof(); ++i) q.next();
}

}  // namespace

// ---- Scanning screen ----------------------------------------------------------------------------

TGrupoDigitalizador::TGrupoDigitalizador(QWidget* Pai) : QWidget(Pai) {}
TGrupoDigitalizador::~TGrupoDigitalizador() = default;

std::string TGrupoDigitalizador::ArquivoPreview() const {
  return imgPreview ? imgPreview->hint().toStdString() : std::string();
}

// recNo starts at 1, so row 1 gives page 0; without a list, or with the cursor past the end (as in
// an empty list), the result is -1.
int TGrupoDigitalizador::PaginaAtual() const { return Paginas && !Paginas->eof() ? Paginas->recNo() - 1 : -1; }

int TGrupoDigitalizador::QuantidadePaginas() const { return Paginas ? Paginas->recordCount() : 0; }

namespace {

// Shows the current row's page in the preview, or clears it when the row has no image.
void mostrarPaginaAtual(TGrupoDigitalizador* g, bool usarArquivoExistente) {
  // Needs a cursor on a valid row; both callers make sure of that, the builder with eof and
  // PaginaClick with its range checks.
  engine::Query& q = *g->Paginas;
  g->lblPagina->setText(QString::fromStdString(textoPagina(q)));
  g->btnAnterior->setEnabled(q.recNo() > 1);
  g->btnProxima->setEnabled(q.recNo() < q.recordCount());
  if (!linhaTemImagem(q)) {
    g->btnDigitalizar->setText(QStringLiteral("&Digitalizar"));
    g->imgPreview->clear();
    g->imgPreview->unsetCursor();
    // With no picture on view a click on the preview must not open the large view, so the flag
    // goes off together with the hand cursor.
    g->CliqueAtivo = false;
    return;
  }
  g->btnDigitalizar->setText(QStringLiteral("&Redigitalizar"));
  const PaginaCaptura pagina = PaginaCapturaDaLinha(q);
  std::error_code ec;
  // The builder passes false, which fetches the page again even if an old work file lies there;
  // Anterior and Próxima pass true and fetch only when the file is missing.
  if (!usarArquivoExistente || !std::filesystem::exists(pagina.Arquivo, ec)) {
    const ResultadoPagina recuperada = atendimentoAtual.RecuperarPagina(pagina);
    if (!recuperada.Feito) FalhaFatalBancoAssistente("PaginaClick", recuperada.Mensagem);
  }
  std::string erro;
  const QImage imagem = CarregarPaginaCifrada(pagina.Arquivo, &erro);
  // An unreadable page is only logged: the screen stays usable, the null image is handed to the
  // preview and CliqueAtivo ends up false, while the caption already offers a rescan.
  if (imagem.isNull()) SalvarLog("PaginaClick", gloArquivoLog, erro);
  g->imgPreview->setImage(imagem);
  g->imgPreview->setHint(QString::fromStdString(pagina.Arquivo));
  g->imgPreview->setCursor(Qt::PointingHandCursor);
  g->CliqueAtivo = !imagem.isNull();
}

}  // namespace

QWidget* MontarGrupoDigitalizador(const TGrupo& /*Grupo*/, int /*Indice*/, QWidget* Container,
                                  const RepetirMovimento& Repetir) {
  try {
    if (VerificarConexao()) return nullptr;
    std::string estacao;
    ObterNomeComputador(estacao);
    if (!atendimentoAtual.TemPaginasPendentes(estacao, gloEstacaoIsolada) &&
        (gloBotaoAcionado == "btnAvancar" || gloBotaoAcionado == "btnVoltar")) {
      // The screen is passed over only when nothing is pending and the operator came by Avançar or
      // Voltar. With another value in gloBotaoAcionado it is built even without pending pages.
      Repetir(false);
      return nullptr;
    }

    gloContadorPagina = 0;
    auto* g = new TGrupoDigitalizador(Container);
    g->setAutoFillBackground(true);
    QPalette paleta = g->palette();
    paleta.setColor(QPalette::Window, CorDeFundo(Container));
    g->setPalette(paleta);
    const QWidget* area = Container->parentWidget() ? Container->parentWidget() : Container;
    // The size comes from the container's parent when there is one, with 560 x 240 as the minimum,
    // so the fixed offsets below still fit: a parent 400 wide gives a screen 560 wide.
    g->setGeometry(0, 0, std::max(area->width(), 560), std::max(area->height(), 240));

    g->Paginas = CriarQueryDB("qryDigitalizadorPaginas");
    atendimentoAtual.ListarPaginas(*g->Paginas, estacao, gloEstacaoIsolada, "MontarGrupo");
    g->Paginas->first();

    // On a station that is not isolated the reservation view takes over here. The page list is
    // already loaded, but imgPreview, lblPagina and the three buttons stay nullptr, so code
    // working on such a screen must not touch them.
    if (!gloEstacaoIsolada) {
      MontarReservaScanner(g);
      gloPermiteAvancar = false;
      return g;
    }

    g->imgPreview = new ui::ImageView(g);
    g->imgPreview->setObjectName(QStringLiteral("imgPreview"));
    g->imgPreview->setGeometry(5, 5, 210, g->height() - 10);
    g->imgPreview->setBackground(CorDeFundo(Container));

    g->lblPagina = new QLabel(g);
    g->lblPagina->setObjectName(QStringLiteral("lblPagina"));
    QFont negrito = g->lblPagina->font();
    negrito.setBold(true);
    g->lblPagina->setFont(negrito);
    g->lblPagina->setWordWrap(true);
    g->lblPagina->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int esquerda = g->imgPreview->x() + g->imgPreview->width() + 10;
    // The label starts at 5 + 210 + 10 = 225; on a screen 560 wide that leaves 560 - 225 - 20 =
    // 315 for the text, and it does not go below 50.
    g->lblPagina->setGeometry(esquerda, 5, std::max(g->width() - esquerda - 20, 50), 50);

    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    const int topo = g->lblPagina->y() + g->lblPagina->height() + 100;
    // The scan button is the panel's third control (the screen validation puts the focus on it).
    g->btnDigitalizar = new QPushButton(QStringLiteral("&Digitalizar"), g);
    g->btnDigitalizar->setObjectName(QStringLiteral("btnDigitalizar"));
    // The width 75 + 75 + 1 = 151 spans the Anterior and Próxima buttons and the one-pixel gap
    // between them, which sit in the row above.
    g->btnDigitalizar->setGeometry(esquerda + 90, topo + 25, 75 + 75 + 1, 25);
    AplicarGlifoBotao(g->btnDigitalizar, zlt02, "SCANNER16_HD");
    g->btnAnterior = new QPushButton(QStringLiteral("A&nterior"), g);
    g->btnAnterior->setObjectName(QStringLiteral("btnAnterior"));
    g->btnAnterior->setGeometry(esquerda + 90, topo, 75, 25);
    g->btnAnterior->setLayoutDirection(Qt::RightToLeft);  // text left of the glyph
    AplicarGlifoBotao(g->btnAnterior, zlt02, "ARROWLEFT_GREEN16_HD");
    g->btnProxima = new QPushButton(QStringLiteral("&Próxima"), g);
    g->btnProxima->setObjectName(QStringLiteral("btnProxima"));
    g->btnProxima->setGeometry(g->btnAnterior->x() + 75 + 1, topo, 75, 25);
    AplicarGlifoBotao(g->btnProxima, zlt02, "ARROWRIGHT_GREEN16_HD");

    for (QPushButton* b : {g->btnAnterior, g->btnProxima, g->btnDigitalizar})
      QObject::connect(b, &QPushButton::clicked, g, [g, b] { PaginaClick(g, b); });
    QObject::connect(g->imgPreview, &ui::ImageView::clicked, g, [g] {
      if (g->CliqueAtivo) ImagemClick(g);
    });

    if (!g->Paginas->eof()) {
      mostrarPaginaAtual(g, false);
    } else {
      // With an empty list there is no row to show, so the two navigation buttons go off; a click
      // on the scan button then returns at its eof check.
      g->btnAnterior->setEnabled(false);
      g->btnProxima->setEnabled(false);
    }
    return g;
  } catch (const os::ProcessEndRequested&) {
    // A request to end the process passes through untouched; the handler below would otherwise be
    // free to treat it as a database failure.
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("MontarGrupo", e.what());
  }
}

void PaginaClick(TGrupoDigitalizador* g, QPushButton* Botao) {
  if (!g || !Botao || !g->Paginas) return;
  engine::Query& q = *g->Paginas;
  const QString legenda = Botao->text();
  try {
    // The caption decides the action, so these literals must match the button texts exactly,
    // accelerator included. A changed caption in the builder or in mostrarPaginaAtual would make
    // the click do nothing.
    if (legenda == QStringLiteral("&Próxima") || legenda == QStringLiteral("A&nterior")) {
      if (legenda == QStringLiteral("&Próxima")) {
        if (q.recNo() >= q.recordCount()) return;
        q.next();
      } else {
        // At either end of the list the click returns before the cursor moves, so the cursor does
        // not run past the last or before the first row.
        if (q.recNo() <= 1) return;
        q.prior();
      }
      mostrarPaginaAtual(g, true);
      return;
    }
    if (legenda != QStringLiteral("&Digitalizar") && legenda != QStringLiteral("&Redigitalizar")) return;
    if (q.eof()) return;

    VisaoAssistente* visao = gloVisaoAssistente;
    if (visao) {
      // Moving on, moving back and the screen itself are blocked before the scan starts, so that
      // no other click can shift the cursor or leave the screen while the page is being captured.
      visao->HabilitarAvancar(false);
      visao->HabilitarVoltar(false);
    }
    g->setEnabled(false);
    g->imgPreview->clear();
    g->CliqueAtivo = false;

    const PaginaCaptura pagina = PaginaCapturaDaLinha(q);
    // Page data and row number are taken before the list is read again below, because that resets
    // the query's cursor.
    const int linha = q.recNo();
    std::string r;
    Digitalizar(gloScanner, gloArquivoLog, pagina.Arquivo, pagina.Resolucao, pagina.Tipo, pagina.QualidadeJpeg,
                pagina.Compressao, r);
    // Digitalizar reports success as the text "True"; another value is the message for the
    // operator. Nothing has been registered by then, so Voltar and the screen are simply enabled
    // again, while Avançar stays off and the preview stays empty.
    if (r != "True") {
      AvisarAssistente(r);
      if (visao) visao->HabilitarVoltar(true);
      g->setEnabled(true);
      return;
    }

    std::string erro;
    // The picture is loaded straight from the scanner's file, before RegistrarPagina gets it;
    // later visits to the page read the file through CarregarPaginaCifrada instead.
    const QImage imagem = imaging::LoadImage(pagina.Arquivo, &erro);
    g->imgPreview->setImage(imagem);
    g->imgPreview->setHint(QString::fromStdString(pagina.Arquivo));
    const ResultadoPagina gravada = atendimentoAtual.RegistrarPagina(pagina.Id, pagina.Arquivo);
    if (!gravada.Feito) FalhaFatalBancoAssistente("PaginaClick", gravada.Mensagem);

    ReconectarServidorDB();
    // The list of the station whose page this was.
    atendimentoAtual.ListarPaginas(q, pagina.Id.Dono, true, "PaginaClick");
    // The fresh list starts from its own position, so the cursor returns to the row just scanned;
    // scanning page 3 leaves the operator on page 3.
    irParaLinha(q, linha);
    g->btnDigitalizar->setText(QStringLiteral("&Redigitalizar"));
    g->setEnabled(true);
    g->imgPreview->setCursor(Qt::PointingHandCursor);
    g->CliqueAtivo = true;
    if (visao) {
      visao->HabilitarAvancar(true);
      visao->HabilitarVoltar(true);
    }
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("PaginaClick", e.what());
  }
}

void ImagemClick(TGrupoDigitalizador* g) {
  // AbrirVisualizacao gets the path in the preview's hint, and the hint can outlive the picture,
  // so the image itself is checked here.
  if (!g || !g->imgPreview || !g->imgPreview->hasImage()) return;
  AbrirVisualizacao(formularioPrincipal(g), g->ArquivoPreview(), nullptr);
}

void InstalarGrupoDigitalizador(RepetirMovimento Repetir) {
  // The builder keeps its own copy of Repetir, since the table entry lives on after this call;
  // installing again replaces the entry.
  gloConstrutoresGrupo()["DIGITALIZADOR"] = [Repetir = std::move(Repetir)](const TGrupo& Grupo, int Indice,
                                                                           QWidget* Container) {
    return MontarGrupoDigitalizador(Grupo, Indice, Container, Repetir);
  };
}
