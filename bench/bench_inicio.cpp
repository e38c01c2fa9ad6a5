// Program start to the login dialog on the demo installation (warm cache: every start after the
// first), against a program that shows one bare Qt window. Both are timed from the moment the
// process is started to the moment their window is mapped on a display of the benchmark's own
// (Xvfb). The installation is the one scripts/run builds: the program beside its companion
// libraries, the demo settings and rules (a fresh rules script for every start, as each demo run
// writes one), the stand-in archive service as the station's web services. The floor is the bare
// window plus the start-up's own wait after emptying the work folder, which no start can go below;
// the goal: the login dialog within 100 ms of that floor.
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "shell/inicializacao.h"

// After Qt's headers: the macros of X11 (Bool, Status) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr const char* kTituloLogin = "Zaltor QZ - Autenticação";
constexpr const char* kTituloJanelaSimples = "Janela Qt simples";
// The goal: the login dialog within this many seconds of the floor.
constexpr double kMargemSegundos = 0.1;
constexpr auto kLimiteEspera = std::chrono::seconds(60);

const fs::path kBuild = ZALTOR_BUILD_DIR;
const fs::path kFontes = ZALTOR_SOURCE_DIR;

[[noreturn]] void falhar(const std::string& mensagem) {
  std::fprintf(stderr, "bench_inicio: %s\n", mensagem.c_str());
  std::exit(1);
}

std::string lerArquivo(const fs::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) falhar("cannot read " + arquivo.string());
  std::stringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

void escreverArquivo(const fs::path& arquivo, const std::string& texto) {
  std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
  if (!(saida << texto)) falhar("cannot write " + arquivo.string());
}

std::string substituir(std::string texto, const std::string& de, const std::string& para) {
  for (std::size_t at = 0; (at = texto.find(de, at)) != std::string::npos; at += para.size())
    texto.replace(at, de.size(), para);
  return texto;
}

// The database server listens on fixed ports: on a machine where another station runs, the demo
// only starts in a network of its own. Where this process may make one (as root, or with user
// namespaces), it moves into it, with its own loopback.
bool redePropria() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq pedido{};
  std::strncpy(pedido.ifr_name, "lo", IFNAMSIZ - 1);
  bool pronta = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &pedido) == 0;
  pedido.ifr_flags |= IFF_UP | IFF_RUNNING;
  pronta = pronta && ::ioctl(s, SIOCSIFFLAGS, &pedido) == 0;
  if (s >= 0) ::close(s);
  return pronta;
}

// Starts a program with its own additions to the environment. Its output goes to `saida` (the
// read end of a pipe) when asked, else nowhere; `descritor3` becomes its descriptor 3.
pid_t iniciar(const std::vector<std::string>& argumentos, const std::map<std::string, std::string>& ambiente,
              int* saida = nullptr, int descritor3 = -1) {
  std::vector<std::string> variaveis;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const auto igual = v.find('=');
    if (igual != std::string::npos && ambiente.count(v.substr(0, igual))) continue;
    variaveis.push_back(v);
  }
  for (const auto& [nome, valor] : ambiente)
    if (!valor.empty()) variaveis.push_back(nome + "=" + valor);
  std::vector<char*> envp, argv;
  for (auto& v : variaveis) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> copia = argumentos;
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);

  int tubo[2] = {-1, -1};
  if (saida && ::pipe2(tubo, O_CLOEXEC) != 0) falhar("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) falhar("fork");
  if (pid == 0) {
    const int nulo = ::open("/dev/null", O_RDWR);
    ::dup2(saida ? tubo[1] : nulo, STDOUT_FILENO);
    ::dup2(nulo, STDERR_FILENO);
    if (descritor3 >= 0) ::dup2(descritor3, 3);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (saida) {
    ::close(tubo[1]);
    *saida = tubo[0];
  }
  return pid;
}

// The first line a program writes, within the time limit.
std::string primeiraLinha(int descritor, const std::string& quem) {
  std::string linha;
  const auto limite = Relogio::now() + std::chrono::seconds(20);
  while (linha.find('\n') == std::string::npos) {
    pollfd p{descritor, POLLIN, 0};
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Relogio::now()).count();
    if (resta <= 0 || ::poll(&p, 1, static_cast<int>(resta)) <= 0) falhar(quem + " did not start");
    char buf[256];
    const ssize_t n = ::read(descritor, buf, sizeof buf);
    if (n <= 0) falhar(quem + " ended before it started");
    linha.append(buf, static_cast<std::size_t>(n));
  }
  return linha.substr(0, linha.find('\n'));
}

