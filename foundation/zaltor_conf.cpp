/*
 * Finds, reads and parses the settings file. LerConfiguracao asks arquivoConfiguracao for the
 * path, has parseConfiguracao turn the text into a map and looks up one lower-case entry in it;
 * nothing is cached between calls.
 */
#include "foundation/zaltor_conf.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string_view>

#include "foundation/texto.h"
#include "platform/os/program_path.h"
#include "platform/os/file_streams.h"

Configuracao parseConfiguracao(const std::string& text) {
  Configuracao out;
  // Editors on the stations may save the file with a UTF-8 byte-order mark; it is no part of the
  // first line.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
  std::string line, section;
  while (std::getline(in, line)) {
    line = Aparar(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = MinusculasAscii(Aparar(line.substr(1, line.size() - 2)));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first = splits the line, so a value may contain more of them. Under [Login], the
    // line Conta = a=b is stored as login/conta with the value a=b. A repeated key keeps its last
    // value.
    out[section + "/" + MinusculasAscii(Aparar(line.substr(0, eq)))] = Aparar(line.substr(eq + 1));
  }
  return out;
}

std::string pastaDoModulo() {
  // The function's own address tells dladdr which binary holds this code, so a library finds its
  // own folder and not that of the program that loaded it.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&pastaDoModulo), &info) && info.dli_fname) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) path = os::ProgramPath();
    if (!path.empty()) return path.parent_path().string() + "/";
  }
  return "./";
}

std::string arquivoConfiguracao() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("ZALTOR_CONF"); env && *env) return env;
  return pastaDoModulo() + "zaltor.conf";
}

std::optional<std::string> LerConfiguracao(const std::string& secao, const std::string& chave) {
  os::InputFile in(arquivoConfiguracao());
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto all = parseConfiguracao(text);
  const auto it = all.find(MinusculasAscii(secao) + "/" + MinusculasAscii(chave));
  if (it == all.end()) return std::nullopt;
  return it->second;
}
