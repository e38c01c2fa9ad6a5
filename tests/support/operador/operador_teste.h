#pragma once
// The test's side of the operator plugin (operador_plugin.cpp): the environment that hands the
// plugin to the programs a test starts, the answers it gives, and what it wrote down.
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

class OperadorTeste {
 public:
  struct Processo {
    pid_t pid = 0;
    std::string programa;
    std::vector<std::string> argumentos;
  };
  struct Janela {
    pid_t pid = 0;
    std::string titulo;
    std::string texto;
    std::string botoes;  // their texts joined by "|"
  };

  // The plugin writes into pasta, which must exist.
  explicit OperadorTeste(std::string pasta) : pasta_(std::move(pasta)) {}

  // The variables a program needs to load the plugin (built beside the test programs).
  std::vector<std::pair<std::string, std::string>> ambiente() const {
    return {{"QT_PLUGIN_PATH", std::string(std::getenv("ZALTOR_PROGRAM_DIR")) + "/../tests-bin/plugins"},
            {"QT_QPA_GENERIC_PLUGINS", "zaltoroperador"},
            {"ZALTOR_OPERADOR_TESTE", pasta_}};
  }

  // A window whose text holds trecho is answered with the button of that text ("&Sim").
  void responder(const std::string& trecho, const std::string& botao) const {
    std::ofstream(pasta_ + "/respostas.txt", std::ios::app) << trecho << '\t' << botao << '\n';
  }

  std::vector<Processo> processos() const {
    std::vector<Processo> r;
    for (const auto& c : linhas("processos.txt")) {
      if (c.size() < 2) continue;
      r.push_back({static_cast<pid_t>(std::stol(c[0])), c[1], std::vector<std::string>(c.begin() + 2, c.end())});
    }
    return r;
  }

  std::vector<Janela> janelas() const {
    std::vector<Janela> r;
    for (const auto& c : linhas("janelas.txt"))
      if (c.size() == 4) r.push_back({static_cast<pid_t>(std::stol(c[0])), c[1], c[2], c[3]});
    return r;
  }

 private:
  // The complete lines of a file, each split at its tabs, with the plugin's escapes undone.
  std::vector<std::vector<std::string>> linhas(const std::string& nome) const {
    std::vector<std::vector<std::string>> r;
    std::ifstream entrada(pasta_ + "/" + nome, std::ios::binary);
    const std::string tudo{std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
    std::size_t inicio = 0;
    for (std::size_t fim; (fim = tudo.find('\n', inicio)) != std::string::npos; inicio = fim + 1) {
      std::vector<std::string> campos(1);
      for (std::size_t i = inicio; i < fim; ++i) {
        const char c = tudo[i];
        if (c == '\t') {
          campos.emplace_back();
        } else if (c == '\\' && i + 1 < fim) {
          const char e = tudo[++i];
          campos.back() += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
        } else {
          campos.back() += c;
        }
      }
      r.push_back(std::move(campos));
    }
    return r;
  }

  std::string pasta_;
};