void encerrar(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int estado = 0;
  ::waitpid(pid, &estado, 0);
  pid = -1;
}

// A display of the benchmark's own, and the events of its top-level windows.
class Tela {
 public:
  Tela() {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) falhar("pipe");
    xvfb_ = iniciar({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
                    nullptr, tubo[1]);
    ::close(tubo[1]);
    nome_ = ":" + primeiraLinha(tubo[0], "Xvfb");
    ::close(tubo[0]);
    x_ = XOpenDisplay(nome_.c_str());
    if (!x_) falhar("cannot open the display " + nome_);
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
    nomeJanela_ = XInternAtom(x_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(x_, "UTF8_STRING", False);
  }
  ~Tela() {
    if (x_) XCloseDisplay(x_);
    encerrar(xvfb_);
  }
  const std::string& nome() const { return nome_; }

  // Waits until a top-level window of that title is mapped, or `processo` ends, or the limit
  // passes; the moment it was mapped.
  std::optional<Relogio::time_point> esperarJanela(const std::string& titulo, pid_t processo) {
    const auto limite = Relogio::now() + kLimiteEspera;
    while (Relogio::now() < limite) {
      while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == MapNotify && tituloDe(e.xmap.window) == titulo) return Relogio::now();
      }
      int estado = 0;
      if (::waitpid(processo, &estado, WNOHANG) == processo) return std::nullopt;
      pollfd p{ConnectionNumber(x_), POLLIN, 0};
      ::poll(&p, 1, 50);
    }
    return std::nullopt;
  }

  // Events of earlier programs are not this one's.
  void descartarEventos() { XSync(x_, True); }

 private:
  std::string tituloDe(Window janela) {
    Atom tipo;
    int formato;
    unsigned long itens, resto;
    unsigned char* dados = nullptr;
    std::string titulo;
    if (XGetWindowProperty(x_, janela, nomeJanela_, 0, 1024, False, utf8_, &tipo, &formato, &itens, &resto, &dados) ==
            Success &&
        dados) {
      titulo.assign(reinterpret_cast<char*>(dados), itens);
    }
    if (dados) XFree(dados);
    return titulo;
  }

  pid_t xvfb_ = -1;
  std::string nome_;
  Display* x_ = nullptr;
  Atom nomeJanela_ = None, utf8_ = None;
};

