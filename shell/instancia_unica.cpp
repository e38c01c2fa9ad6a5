#include "shell/instancia_unica.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {
constexpr int kEsperaConexaoMs = 1000;
constexpr auto kEsperaTrava = std::chrono::milliseconds(5000);

// Two programs starting at the same moment must not both become the first: the look for an
// instance and the listening happen under an exclusive lock on a file beside the socket. The
// system lets the lock go when its holder ends, however it ends, so a crash leaves none behind
// (and nothing needs writing to disk). After the wait the start goes on without it.
class TravaInicio {
 public:
  explicit TravaInicio(const QString& arquivo) {
    fd_ = ::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    const auto limite = std::chrono::steady_clock::now() + kEsperaTrava;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= limite) return;
      QThread::msleep(10);
    }
  }
  ~TravaInicio() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  TravaInicio(const TravaInicio&) = delete;
  TravaInicio& operator=(const TravaInicio&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

QString NomeInstanciaUnica() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    return QDir(QString::fromLocal8Bit(runtime)).absoluteFilePath(QStringLiteral("TfrmZaltorQZ"));
  }
  return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("TfrmZaltorQZ-%1").arg(::getuid()));
}

InstanciaUnica::InstanciaUnica(QString nome, QObject* parent) : QObject(parent), nome_(std::move(nome)) {}

InstanciaUnica::~InstanciaUnica() = default;

bool InstanciaUnica::Iniciar() {
  const TravaInicio trava(nome_ + QStringLiteral(".lock"));
  if (avisarInstanciaExistente()) return false;
  return escutar();
}

bool InstanciaUnica::avisarInstanciaExistente() {
  QLocalSocket socket;
  socket.connectToServer(nome_);
  if (!socket.waitForConnected(kEsperaConexaoMs)) return false;
  socket.write(kMensagemAtivacao);
  socket.waitForBytesWritten(kEsperaConexaoMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kEsperaConexaoMs);
  return true;
}

bool InstanciaUnica::escutar() {
  servidor_ = std::make_unique<QLocalServer>();
  servidor_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!servidor_->listen(nome_)) {
    // Nobody answered on it: what is left is the socket of an instance that died.
    QLocalServer::removeServer(nome_);
    if (!servidor_->listen(nome_)) return true;  // run alone rather than not at all
  }
  connect(servidor_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = servidor_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        int pedidos = 0;
        while (socket->canReadLine()) {
          if (socket->readLine().trimmed() == QByteArrayLiteral("WM_USER")) ++pedidos;
        }
        // The handlers open modal dialogs, whose event loops may delete this socket: they run
        // from the event loop once this read is over, never inside it.
        for (int i = 0; i < pedidos; ++i)
          QMetaObject::invokeMethod(this, &InstanciaUnica::AtivacaoSolicitada, Qt::QueuedConnection);
      });
    }
  });
  return true;
}
