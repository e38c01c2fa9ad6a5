// The FTP scan server's FTP server as the station runs it: the account and port from zaltor.conf,
// the FTP folder as its root, the failures the operator sees and the files the intake may take.
#include "shell/servidor_ftp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "shell/globais.h"
#include "tests/support/envio_ftp.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/temp_dir.h"

namespace {

// A socket that keeps a loopback port busy (port 0: any free one, told in *chosen).
int listeningSocket(std::uint16_t port, std::uint16_t* chosen) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    ADD_FAILURE() << "no loopback port";
  if (chosen) *chosen = ntohs(a.sin_port);
  return fd;
}

class ServidorFTPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.file("FTP"));
    gloDiretorioFTP = dir_.file("FTP") + "/";
    gloArquivoLog = dir_.file("zaltor.log");
    gloEnderecoEscutaFTP = "127.0.0.1";
    setenv("ZALTOR_CONF", dir_.file("zaltor.conf").c_str(), 1);
    DefinirRespondedorDialogo([this](const PedidoDialogo& p) {
      dialogos_.push_back(p.Mensagem);
      return std::string("mrOk");
    });
  }
  void TearDown() override {
    PararServidorFTP();
    DefinirPaginaFTPAguardada(false);
    DefinirRespondedorDialogo(nullptr);
    unsetenv("ZALTOR_CONF");
    gloEnderecoEscutaFTP = "0.0.0.0";
    gloArquivoLog.clear();
  }
  void configurar(const std::string& ftp) { writeFileBytes(dir_.file("zaltor.conf"), "[ftp]\n" + ftp); }
  std::string log() const {
    return std::filesystem::exists(gloArquivoLog) ? windows1252ToUtf8(readFileBytes(gloArquivoLog)) : std::string();
  }

  TempDir dir_;
  std::vector<std::string> dialogos_;
};

TEST_F(ServidorFTPTest, RunsWithTheInstallationsAccountAndOffersOnlyCompleteFilesToTheIntake) {
  const std::uint16_t porta = PortaLivreFTP();
  configurar("senha=Frase Secreta\nporta=" + std::to_string(porta) + "\n");  // user name left at its default
  ASSERT_FALSE(ServidorFTPAtivo());
  ASSERT_TRUE(AtivarServidorFTP()) << (dialogos_.empty() ? "" : dialogos_.back());
  EXPECT_TRUE(ServidorFTPAtivo());
  EXPECT_TRUE(AtivarServidorFTP());  // already running: nothing changes

  const std::string pagina(20000, 'p');
  for (const char* nome : {"P1.JPG", "p2.jpg", "doc.tif", "semponto"})
    EXPECT_EQ(EnviarPorFTP(porta, "ZALTOR:Frase Secreta", nome, pagina), CURLE_OK) << nome;
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:frase secreta", "p3.jpg", pagina), CURLE_OK);  // the password in any case too
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:Frase Errada", "x.jpg", pagina), CURLE_LOGIN_DENIED);
  EXPECT_EQ(EnviarPorFTP(porta, "outro:Frase Secreta", "x.jpg", pagina), CURLE_LOGIN_DENIED);
  writeFileBytes(gloDiretorioFTP + ".upload-0123456789abcdef", "chegando");  // an upload under way

  EXPECT_EQ(ArquivosRecebidosFTP("jpg"), (std::vector<std::string>{"P1.JPG", "p2.jpg", "p3.jpg"}));
  EXPECT_EQ(ArquivosRecebidosFTP("TIF"), std::vector<std::string>{"doc.tif"});
  EXPECT_TRUE(ArquivosRecebidosFTP("png").empty());
  EXPECT_NE(log().find("SERVIDORFTP=> login recusado para o usuário \"zaltor\""), std::string::npos) << log();
  EXPECT_NE(log().find("login recusado para o usuário \"outro\""), std::string::npos) << log();
  EXPECT_TRUE(dialogos_.empty());

  PararServidorFTP();
  EXPECT_FALSE(ServidorFTPAtivo());
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:Frase Secreta", "tarde.jpg", pagina), CURLE_COULDNT_CONNECT);
}