// The demo installation in a temporary folder, as scripts/run lays it out.
class Demonstracao {
 public:
  explicit Demonstracao(const std::string& display) {
    std::string modelo = (fs::temp_directory_path() / "zaltor-bench-inicio-XXXXXX").string();
    if (!::mkdtemp(modelo.data())) falhar("mkdtemp");
    pasta_ = modelo;
    programa_ = pasta_ / "programa";
    for (const char* sub : {"programa", "temp", "dados", "tls", "sane", "xdg/autostart", "runtime"})
      fs::create_directories(pasta_ / sub);
    for (const char* sub : {"temp", "tls", "runtime"})
      fs::permissions(pasta_ / sub, fs::perms::owner_all, fs::perm_options::replace);
    for (const char* arquivo : {"Zaltor", "zlt01.so", "zlt02.so", "zaltor-sane", "zaltor_pdf.so"})
      fs::copy_file(kBuild / "bin" / arquivo, programa_ / arquivo, fs::copy_options::overwrite_existing);
    executar({(kBuild / "tools-bin" / "contract-templates").string(), programa_.string()}, {});

    const std::string modeloConf = lerArquivo(kFontes / "demo" / "zaltor.conf.template");
    const std::string regrasDemo = lerArquivo(kFontes / "demo" / "regras-demo.sql");
    std::smatch m;
    if (!std::regex_search(modeloConf, m, std::regex("chave_base=([^\n]*)"))) falhar("no chave_base in the template");
    const std::string chaveBase = m[1];
    if (!std::regex_search(regrasDemo, m, std::regex("INSERT INTO tab_parametros \\([^)]*\\) VALUES \\(1, '([^']*)'")))
      falhar("no parameter row in the demo rules");
    const std::string chaveDados = chaveBase + std::string(m[1]) + "QZ";

    int saida = -1;
    servico_ = iniciar({(kBuild / "bin" / "archive-service").string(), "--tls-dir", (pasta_ / "tls").string(), "--port",
                        "0", "--script", (kFontes / "demo" / "respostas-demo.txt").string(), "--record",
                        (pasta_ / "recebidos.txt").string(), "--data-key", chaveDados},
                       {}, &saida);
    const std::string endereco = primeiraLinha(saida, "archive-service");
    ::close(saida);
    const std::string porta = endereco.substr(endereco.rfind(':') + 1);

    const fs::path conf = programa_ / "zaltor.conf";
    escreverArquivo(conf, substituir(modeloConf, "@CA@", (pasta_ / "tls" / "ca.pem").string()));
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    std::string regras = regrasDemo;
    for (const auto& e : fs::directory_iterator(kFontes / "demo")) {
      const std::string nome = e.path().filename().string();
      if (nome.starts_with("regras-") && nome.ends_with(".sql") && nome != "regras-demo.sql")
        regras += lerArquivo(e.path());
    }
    regras += lerArquivo(kFontes / "demo" / "estacao-demo.sql");
    escreverArquivo(pasta_ / "regras.sql", substituir(regras, "@PORTA@", porta));
    escreverArquivo(pasta_ / "sane" / "dll.conf", "test\n");
    escreverArquivo(pasta_ / "sane" / "test.conf", "number_of_devices 1\ntest-picture \"Color pattern\"\n");

    ambiente_ = {{"ZALTOR_CONF", conf.string()},
                 {"SANE_CONFIG_DIR", (pasta_ / "sane").string()},
                 {"TEMP", (pasta_ / "temp").string()},
                 {"ALLUSERSPROFILE", (pasta_ / "dados").string()},
                 {"XDG_CONFIG_DIRS", (pasta_ / "xdg").string() + ":/etc/xdg"},
                 {"XDG_RUNTIME_DIR", (pasta_ / "runtime").string()},
                 {"DISPLAY", display},
                 {"QT_QPA_PLATFORM", ""}};
    // The rules script of the demo, written once and put in place before every start (the
    // program keeps it as its backup once it has run).
    executar({(kBuild / "tools-bin" / "rules-script").string(), (pasta_ / "regras.sql").string(),
              (pasta_ / "script.zlt").string()},
             ambiente_);
  }
  ~Demonstracao() {
    encerrar(servico_);
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  pid_t iniciarPrograma() {
    fs::copy_file(pasta_ / "script.zlt", programa_ / "script.zlt", fs::copy_options::overwrite_existing);
    return iniciar({(programa_ / "Zaltor").string()}, ambiente_);
  }
  const std::map<std::string, std::string>& ambiente() const { return ambiente_; }
  // The last lines of the station's log, to say why a start did not reach the login.
  std::string fimDoLog() const {
    for (const auto& e : fs::recursive_directory_iterator(pasta_ / "dados")) {
      if (e.path().filename() != "zaltor.log") continue;
      const std::string log = lerArquivo(e.path());
      return log.substr(log.size() > 600 ? log.size() - 600 : 0);
    }
    return "(no log)";
  }

 private:
  static void executar(const std::vector<std::string>& argumentos, const std::map<std::string, std::string>& ambiente) {
    pid_t pid = iniciar(argumentos, ambiente);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) falhar(argumentos[0] + " failed");
  }

