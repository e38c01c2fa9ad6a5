/*
 * Builds and runs two wizard screens over the page rows of tab_documentos_digitalizados: one sets
 * how many pages each document has, the other scans them. The counting screen fills the global
 * list gloListaDocumentosPaginas, draws one line per entry and then inserts or deletes rows until
 * they fit the number typed. Line i of the screen and entry i of that list must stay in step,
 * because the handlers use one index for both. The scanning screen moves a query cursor over the
 * rows, scans into a working file, stores the page and reruns the query. Database errors in both
 * end in FalhaFatalBancoAssistente.
 */
#include "shell/grupos_paginas.h"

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
#include "foundation/rotinas.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"
#include "platform/os/process_end.h"
#include "platform/ui/image_view.h"
#include "platform/ui/mask_edit.h"
#include "shell/carregar_pagina_cifrada.h"
#include "shell/digitalizacao.h"
#include "shell/grupo_indexador.h"
#include "shell/untVisualizaEn.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/parametros.h"
#include "workflow/pedido_atual.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

namespace {

std::string n(int v) { return std::to_string(v); }

std::string minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The outcome comes back as text: anything but "True" is handed to the fatal handler as the
// message, so callers have no result to test.
void alterar(const std::string& Operacao, const std::string& sql) {
  std::string r;
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, sql, r);
  if (r != "True") FalhaFatalBancoAssistente(Operacao, r);
}

void consultar(const std::string& Operacao, const std::string& sql, engine::Query& q) {
  std::string r;
  ConsultarDB(nullptr, sql, gloArquivoLog, gloNomeDB, ChaveDados, &q, r);
  if (r != "True") FalhaFatalBancoAssistente(Operacao, r);
}

// A null column reads as 0. The page counts rely on this, because MAX over no rows returns one row
// holding null, which isEmpty does not catch.
int inteiro(const engine::Query& q, const char* coluna) {
  const engine::Field f = q.fieldByName(coluna);
  return f.isNull() ? 0 : f.asInteger();
}

std::string texto(const engine::Query& q, const char* coluna) { return q.fieldByName(coluna).asString(); }

void mensagem(const std::string& Texto) {
  std::string resposta;
  MostraDialogo(nullptr, kCaptionAtencao, Texto, {bdOk}, idInformacao, resposta);
}

QColor corDe(const QWidget* w) { return w ? w->palette().color(QPalette::Window) : QColor(Qt::white); }

// The main form: the window of the loaded screens.
QWidget* formularioPrincipal(QWidget* Container) {
  if (!gloTelas.empty() && frmZaltorQZ) return frmZaltorQZ;
  return Container ? Container->window() : nullptr;
}

void glifo(QPushButton* botao, const BibliotecaCompanheira& zlt02, const char* nome) {
  const QImage imagem = LerBitmapZlt02(zlt02, nome);
  // Without the bitmap the button simply keeps its caption. Otherwise the icon takes half the
  // bitmap's width, in line with the 2 given to GlifoBotao: 32 by 16 becomes 16 by 16.
  if (imagem.isNull()) return;
  botao->setIcon(GlifoBotao(imagem, 2));
  botao->setIconSize(QSize(imagem.width() / 2, imagem.height()));
}

// Runs an edit's exit handler when it loses the focus to another control of its window (not to a
// popup or another window, such as a dialog its own handler opened).
// ---- The scanning screen's page list ----------------------------------------------------------

const char* const kSqlPaginasPendentes =
    "SELECT * FROM tab_documentos_digitalizados WHERE dod_owner = %1 AND doc_codigo <> 1 AND dod_digitalizar = True "
    "AND dod_arquivo is null ORDER BY dod_ordem, dod_pagina";

// Every page of the request: the pages to scan and, on the station's own scanning screen, also the
// captured ones whose scan mark "&Voltar" on the organisation form cleared, so that a bad page can
// be scanned again.
std::string sqlPaginas(const std::string& dono, bool comCapturadas) {
  // The ordering gives each row a stable position, which PaginaClick needs when it reruns this
  // query after a scan and returns by row number. With comCapturadas a page that has an image
  // stays in the result even when its scan mark is off.
  return std::string(
             "SELECT a.*, b.doc_titulo FROM tab_documentos_digitalizados a, tab_documentos b WHERE "
             "a.doc_codigo = b.doc_codigo AND a.doc_codigo <> 1 AND ") +
         (comCapturadas ? "(a.dod_digitalizar = True OR a.dod_arquivo IS NOT NULL)" : "a.dod_digitalizar = True") +
         " AND a.dod_owner = " + dono + " ORDER BY a.dod_ordem, a.dod_pagina";
}

std::string textoPagina(const engine::Query& q) {
  return "   - " + texto(q, "doc_titulo") + " - Pag. " + n(inteiro(q, "dod_pagina"));
}