// A page that arrives while no scan job waits for one is kept, and the scanner hears of a success
// (the next reservation's job removes it): the log tells which page came, how big and from where.
// While a job waits for pages, arrivals are the intake's and log nothing here.
TEST_F(ServidorFTPTest, APageThatArrivesWhileNoReservationWaitsIsLogged) {
  const std::uint16_t porta = PortaLivreFTP();
  configurar("senha=s\nporta=" + std::to_string(porta) + "\n");
  ASSERT_TRUE(AtivarServidorFTP()) << (dialogos_.empty() ? "" : dialogos_.back());
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:s", "sem reserva.jpg", std::string(20000, 'p')), CURLE_OK);
  EXPECT_EQ(ArquivosRecebidosFTP("jpg"), std::vector<std::string>{"sem reserva.jpg"});
  EXPECT_NE(log().find("SERVIDORFTP=> Página \"sem reserva.jpg\" (20000 bytes) recebida sem reserva aguardando; "
                       "será excluída quando a próxima reserva começar (127.0.0.1)"),
            std::string::npos)
      << log();
  DefinirPaginaFTPAguardada(true);
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:s", "na reserva.jpg", std::string(20000, 'p')), CURLE_OK);
  EXPECT_EQ(log().find("na reserva.jpg"), std::string::npos) << log();
  DefinirPaginaFTPAguardada(false);
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:s", "depois.jpg", std::string(30000, 'p')), CURLE_OK);
  EXPECT_NE(log().find("Página \"depois.jpg\" (30000 bytes) recebida sem reserva"), std::string::npos) << log();
}

// A second station on the same machine (the demo's scan server) keeps its FTP server to the local
// address its settings give.
TEST_F(ServidorFTPTest, ListensOnlyOnTheStationsAddressWhenTheSettingsGiveOne) {
  const std::uint16_t porta = PortaLivreFTP();
  writeFileBytes(dir_.file("zaltor.conf"),
                 "[estacao]\nnome=servidor\nendereco=127.0.0.2\n[ftp]\nsenha=s\nporta=" + std::to_string(porta) + "\n");
  ASSERT_TRUE(AtivarServidorFTP()) << (dialogos_.empty() ? "" : dialogos_.back());
  const std::string pagina(20000, 'p');
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:s", "p1.jpg", pagina, "127.0.0.2"), CURLE_OK);
  EXPECT_EQ(EnviarPorFTP(porta, "zaltor:s", "p2.jpg", pagina, "127.0.0.1"), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(ArquivosRecebidosFTP("jpg"), std::vector<std::string>{"p1.jpg"});
}

TEST_F(ServidorFTPTest, UnusableSettingsOrPortAreShownAndLogged) {
  std::uint16_t ocupada = 0;
  const int socketOcupado = listeningSocket(0, &ocupada);
  struct Caso {
    std::string conf;
    std::string trecho;
    bool semPasta = false;
  };
  const std::string porta = "porta=" + std::to_string(PortaLivreFTP()) + "\n";
  for (const Caso& c : {Caso{"usuario=zaltor\n" + porta, "falta \"senha\" na seção [ftp]"},
                        Caso{"senha=\n" + porta, "falta \"senha\" na seção [ftp]"},
                        Caso{"senha=x\nporta=vinte\n", "Porta do servidor FTP inválida: \"vinte\""},
                        Caso{"senha=x\nporta=0\n", "Porta do servidor FTP inválida: \"0\""},
                        Caso{"senha=x\nporta=70000\n", "Porta do servidor FTP inválida: \"70000\""},
                        Caso{"senha=x\nporta=" + std::to_string(ocupada) + "\n",
                             "não foi possível escutar em 127.0.0.1:" + std::to_string(ocupada)},
                        Caso{"senha=x\n" + porta, "não existe", true}}) {
    SCOPED_TRACE(c.conf);
    configurar(c.conf);
    if (c.semPasta) gloDiretorioFTP = dir_.file("sem-pasta") + "/";
    dialogos_.clear();
    std::filesystem::remove(gloArquivoLog);
    EXPECT_FALSE(AtivarServidorFTP());
    EXPECT_FALSE(ServidorFTPAtivo());
    ASSERT_EQ(dialogos_.size(), 1u);
    EXPECT_EQ(dialogos_[0].rfind("Erro ativando o servidor FTP.\r\n", 0), 0u) << dialogos_[0];
    EXPECT_NE(dialogos_[0].find(c.trecho), std::string::npos) << dialogos_[0];
    EXPECT_NE(log().find("SERVIDORFTP=> Erro ativando o servidor FTP."), std::string::npos) << log();
  }
  ::close(socketOcupado);
}

}  // namespace
