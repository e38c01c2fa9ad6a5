#pragma once
// The customer's photo ("FOTO" group): a live preview of the station's webcam, a camera list when
// more than one is attached, and the button that freezes the picture and stores it, enciphered,
// as the only page of document 1 of the request.
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "foundation/colaborador.h"
#include "platform/imaging/webcam.h"
#include "platform/ui/image_view.h"
#include "shell/botoes_assistente.h"

class QComboBox;
class QPushButton;
struct TGrupo;

// The preview: the current frame (352 x 288 while a camera runs), fitted into the view.
using TVisaoWebCam = ui::ImageView;

// The group's panel; its components in this order: camera list, preview, button.
class TGrupoFoto : public QFrame {
 public:
  explicit TGrupoFoto(QWidget* parent);
  ~TGrupoFoto() override;

  QComboBox* lstWebCam = nullptr;
  TVisaoWebCam* imgWebCam = nullptr;
  QPushButton* btnCapturar = nullptr;  // nullptr when no camera was found
};

namespace colaboradores {
// The station's webcams (the V4L2 cameras in the program).
inline Colaborador<imaging::WebcamSource> WebCam{"WebCam"};
}  // namespace colaboradores

// The names of the video input devices, in the order the system reports them.
std::vector<std::string> ListarWebCams();
// Starts the preview of camera Indice in the view; throws std::runtime_error when it cannot start.
void IniciarWebCam(TVisaoWebCam* View, int Indice);
// A new frame for the view: brought to 352 x 288 around its centre, then shown.
void WebCamDShowNewFrame(TVisaoWebCam* View, const QImage& Quadro);
// The camera list's change: the live preview of the chosen camera.
void WebCamChange(TGrupoFoto* Grupo);
// "&Capturar" / "Capturar &Novamente".
void CapturarClick(TGrupoFoto* Grupo);

// The builder of the "FOTO" group (MontarGrupo); a screen passed over repeats the last move with
// Repetir.
QWidget* MontarGrupoFoto(const TGrupo& Grupo, int Indice, QWidget* Container, const RepetirMovimento& Repetir);
// Puts the builder into the table of group builders, repeating moves with Repetir.
void InstalarGrupoFoto(RepetirMovimento Repetir = RepetirUltimoMovimento);
