// One contract page through Qt PrintSupport into a private print server on loopback: a queue
// whose device is a file, so the job that reached the printer can be read back.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <chrono>
#include <filesystem>
#include <thread>

#include "contract/impressao_contrato.h"
#include "platform/pdf/page_renderer.h"
#include "temp_dir.h"

namespace {

constexpr const char* kFila = "zaltorteste";

int PortaLivre() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int porta = -1;
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    porta = ntohs(a.sin_port);
  }
  if (s >= 0) ::close(s);
  return porta;
}

bool Aceita(int porta) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(porta));
  const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (s >= 0) ::close(s);
  return ok;
}

// cupsd with its own configuration, spool and logs in a temporary folder; stopped with the object.
class CupsdTeste {
 public:
  CupsdTeste() {
    const std::string d = dir_.path().string();
    for (const char* sub : {"conf/ppd", "spool/tmp", "cache", "state", "logs", "saida"}) {
      std::filesystem::create_directories(dir_.path() / sub);
    }
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(dir_.path() / "saida", std::filesystem::perms(0777));
    saida_ = dir_.file("saida/fila.prn");
    writeFileBytes(saida_, "");
    std::filesystem::permissions(saida_, std::filesystem::perms(0666));
    writeFileBytes(d + "/conf/cups-files.conf",
                   "ServerRoot " + d + "/conf\nRequestRoot " + d + "/spool\nTempDir " + d + "/spool/tmp\nCacheDir " +
                       d + "/cache\nStateDir " + d + "/state\nErrorLog " + d + "/logs/error_log\nAccessLog " + d +
                       "/logs/access_log\nPageLog " + d + "/logs/page_log\nFileDevice Yes\n");
    writeFileBytes(d + "/conf/printers.conf", std::string("<Printer ") + kFila +
                                                  ">\nInfo Fila de teste\nDeviceURI file://" + saida_ +
                                                  "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n");
    // A queue that passes the job's PDF through unchanged.
    writeFileBytes(d + "/conf/ppd/" + kFila + ".ppd",
                   "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                   "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TESTE.PPD\"\n*Manufacturer: \"Teste\"\n"
                   "*Product: \"(Teste)\"\n*ModelName: \"Teste\"\n*ShortNickName: \"Teste\"\n*NickName: \"Teste\"\n"
                   "*PSVersion: \"(3010.000) 0\"\n*ColorDevice: False\n"
                   "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 gziptoany\"\n"
                   "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
                   "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                   "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
                   "*PaperDimension A4: \"595 842\"\n");
    for (int tentativa = 0; tentativa < 5 && pid_ <= 0; ++tentativa) Iniciar();
  }
  ~CupsdTeste() { Parar(); }

  bool Rodando() const { return pid_ > 0; }
  std::string Servidor() const { return "127.0.0.1:" + std::to_string(porta_); }
  const std::string& Saida() const { return saida_; }
  std::string Log() const { return readFileBytes(dir_.file("logs/error_log")); }

  void Parar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void Iniciar() {
    porta_ = PortaLivre();
    if (porta_ <= 0) return;
    const std::string d = dir_.path().string();
    writeFileBytes(d + "/conf/cupsd.conf",
                   "Listen 127.0.0.1:" + std::to_string(porta_) +
                       "\nLogLevel info\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                       "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n");
    const std::string conf = d + "/conf/cupsd.conf", arquivos = d + "/conf/cups-files.conf";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", arquivos.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      if (Aceita(porta_)) return;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Parar();
  }

  TempDir dir_;
  std::string saida_;
  int porta_ = -1;
  pid_t pid_ = -1;
};

int TrabalhosDaFila() {
  cups_job_t* trabalhos = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabalhos, kFila, 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(n, trabalhos);
  return n;
}

}  // namespace

TEST(ImpressaoCups, APagePrintsAsOneJobAndAFailedPageQueuesNothing) {
  if (::access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd não instalado";
  CupsdTeste cupsd;
  ASSERT_TRUE(cupsd.Rodando()) << cupsd.Log();
  // Before Qt or libcups ask for the print server for the first time.
  qputenv("CUPS_SERVER", QByteArray::fromStdString(cupsd.Servidor()));
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QString::fromLatin1(kFila)))
      << QPrinterInfo::availablePrinterNames().join(",").toStdString();

  TempDir pasta;
  auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
  impressora->setPrinterName(QString::fromLatin1(kFila));
  ImpressoraQt qt(std::move(impressora));

  // An image that does not load never starts a job.
  writeFileBytes(pasta.file("ContratoPagina1.jpg"), "isto não é um JPEG");
  const std::string falha = qt.ImprimirImagem(QString::fromStdString(pasta.file("ContratoPagina1.jpg")));
  EXPECT_NE(falha, "OK");
  EXPECT_EQ(TrabalhosDaFila(), 0);

  QImage pagina(2480, 3508, QImage::Format_RGB32);
  pagina.fill(Qt::white);
  ASSERT_TRUE(pagina.save(QString::fromStdString(pasta.file("ContratoPagina2.jpg")), "JPG"));
  EXPECT_EQ(qt.ImprimirImagem(QString::fromStdString(pasta.file("ContratoPagina2.jpg"))), "OK");

  std::string impresso;
  for (int i = 0; i < 200 && impresso.size() < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    impresso = readFileBytes(cupsd.Saida());
  }
  EXPECT_EQ(TrabalhosDaFila(), 1);
  ASSERT_EQ(impresso.substr(0, 5), "%PDF-") << cupsd.Log();
  pdf::PageRenderer leitor;
  ASSERT_TRUE(leitor.load(QByteArray::fromStdString(impresso)));
  EXPECT_EQ(leitor.pageCount(), 1);
  cupsd.Parar();
}
