#include "foundation/ui/fundo_progresso.h"

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "platform/ui/progresso.h"

void InstalarFundoProgresso() {
  DefinirFundoProgresso([] {
    // The picture is a copy: the library is freed as soon as it is read.
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    return LerBitmapZlt02(zlt02, "progresso-fundo");
  });
}
