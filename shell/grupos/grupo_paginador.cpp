/*
 * Builds the page-count screen, one row per document with a tick box, a two-digit count and a
 * label, plus an on-screen keypad. The tick box and the count drive each other: leaving the count
 * can tick or clear the box, and a change of the box rewrites the count. Both handlers find their
 * row by its index in Linhas, which follows the order of the rows AbrirContagemPaginas returned.
 * Counts that pass the exit check go on to AjustarPaginasContagem.
 */
#include "shell/grupos/grupo_paginador.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <string>

#include "foundation/untDialog.h"
#include "platform/os/process_end.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/grupos/apoio_grupos.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/grupos/montar_grupo.h"
#include "workflow/contagem_paginas.h"
#include "workflow/lista_documentos.h"
#include "workflow/parametros.h"

// ---- Keypad -------------------------------------------------------------------------------------

QWidget* MontarTecladoNumerico(QWidget* Pai, int Left, int Top) {
  auto* painel = new QWidget(Pai);
  painel->setObjectName(QStringLiteral("pnlTeclado"));
  painel->setGeometry(Left, Top, 154, 205);
  // Tag -1 is BackSpace and -2 an empty cell, because BackSpace covers two columns (50 + 1 + 50 =
  // 101). Keys sit 51 apart: 6, in row 1 and column 2, lands at x = 103, y = 52.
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

// Turns a keypad click into a key press and release for the focused control. It relies on the
// buttons refusing focus, since otherwise the button itself would be the target. sendEvent
// delivers before it returns, so the events can live on the stack.
void TecladoClick(int Tag) {
  QWidget* alvo = QApplication::focusWidget();
  if (!alvo) return;
  int tecla = 0;
  QString texto;
  if (Tag >= 0 && Tag <= 9) {
    // The Qt digit codes are consecutive, so Tag 7 gives Qt::Key_7.
    tecla = Qt::Key_0 + Tag;
    texto = QString::number(Tag);
  } else if (Tag == -1) {
    tecla = Qt::Key_Backspace;
  } else {
    return;
  }
  QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::KeypadModifier, texto);
  QApplication::sendEvent(alvo, &pressiona);
  QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::KeypadModifier, texto);
  QApplication::sendEvent(alvo, &solta);
}

// ---- Page-count screen --------------------------------------------------------------------------

TGrupoPaginador::TGrupoPaginador(QWidget* Pai) : QWidget(Pai) {}

namespace {

// Sets a box without its change handler.
void marcarSemEvento(QCheckBox* caixa, bool marcar) {
  // The previous blocking state is put back rather than simply cleared, so a caller that had
  // already blocked the box keeps it blocked.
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
    paleta.setColor(QPalette::Window, CorDeFundo(Container));
    grupo->setPalette(paleta);
    const QWidget* area = Container->parentWidget() ? Container->parentWidget() : Container;
    // Wide enough for the keypad when the kiosk layout shows it; otherwise the visible area.
    grupo->setGeometry(0, 0, gloLayoutQuiosque ? std::max(area->width(), 760) : area->width(),
                       std::max(area->height(), 260));

    const ContagemPaginas contagem = AbrirContagemPaginas();
    if (contagem.Abandonado) {
      delete grupo;
      return nullptr;
    }

    QFont negrito = grupo->font();
    negrito.setBold(true);
    int topo = 5;
    for (int i = 0; i < static_cast<int>(contagem.Linhas.size()); ++i) {
      const LinhaContagemPaginas& documento = contagem.Linhas[static_cast<std::size_t>(i)];
      TGrupoPaginador::Linha linha;
      linha.Codigo = documento.Codigo;
      linha.Maximo = documento.Maximo;
      linha.Obrigatorio = documento.Obrigatorio;

      auto* caixa = new QCheckBox(grupo);
      // DocumentoChange ignores a box whose Tag is not 10.
      caixa->setProperty("Tag", 10);
      caixa->setGeometry(28, topo, 17, 22);
      const bool marcada = documento.Marcada;
      // Set before the toggled signal is connected, so loading asks the operator nothing. A box
      // loaded as ticked is disabled, and EditExitContagemPaginas takes a disabled box to mean
      // that zero pages is not allowed.
      caixa->setChecked(marcada);
      caixa->setEnabled(!marcada);

      auto* edit = new ui::MaskEdit(grupo);
      edit->setEditMask(QStringLiteral("99;0;_"));
      edit->setMaxLength(2);
      edit->setProperty("Tag", i);
      edit->setGeometry(caixa->x() + caixa->width() + 3, topo + (caixa->height() - 21) / 2, 20, 21);
      const int paginas = documento.Paginas;
      QString texto;
      // 12 pages show as "12" whether ticked or not; 3 show as "03" when ticked and "00" when not.
      // With no pages the box is cleared too, but it stays disabled if the row came ticked.
      if (paginas >= 10) {
        texto = QString::number(paginas);
      } else if (paginas >= 1) {
        texto = marcada ? QStringLiteral("0") + QString::number(paginas) : QStringLiteral("00");
      } else {
        texto = QStringLiteral("00");
        marcarSemEvento(caixa, false);
      }
      edit->setMaskedText(texto);

      auto* rotulo = new QLabel(grupo);
      rotulo->setFont(negrito);
      rotulo->setAttribute(Qt::WA_TranslucentBackground);
      rotulo->setText(QString::fromStdString(documento.Titulo + " (Max. " + std::to_string(documento.Maximo) +
                                             ") - " + (linha.Obrigatorio ? "Obrigatório" : "Opcional")));
      rotulo->adjustSize();
      rotulo->move(edit->x() + edit->width() + 5, topo + (caixa->height() - rotulo->height()) / 2);

      linha.Caixa = caixa;
      linha.Quantidade = edit;
      linha.Rotulo = rotulo;
      grupo->Linhas.push_back(linha);

      // Captures the index, not a reference to the row, because push_back may move the elements of
      // Linhas as it grows.
      QObject::connect(caixa, &QCheckBox::toggled, grupo, [grupo, i] { DocumentoChange(grupo, i); });
      // Leaving the edit runs EditExit, which hands a page-count edit to EditExitContagemPaginas.
      LigarEventosEdit(edit, evExit | evClick | evMouseActivate);
      // Rows are 23 apart: 5, 28, 51 and so on.
      topo += caixa->height() + 1;
    }

    grupo->Teclado = MontarTecladoNumerico(grupo, 600, 5 + 50);
    grupo->Teclado->setVisible(gloLayoutQuiosque);
    grupo->show();

    if (!grupo->Linhas.empty()) {
      // Runs the first row through the same check as when the operator leaves it; Linhas must be
      // filled by then.
      EditExitContagemPaginas(grupo, 0);
      grupo->Linhas.front().Quantidade->setFocus();
    }
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("MontarGrupo", e.what());
  }
  return grupo;
}

