// The reference of the start-up benchmark: a program that shows one empty Qt window and waits.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  QWidget janela;
  janela.setWindowTitle(QStringLiteral("Janela Qt simples"));
  janela.resize(281, 243);
  janela.show();
  return aplicacao.exec();
}
