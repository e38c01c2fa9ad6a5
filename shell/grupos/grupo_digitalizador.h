#pragma once
// The page-scanning group "DIGITALIZADOR": on a stand-alone station a preview of the current page,
// a line with its title and page number and the buttons "A&nterior", "&Próxima" and
// "&Digitalizar"/"&Redigitalizar"; on other stations the scan server's reservation view
// (shell/reserva_scanner.h). It works on this station's page rows
// (workflow/paginas_digitalizadas.h).
#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>

#include "shell/botoes_assistente.h"

class QPushButton;
struct TGrupo;
namespace ui {
class ImageView;
}
namespace engine {
class Query;
}

// The scanning screen of a stand-alone station.
class TGrupoDigitalizador : public QWidget {
  Q_OBJECT
 public:
  explicit TGrupoDigitalizador(QWidget* Pai);
  ~TGrupoDigitalizador() override;

  ui::ImageView* imgPreview = nullptr;  // the page preview, fitted to the image
  QLabel* lblPagina = nullptr;          // "   - <title> - Pag. <page>"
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

// Puts the builder of type "DIGITALIZADOR" into the table of group builders, repeating moves
// with Repetir.
void InstalarGrupoDigitalizador(RepetirMovimento Repetir = RepetirUltimoMovimento);
// The builder MontarGrupo calls for this type; nullptr when nothing is to be shown (the screen is
// passed over with Repetir, or the wizard was restarted).
QWidget* MontarGrupoDigitalizador(const TGrupo& Grupo, int Indice, QWidget* Container,
                                  const RepetirMovimento& Repetir);

// Click handler of the scanning screen's three buttons, told apart by caption.
void PaginaClick(TGrupoDigitalizador* Grupo, QPushButton* Botao);
// Click on the page preview: opens the preview form (rotation hidden) with the page.
void ImagemClick(TGrupoDigitalizador* Grupo);