// Built from code, page and extension, so scanning a row and showing it later meet in the same
// file.
std::string arquivoDaLinha(const engine::Query& q) {
  return ArquivoTrabalhoPagina(inteiro(q, "doc_codigo"), inteiro(q, "dod_pagina"), texto(q, "dod_extencao"));
}

bool linhaTemImagem(const engine::Query& q) { return !q.fieldByName("dod_arquivo").isNull(); }

// linha counts from 1 like recNo: 3 means two steps after the first row. If the rerun returned
// fewer rows, the loop stops at the end.
void irParaLinha(engine::Query& q, int linha) {
  q.first();
  for (int i = 1; i < linha && !q.eof(); ++i) q.next();
}

}  // namespace

// ---- Keypad -------------------------------------------------------------------------------------

QWidget* MontarTecladoNumerico(QWidget* Pai, int Left, int Top) {
  auto* painel = new QWidget(Pai);
  painel->setObjectName(QStringLiteral("pnlTeclado"));
  painel->setGeometry(Left, Top, 154, 205);
  // Tag -1 is the BackSpace key and -2 an empty slot, which the wide BackSpace covers: it starts
  // at x 52 and is 101 wide, two keys of 50 plus the gap of 1.
  const int teclas[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {0, -1, -2}};
  QFont fonte(QStringLiteral("Arial"));
  fonte.setPointSize(12);
  for (int linha = 0; linha < 4; ++linha)
    for (int coluna = 0; coluna < 3; ++coluna) {
      const int tag = teclas[linha][coluna];
      if (tag == -2) continue;
      auto* b = new QPushButton(tag == -1 ? QStringLiteral("BackSpace") : QString::number(tag), painel);
      b->setFont(fonte);
      b->setFocusPolicy(Qt::NoFocus);  // the key goes to the control that has the focus
      b->setProperty("Tag", tag);
      const int largura = tag == -1 ? 101 : 50;
      b->setGeometry(1 + coluna * 51, 1 + linha * 51, largura, 50);
      QObject::connect(b, &QPushButton::clicked, painel, [tag] { TecladoClick(tag); });
    }
  return painel;
}

void TecladoClick(int Tag) {
  // The target is whatever holds the focus at the click, which works because the keys themselves
  // refuse the focus.
  QWidget* alvo = QApplication::focusWidget();
  if (!alvo) return;
  int tecla = 0;
  QString texto;
  if (Tag >= 0 && Tag <= 9) {
    // Qt numbers the digit keys consecutively, so tag 7 gives Qt::Key_7. The text has to be sent
    // too, since edits insert the event's text and not its key code.
    tecla = Qt::Key_0 + Tag;
    texto = QString::number(Tag);
  } else if (Tag == -1) {
    tecla = Qt::Key_Backspace;
  } else {
    return;
  }
  // sendEvent delivers at once and does not take ownership, so both events can live on the stack.
  QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::KeypadModifier, texto);
  QApplication::sendEvent(alvo, &pressiona);
  QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::KeypadModifier, texto);
  QApplication::sendEvent(alvo, &solta);
}

// ---- Page-count screen --------------------------------------------------------------------------

TGrupoPaginador::TGrupoPaginador(QWidget* Pai) : QWidget(Pai) {}

