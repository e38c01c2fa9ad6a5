/*
 * Runs the customer's photo screen as a switch between two states, live preview and frozen
 * picture, told apart by the button's caption. Frames travel from the shared camera source through
 * WebCamDShowNewFrame into the view; a capture stops the source, writes the view's image to the
 * work file and hands that file to GuardarFotoCliente. When the builder finds a stored photo it
 * starts in the frozen state, deciphering the file only for as long as it takes to load it. A
 * missing camera sends the wizard one screen back.
 */
#include "shell/grupos/grupo_foto.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/webcam.h"
#include "platform/imaging/webcam_frame.h"
#include "shell/botoes_assistente.h"
#include "shell/finalizar_zaltor.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/untZaltor.h"
#include "platform/ui/code_button.h"
#include "workflow/assistente.h"
#include "workflow/foto_cliente.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

// These captions are also the screen's state: CapturarClick compares the button text with
// kCapturarNovamente to choose between restarting the camera and taking the picture.
const QString kCapturar = QStringLiteral("&Capturar");
const QString kCapturarNovamente = QStringLiteral("Capturar &Novamente");
const std::string kWebCamNaoLocalizada = "WebCam não localizada.";

QWidget* janelaPrincipal() { return frmZaltorQZ; }

// "WebCam não localizada." and the wizard one screen back, once the current event has returned.
void webCamNaoLocalizada(QWidget* Owner) {
  std::string resposta;
  MostraDialogo(Owner, kCaptionAtencao, kWebCamNaoLocalizada, {bdOk}, idInformacao, resposta);
  SalvarLog("WebCam", gloArquivoLog, kWebCamNaoLocalizada);
  if (frmZaltorQZ) {
    // Going back destroys the screen whose builder or click handler is still running, so the step
    // waits for the event loop. With btnVoltar as context the call is dropped if that button is
    // gone by then.
    QTimer::singleShot(0, frmZaltorQZ->btnVoltar, [] {
      // The step counts as a press of Voltar, so screens that look at gloBotaoAcionado for the
      // direction see a backward move.
      gloBotaoAcionado = "btnVoltar";
      btnVoltarClick();
    });
  }
}

}  // namespace

// ---- The preview -------------------------------------------------------------------------------

TGrupoFoto::TGrupoFoto(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setObjectName(QStringLiteral("pnlFoto"));
}

TGrupoFoto::~TGrupoFoto() {
  // The camera stops with its screen.
  if (imgWebCam) colaboradores::WebCam->Stop();
}

// ---- The camera --------------------------------------------------------------------------------

std::vector<std::string> ListarWebCams() { return colaboradores::WebCam->ListCameras(); }

void IniciarWebCam(TVisaoWebCam* View, int Indice) {
  // A combo box without a selection reports index -1; it is refused here, before the cast to
  // std::size_t would turn it into a huge number.
  if (!View || Indice < 0) throw std::runtime_error(kWebCamNaoLocalizada);
  imaging::WebcamSource& fonte = *colaboradores::WebCam;
  // The source is shared by the whole program, so the previous camera is stopped before another is
  // started.
  fonte.Stop();
  // The frame callback can outlive the screen; the QPointer turns null when the view is destroyed,
  // and later frames are dropped.
  QPointer<TVisaoWebCam> visao(View);
  std::string erro;
  const bool iniciou = fonte.Start(
      static_cast<std::size_t>(Indice),
      [visao](const QImage& quadro) {
        if (visao) WebCamDShowNewFrame(visao, quadro);
      },
      &erro);
  // The log gets the camera's index and the detailed error, while the caller gets the error text,
  // or the "not found" message when the source gave none.
  if (!iniciou) {
    SalvarLog("IniciarWebCam", gloArquivoLog, "Câmera " + std::to_string(Indice) + ": " + erro);
    throw std::runtime_error(erro.empty() ? kWebCamNaoLocalizada : erro);
  }
}

void WebCamDShowNewFrame(TVisaoWebCam* View, const QImage& Quadro) {
  if (!View || Quadro.isNull()) return;
  // A frame that already has the standard size is shown as it is, which spares a copy for each
  // one; only other sizes go through CenterOnCanvas.
  if (Quadro.width() == imaging::kWebcamFrameWidth && Quadro.height() == imaging::kWebcamFrameHeight)
    View->setImage(Quadro);
  else
    View->setImage(imaging::CenterOnCanvas(Quadro));
}

