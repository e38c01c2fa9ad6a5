#include "untDialog.h"

#include <memory>

#include "companion_images.h"
#include "companion_library.h"
#include "companion_zlt02.h"
#include "dialog_layout.h"
#include "dialog_window.h"

namespace {
RespondedorDialogo& respondedorAtual() {
  static RespondedorDialogo respondedor;
  return respondedor;
}
}  // namespace

void DefinirRespondedorDialogo(RespondedorDialogo respondedor) { respondedorAtual() = std::move(respondedor); }

void MostraDialogo(QWidget* Owner, const std::string& Caption, const std::string& Mensagem,
                   const std::vector<TBotaoDialogo>& Botoes, int Icone, std::string& Resultado) {
  const PedidoDialogo pedido{Caption, Mensagem, Botoes, Icone};
  if (const RespondedorDialogo& respondedor = respondedorAtual()) {
    std::string resposta = respondedor(pedido);
    if (!resposta.empty()) Resultado = std::move(resposta);
    return;
  }

  // The pictures are copied into the window, so the image library is freed before it shows.
  std::unique_ptr<JanelaDialogo> janela;
  {
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    FontesFigurasDialogo fontes;
    fontes.IconeJanela = [&zlt02](const std::string& nome) { return LerIconeZlt02(zlt02, nome); };
    fontes.Figura = [&zlt02](const std::string& nome) { return BitmapTransparente(LerBitmapZlt02(zlt02, nome)); };
    fontes.Glifo = [&zlt02](const std::string& nome) { return GlifoBotao(LerBitmapZlt02(zlt02, nome), 2); };
    janela = std::make_unique<JanelaDialogo>(Owner, pedido, fontes);
  }
  const int resultado = janela->exec();
  if (const auto resposta = RespostaResultadoModal(resultado)) Resultado = *resposta;
}
