/*
 * Connects the windows' table to the Qt code by filling its entries with small lambdas, so callers
 * of the table need no widget types. Owners arrive as QObject and are cast on the way; one that is
 * not a widget becomes null. The version without arguments fills the program's own table and then
 * installs the browser for notices.
 */
#include "foundation/ui/instalar_janelas.h"

#include <QImageReader>
#include <QProgressBar>
#include <QSize>
#include <QWidget>

#include "foundation/janelas.h"
#include "foundation/ui/untPopUp.h"
#include "platform/ui/progresso.h"

namespace {

// The bar of the open progress window, when the window is visible and enabled.
QProgressBar* barraVisivel() {
  TJanelaProgresso* j = JanelaProgresso.data();
  return j && j->isVisible() && j->isEnabled() ? j->barra() : nullptr;
}

}  // namespace

void InstalarJanelas(TabelaJanelas& Tabela) {
  Tabela.MostrarProgresso = [](QObject* Owner, const std::string& Texto) {
    MostrarProgresso(qobject_cast<QWidget*>(Owner), Texto);
  };
  Tabela.AtualizarProgresso = [](const std::string& Texto, int Posicao) { AtualizarProgresso(Texto, Posicao); };
  Tabela.FecharProgresso = [] { FecharProgresso(); };
  Tabela.ExibirBarraProgresso = [](int Percentual) {
    // Unlike the two entries below, this one works on a hidden or disabled window too, and makes
    // the bar visible.
    if (!JanelaProgresso) return;
    JanelaProgresso->barra()->setVisible(true);
    JanelaProgresso->barra()->setValue(Percentual);
  };
  Tabela.PosicionarBarraProgresso = [](int Valor) {
    if (QProgressBar* b = barraVisivel()) b->setValue(Valor);
  };
  Tabela.AvancarBarraProgresso = [] {
    // QProgressBar ignores a value outside its range, so a bar at its maximum stays there.
    if (QProgressBar* b = barraVisivel()) b->setValue(b->value() + 1);
  };
  Tabela.MostraPopUp = [](QObject* Owner, const std::string& ArquivoLog, const std::string& Titulo,
                          const std::string& URL, const std::string& Texto, std::string& Resultado) {
    MostraPopUp(qobject_cast<QWidget*>(Owner), ArquivoLog, Titulo, URL, Texto, Resultado);
  };
  Tabela.TamanhoImagem = [](const std::string& Arquivo, int& Largura, int& Altura) {
    // Asks for the size alone, without decoding the picture into an image; on failure Largura and
    // Altura keep their values.
    const QSize tamanho = QImageReader(QString::fromStdString(Arquivo)).size();
    if (!tamanho.isValid() || tamanho.isEmpty()) return false;
    Largura = tamanho.width();
    Altura = tamanho.height();
    return true;
  };
  Tabela.ComoWidget = [](QObject* Objeto) { return qobject_cast<QWidget*>(Objeto); };
}

void InstalarJanelas() {
  InstalarJanelas(Janelas());
  // Static, so the browser outlives this call.
  static NavegadorDesktop navegador;
  colaboradores::Navegador.Instalar(navegador);
}
