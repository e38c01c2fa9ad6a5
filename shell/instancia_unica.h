#pragma once
// One running program per user: the first instance listens on a local socket named after its
// main form's class; a later start finds it there, asks it to come forward and ends.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// The socket of this user's instance: in $XDG_RUNTIME_DIR (private to the user) when set, else
// in the system's temporary folder with the user id in its name.
QString NomeInstanciaUnica();

class InstanciaUnica : public QObject {
  Q_OBJECT
 public:
  // The message a later start sends.
  static constexpr char kMensagemAtivacao[] = "WM_USER\n";

  explicit InstanciaUnica(QString nome = NomeInstanciaUnica(), QObject* parent = nullptr);
  ~InstanciaUnica() override;

  // True: no other instance answered and this one now listens. False: another instance runs and
  // has been asked to come forward (or could not be told, when it stopped answering meanwhile).
  bool Iniciar();

  const QString& nome() const { return nome_; }

 signals:
  // A later start asked this instance to come forward.
  void AtivacaoSolicitada();

 private:
  bool avisarInstanciaExistente();
  bool escutar();

  QString nome_;
  std::unique_ptr<QLocalServer> servidor_;
};