namespace {

// The hidden list filled from the chosen options, or from this station's page rows for the
// operation types "C" and "CP".
void preencherListaPaginas(const std::string& dono) {
  ListaDocumentos& lista = gloListaDocumentosPaginas;
  // Starts from an empty list, so building the screen again after a step back does not double the
  // entries.
  lista = {FormaListaDocumentos::Itens, {}};
  if (gloTipoOperacao != "C" && gloTipoOperacao != "CP") {
    // Walks the steps from the first up to gloTopo; the size test guards against a top beyond the
    // sequence, and a step whose screen is not found is skipped. An option has to be both selected
    // and visible for its documents to count.
    for (int e = 0; e <= gloTopo && e < static_cast<int>(gloSequencia.size()); ++e) {
      const int t = LocalizarTela(gloSequencia[static_cast<std::size_t>(e)].Tela);
      if (t < 0) continue;
      for (const TGrupo& g : gloTelas[static_cast<std::size_t>(t)].Grupos)
        for (const TOpcao& o : g.Opcoes)
          if (o.Selecionada && o.Visivel)
            for (const TDocumento& d : o.Documentos) AplicarDocumento(d, lista);
    }
    return;
  }
  auto q = CriarQueryDB("qryPaginadorLinhas");
  consultar("MontarGrupo",
            "SELECT a.doc_codigo, b.doc_titulo, a.dod_digitalizar, b.doc_maximopagina, a.dod_extencao, "
            "a.dod_resolucao, a.dod_tipo, a.dod_qualidadejpeg, a.dod_compressao, a.dod_sensibilidade, "
            "a.dod_intensidader, a.dod_intensidadeg, a.dod_intensidadeb FROM tab_documentos_digitalizados a, "
            "tab_documentos b WHERE a.doc_codigo = b.doc_codigo AND a.dod_owner = " +
                dono + " ORDER BY a.dod_ordem, a.dod_pagina",
            *q);
  int ordem = 0;
  for (q->first(); !q->eof(); q->next()) {
    TDocumento d;
    d.Codigo = inteiro(*q, "doc_codigo");
    d.Titulo = texto(*q, "doc_titulo");
    d.MaximoPagina = inteiro(*q, "doc_maximopagina");
    // For these operation types the scan mark of the row stands in for the mandatory flag, so a
    // marked page without a captured image gets a ticked, locked box in MontarGrupoPaginador.
    d.Pro.Obrigatorio = q->fieldByName("dod_digitalizar").asBoolean();
    d.Pro.Extensao = texto(*q, "dod_extencao");
    d.Pro.ResolucaoDpi = inteiro(*q, "dod_resolucao");
    d.Pro.Tipo = inteiro(*q, "dod_tipo");
    d.Pro.QualidadeJpeg = inteiro(*q, "dod_qualidadejpeg");
    d.Pro.Compressao = inteiro(*q, "dod_compressao");
    d.Pro.Sensibilidade = inteiro(*q, "dod_sensibilidade");
    d.Pro.IntensidadeR = inteiro(*q, "dod_intensidader");
    d.Pro.IntensidadeG = inteiro(*q, "dod_intensidadeg");
    d.Pro.IntensidadeB = inteiro(*q, "dod_intensidadeb");
    lista.Linhas.push_back(ItemDocumento(d, ordem++));
  }
}

// Sorts the list by title (a first "Foto" line stays first), renumbers it and writes the order.
void ordenarListaPaginas(const std::string& dono) {
  auto& itens = gloListaDocumentosPaginas.Linhas;
  // With the sorting switch off, or at most one entry, both the list and the stored order stay as
  // they are.
  if (!gloDocDigOrdem || itens.size() <= 1) return;
  const auto titulo = [](const std::string& item) { return CamposItemDocumento(item)[ciTitulo]; };
  // Foto, RG, CPF becomes Foto, CPF, RG. A "Foto" entry further down is sorted like the others.
  // The sort is stable, so entries with equal titles keep their relative order.
  const auto inicio = itens.begin() + (titulo(itens.front()) == "Foto" ? 1 : 0);
  std::stable_sort(inicio, itens.end(),
                   [&](const std::string& a, const std::string& b) { return titulo(a) < titulo(b); });
  for (std::size_t i = 0; i < itens.size(); ++i) {
    std::vector<std::string> campos = CamposItemDocumento(itens[i]);
    // The order field must follow the new position, because EditExitContagemPaginas copies it into
    // the rows it inserts later. The entry is then joined again with "|" between fields, the form
    // CamposItemDocumento splits.
    campos[ciOrdem] = n(static_cast<int>(i));
    std::string item;
    for (std::size_t c = 0; c < campos.size(); ++c) item += (c ? "|" : "") + campos[c];
    itens[i] = item;
    // Updates all page rows of the document for this owner, so its pages share one order number
    // and the scanning query separates them by page.
    alterar("MontarGrupo", "UPDATE tab_documentos_digitalizados  SET dod_ordem = " + n(static_cast<int>(i)) +
                               " WHERE doc_codigo = " + campos[ciCodigo] + " AND dod_owner = " + dono);
  }
}

// The item fields of line i of the hidden list.
std::vector<std::string> camposLinha(int i) {
  const auto& itens = gloListaDocumentosPaginas.Linhas;
  // An index outside the list yields the fields of an empty entry instead of reading past the
  // vector.
  if (i < 0 || i >= static_cast<int>(itens.size())) return CamposItemDocumento("");
  return CamposItemDocumento(itens[static_cast<std::size_t>(i)]);
}

// Sets a box without its change handler.
void marcarSemEvento(QCheckBox* caixa, bool marcar) {
  // Without the block, toggled would run DocumentoChange, which asks the operator and writes to
  // the database. Restoring the previous state, not plain false, keeps a block set earlier in
  // force.
  const bool antes = caixa->blockSignals(true);
  caixa->setChecked(marcar);
  caixa->blockSignals(antes);
}

}  // namespace