void WebCamChange(TGrupoFoto* Grupo) {
  if (!Grupo || !Grupo->btnCapturar) return;
  // Choosing another camera gives up a frozen picture, so the button goes back to capturing before
  // the start is tried, and it keeps that caption even if the start fails.
  Grupo->btnCapturar->setText(kCapturar);
  try {
    IniciarWebCam(Grupo->imgWebCam, Grupo->lstWebCam->currentIndex());
  } catch (const std::exception&) {
    // The old preview stays as it was; the failure is in the log.
  }
}

void CapturarClick(TGrupoFoto* Grupo) {
  if (!Grupo || !Grupo->btnCapturar) return;
  if (Grupo->btnCapturar->text() == kCapturarNovamente) {
    try {
      IniciarWebCam(Grupo->imgWebCam, Grupo->lstWebCam->currentIndex());
    } catch (const std::exception&) {
      webCamNaoLocalizada(Grupo);
      return;
    }
    // The caption changes only after the camera has started; on a failure the button still offers
    // a new try until the wizard goes back.
    Grupo->btnCapturar->setText(kCapturar);
    return;
  }

  // 1. The preview keeps the last frame.
  Grupo->btnCapturar->setText(kCapturarNovamente);
  // The camera stops before the view's image is read, so the picture saved is the one the operator
  // sees frozen.
  colaboradores::WebCam->Stop();

  // 2. The picture as the work file, in the format of the document's extension.
  const std::string arquivo = ArquivoFotoCliente();
  std::string erro;
  imaging::SaveSettings ajustes;
  if (Grupo->imgWebCam->image().isNull() ||
      !imaging::SaveImage(Grupo->imgWebCam->image(), arquivo, ajustes, &erro)) {
    // SaveImage is not reached when the view has no image, which leaves erro empty; that case gets
    // its own message.
    if (erro.empty()) erro = "Nenhuma imagem da WebCam para capturar.";
    SalvarLog("CapturarClick", gloArquivoLog, erro);
    std::string resposta;
    MostraDialogo(Grupo, kCaptionAtencao, erro, {bdOk}, idErro, resposta);
    // Nothing was stored, so the screen returns to the live state. A camera that fails to start
    // again is tolerated here, as the operator has just been told of the error.
    Grupo->btnCapturar->setText(kCapturar);
    try {
      IniciarWebCam(Grupo->imgWebCam, Grupo->lstWebCam->currentIndex());
    } catch (const std::exception&) {
    }
    return;
  }

  // 3. Enciphered into the photo row.
  const ResultadoFoto guardada = GuardarFotoCliente(arquivo);
  // An abandoned save returns at once, before the panel or the work file is touched again.
  if (guardada.Desfecho == DesfechoFoto::Abandonada) return;
  // 4.
  if (guardada.Desfecho == DesfechoFoto::Falhou)
    FinalizarComMensagem(janelaPrincipal(), guardada.Mensagem, "CapturarClick", guardada.Mensagem);
  // The work file goes only after the photo has been stored, since it is the source that
  // GuardarFotoCliente reads.
  QFile::remove(QString::fromStdString(arquivo));
}

// ---- The builder -------------------------------------------------------------------------------

