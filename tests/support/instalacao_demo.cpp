/*
 * Builds a private demo installation in a test's folder and runs the built programs against it as
 * real processes. The constructor makes the folders and points this process's environment at them,
 * so child processes inherit it. iniciarServicoArquivo() has to succeed before montar(), which
 * takes the port for the settings and the rules from the address the service printed. After that
 * iniciarPrograma() launches the program, and the query methods learn what happened from outside:
 * the process table, a socket and the files left in the folder. The two steps that can fail leave
 * their reason in erro_.
 */
#include "tests/support/instalacao_demo.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "foundation/pasta_dados.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/windows1252.h"
#include "platform/os/proc_table.h"
#include "platform/os/subprocess.h"
#include "tests/support/demo_teste.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// ZALTOR_PROGRAM_DIR and ZALTOR_SOURCE_DIR must be set before these run, since a std::string
// cannot be made from a null pointer.
std::string pastaProgramas() { return std::string(std::getenv("ZALTOR_PROGRAM_DIR")) + "/"; }
std::string pastaFontes() { return std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/"; }

// Runs a tool of the build with the installation's settings; false with its output in erro.
bool executarFerramenta(const std::string& programa, const QStringList& argumentos, const std::string& configuracao,
                        std::string& erro) {
  QProcess ferramenta;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  // With an empty configuracao the tool gets the environment as it stands, in which the
  // constructor has removed ZALTOR_CONF.
  if (!configuracao.empty()) ambiente.insert("ZALTOR_CONF", QString::fromStdString(configuracao));
  ferramenta.setProcessEnvironment(ambiente);
  // Error output is merged in so that readAll() below also carries what the tool wrote to stderr.
  ferramenta.setProcessChannelMode(QProcess::MergedChannels);
  ferramenta.start(QString::fromStdString(programa), argumentos);
  // waitForFinished() is false both for a tool that never started and for one still running after
  // two minutes; the latter is killed when ferramenta is destroyed.
  if (!ferramenta.waitForFinished(120000) || ferramenta.exitStatus() != QProcess::NormalExit ||
      ferramenta.exitCode() != 0) {
    erro = programa + ": " + ferramenta.readAll().toStdString();
    return false;
  }
  return true;
}

}  // namespace

// The condition is tested before the clock, so pronto() runs at least once even with a limit of
// zero. Time spent inside pronto() counts too, but never interrupts it.
bool EsperarAte(std::chrono::milliseconds limite, const std::function<bool()>& pronto) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!pronto()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

