/*
 * Formats a log line, converts it to Windows-1252 and appends it to a file that is opened and
 * closed on each call. No descriptor or buffer is kept between calls, so a line is handed to the
 * system before SalvarLog returns. The only state held here is the set of lines SalvarLogUmaVez
 * has already seen.
 */
#include "foundation/untSalvarLogTxt.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>

#include "foundation/windows1252.h"

std::string LinhaLog(const std::string& Operacao, const std::string& Texto) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a local structure; localtime would share one between threads.
  localtime_r(&now, &local);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "[%02d/%02d/%04d %02d:%02d:%02d] - ", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  // Accented letters too: "Inicialização" heads its lines as "INICIALIZAÇÃO".
  const std::string operacao =
      QString::fromUtf8(Operacao.data(), static_cast<qsizetype>(Operacao.size())).toUpper().toStdString();
  return stamp + operacao + "=> " + Texto;
}

void SalvarLog(const std::string& Operacao, const std::string& Arquivo, const std::string& Texto) {
  if (Arquivo.empty()) return;
  const std::string line = utf8ToWindows1252(LinhaLog(Operacao, Texto)) + "\r\n";
  // One write on an O_APPEND descriptor keeps lines from different threads whole.
  const int fd = ::open(Arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t w;
  do {
    // Only a write interrupted before any byte was taken is repeated, so a retry can't duplicate
    // text.
    w = ::write(fd, line.data(), line.size());
  } while (w < 0 && errno == EINTR);
  ::close(fd);
}

void SalvarLogUmaVez(const std::string& Operacao, const std::string& Texto, bool Sempre) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::string>> registradas;
  {
    std::lock_guard lock(mutex);
    // The pair is remembered even when Sempre is true, so a later call without it stays silent.
    // The lock ends before the file is written, and slow storage doesn't hold up other threads
    // here.
    if (!registradas.emplace(Operacao, Texto).second && !Sempre) return;
  }
  SalvarLog(Operacao, gloArquivoLog, Texto);
}
