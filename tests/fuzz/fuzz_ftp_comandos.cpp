// The FTP server's command reader: a command line and its arguments (names, PORT and EPRT
// addresses, folder changes). A name the reader calls plain never leaves the intake folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ftp/ftp_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string linha(reinterpret_cast<const char*>(data), size);
  const auto comando = ftp::parseCommand(linha);
  const auto& argumento = comando.argument;
  if (ftp::isPlainName(argumento) &&
      (argumento.find('/') != std::string::npos || argumento.find('\\') != std::string::npos ||
       argumento == ".." || argumento == "." || argumento.empty()))
    std::abort();
  (void)ftp::parsePortArgument(argumento);
  (void)ftp::parseEprtArgument(argumento);
  (void)ftp::isSupportedType(argumento);
  (void)ftp::quotedPath(argumento);
  (void)ftp::parentFolder(ftp::changedFolder("/", argumento));
  return 0;
}