InstalacaoDemo::InstalacaoDemo(const TempDir& dir) : dir_(dir), operador_(dir.file("operador")) {
  for (const char* pasta :
       {"programas/Zaltor", "temp", "dados", "tls", "run", "arquivos", "sane", "xdg/autostart", "bin", "operador"})
    fs::create_directories(dir_.file(pasta));
  // A runtime folder has to belong to its user alone (mode 0700), whatever the umask gave it.
  for (const char* privada : {"temp", "tls", "run"}) fs::permissions(dir_.file(privada), fs::perms::owner_all);

  // The demo's scanner, SANE's test device, from a configuration folder of the installation's own.
  writeFileBytes(dir_.file("sane/dll.conf"), "test\n");
  writeFileBytes(dir_.file("sane/test.conf"), "number_of_devices 1\ntest-picture \"Color pattern\"\n");
  // A systemctl that writes down what it was asked and finds no service manager to ask.
  writeFileBytes(dir_.file("bin/systemctl"), "#!/bin/sh\necho \"$*\" >> '" + dir_.file("systemctl.txt") +
                                                 "'\necho 'Failed to connect to bus: No medium found' >&2\nexit 1\n");
  // Without the execute bit the search along PATH would pass over this script and reach the real
  // systemctl.
  fs::permissions(dir_.file("bin/systemctl"), fs::perms(0755));

  // A variable with nullopt is removed from the environment instead of being set.
  std::vector<std::pair<std::string, std::optional<std::string>>> ambiente = {
      {"PROGRAMFILES", dir_.file("programas")},
      {"TEMP", dir_.file("temp")},
      {"ALLUSERSPROFILE", dir_.file("dados")},
      {"XDG_RUNTIME_DIR", dir_.file("run")},
      {"XDG_CONFIG_DIRS", dir_.file("xdg")},
      {"SANE_CONFIG_DIR", dir_.file("sane")},
      {"PATH", dir_.file("bin") + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")},
      // The program finds its settings in its own folder, as an installed station does.
      {"ZALTOR_CONF", std::nullopt},
  };
  for (const auto& [nome, valor] : operador_.ambiente()) ambiente.emplace_back(nome, valor);
  for (const auto& [nome, valor] : ambiente) {
    const char* antes = std::getenv(nome.c_str());
    // The old value is copied before setenv(), which may invalidate the pointer getenv() returned.
    // nullopt records that the variable did not exist, so the destructor unsets it rather than
    // leaving it empty.
    ambienteAnterior_.emplace_back(nome, antes ? std::optional<std::string>(antes) : std::nullopt);
    if (valor)
      ::setenv(nome.c_str(), valor->c_str(), 1);
    else
      ::unsetenv(nome.c_str());
  }

  const std::string modelo = readFileBytes(pastaFontes() + "demo/zaltor.conf.template");
  // The leading newline ties the match to the start of a line, so a commented-out key is not
  // taken. From "\nchave_base=abc\n" the value is "abc"; on a last line without a newline,
  // substr() stops at the end of the text.
  const auto chave = modelo.find("\nchave_base=");
  if (chave != std::string::npos) {
    const auto inicio = chave + std::strlen("\nchave_base=");
    chaveBase_ = modelo.substr(inicio, modelo.find('\n', inicio) - inicio);
  }
}

InstalacaoDemo::~InstalacaoDemo() {
  encerrarProgramas();
  if (servico_) {
    servico_->terminate();
    // The service gets ten seconds to end by itself before it is killed.
    if (!servico_->waitForFinished(10000)) {
      servico_->kill();
      servico_->waitForFinished(10000);
    }
  }
  for (const auto& [nome, valor] : ambienteAnterior_) {
    if (valor)
      ::setenv(nome.c_str(), valor->c_str(), 1);
    else
      ::unsetenv(nome.c_str());
  }
}

std::string InstalacaoDemo::log() const {
  const std::string arquivo =
      PastaDadosPadrao(ObterVersaoWindows(), programa(), dir_.file("dados"), ObterIdiomaSistema()) + "zaltor.log";
  // The log is kept in Windows-1252 and converted for test messages; a log not yet written gives
  // an empty string.
  return fs::exists(arquivo) ? windows1252ToUtf8(readFileBytes(arquivo)) : "";
}

bool InstalacaoDemo::iniciarServicoArquivo(const std::string& respostas) {
  writeFileBytes(dir_.file("respostas.txt"), respostas);
  servico_ = std::make_unique<QProcess>();
  // Stderr goes to a file, which keeps stdout for the address line and leaves the text for erro_
  // if the start fails.
  servico_->setStandardErrorFile(QString::fromStdString(dir_.file("archive-service.log")));
  servico_->start(QString::fromStdString(pastaProgramas() + "archive-service"),
                  {"--tls-dir", QString::fromStdString(dir_.file("tls")), "--port", "0", "--script",
                   QString::fromStdString(dir_.file("respostas.txt")), "--record",
                   QString::fromStdString(dir_.file("recebidos.txt")), "--files", QString::fromStdString(arquivos())});
  // Its first line is its address.
  const bool linha = EsperarAte(30s, [this] {
    // No event loop runs here, so this call is what makes QProcess read the pipe and notice an
    // exit. A service that dies ends the wait at once instead of using up the 30 seconds.
    servico_->waitForReadyRead(50);
    return servico_->canReadLine() || servico_->state() == QProcess::NotRunning;
  });
  if (!linha || !servico_->canReadLine()) {
    erro_ = "o serviço de arquivo não iniciou: " + readFileBytes(dir_.file("archive-service.log"));
    return false;
  }
  url_ = servico_->readLine().trimmed().toStdString();
  return true;
}

// The port is the number after the last colon of url_, so an address ending in ":4433" gives 4433.
// With url_ still empty, std::stoi throws.
bool InstalacaoDemo::montar(const std::function<void(std::string&)>& ajustarRegras) {
  const std::string pasta = programa();
  for (const char* arquivo : {"Zaltor", "zlt01.so", "zlt02.so", "Atualiza", "Service"})
    fs::copy_file(pastaProgramas() + arquivo, pasta + arquivo, fs::copy_options::overwrite_existing);
  if (!executarFerramenta(pastaProgramas() + "../tools-bin/contract-templates", {QString::fromStdString(pasta)}, "",
                          erro_))
    return false;

  // The settings, readable by this user only.
  const int porta = std::stoi(url_.substr(url_.rfind(':') + 1));
  writeFileBytes(pasta + "zaltor.conf", demo_teste::ConfiguracaoDemo(porta, dir_.file("tls") + "/ca.pem"));
  fs::permissions(pasta + "zaltor.conf", fs::perms::owner_read | fs::perms::owner_write);

  // The rules: the demo's (the parameter row first), then the demo station's configuration.
  std::string sql;
  for (const std::string& linha : demo_teste::LinhasRegrasDemo(porta)) sql += linha + "\n";
  std::string estacao = readFileBytes(pastaFontes() + "demo/estacao-demo.sql");
  demo_teste::TrocarTodos(estacao, "@PORTA@", std::to_string(porta));
  sql += estacao;
  if (ajustarRegras) ajustarRegras(sql);
  writeFileBytes(dir_.file("regras.sql"), sql);
  // The tool reads the zaltor.conf written above, so the settings must be in place before the
  // rules are enciphered.
  return executarFerramenta(
      pastaProgramas() + "../tools-bin/rules-script",
      {QString::fromStdString(dir_.file("regras.sql")), QString::fromStdString(pasta + "script.zlt")},
      pasta + "zaltor.conf", erro_);
}

// No handle to the new process is kept; processos() finds it by its executable and
// janelaPresente() by its socket.
bool InstalacaoDemo::iniciarPrograma() const { return os::startDetached({programa() + "Zaltor"}); }

bool InstalacaoDemo::janelaPresente() const {
  const std::string socket = dir_.file("run") + "/TfrmZaltorQZ";
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  // One byte less than the array is copied, so the zero from the initialisation still ends the
  // path.
  std::strncpy(endereco.sun_path, socket.c_str(), sizeof endereco.sun_path - 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Connecting, rather than looking for the file, tells a live program from a socket file left by
  // a dead one.
  const bool presente = s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0;
  if (s >= 0) ::close(s);
  return presente;
}

std::vector<pid_t> InstalacaoDemo::processos(const std::string& nome) const {
  std::error_code ec;
  // Links in the path are resolved first, because the comparison below is on the path's text.
  const fs::path arquivo = fs::weakly_canonical(programa() + nome, ec);
  std::vector<pid_t> r;
  for (const auto& p : os::listProcesses())
    if (p.uid == ::geteuid() && fs::path(p.executable) == arquivo) r.push_back(p.pid);
  return r;
}

std::vector<std::string> InstalacaoDemo::pedidos() const {
  std::vector<std::string> r;
  std::istringstream linhas(fs::exists(dir_.file("recebidos.txt")) ? readFileBytes(dir_.file("recebidos.txt")) : "");
  for (std::string linha; std::getline(linhas, linha);) r.push_back(linha);
  return r;
}

std::string InstalacaoDemo::chamadasSystemctl() const {
  return fs::exists(dir_.file("systemctl.txt")) ? readFileBytes(dir_.file("systemctl.txt")) : "";
}

void InstalacaoDemo::encerrarProgramas() const {
  // Each look lists the processes anew and kills what it finds, and only an empty list ends the
  // wait. A program started by another between two looks is therefore caught by the next one.
  // After 20 seconds it gives up without reporting it.
  EsperarAte(20s, [this] {
    std::vector<pid_t> vivos = processos("Zaltor");
    for (pid_t p : processos("Atualiza")) vivos.push_back(p);
    for (pid_t p : vivos) ::kill(p, SIGKILL);
    return vivos.empty();
  });
}
