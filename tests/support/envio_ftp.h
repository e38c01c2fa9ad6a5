#pragma once
// A page sent to the station's FTP server as a scanner sends it (libcurl's FTP upload), and a port
// for that server.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace envio_ftp_detalhe {
inline std::size_t fornecer(char* data, std::size_t size, std::size_t count, void* source) {
  auto* resto = static_cast<std::string*>(source);
  const std::size_t n = std::min(size * count, resto->size());
  resto->copy(data, n);
  resto->erase(0, n);
  return n;
}
}  // namespace envio_ftp_detalhe

// Uploads bytes as name; answers curl's code.
inline CURLcode EnviarPorFTP(std::uint16_t port, const std::string& userPassword, const std::string& name,
                             std::string bytes, const std::string& host = "127.0.0.1") {
  CURL* curl = curl_easy_init();
  std::string caminho;  // blanks escaped as a URL needs
  for (const char c : name) caminho += c == ' ' ? std::string("%20") : std::string(1, c);
  const std::string url = "ftp://" + host + ":" + std::to_string(port) + "/" + caminho;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERPWD, userPassword.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, envio_ftp_detalhe::fornecer);
  curl_easy_setopt(curl, CURLOPT_READDATA, &bytes);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return code;
}

// A loopback port nobody listens on right now.
inline std::uint16_t PortaLivreFTP() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t tamanho = sizeof endereco;
  std::uint16_t porta = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0)
    porta = ntohs(endereco.sin_port);
  ::close(fd);
  return porta;
}
