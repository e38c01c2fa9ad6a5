#pragma once
// The two page-scanning groups of the wizard:
//  - "PAGINADOR", the page-count screen: one line per document of the request with a check box
//    (tag 10), a two-digit page count (mask "99;0;_", tag = the document's line) and a label with
//    the title, the maximum pages and "Obrigatório"/"Opcional"; in kiosk layout a keypad beside it.
//  - "DIGITALIZADOR", the scanning screen: on a stand-alone station a preview of the current page,
//    a line with its title and page number and the buttons "A&nterior", "&Próxima" and
//    "&Digitalizar"/"&Redigitalizar"; on other stations the scan server's reservation view
//    (shell/reserva_scanner.h).
// Both work on this station's page rows (workflow/paginas_digitalizadas.h).
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "workflow/lista_documentos.h"

class QCheckBox;
class QPushButton;
struct TGrupo;
namespace ui {
class MaskEdit;
class ImageView;
}
namespace engine {
class Query;
}

// The page-count screen's hidden document list (the Itens form of the document list), made anew
// each time the screen is built.
inline ListaDocumentos gloListaDocumentosPaginas{FormaListaDocumentos::Itens, {}};

// The on-screen keypad: eleven 50-pixel buttons in a telephone layout read from the top (7 8 9,
// 4 5 6, 1 2 3, 0 and "BackSpace" as wide as two buttons), font Arial 12; each digit button has its
// digit as tag, "BackSpace" -1; every click is TecladoClick. The panel is 154 x 205.
QWidget* MontarTecladoNumerico(QWidget* Pai, int Left, int Top);
// Types the key of a keypad button's tag into the control that has the focus: 0-9 a digit, -1
// BackSpace; any other tag nothing.
void TecladoClick(int Tag);

// A check box and its label of the page-count screen, the count edit between them.
class TGrupoPaginador : public QWidget {
  Q_OBJECT
 public:
  explicit TGrupoPaginador(QWidget* Pai);

  struct Linha {
    QCheckBox* Caixa = nullptr;
    ui::MaskEdit* Quantidade = nullptr;
    QLabel* Rotulo = nullptr;
    int Codigo = 0;
    int Maximo = 0;
    bool Obrigatorio = false;
  };
  std::vector<Linha> Linhas;
  QWidget* Teclado = nullptr;
};

// The scanning screen of a stand-alone station.
class TGrupoDigitalizador : public QWidget {
  Q_OBJECT
 public:
  explicit TGrupoDigitalizador(QWidget* Pai);
  ~TGrupoDigitalizador() override;

  ui::ImageView* imgPreview = nullptr;  // the page preview, fitted to the image
  QLabel* lblPagina = nullptr;    // "   - <title> - Pag. <page>"
  QPushButton* btnAnterior = nullptr;
  QPushButton* btnProxima = nullptr;
  QPushButton* btnDigitalizar = nullptr;  // "&Digitalizar" or "&Redigitalizar"

  // The page list of the screen (every page of this station to scan, captured or not, with its
  // document title, ORDER BY dod_ordem, dod_pagina); its current row is the current page.
  std::unique_ptr<engine::Query> Paginas;
  // Whether a click on the preview opens the preview form (only while it shows a page).
  bool CliqueAtivo = false;

  // The work file shown in the preview (the preview's hint); empty while none.
  std::string ArquivoPreview() const;
  // The page the screen stands on (0-based row of the page list) and how many there are.
  int PaginaAtual() const;
  int QuantidadePaginas() const;
};

// The builders MontarGrupo calls for these two types; nullptr when nothing is to be shown (the
// screen is passed over, or the wizard was restarted).
QWidget* MontarGrupoPaginador(const TGrupo& Grupo, int Indice, QWidget* Container);
QWidget* MontarGrupoDigitalizador(const TGrupo& Grupo, int Indice, QWidget* Container);

// Change handler of the page-count screen's check boxes (tag 10).
void DocumentoChange(TGrupoPaginador* Grupo, int Linha);
// The page-count edit's exit: checks the typed count against the document's maximum and its
// obligation, and adds or deletes the document's page rows to match it.
void EditExitContagemPaginas(TGrupoPaginador* Grupo, int Linha);

// Click handler of the scanning screen's three buttons, told apart by caption.
void PaginaClick(TGrupoDigitalizador* Grupo, QPushButton* Botao);
// Click on the page preview: opens the preview form (rotation hidden) with the page.
void ImagemClick(TGrupoDigitalizador* Grupo);
