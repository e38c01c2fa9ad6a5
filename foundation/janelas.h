#pragma once
// What the code without widgets (the wizard engine, the package build and upload) asks of the
// windows: the progress window, the corner notice, a picture's size and a widget for a dialog's
// owner. The windows' side fills the table (InstalarJanelas, foundation/ui/instalar_janelas.h)
// in the program's install step and in the test and benchmark mains. A routine nobody filled logs
// "rotina não instalada" and answers failure, like the routine table's (foundation/rotinas.h).
#include <string>
#include <vector>

#include "foundation/rotinas.h"

class QObject;
class QWidget;

struct TabelaJanelas {
  // The progress window, one at a time: opened over Owner with Texto (a window still open is
  // closed first), its text replaced and, when Posicao is 0 or more, its bar moved; closed.
  Rotina<void(QObject* Owner, const std::string& Texto)> MostrarProgresso{"MostrarProgresso"};
  Rotina<void(const std::string& Texto, int Posicao)> AtualizarProgresso{"AtualizarProgresso"};
  Rotina<void()> FecharProgresso{"FecharProgresso"};
  // An upload's progress: the open window's bar shown at Percentual; nothing while none is open.
  Rotina<void(int Percentual)> ExibirBarraProgresso{"ExibirBarraProgresso"};
  // The bar of the open window while it is visible and enabled: set to Valor, or one step on.
  Rotina<void(int Valor)> PosicionarBarraProgresso{"PosicionarBarraProgresso"};
  Rotina<void()> AvancarBarraProgresso{"AvancarBarraProgresso"};
  // The corner notice (MostraPopUp, foundation/ui/untPopUp.h).
  Rotina<void(QObject* Owner, const std::string& ArquivoLog, const std::string& Titulo, const std::string& URL,
              const std::string& Texto, std::string& Resultado)>
      MostraPopUp{"MostraPopUp"};
  // A picture file's width and height in pixels, read from its header; false when the file
  // cannot be read or its size is empty.
  Rotina<bool(const std::string& Arquivo, int& Largura, int& Altura)> TamanhoImagem{"TamanhoImagem"};
  // Objeto as a widget, for the owner of a dialog; null when it is none.
  Rotina<QWidget*(QObject* Objeto)> ComoWidget{"ComoWidget"};

  // Every field, for the wiring check and for tests.
  std::vector<const RotinaBase*> Todas() const;
};

// The program's table.
TabelaJanelas& Janelas();
