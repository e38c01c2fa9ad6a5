#pragma once
// The mass-indexing screen (group type "INDMASSA"): the waiting packages of a mass scan shown one
// after another, with their pages in a thumbnail strip and a large view, the phone line and CPF
// fields the chosen options require, and buttons that turn or delete pages; and the steps of the
// main form's Avançar and Voltar in this mode (index, zip and send the shown package; step back).
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/ui/mask_edit.h"

class QLabel;
struct TGrupo;
namespace ui {
class TLMDButton;
}

// The large view: one picture, fitted into the control with its proportions kept.
class TVisaoImagem : public QWidget {
  Q_OBJECT
 public:
  explicit TVisaoImagem(QWidget* parent);
  void DefinirImagem(const QImage& Imagem);
  const QImage& Imagem() const { return imagem_; }
  void Limpar() { DefinirImagem({}); }

 protected:
  void paintEvent(QPaintEvent* evento) override;

 private:
  QImage imagem_;
};

// The thumbnail strip: one column of page thumbnails 100 pixels wide; each item keeps its page's
// file and the picture as shown (turns change only the picture).
class TFaixaImagens : public QListWidget {
  Q_OBJECT
 public:
  explicit TFaixaImagens(QWidget* parent);
  void Adicionar(const std::string& Arquivo);
  std::string Arquivo(int Linha) const;
  QImage Imagem(int Linha) const;
  void DefinirImagem(int Linha, const QImage& Imagem);
  // The thumbnails' size: 100 x 140 at most, smaller so that every page of the package shows whole
  // in the strip's height (the strip has no scroll bar).
  void AjustarMiniaturas();

 protected:
  void resizeEvent(QResizeEvent* Evento) override;
};

// The panel of the screen; its nine components in creation order (the handlers find the strip and
// the large view at positions 4 and 5).
class TPainelIndexacaoMassa : public QFrame {
  Q_OBJECT
 public:
  explicit TPainelIndexacaoMassa(QWidget* Container);

  QWidget* Componente(int i) const;
  int QuantidadeComponentes() const { return static_cast<int>(componentes_.size()); }
  QLabel* lblAcesso = nullptr;
  ui::MaskEdit* edtAcesso = nullptr;
  QLabel* lblCpf = nullptr;
  ui::MaskEdit* edtCpf = nullptr;
  TFaixaImagens* ListaImagens = nullptr;
  TVisaoImagem* Imagem = nullptr;
  ui::TLMDButton* btnGirar90 = nullptr;
  ui::TLMDButton* btnGirar180 = nullptr;
  ui::TLMDButton* btnExcluir = nullptr;

  // Places the controls for the panel's size and the merged requirements.
  void Posicionar();

 protected:
  bool eventFilter(QObject* Objeto, QEvent* Evento) override;

 private:
  std::vector<QWidget*> componentes_;
};

// The INDMASSA builder of MontarGrupo: the requirement merge, the mass list, the first package
// unpacked and shown. With no waiting package: "Não existe registro para indexar." and the wizard
// restarts once the build has returned (no control).
QWidget* MontarGrupoIndexacaoMassa(const TGrupo& Grupo, int Indice, QWidget* Container);

// The INDMASSA panel on screen, or null.
TPainelIndexacaoMassa* PainelIndexacaoMassa();

// Fills the strip with the package's page images (the mass folder's ".jpg" files in name order),
// selects the first and shows it fitted in the large view.
void CarregarImagensPacote(const std::string& PacId, TFaixaImagens* Lista, TVisaoImagem* Imagem);
// The strip's selection shown in the large view.
void ListaImagensImageSelect(TPainelIndexacaoMassa* Painel);
// The turn and delete buttons, told apart by Tag (90, 180, -1).
void ExcluirImagemClick(TPainelIndexacaoMassa* Painel, int Tag);

// The steps of Avançar and Voltar in the mass-indexing mode and its start.
bool IniciarIndexacaoMassa();
void AvancarIndexacaoMassa();
bool VoltarIndexacaoMassa();

// Registers the INDMASSA builder.
void InstalarGrupoIndexacaoMassa();
