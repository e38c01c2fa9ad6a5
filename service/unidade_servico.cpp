/*
 * Writes the watchdog's unit file into the user's systemd folder and drives systemctl --user to
 * enable or disable it. Installing puts the text in a temporary file, renames that to the unit's
 * name, then reloads the manager and enables the unit; uninstalling disables, deletes and reloads
 * in that order. A failed write, rename, removal or systemctl call puts its reason in Erro and
 * ends the sequence.
 */
#include "service/unidade_servico.h"

#include <cstdlib>
#include <filesystem>

#include "platform/os/file_streams.h"
#include "platform/os/subprocess.h"
#include "service/untService.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kUnidade = std::string(TserZaltorQZ::Name) + ".service";

bool systemctl(const std::vector<std::string>& argumentos, std::string& Erro) {
  std::vector<std::string> argv{"systemctl", "--user"};
  argv.insert(argv.end(), argumentos.begin(), argumentos.end());
  const auto r = os::runCommand(argv, 30s);
  if (r.exitCode == 0) return true;
  std::string comando;
  for (const auto& a : argv) comando += (comando.empty() ? "" : " ") + a;
  // r.started separates a command that ran and returned a non-zero code from one that could not be
  // launched.
  Erro = r.started ? "\"" + comando + "\" terminou com o código " + std::to_string(r.exitCode)
                   : "\"" + comando + "\" não pôde ser executado";
  return false;
}

}  // namespace

// An empty variable counts as unset. Trailing slashes are trimmed before the suffix is added:
// "/cfg//" gives "/cfg/systemd/user/".
std::string PastaUnidadesUsuario() {
  std::string config;
  TserZaltorQZ::LerVariavelAmbiente("XDG_CONFIG_HOME", config);
  if (config.empty()) {
    std::string home;
    TserZaltorQZ::LerVariavelAmbiente("HOME", home);
    config = home + "/.config";
  }
  while (config.size() > 1 && config.back() == '/') config.pop_back();
  return config + "/systemd/user/";
}

// systemd expands "%" and "$" even inside quotes, so both are doubled: /opt/a$b 5% becomes
// "/opt/a$$b 5%%".
std::string ArgumentoSystemd(const std::string& Caminho) {
  std::string r = "\"";
  for (char c : Caminho) {
    if (c == '\\' || c == '"') r += '\\';
    if (c == '%') r += '%';
    if (c == '$') r += '$';
    r += c;
  }
  return r + "\"";
}

std::string TextoUnidade(const std::string& Programa) {
  return std::string("[Unit]\n") + "Description=" + TserZaltorQZ::DisplayName + "\n" + "\n" + "[Service]\n" +
         "Type=simple\n" + "ExecStart=" + ArgumentoSystemd(Programa) + "\n" + "\n" + "[Install]\n" +
         "WantedBy=default.target\n";
}

bool InstalarServico(const std::string& Programa, std::string& Erro) {
  const fs::path pasta = PastaUnidadesUsuario();
  std::error_code ec;
  fs::create_directories(pasta, ec);
  const fs::path unidade = pasta / kUnidade;
  // In the same folder as the unit, so the rename stays within one file system and replaces an old
  // unit in one step.
  const fs::path temporario = pasta / ("." + kUnidade + ".novo");
  {
    os::OutputFile f(temporario);
    f << TextoUnidade(Programa);
    if (!f.flush()) {
      Erro = "Erro gravando \"" + unidade.string() + "\"";
      fs::remove(temporario, ec);
      return false;
    }
  }
  fs::rename(temporario, unidade, ec);
  if (ec) {
    Erro = "Erro gravando \"" + unidade.string() + "\": " + ec.message();
    // Erro takes the message first, because this call overwrites ec.
    fs::remove(temporario, ec);
    return false;
  }
  return systemctl({"daemon-reload"}, Erro) && systemctl({"enable", kUnidade}, Erro);
}

bool DesinstalarServico(std::string& Erro) {
  const fs::path unidade = fs::path(PastaUnidadesUsuario()) / kUnidade;
  std::error_code ec;
  if (!fs::exists(unidade, ec)) {
    Erro = "O serviço " + std::string(TserZaltorQZ::Name) + " não está instalado.";
    return false;
  }
  // Disabling comes before the deletion: if it fails, the unit file is still there and the removal
  // can be repeated.
  if (!systemctl({"disable", kUnidade}, Erro)) return false;
  if (!fs::remove(unidade, ec) || ec) {
    Erro = "Erro removendo \"" + unidade.string() + "\": " + ec.message();
    return false;
  }
  return systemctl({"daemon-reload"}, Erro);
}