QWidget* MontarGrupoPaginador(const TGrupo& /*Grupo*/, int /*Indice*/, QWidget* Container) {
  auto* grupo = new TGrupoPaginador(Container);
  try {
    grupo->setAutoFillBackground(true);
    QPalette paleta = grupo->palette();
    paleta.setColor(QPalette::Window, corDe(Container));
    grupo->setPalette(paleta);
    const QWidget* area = Container->parentWidget() ? Container->parentWidget() : Container;
    // The minimum leaves room for the keypad: placed at 600, 55 and sized 154 by 205, it ends at
    // 754, 260.
    grupo->setGeometry(0, 0, std::max(area->width(), 760), std::max(area->height(), 260));

    // A true result means there is no usable connection. The group is already a child of Container
    // and has to be deleted here, or it would stay behind in the container.
    if (VerificarConexao()) {
      delete grupo;
      return nullptr;
    }
    const std::string dono = DonoSQL();
    // The list must be filled and sorted before the loop below, which reads it by index and
    // creates the lines in that order.
    preencherListaPaginas(dono);
    ordenarListaPaginas(dono);

    QFont negrito = grupo->font();
    negrito.setBold(true);
    auto q = CriarQueryDB("qryPaginadorContagem");
    int topo = 5;
    const int quantidade = static_cast<int>(gloListaDocumentosPaginas.Linhas.size());
    for (int i = 0; i < quantidade; ++i) {
      const std::vector<std::string> campos = camposLinha(i);
      TGrupoPaginador::Linha linha;
      linha.Codigo = std::atoi(campos[ciCodigo].c_str());
      linha.Maximo = std::atoi(campos[ciMaximoPagina].c_str());
      linha.Obrigatorio = campos[ciObrigatorio] == "True";

      auto* caixa = new QCheckBox(grupo);
      // DocumentoChange ignores a box whose Tag is not 10.
      caixa->setProperty("Tag", 10);
      caixa->setGeometry(28, topo, 17, 22);
      consultar("MontarGrupo",
                "SELECT COUNT(*) total FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
                    " AND doc_codigo = " + campos[ciCodigo] + " AND dod_arquivo IS NOT NULL",
                *q);
      const int capturadas = q->isEmpty() ? 0 : inteiro(*q, "total");
      // A mandatory document without captured images is ticked and locked. Once at least one of
      // its pages has an image, the box starts unticked and enabled, so scanning again becomes the
      // operator's choice.
      const bool marcada = linha.Obrigatorio && capturadas == 0;
      caixa->setChecked(marcada);
      caixa->setEnabled(!marcada);
      // Brings the rows in line with the unticked box, so the scanning screen does not count these
      // pages as pending.
      if (!marcada)
        alterar("MontarGrupo", "UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE doc_codigo = " +
                                   campos[ciCodigo] + " AND dod_owner = " + dono);

      auto* edit = new ui::MaskEdit(grupo);
      edit->setEditMask(QStringLiteral("99;0;_"));
      edit->setMaxLength(2);
      edit->setProperty("Tag", i);
      edit->setGeometry(caixa->x() + caixa->width() + 3, topo + (caixa->height() - 21) / 2, 20, 21);
      consultar("MontarGrupo",
                "SELECT MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
                    " AND doc_codigo = " + campos[ciCodigo],
                *q);
      const int paginas = q->isEmpty() ? 0 : inteiro(*q, "qtd_paginas");
      QString contagem;
      // The edit shows two digits: 12 pages give "12", 3 pages on a ticked line give "03", and 3
      // pages on an unticked line give "00".
      if (paginas >= 10) {
        contagem = QString::number(paginas);
      } else if (paginas >= 1) {
        contagem = marcada ? QStringLiteral("0") + QString::number(paginas) : QStringLiteral("00");
      } else {
        contagem = QStringLiteral("00");
        // With no rows yet the tick is dropped, but a mandatory box stays disabled, and that is
        // what EditExitContagemPaginas later reads as mandatory.
        marcarSemEvento(caixa, false);
      }
      edit->setMaskedText(contagem);

      auto* rotulo = new QLabel(grupo);
      rotulo->setFont(negrito);
      rotulo->setAttribute(Qt::WA_TranslucentBackground);
      rotulo->setText(QString::fromStdString(campos[ciTitulo] + " (Max. " + campos[ciMaximoPagina] + ") - " +
                                             (linha.Obrigatorio ? "Obrigatório" : "Opcional")));
      rotulo->adjustSize();
      rotulo->move(edit->x() + edit->width() + 5, topo + (caixa->height() - rotulo->height()) / 2);

      linha.Caixa = caixa;
      linha.Quantidade = edit;
      linha.Rotulo = rotulo;
      grupo->Linhas.push_back(linha);

      // Connected after the box has its initial state, so building a line does not trigger the
      // question in DocumentoChange.
      QObject::connect(caixa, &QCheckBox::toggled, grupo, [grupo, i] { DocumentoChange(grupo, i); });
      // Leaving the edit runs EditExit, which hands a page-count edit to EditExitContagemPaginas.
      LigarEventosEdit(edit, evExit | evClick | evMouseActivate);
      topo += caixa->height() + 1;
    }

    grupo->Teclado = MontarTecladoNumerico(grupo, 600, 5 + 50);
    grupo->Teclado->setVisible(gloLayoutQuiosque);
    grupo->show();

    if (!grupo->Linhas.empty()) {
      // Treats the first line as if its edit had just been left: a mandatory document still at 00
      // is reported as soon as the screen appears, and missing rows are created.
      EditExitContagemPaginas(grupo, 0);
      grupo->Linhas.front().Quantidade->setFocus();
    }
  } catch (const os::ProcessEndRequested&) {
    // Passed on ahead of the general handler, so that a request to end the process is not reported
    // as a database failure.
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("MontarGrupo", e.what());
  }
  return grupo;
}

