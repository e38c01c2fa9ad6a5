/*
 * Fills a read-only text box with the lines that opening the request yields, and registers one
 * builder for both document-list types. The box exists before the request is opened, so an
 * abandoned request has to dispose of it and answer nullptr. Otherwise the lines are shown, and
 * the result or the group type decides whether the Repetir callback runs, before or after
 * formatting.
 */
#include "shell/grupos/grupo_lista_documentos.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cctype>

#include "foundation/texto.h"
#include "shell/botoes_assistente.h"
#include "shell/grupos/montar_grupo.h"
#include "workflow/atendimento.h"
#include "workflow/telas.h"

namespace {

// The block is selected first because both merges act on the selection; without it the letters
// already there would keep their format. The cursor keeps that selection, so the caller passes a
// separate one for each block.
void formatarBloco(QTextCursor& cursor, int tamanho, Qt::Alignment alinhamento) {
  QTextCharFormat letra;
  letra.setFontWeight(QFont::Bold);
  letra.setFontPointSize(tamanho);
  cursor.select(QTextCursor::BlockUnderCursor);
  cursor.mergeCharFormat(letra);
  QTextBlockFormat bloco;
  bloco.setAlignment(alinhamento);
  cursor.mergeBlockFormat(bloco);
}

}  // namespace

QWidget* MontarGrupoListaDocumentos(const TGrupo& Grupo, int /*Indice*/, QWidget* Container,
                                    const RepetirMovimento& Repetir) {
  auto* lista = new QTextEdit(Container);
  lista->setReadOnly(true);
  lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lista->setLineWrapMode(QTextEdit::NoWrap);
  lista->setFrameShape(QFrame::NoFrame);
  lista->setFocusPolicy(Qt::NoFocus);
  lista->setAutoFillBackground(true);
  QPalette paleta = lista->palette();
  paleta.setColor(QPalette::Base, Container->palette().color(QPalette::Window));
  lista->setPalette(paleta);
  const QWidget* area = Container->parentWidget() ? Container->parentWidget() : Container;
  lista->setGeometry(0, 0, area->width(), area->height());

  const ResultadoListaDocumentos r = atendimentoAtual.AbrirPedido(Grupo);
  if (r.Abandonado) {
    lista->deleteLater();
    return nullptr;
  }
  QStringList linhas;
  for (const std::string& l : r.Linhas) linhas << QString::fromStdString(l);
  lista->setPlainText(linhas.join(QLatin1Char('\n')));

  // Leaves before wrapping and formatting, but still hands the filled list back to the caller.
  if (r.RepetirMovimento) {
    Repetir(true);
    return lista;
  }

  lista->setLineWrapMode(QTextEdit::WidgetWidth);
  QTextCursor cursor(lista->document());
  for (QTextBlock b = lista->document()->begin(); b.isValid(); b = b.next()) {
    QTextCursor c(b);
    if (b.blockNumber() == 0)
      formatarBloco(c, 10, Qt::AlignHCenter);
    else
      formatarBloco(c, 8, Qt::AlignLeft);
  }
  // Back to the start, so the view opens on the title.
  cursor.movePosition(QTextCursor::Start);
  lista->setTextCursor(cursor);

  if (MaiusculasAscii(Grupo.Tipo) == "LISTMASSA") Repetir(true);
  return lista;
}

void InstalarGrupoListaDocumentos(RepetirMovimento Repetir) {
  auto& construtores = gloConstrutoresGrupo();
  // The lambda owns its copy of the callback, which therefore outlives this call.
  const ConstrutorGrupo construtor = [Repetir = std::move(Repetir)](const TGrupo& Grupo, int Indice,
                                                                   QWidget* Container) {
    return MontarGrupoListaDocumentos(Grupo, Indice, Container, Repetir);
  };
  construtores["LISTDOC"] = construtor;
  construtores["LISTMASSA"] = construtor;
}