  fs::path pasta_, programa_;
  pid_t servico_ = -1;
  std::map<std::string, std::string> ambiente_;
};

Tela* gTela = nullptr;
Demonstracao* gDemonstracao = nullptr;

// One start of a program, from its start to its window, in seconds; the program ends afterwards.
void medirInicio(benchmark::State& state, const std::string& titulo, const std::function<pid_t()>& iniciarPrograma) {
  for (auto _ : state) {
    gTela->descartarEventos();
    const auto inicio = Relogio::now();
    pid_t pid = iniciarPrograma();
    const auto mapeada = gTela->esperarJanela(titulo, pid);
    encerrar(pid);
    if (!mapeada) {
      state.SkipWithError(
          ("no window \"" + titulo + "\" appeared; the log ends with: " + gDemonstracao->fimDoLog()).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*mapeada - inicio).count());
  }
}

void BM_InicioAteLogin(benchmark::State& state) {
  medirInicio(state, kTituloLogin, [] { return gDemonstracao->iniciarPrograma(); });
}

void BM_JanelaQtSimples(benchmark::State& state) {
  medirInicio(state, kTituloJanelaSimples, [] {
    return iniciar({(kBuild / "bench-bin" / "janela_qt_simples").string()}, gDemonstracao->ambiente());
  });
}

BENCHMARK(BM_InicioAteLogin)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JanelaQtSimples)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const bool propria = redePropria();
  std::printf("network: %s\n", propria ? "a private one (its own loopback)"
                                       : "the machine's own (another station on ports 8897/8898 stops the demo)");
  Tela tela;
  gTela = &tela;
  Demonstracao demonstracao(tela.nome());
  gDemonstracao = &demonstracao;
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // The first start fills the data folder (warm cache afterwards), as a demo's first run does.
  benchmark::RunSpecifiedBenchmarks(&reporter, "^BM_InicioAteLogin/");
  const double espera = OpcoesInicializacao{}.EsperaPastaTrabalhoMs / 1000.0;
  // Each round: the program against the floor of that moment, the bare window plus the wait.
  std::vector<double> razoes, alemDoPiso, pisos;
  for (int i = 0; i < RatioReporter::RoundsFromEnvironment(); ++i) {
    const double programa = reporter.run("BM_InicioAteLogin/iterations:1/manual_time") / 1000.0;
    const double janela = reporter.run("BM_JanelaQtSimples/iterations:1/manual_time") / 1000.0;
    if (programa <= 0 || janela <= 0) continue;
    pisos.push_back(janela + espera);
    razoes.push_back(programa / (janela + espera));
    alemDoPiso.push_back((programa - janela - espera) * 1000);
  }
  // The goal: the login dialog within kMargemSegundos of the floor.
  const double piso = RatioReporter::Percentile(pisos, 50);
  std::printf("the start-up's own wait: %.2f s; floor (bare Qt window + the wait): %.0f ms; the program beyond it: "
              "%.0f ms (median; %.0f to %.0f)\n",
              espera, piso * 1000, RatioReporter::Percentile(alemDoPiso, 50), RatioReporter::Percentile(alemDoPiso, 0),
              RatioReporter::Percentile(alemDoPiso, 100));
  RatioReporter::printMedian("BM_InicioAteLogin", "BM_JanelaQtSimples+espera", piso > 0 ? 1 + kMargemSegundos / piso : 1,
                             razoes);
  benchmark::Shutdown();
  return 0;
}