// Runs on each change of a box, by the operator or by EditExitContagemPaginas. Ticking asks for
// confirmation first, because it detaches the stored images of all the document's pages; unticking
// asks nothing and leaves the images in place.
void DocumentoChange(TGrupoPaginador* Grupo, int i) {
  if (!Grupo || i < 0 || i >= static_cast<int>(Grupo->Linhas.size())) return;
  TGrupoPaginador::Linha& linha = Grupo->Linhas[static_cast<std::size_t>(i)];
  if (linha.Caixa->property("Tag").toInt() != 10) return;
  const std::string codigo = n(linha.Codigo);
  try {
    if (linha.Caixa->isChecked()) {
      std::string resposta;
      MostraDialogo(nullptr, kCaptionAtencao,
                    "Caso exista(m), a(s) imagem(ns) associada ao documento \"" + linha.Rotulo->text().toStdString() +
                        "\" será(ão) excluída(s). Confirmar ação?",
                    {bdSim, bdNao}, idPergunta, resposta);
      if (resposta == "mrYes") {
        // A ticked document needs at least one page, so 00 becomes 01, while a count already typed
        // is kept.
        if (linha.Quantidade->maskedText().toInt() == 0) linha.Quantidade->setMaskedText(QStringLiteral("01"));
        if (!VerificarConexao()) {
          alterar("DocumentoChange",
                  "UPDATE tab_documentos_digitalizados SET dod_digitalizar = True, dod_arquivo = null WHERE "
                  "doc_codigo = " +
                      codigo + " AND dod_owner = " + DonoSQL());
        }
        // After confirmation a mandatory box is locked and can no longer be unticked; an optional
        // one stays free.
        linha.Caixa->setEnabled(!linha.Obrigatorio);
      } else {
        // Declined: the box goes back to what the page rows say (not to be scanned).
        marcarSemEvento(linha.Caixa, false);
      }
    } else {
      linha.Quantidade->setMaskedText(QStringLiteral("00"));
      if (!VerificarConexao())
        alterar("DocumentoChange", "UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE doc_codigo = " +
                                       codigo + " AND dod_owner = " + DonoSQL());
    }
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("DocumentoChange", e.what());
  }
  // The focus goes to the count after both outcomes. Leaving that edit then runs
  // EditExitContagemPaginas, which creates the rows for the number shown.
  linha.Quantidade->setFocus();
}

