/*
 * Answers a dialog request by building the window, running it modally and turning its result
 * number into the answer text. The image library is open just while the window is built.
 */
#include "foundation/ui/janela_dialogo.h"

#include <memory>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/dialog_layout.h"
#include "foundation/ui/companion_images.h"
#include "foundation/ui/dialog_window.h"
#include "foundation/untDialog.h"

namespace {

// The station's message dialog window.
class RespondedorJanela final : public RespondedorDialogo {
 public:
  std::string Responder(QWidget* Owner, const PedidoDialogo& pedido) override {
    // The pictures are copied into the window, so the image library is freed before it shows.
    std::unique_ptr<JanelaDialogo> janela;
    {
      const BibliotecaCompanheira zlt02(kArquivoZlt02);
      FontesFigurasDialogo fontes;
      // These sources hold the library by reference and are valid in this block alone; the window
      // calls them in its constructor and keeps none of them.
      fontes.IconeJanela = [&zlt02](const std::string& nome) { return LerIconeZlt02(zlt02, nome); };
      fontes.Figura = [&zlt02](const std::string& nome) { return BitmapTransparente(LerBitmapZlt02(zlt02, nome)); };
      fontes.Glifo = [&zlt02](const std::string& nome) { return GlifoBotao(LerBitmapZlt02(zlt02, nome), 2); };
      janela = std::make_unique<JanelaDialogo>(Owner, pedido, fontes);
    }
    const int resultado = janela->exec();
    // A result number without a matching answer gives an empty text.
    if (const auto resposta = RespostaResultadoModal(resultado)) return *resposta;
    return {};
  }
};

}  // namespace

void InstalarJanelaDialogo() {
  // Static, so the installed object outlives this call.
  static RespondedorJanela janela;
  colaboradores::Dialogo.Instalar(janela);
}
