// The operator of the programs a test starts as processes: a Qt plugin that the test hands to
// every program through the environment (operador_teste.h). It writes down each program that
// loads it and each modal window that program shows, and presses the button the test named for
// a window whose text holds a given piece. Windows without such an answer stay open, as they
// would before an operator who is away. Nothing of this is in the programs themselves.
//
// Files in the folder $ZALTOR_OPERADOR_TESTE, one line each, fields separated by tabs:
//   processos.txt  pid, program file, arguments                      (written)
//   janelas.txt    pid, window title, text, buttons joined by "|"    (written)
//   respostas.txt  piece of the text, button's text                  (read at every new window)
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

namespace {

QString campo(QString texto) {
  return texto.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
      .replace(QLatin1Char('\t'), QLatin1String("\\t"))
      .replace(QLatin1Char('\r'), QLatin1String("\\r"))
      .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

class Operador : public QObject {
 public:
  explicit Operador(QString pasta) : pasta_(std::move(pasta)) {
    QStringList linha{QString::number(::getpid()), QCoreApplication::applicationFilePath()};
    for (const QString& a : QCoreApplication::arguments().mid(1)) linha << campo(a);
    acrescentar(QStringLiteral("processos.txt"), linha);
    connect(&relogio_, &QTimer::timeout, this, &Operador::olhar);
    relogio_.start(50);
  }

 private:
  void acrescentar(const QString& nome, const QStringList& linha) {
    QFile f(pasta_ + QLatin1Char('/') + nome);
    if (f.open(QIODevice::Append)) f.write((linha.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
  }

  void olhar() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QWidget* janela = app ? QApplication::activeModalWidget() : nullptr;
    if (janela == nullptr || vistas_.contains(janela)) return;
    vistas_.append(janela);

    QString texto;
    for (auto* t : janela->findChildren<QTextEdit*>()) texto += t->toPlainText();
    if (texto.isEmpty())
      for (auto* l : janela->findChildren<QLabel*>()) texto += l->text();
    QStringList botoes;
    const auto todos = janela->findChildren<QAbstractButton*>();
    for (auto* b : todos) botoes << b->text();
    acrescentar(QStringLiteral("janelas.txt"), {QString::number(::getpid()), campo(janela->windowTitle()), campo(texto),
                                                campo(botoes.join(QLatin1Char('|')))});

    QFile respostas(pasta_ + QStringLiteral("/respostas.txt"));
    if (!respostas.open(QIODevice::ReadOnly)) return;
    for (const QString& regra : QString::fromUtf8(respostas.readAll()).split(QLatin1Char('\n'))) {
      const QStringList partes = regra.split(QLatin1Char('\t'));
      if (partes.size() != 2 || !texto.contains(partes[0])) continue;
      for (auto* b : todos) {
        if (b->text() != partes[1]) continue;
        // Pressed from the event loop, like a click, once this look is over.
        QTimer::singleShot(0, b, [b] { b->click(); });
        return;
      }
    }
  }

  QString pasta_;
  QTimer relogio_;
  QList<QPointer<QWidget>> vistas_;
};

}  // namespace

class OperadorPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "operador.json")

 public:
  QObject* create(const QString&, const QString&) override {
    const QString pasta = qEnvironmentVariable("ZALTOR_OPERADOR_TESTE");
    return pasta.isEmpty() ? nullptr : new Operador(pasta);
  }
};

#include "operador_plugin.moc"