// Checks the number typed on line i, brings the box into agreement with it and then adjusts the
// page rows. A refused or declined number returns before the rows are touched.
void EditExitContagemPaginas(TGrupoPaginador* Grupo, int i) {
  if (!Grupo || i < 0 || i >= static_cast<int>(Grupo->Linhas.size())) return;
  TGrupoPaginador::Linha& linha = Grupo->Linhas[static_cast<std::size_t>(i)];
  ui::MaskEdit* edit = linha.Quantidade;
  const std::vector<std::string> campos = camposLinha(i);
  const int maximo = std::atoi(campos[ciMaximoPagina].c_str());
  // Selecting the whole text lets the next key replace the refused number.
  const auto recusar = [edit](const std::string& texto) {
    mensagem(texto);
    edit->setFocus();
    edit->selectAll();
  };

  if (edit->maskedText().trimmed().isEmpty()) edit->setMaskedText(QStringLiteral("00"));
  const int numero = edit->maskedText().trimmed().toInt();
  if (numero != 0) {
    if (linha.Caixa->isEnabled() && !linha.Caixa->isChecked()) {
      linha.Caixa->setChecked(true);  // runs DocumentoChange, which asks before it clears images
      // setChecked runs DocumentoChange before it returns, so an unticked box here means the
      // operator declined; the count goes back to 00 and the rows stay unchanged.
      if (!linha.Caixa->isChecked()) {
        edit->setMaskedText(QStringLiteral("00"));
        return;
      }
    }
    // With a maximum of 4, 4 passes and 5 is refused.
    if (maximo < numero) {
      recusar("Quantidade de páginas à digitalizar deve ser maior que 0 e menor ou igual a " + n(maximo) + "!");
      return;
    }
  } else {
    // A disabled box marks a mandatory document still to be scanned, so zero is refused. On an
    // enabled line zero is valid and takes the tick away.
    if (!linha.Caixa->isEnabled()) {
      recusar("Documento obrigatório, quantidade de páginas à digitalizar deve ser maior que 0 e menor ou igual a " +
              n(maximo) + "!");
      return;
    }
    if (linha.Caixa->isChecked()) linha.Caixa->setChecked(false);  // runs DocumentoChange
  }
  if (numero < 10 && edit->maskedText().trimmed().size() == 1) edit->setMaskedText(QStringLiteral("0") + QString::number(numero));

  try {
    if (VerificarConexao()) return;
    const std::string dono = DonoSQL();
    const std::string codigo = campos[ciCodigo];
    auto q = CriarQueryDB("qryContagemPaginas");
    consultar("EditExit",
              "SELECT MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
                  " AND doc_codigo = " + codigo,
              *q);
    // The highest page number stands for the number of pages, so pages are expected to run from 1
    // without gaps.
    int maior = q->isEmpty() ? 0 : inteiro(*q, "qtd_paginas");
    // Highest page 1 and number 3 insert pages 2 and 3, reading the highest page again after each
    // insert. The passo limit ends the loop even if that value does not rise.
    if (maior < numero) {
      // One page at a time, never more inserts than the count asks for.
      for (int passo = 0; maior < numero && passo < numero; ++passo) {
        std::string valores;
        // The fields from ciResolucao to ciOrdem are appended in index order, so those constants
        // must follow the same order as the columns from dod_resolucao to dod_ordem below. atoi
        // turns a blank field into 0, which keeps the statement well formed.
        for (int c = ciResolucao; c <= ciOrdem; ++c) valores += ", " + n(std::atoi(campos[static_cast<std::size_t>(c)].c_str()));
        alterar("EditExit",
                "INSERT INTO tab_documentos_digitalizados(doc_codigo,dod_pagina,dod_extencao,dod_owner,dod_digitalizar,"
                "dod_resolucao,dod_tipo,dod_qualidadejpeg,dod_compressao,dod_sensibilidade,dod_intensidader,"
                "dod_intensidadeg,dod_intensidadeb,dod_ordem) VALUES(" +
                    codigo + "," + n(maior + 1) + "," + TextoSQL(minusculas(campos[ciExtensao])) + "," + dono +
                    ",True" + valores + ")");
        // If the connection drops midway, the pages inserted so far remain, and the next exit from
        // the edit continues after the highest of them.
        if (VerificarConexao()) return;
        consultar("EditExit",
                  "SELECT dod_extencao, MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE "
                  "dod_owner = " +
                      dono + " AND doc_codigo = " + codigo + " GROUP BY dod_extencao",
                  *q);
        maior = q->isEmpty() ? maior + 1 : inteiro(*q, "qtd_paginas");
      }
    } else if (maior > numero) {
      // Pages with an image survive a lower count: with number 1, page 2 empty and page 3
      // captured, page 2 goes and page 3 stays. Number 0 removes all rows without an image.
      alterar("EditExit", "DELETE FROM tab_documentos_digitalizados WHERE doc_codigo = " + codigo +
                              " AND dod_owner = " + dono + " AND dod_pagina > " + n(numero) + " AND dod_arquivo is null");
    }
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("EditExit", e.what());
  }
}

// ---- Scanning screen ----------------------------------------------------------------------------

TGrupoDigitalizador::TGrupoDigitalizador(QWidget* Pai) : QWidget(Pai) {}
TGrupoDigitalizador::~TGrupoDigitalizador() = default;

// The preview's hint doubles as the path of the page on display. It is empty when no preview was
// created, as on stations that get the reserve view.
std::string TGrupoDigitalizador::ArquivoPreview() const {
  return imgPreview ? imgPreview->hint().toStdString() : std::string();
}

// recNo counts from 1 and the result from 0, so the first row gives 0; -1 means there is no
// current row.
int TGrupoDigitalizador::PaginaAtual() const { return Paginas && !Paginas->eof() ? Paginas->recNo() - 1 : -1; }

int TGrupoDigitalizador::QuantidadePaginas() const { return Paginas ? Paginas->recordCount() : 0; }

