#pragma once
// What the scanning benchmarks share: SANE's test device in a folder of the benchmark's own, the
// station's database with a page row, and the end of the kept SANE helper, so that a scan can be
// timed as the first one after the program starts.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/colaboradores_sistema.h"
#include "foundation/untFuncoesWindows.h"
#include "shell/dispositivos_estacao.h"
#include "shell/globais.h"
#include "workflow/configuracao_estacao.h"

namespace bancada {

namespace fs = std::filesystem;

inline const std::string kChave = "chave de bancada";

// A folder of the benchmark's own with SANE's test device (one device, the colour pattern), a
// work folder and a database folder.
inline const fs::path& Pasta(const std::string& nome) {
  static const fs::path pasta = [&nome] {
    const fs::path p = fs::temp_directory_path() / ("zaltor-bench-" + nome + "-" + std::to_string(::getpid()));
    fs::create_directories(p / "tmp");
    fs::create_directories(p / "Data");
    std::ofstream(p / "dll.conf") << "test\n";
    std::ofstream(p / "test.conf") << "number_of_devices 1\ntest-picture \"Color pattern\"\n";
    ::setenv("SANE_CONFIG_DIR", p.c_str(), 1);
    return p;
  }();
  return pasta;
}

// The station's database, open as every station opens it, with one page row of document 7 in
// the given extension, resolution and pixel type (quality 75, no compression).
inline void PrepararEstacao(const fs::path& pasta, const std::string& extensao, int resolucao, int tipo) {
  InstalarColaboradoresSistema();
  InstalarManutencaoDB();
  InstalarDispositivosEstacao();
  // The database server listens on free ports, never on a station's.
  static PortasServidorDBFixas portasLivres(0, 0);
  colaboradores::PortasServidorDB.Instalar(portasLivres);
  gloArquivoLog = (pasta / "zaltor.log").string();
  gloDiretorioTemp = (pasta / "tmp").string() + "/";
  gloDiretorioDB = (pasta / "Data").string() + "/";
  gloNomeDB = "zaltor";
  ChaveDados = kChave;
  gloScanner = "test:0";
  std::vector<std::string> script;
  MontarScriptBanco(script);
  std::string r;
  InicializaDB(nullptr, true, 0, true, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB, "senha",
               "BANCADA", "zaltor", "senha", gloNomeDB, "", "sesBancada", "BANCADA", kChave, script, r);
  if (r != "True") std::abort();
  std::string dono;
  ObterNomeComputador(dono);
  AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, kChave,
            "INSERT INTO tab_documentos VALUES (7, 'Ficha', 2);INSERT INTO tab_documentos_digitalizados (doc_codigo, "
            "dod_pagina, dod_owner, dod_extencao, dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, "
            "dod_compressao, dod_ordem) VALUES (7, 1, " +
                TextoSQL(dono) + ", " + TextoSQL(extensao) + ", True, " + std::to_string(resolucao) + ", " +
                std::to_string(tipo) + ", 75, 0, 0)",
            r);
  if (r != "True") std::abort();
}

inline void FecharEstacao(const fs::path& pasta) {
  std::string r;
  InicializaDB(nullptr, true, 1, r);
  std::error_code ec;
  fs::remove_all(pasta, ec);
}

// Ends the SANE helper that the last scan left waiting for the next one: the next scan starts a
// new one, as the first scan after the program starts does.
inline void EncerrarAjudanteSane() {
  const pid_t eu = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  std::vector<pid_t> ajudantes;
  while (const dirent* e = ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linha;
    std::getline(stat, linha);
    const auto abre = linha.find('('), fecha = linha.rfind(')');
    if (abre == std::string::npos || fecha == std::string::npos) continue;
    const std::string nome = linha.substr(abre + 1, fecha - abre - 1);
    char estado = 0;
    pid_t pai = 0;
    if (std::sscanf(linha.c_str() + fecha + 1, " %c %d", &estado, &pai) != 2) continue;
    if (pai == eu && nome == "zaltor-sane" && estado != 'Z') ajudantes.push_back(pid);
  }
  ::closedir(proc);
  for (pid_t pid : ajudantes) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

// Runs a program and waits for it; its exit status.
inline int Executar(const std::vector<std::string>& argumentos, bool semErros = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (semErros)
      if (FILE* nulo = std::freopen("/dev/null", "w", stderr)) (void)nulo;
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace bancada