// Reacts to a box changed by the operator or by EditExitContagemPaginas. Ticking asks for
// confirmation: yes raises a zero count to "01" and marks the document for scanning, no clears the
// box again. Unticking sets the count to "00" and dismisses the document without asking. Focus
// ends on the count either way, so leaving it later runs the exit check.
void DocumentoChange(TGrupoPaginador* Grupo, int i) {
  if (!Grupo || i < 0 || i >= static_cast<int>(Grupo->Linhas.size())) return;
  TGrupoPaginador::Linha& linha = Grupo->Linhas[static_cast<std::size_t>(i)];
  if (linha.Caixa->property("Tag").toInt() != 10) return;
  try {
    if (linha.Caixa->isChecked()) {
      std::string resposta;
      MostraDialogo(nullptr, kCaptionAtencao,
                    "Caso exista(m), a(s) imagem(ns) associada ao documento \"" + linha.Rotulo->text().toStdString() +
                        "\" será(ão) excluída(s). Confirmar ação?",
                    {bdSim, bdNao}, idPergunta, resposta);
      if (resposta == "mrYes") {
        if (linha.Quantidade->maskedText().toInt() == 0) linha.Quantidade->setMaskedText(QStringLiteral("01"));
        DigitalizarDocumentoContagem(linha.Codigo);
        // Once confirmed, a mandatory document can no longer be unticked, and a zero count is
        // refused from then on.
        linha.Caixa->setEnabled(!linha.Obrigatorio);
      } else {
        // Declined: the box goes back to what the page rows say (not to be scanned).
        marcarSemEvento(linha.Caixa, false);
      }
    } else {
      linha.Quantidade->setMaskedText(QStringLiteral("00"));
      DispensarDocumentoContagem(linha.Codigo);
    }
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("DocumentoChange", e.what());
  }
  linha.Quantidade->setFocus();
}

// Checks a count when its edit is left and brings the box into line with it. With Maximo 5, typing
// 3 beside an unticked box ticks it and asks; yes stores 3 and shows "03", no puts back "00" and
// stores nothing. Typing 7 is refused with the text selected again, and the stored count is not
// touched.
void EditExitContagemPaginas(TGrupoPaginador* Grupo, int i) {
  if (!Grupo || i < 0 || i >= static_cast<int>(Grupo->Linhas.size())) return;
  TGrupoPaginador::Linha& linha = Grupo->Linhas[static_cast<std::size_t>(i)];
  ui::MaskEdit* edit = linha.Quantidade;
  const int maximo = linha.Maximo;
  const auto recusar = [edit](const std::string& texto) {
    AvisarAssistente(texto);
    edit->setFocus();
    edit->selectAll();
  };

  // An empty edit counts as zero and takes the zero branch below.
  if (edit->maskedText().trimmed().isEmpty()) edit->setMaskedText(QStringLiteral("00"));
  const int numero = edit->maskedText().trimmed().toInt();
  if (numero != 0) {
    if (linha.Caixa->isEnabled() && !linha.Caixa->isChecked()) {
      linha.Caixa->setChecked(true);  // runs DocumentoChange, which asks before it clears images
      // The handler has already finished when setChecked returns, so the box now holds the
      // operator's answer.
      if (!linha.Caixa->isChecked()) {
        edit->setMaskedText(QStringLiteral("00"));
        return;
      }
    }
    if (maximo < numero) {
      recusar("Quantidade de páginas à digitalizar deve ser maior que 0 e menor ou igual a " + std::to_string(maximo) +
              "!");
      return;
    }
  } else {
    // A disabled box marks a document that must be scanned, so zero sends the operator back to the
    // edit.
    if (!linha.Caixa->isEnabled()) {
      recusar("Documento obrigatório, quantidade de páginas à digitalizar deve ser maior que 0 e menor ou igual a " +
              std::to_string(maximo) + "!");
      return;
    }
    if (linha.Caixa->isChecked()) linha.Caixa->setChecked(false);  // runs DocumentoChange
  }
  if (numero < 10 && edit->maskedText().trimmed().size() == 1)
    edit->setMaskedText(QStringLiteral("0") + QString::number(numero));

  try {
    // Takes the row's position rather than its Codigo, so Linhas must keep the order in which the
    // rows were loaded.
    AjustarPaginasContagem(i, numero);
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("EditExit", e.what());
  }
}

void InstalarGrupoPaginador() { gloConstrutoresGrupo()["PAGINADOR"] = MontarGrupoPaginador; }