namespace {

// Shows the current row's page in the preview, or clears it when the row has no image.
void mostrarPaginaAtual(TGrupoDigitalizador* g, bool usarArquivoExistente) {
  // Needs the cursor on a row. The builder tests eof before calling, and PaginaClick stops at the
  // first and last row.
  engine::Query& q = *g->Paginas;
  g->lblPagina->setText(QString::fromStdString(textoPagina(q)));
  g->btnAnterior->setEnabled(q.recNo() > 1);
  g->btnProxima->setEnabled(q.recNo() < q.recordCount());
  if (!linhaTemImagem(q)) {
    // The caption is more than a label: PaginaClick decides by it what to do, so the texts in both
    // places must match exactly.
    g->btnDigitalizar->setText(QStringLiteral("&Digitalizar"));
    g->imgPreview->clear();
    g->imgPreview->unsetCursor();
    g->CliqueAtivo = false;
    return;
  }
  g->btnDigitalizar->setText(QStringLiteral("&Redigitalizar"));
  const std::string arquivo = arquivoDaLinha(q);
  std::error_code ec;
  // The builder passes false to fetch the stored page even if an older working file exists; moving
  // between pages passes true and reuses the file. The error_code form of exists does not throw,
  // and an error there leads to a fetch.
  if (!usarArquivoExistente || !std::filesystem::exists(arquivo, ec)) {
    std::string r;
    RecuperarPagina(inteiro(q, "doc_codigo"), inteiro(q, "dod_pagina"), texto(q, "dod_owner"), arquivo, r);
    if (r != "True") FalhaFatalBancoAssistente("PaginaClick", r);
  }
  std::string erro;
  const QImage imagem = CarregarPaginaCifrada(arquivo, &erro);
  // An image that cannot be read is logged and not fatal: the preview gets the null image and the
  // click on it stays off.
  if (imagem.isNull()) SalvarLog("PaginaClick", gloArquivoLog, erro);
  g->imgPreview->setImage(imagem);
  g->imgPreview->setHint(QString::fromStdString(arquivo));
  g->imgPreview->setCursor(Qt::PointingHandCursor);
  g->CliqueAtivo = !imagem.isNull();
}

}  // namespace

