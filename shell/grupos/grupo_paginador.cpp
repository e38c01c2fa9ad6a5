#include "shell/grupos/grupo_paginador.h"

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
#include "foundation/texto.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"
#include "platform/os/process_end.h"
#include "platform/ui/image_view.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/grupos/apoio_grupos.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/grupos/montar_grupo.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/documento_historico.h"
#include "workflow/lista_documentos.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/parametros.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

// ---- Keypad -------------------------------------------------------------------------------------

QWidget* MontarTecladoNumerico(QWidget* Pai, int Left, int Top) {
  auto* painel = new QWidget(Pai);
  painel->setObjectName(QStringLiteral("pnlTeclado"));
  painel->setGeometry(Left, Top, 154, 205);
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
  QWidget* alvo = QApplication::focusWidget();
  if (!alvo) return;
  int tecla = 0;
  QString texto;
  if (Tag >= 0 && Tag <= 9) {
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

// The hidden list filled from the chosen options, or from this station's page rows for the
// operation types "C" and "CP".
void preencherListaPaginas(const std::string& dono) {
  ListaDocumentos& lista = gloListaDocumentosPaginas;
  lista = {FormaListaDocumentos::Itens, {}};
  if (gloTipoOperacao != "C" && gloTipoOperacao != "CP") {
    ParaCadaOpcaoEscolhida([&lista](const TTela&, const TGrupo&, const TOpcao& o) {
      for (const TDocumento& d : o.Documentos) AplicarDocumento(d, lista);
    });
    return;
  }
  auto q = CriarQueryDB("qryPaginadorLinhas");
  ConsultarBancoAssistente(
      "MontarGrupo",
      "SELECT a.doc_codigo, b.doc_titulo, a.dod_digitalizar, b.doc_maximopagina, a.dod_extencao, "
      "a.dod_resolucao, a.dod_tipo, a.dod_qualidadejpeg, a.dod_compressao, a.dod_sensibilidade, "
      "a.dod_intensidader, a.dod_intensidadeg, a.dod_intensidadeb FROM tab_documentos_digitalizados a, "
      "tab_documentos b WHERE a.doc_codigo = b.doc_codigo AND a.dod_owner = " +
          dono + " ORDER BY a.dod_ordem, a.dod_pagina",
      *q);
  int ordem = 0;
  for (q->first(); !q->eof(); q->next()) {
    TDocumento d;
    d.Codigo = InteiroCampo(*q, "doc_codigo");
    d.Titulo = TextoCampo(*q, "doc_titulo");
    d.MaximoPagina = InteiroCampo(*q, "doc_maximopagina");
    d.Pro.Obrigatorio = q->fieldByName("dod_digitalizar").asBoolean();
    d.Pro.Extensao = TextoCampo(*q, "dod_extencao");
    d.Pro.ResolucaoDpi = InteiroCampo(*q, "dod_resolucao");
    d.Pro.Tipo = InteiroCampo(*q, "dod_tipo");
    d.Pro.QualidadeJpeg = InteiroCampo(*q, "dod_qualidadejpeg");
    d.Pro.Compressao = InteiroCampo(*q, "dod_compressao");
    d.Pro.Sensibilidade = InteiroCampo(*q, "dod_sensibilidade");
    d.Pro.IntensidadeR = InteiroCampo(*q, "dod_intensidader");
    d.Pro.IntensidadeG = InteiroCampo(*q, "dod_intensidadeg");
    d.Pro.IntensidadeB = InteiroCampo(*q, "dod_intensidadeb");
    lista.Linhas.push_back(ItemDocumento(d, ordem++));
  }
}

// Sorts the list by title (a first "Foto" line stays first), renumbers it and writes the order.
void ordenarListaPaginas(const std::string& dono) {
  auto& itens = gloListaDocumentosPaginas.Linhas;
  if (!gloDocDigOrdem || itens.size() <= 1) return;
  const auto titulo = [](const std::string& item) { return CamposItemDocumento(item)[ciTitulo]; };
  const auto inicio = itens.begin() + (titulo(itens.front()) == "Foto" ? 1 : 0);
  std::stable_sort(inicio, itens.end(),
                   [&](const std::string& a, const std::string& b) { return titulo(a) < titulo(b); });
  for (std::size_t i = 0; i < itens.size(); ++i) {
    std::vector<std::string> campos = CamposItemDocumento(itens[i]);
    campos[ciOrdem] = std::to_string(static_cast<int>(i));
    std::string item;
    for (std::size_t c = 0; c < campos.size(); ++c) item += (c ? "|" : "") + campos[c];
    itens[i] = item;
    AlterarBancoAssistente(
        "MontarGrupo", "UPDATE tab_documentos_digitalizados  SET dod_ordem = " + std::to_string(static_cast<int>(i)) +
                           " WHERE doc_codigo = " + campos[ciCodigo] + " AND dod_owner = " + dono);
  }
}

// The item fields of line i of the hidden list.
std::vector<std::string> camposLinha(int i) {
  const auto& itens = gloListaDocumentosPaginas.Linhas;
  if (i < 0 || i >= static_cast<int>(itens.size())) return CamposItemDocumento("");
  return CamposItemDocumento(itens[static_cast<std::size_t>(i)]);
}

// Sets a box without its change handler.
void marcarSemEvento(QCheckBox* caixa, bool marcar) {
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

    if (VerificarConexao()) {
      delete grupo;
      return nullptr;
    }
    const std::string dono = DonoSQL();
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
      caixa->setProperty("Tag", 10);
      caixa->setGeometry(28, topo, 17, 22);
      ConsultarBancoAssistente("MontarGrupo",
                               "SELECT COUNT(*) total FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
                                   " AND doc_codigo = " + campos[ciCodigo] + " AND dod_arquivo IS NOT NULL",
                               *q);
      const int capturadas = q->isEmpty() ? 0 : InteiroCampo(*q, "total");
      const bool marcada = linha.Obrigatorio && capturadas == 0;
      caixa->setChecked(marcada);
      caixa->setEnabled(!marcada);
      if (!marcada)
        AlterarBancoAssistente("MontarGrupo",
                               "UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE doc_codigo = " +
                                   campos[ciCodigo] + " AND dod_owner = " + dono);

      auto* edit = new ui::MaskEdit(grupo);
      edit->setEditMask(QStringLiteral("99;0;_"));
      edit->setMaxLength(2);
      edit->setProperty("Tag", i);
      edit->setGeometry(caixa->x() + caixa->width() + 3, topo + (caixa->height() - 21) / 2, 20, 21);
      ConsultarBancoAssistente(
          "MontarGrupo",
          "SELECT MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
              " AND doc_codigo = " + campos[ciCodigo],
          *q);
      const int paginas = q->isEmpty() ? 0 : InteiroCampo(*q, "qtd_paginas");
      QString contagem;
      if (paginas >= 10) {
        contagem = QString::number(paginas);
      } else if (paginas >= 1) {
        contagem = marcada ? QStringLiteral("0") + QString::number(paginas) : QStringLiteral("00");
      } else {
        contagem = QStringLiteral("00");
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

      QObject::connect(caixa, &QCheckBox::toggled, grupo, [grupo, i] { DocumentoChange(grupo, i); });
      // Leaving the edit runs EditExit, which hands a page-count edit to EditExitContagemPaginas.
      LigarEventosEdit(edit, evExit | evClick | evMouseActivate);
      topo += caixa->height() + 1;
    }

    grupo->Teclado = MontarTecladoNumerico(grupo, 600, 5 + 50);
    grupo->Teclado->setVisible(gloLayoutQuiosque);
    grupo->show();

    if (!grupo->Linhas.empty()) {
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

void DocumentoChange(TGrupoPaginador* Grupo, int i) {
  if (!Grupo || i < 0 || i >= static_cast<int>(Grupo->Linhas.size())) return;
  TGrupoPaginador::Linha& linha = Grupo->Linhas[static_cast<std::size_t>(i)];
  if (linha.Caixa->property("Tag").toInt() != 10) return;
  const std::string codigo = std::to_string(linha.Codigo);
  try {
    if (linha.Caixa->isChecked()) {
      std::string resposta;
      MostraDialogo(nullptr, kCaptionAtencao,
                    "Caso exista(m), a(s) imagem(ns) associada ao documento \"" + linha.Rotulo->text().toStdString() +
                        "\" será(ão) excluída(s). Confirmar ação?",
                    {bdSim, bdNao}, idPergunta, resposta);
      if (resposta == "mrYes") {
        if (linha.Quantidade->maskedText().toInt() == 0) linha.Quantidade->setMaskedText(QStringLiteral("01"));
        if (!VerificarConexao()) {
          AlterarBancoAssistente(
              "DocumentoChange",
              "UPDATE tab_documentos_digitalizados SET dod_digitalizar = True, dod_arquivo = null WHERE "
              "doc_codigo = " +
                  codigo + " AND dod_owner = " + DonoSQL());
        }
        linha.Caixa->setEnabled(!linha.Obrigatorio);
      } else {
        // Declined: the box goes back to what the page rows say (not to be scanned).
        marcarSemEvento(linha.Caixa, false);
      }
    } else {
      linha.Quantidade->setMaskedText(QStringLiteral("00"));
      if (!VerificarConexao())
        AlterarBancoAssistente("DocumentoChange",
                               "UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE doc_codigo = " +
                                   codigo + " AND dod_owner = " + DonoSQL());
    }
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("DocumentoChange", e.what());
  }
  linha.Quantidade->setFocus();
}

void EditExitContagemPaginas(TGrupoPaginador* Grupo, int i) {
  if (!Grupo || i < 0 || i >= static_cast<int>(Grupo->Linhas.size())) return;
  TGrupoPaginador::Linha& linha = Grupo->Linhas[static_cast<std::size_t>(i)];
  ui::MaskEdit* edit = linha.Quantidade;
  const std::vector<std::string> campos = camposLinha(i);
  const int maximo = std::atoi(campos[ciMaximoPagina].c_str());
  const auto recusar = [edit](const std::string& texto) {
    AvisarAssistente(texto);
    edit->setFocus();
    edit->selectAll();
  };

  if (edit->maskedText().trimmed().isEmpty()) edit->setMaskedText(QStringLiteral("00"));
  const int numero = edit->maskedText().trimmed().toInt();
  if (numero != 0) {
    if (linha.Caixa->isEnabled() && !linha.Caixa->isChecked()) {
      linha.Caixa->setChecked(true);  // runs DocumentoChange, which asks before it clears images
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
    if (VerificarConexao()) return;
    const std::string dono = DonoSQL();
    const std::string codigo = campos[ciCodigo];
    auto q = CriarQueryDB("qryContagemPaginas");
    ConsultarBancoAssistente(
        "EditExit",
        "SELECT MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE dod_owner = " + dono +
            " AND doc_codigo = " + codigo,
        *q);
    int maior = q->isEmpty() ? 0 : InteiroCampo(*q, "qtd_paginas");
    if (maior < numero) {
      // One page at a time, never more inserts than the count asks for.
      for (int passo = 0; maior < numero && passo < numero; ++passo) {
        std::string valores;
        for (int c = ciResolucao; c <= ciOrdem; ++c)
          valores += ", " + std::to_string(std::atoi(campos[static_cast<std::size_t>(c)].c_str()));
        AlterarBancoAssistente(
            "EditExit",
            "INSERT INTO tab_documentos_digitalizados(doc_codigo,dod_pagina,dod_extencao,dod_owner,dod_digitalizar,"
            "dod_resolucao,dod_tipo,dod_qualidadejpeg,dod_compressao,dod_sensibilidade,dod_intensidader,"
            "dod_intensidadeg,dod_intensidadeb,dod_ordem) VALUES(" +
                codigo + "," + std::to_string(maior + 1) + "," + TextoSQL(MinusculasAscii(campos[ciExtensao])) + "," +
                dono + ",True" + valores + ")");
        if (VerificarConexao()) return;
        ConsultarBancoAssistente(
            "EditExit",
            "SELECT dod_extencao, MAX(dod_pagina) AS qtd_paginas FROM tab_documentos_digitalizados WHERE "
            "dod_owner = " +
                dono + " AND doc_codigo = " + codigo + " GROUP BY dod_extencao",
            *q);
        maior = q->isEmpty() ? maior + 1 : InteiroCampo(*q, "qtd_paginas");
      }
    } else if (maior > numero) {
      AlterarBancoAssistente("EditExit", "DELETE FROM tab_documentos_digitalizados WHERE doc_codigo = " + codigo +
                                             " AND dod_owner = " + dono + " AND dod_pagina > " +
                                             std::to_string(numero) + " AND dod_arquivo is null");
    }
  } catch (const os::ProcessEndRequested&) {
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("EditExit", e.what());
  }
}

void InstalarGrupoPaginador() { gloConstrutoresGrupo()["PAGINADOR"] = MontarGrupoPaginador; }