QWidget* MontarGrupoFoto(const TGrupo& /*Grupo*/, int /*Indice*/, QWidget* Container,
                         const RepetirMovimento& Repetir) {
  // 1. The photo row of this station.
  const FotoCliente foto = LerFotoCliente();
  if (foto.Abandonado) return nullptr;
  if (foto.Resultado != "True")
    FinalizarComMensagem(janelaPrincipal(), foto.Resultado, "MontarGrupoFoto", foto.Resultado);

  // 2. A request without the photo: the screen is passed in the direction of the last move.
  if (!foto.Pedida && !gloBotaoAcionado.empty()) {
    // An empty gloBotaoAcionado means there is no move to repeat, and then the screen is built
    // even though the photo was not asked for.
    Repetir(true);
    return nullptr;
  }

  // 3. The panel and the camera list.
  auto* painel = new TGrupoFoto(Container);
  painel->setGeometry(0, 0, Container->width(), Container->height());
  painel->setAutoFillBackground(true);
  painel->setPalette(Container->palette());
  painel->lstWebCam = new QComboBox(painel);
  painel->lstWebCam->setObjectName(QStringLiteral("lstWebCam"));
  painel->lstWebCam->setGeometry((painel->width() - 200) / 2, 5, 200, 21);
  const std::vector<std::string> cameras = ListarWebCams();
  for (const std::string& c : cameras) painel->lstWebCam->addItem(QString::fromStdString(c));

  // 4. No camera.
  if (cameras.empty()) {
    // This panel has no view and no button; WebCamChange and CapturarClick check btnCapturar for
    // that reason.
    webCamNaoLocalizada(painel);
    return painel;
  }

  // 5. One camera: no list.
  painel->lstWebCam->setCurrentIndex(0);
  const bool comLista = cameras.size() > 1;
  painel->lstWebCam->setVisible(comLista);

  // 6. The preview.
  painel->imgWebCam = new TVisaoWebCam(painel);
  painel->imgWebCam->setObjectName(QStringLiteral("imgWebCam"));
  painel->imgWebCam->setBackground(Container->palette().color(QPalette::Window));
  const int altLista = painel->lstWebCam->height();
  // Without the list the view takes over its 21 pixels in both directions: 309 x 236 at top 5,
  // against 288 x 215 at top 5 + 21 + 5 = 31. The button then lands at 246 or 251.
  const int largura = comLista ? 288 : 288 + altLista;
  const int altura = comLista ? 215 : 215 + altLista;
  const int topo = comLista ? painel->lstWebCam->y() + altLista + 5 : 5;
  painel->imgWebCam->setGeometry((painel->width() - largura) / 2, topo, largura, altura);

  // 7. The button.
  auto* botao = new ui::TLMDButton(painel);
  botao->setObjectName(QStringLiteral("btnCapturar"));
  botao->setText(kCapturar);
  botao->setGeometry((painel->width() - 200) / 2, painel->imgWebCam->y() + altura + 5, 200, 25);
  {
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    const QImage glifo = LerBitmapZlt02(zlt02, "web_foto");
    if (!glifo.isNull()) botao->setIcon(QPixmap::fromImage(glifo));
  }
  painel->btnCapturar = botao;
  // Connected only after the list has been filled and its index set, because both change the
  // current index and would otherwise start a camera during the build.
  QObject::connect(painel->lstWebCam, &QComboBox::currentIndexChanged, painel, [painel] { WebCamChange(painel); });
  QObject::connect(botao, &QAbstractButton::clicked, painel, [painel] { CapturarClick(painel); });

  // 8. The live preview, or the stored photo.
  if (!foto.Capturada) {
    try {
      IniciarWebCam(painel->imgWebCam, 0);
    } catch (const std::exception&) {
      // The panel is still returned; the step back is queued and runs once the build has finished.
      webCamNaoLocalizada(painel);
    }
    return painel;
  }
  botao->setText(kCapturarNovamente);
  const std::string arquivo = ArquivoFotoCliente();
  std::string resultado = RecuperarFotoCliente(arquivo);
  // The file is deciphered in place for loading and enciphered again right after, so the plain
  // photo stays on disk only for that moment. Each step runs only if the one before it gave
  // "True".
  if (resultado == "True") CryptFile(false, arquivo, gloDiretorioTemp, ChaveDados, resultado);
  if (resultado == "True") {
    std::string erro;
    const QImage foto = imaging::LoadImage(arquivo, &erro);
    if (foto.isNull()) SalvarLog("MontarGrupoFoto", gloArquivoLog, "Foto guardada ilegível: " + erro);
    painel->imgWebCam->setImage(foto);
    CryptFile(true, arquivo, gloDiretorioTemp, ChaveDados, resultado);
  }
  // A photo that could not be fetched, deciphered or enciphered again is only logged; the operator
  // can still take a new one with the button.
  if (resultado != "True") SalvarLog("MontarGrupoFoto", gloArquivoLog, resultado);
  return painel;
}

void InstalarGrupoFoto(RepetirMovimento Repetir) {
  gloConstrutoresGrupo()["FOTO"] = [Repetir = std::move(Repetir)](const TGrupo& Grupo, int Indice, QWidget* Container) {
    return MontarGrupoFoto(Grupo, Indice, Container, Repetir);
  };
}