QWidget* MontarGrupoDigitalizador(const TGrupo& /*Grupo*/, int /*Indice*/, QWidget* Container) {
  try {
    if (VerificarConexao()) return nullptr;
    const std::string dono = DonoSQL();
    auto pendentes = CriarQueryDB("qryDigitalizadorPendentes");
    consultar("MontarGrupo", QString::fromLatin1(kSqlPaginasPendentes).arg(QString::fromStdString(dono)).toStdString(),
              *pendentes);
    // With nothing left to scan, a move by Next or Back is repeated so that the wizard passes over
    // this screen. Reached through another button, the screen is built anyway.
    if (pendentes->isEmpty() && (gloBotaoAcionado == "btnAvancar" || gloBotaoAcionado == "btnVoltar")) {
      Rotinas().RepetirUltimoMovimento(false);
      return nullptr;
    }

    gloContadorPagina = 0;
    auto* g = new TGrupoDigitalizador(Container);
    g->setAutoFillBackground(true);
    QPalette paleta = g->palette();
    paleta.setColor(QPalette::Window, corDe(Container));
    g->setPalette(paleta);
    const QWidget* area = Container->parentWidget() ? Container->parentWidget() : Container;
    // The minimum holds the controls: they start at x 225, the buttons end at 225 + 90 + 151 =
    // 466, and the scan button ends at 155 + 25 + 25 = 205.
    g->setGeometry(0, 0, std::max(area->width(), 560), std::max(area->height(), 240));

    g->Paginas = CriarQueryDB("qryDigitalizadorPaginas");
    consultar("MontarGrupo", sqlPaginas(dono, gloEstacaoIsolada), *g->Paginas);
    g->Paginas->first();

    // Other stations get the reserve view with advancing barred. The preview and buttons are not
    // created on this path, so ArquivoPreview and ImagemClick test imgPreview first.
    if (!gloEstacaoIsolada) {
      Rotinas().MontarVisaoReserva(g);
      gloPermiteAvancar = false;
      return g;
    }

    g->imgPreview = new ui::ImageView(g);
    g->imgPreview->setObjectName(QStringLiteral("imgPreview"));
    g->imgPreview->setGeometry(5, 5, 210, g->height() - 10);
    g->imgPreview->setBackground(corDe(Container));

    g->lblPagina = new QLabel(g);
    g->lblPagina->setObjectName(QStringLiteral("lblPagina"));
    QFont negrito = g->lblPagina->font();
    negrito.setBold(true);
    g->lblPagina->setFont(negrito);
    g->lblPagina->setWordWrap(true);
    g->lblPagina->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int esquerda = g->imgPreview->x() + g->imgPreview->width() + 10;
    g->lblPagina->setGeometry(esquerda, 5, std::max(g->width() - esquerda - 20, 50), 50);

    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    const int topo = g->lblPagina->y() + g->lblPagina->height() + 100;
    // The scan button is the panel's third control (the screen validation puts the focus on it).
    g->btnDigitalizar = new QPushButton(QStringLiteral("&Digitalizar"), g);
    g->btnDigitalizar->setObjectName(QStringLiteral("btnDigitalizar"));
    g->btnDigitalizar->setGeometry(esquerda + 90, topo + 25, 75 + 75 + 1, 25);
    glifo(g->btnDigitalizar, zlt02, "SCANNER16_HD");
    g->btnAnterior = new QPushButton(QStringLiteral("A&nterior"), g);
    g->btnAnterior->setObjectName(QStringLiteral("btnAnterior"));
    g->btnAnterior->setGeometry(esquerda + 90, topo, 75, 25);
    g->btnAnterior->setLayoutDirection(Qt::RightToLeft);  // text left of the glyph
    glifo(g->btnAnterior, zlt02, "ARROWLEFT_GREEN16_HD");
    g->btnProxima = new QPushButton(QStringLiteral("&Próxima"), g);
    g->btnProxima->setObjectName(QStringLiteral("btnProxima"));
    g->btnProxima->setGeometry(g->btnAnterior->x() + 75 + 1, topo, 75, 25);
    glifo(g->btnProxima, zlt02, "ARROWRIGHT_GREEN16_HD");

    // One handler serves the three buttons and tells them apart by caption.
    for (QPushButton* b : {g->btnAnterior, g->btnProxima, g->btnDigitalizar})
      QObject::connect(b, &QPushButton::clicked, g, [g, b] { PaginaClick(g, b); });
    QObject::connect(g->imgPreview, &ui::ImageView::clicked, g, [g] {
      if (g->CliqueAtivo) ImagemClick(g);
    });

    if (!g->Paginas->eof()) {
      mostrarPaginaAtual(g, false);
    } else {
      // Without rows the arrows are off, and a click on the scan button ends at the eof test in
      // PaginaClick.
      g->btnAnterior->setEnabled(false);
      g->btnProxima->setEnabled(false);
    }
    return g;
  } catch (const os::ProcessEndRequested&) {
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
    if (legenda == QStringLiteral("&Próxima") || legenda == QStringLiteral("A&nterior")) {
      if (legenda == QStringLiteral("&Próxima")) {
        // Stopping on the last row keeps the cursor from reaching eof, where there would be no
        // page to show.
        if (q.recNo() >= q.recordCount()) return;
        q.next();
      } else {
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
      // Next, Back and the whole panel stay disabled during the scan, so the screen cannot be left
      // and a second scan cannot start. Each normal way out below has to enable again what
      // applies.
      visao->HabilitarAvancar(false);
      visao->HabilitarVoltar(false);
    }
    g->setEnabled(false);
    g->imgPreview->clear();
    g->CliqueAtivo = false;

    // Copied out now because the rerun further down replaces the rows; linha is what finds the
    // same page again.
    const int codigo = inteiro(q, "doc_codigo");
    const int pagina = inteiro(q, "dod_pagina");
    const std::string dono = texto(q, "dod_owner");
    const std::string arquivo = arquivoDaLinha(q);
    const int linha = q.recNo();
    std::string r;
    Digitalizar(gloScanner, gloArquivoLog, arquivo, inteiro(q, "dod_resolucao"), inteiro(q, "dod_tipo"),
                inteiro(q, "dod_qualidadejpeg"), inteiro(q, "dod_compressao"), r);
    // After a failed scan the reason is shown and Back works again, but Next stays disabled. The
    // cursor has not moved, so the same button retries the same page.
    if (r != "True") {
      mensagem(r);
      if (visao) visao->HabilitarVoltar(true);
      g->setEnabled(true);
      return;
    }

    std::string erro;
    // The fresh scan is read with the plain loader before GuardarPagina receives the file; pages
    // shown later from a working file go through CarregarPaginaCifrada.
    const QImage imagem = imaging::LoadImage(arquivo, &erro);
    g->imgPreview->setImage(imagem);
    g->imgPreview->setHint(QString::fromStdString(arquivo));
    GuardarPagina(codigo, pagina, dono, arquivo, r);
    if (r != "True") FalhaFatalBancoAssistente("PaginaClick", r);

    ReconectarServidorDB();
    // Rerun so that the cursor sees the stored image. Passing true keeps the page just scanned in
    // the result even if it is no longer marked for scanning, so its row number still fits.
    consultar("PaginaClick", sqlPaginas(DonoSQL(), true), q);
    irParaLinha(q, linha);
    g->btnDigitalizar->setText(QStringLiteral("&Redigitalizar"));
    g->setEnabled(true);
    g->imgPreview->setCursor(Qt::PointingHandCursor);
    // Set even if the scan could not be displayed; ImagemClick checks hasImage itself and then
    // opens nothing.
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
  // Covers a panel without a preview and a page without an image, so the viewer is not opened on
  // an empty path.
  if (!g || !g->imgPreview || !g->imgPreview->hasImage()) return;
  AbrirVisualizacao(formularioPrincipal(g), g->ArquivoPreview(), nullptr);
}
