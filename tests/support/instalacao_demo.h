#pragma once
// A copy of the demo installation as scripts/run makes it, inside a test's folder, for the tests
// that run the deliverables as a shop runs them: the program folder PROGRAMFILES/Zaltor with the
// built program, its companion libraries, the updater and the watchdog, the contract templates,
// the settings and the enciphered demo rules; the work folder (TEMP), the data folder
// (ALLUSERSPROFILE) and the user's runtime folder, where the program's window (its single-instance
// socket) is found. The stand-in archive service runs as a process of its own as the station's web
// services and serves the files of arquivos() under /arquivos/.
//
// While the object lives, this process's environment is the installation's, so every program it
// starts (and every program those start) runs on it: the operator plugin answers their dialogs
// (operador()), and a systemctl of the test's own, which finds no service manager, stands first on
// PATH, so no real user unit is ever reached. Destruction ends every program started from the
// program folder, then the archive service, and restores the environment.
#include <sys/types.h>

#include <QProcess>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/operador/operador_teste.h"
#include "tests/support/temp_dir.h"

class InstalacaoDemo {
 public:
  explicit InstalacaoDemo(const TempDir& dir);
  ~InstalacaoDemo();
  InstalacaoDemo(const InstalacaoDemo&) = delete;
  InstalacaoDemo& operator=(const InstalacaoDemo&) = delete;

  // Starts the archive service with these reply-script lines. False with the reason in erro().
  bool iniciarServicoArquivo(const std::string& respostas);
  // Writes the program folder; ajustarRegras may change the demo rules' SQL before it is
  // enciphered (the archive service's port is already in it). False with the reason in erro().
  bool montar(const std::function<void(std::string& sql)>& ajustarRegras = {});

  const std::string& erro() const { return erro_; }
  std::string programa() const { return dir_.file("programas") + "/Zaltor/"; }
  std::string arquivos() const { return dir_.file("arquivos"); }
  const std::string& url() const { return url_; }
  const std::string& chaveBase() const { return chaveBase_; }
  const OperadorTeste& operador() const { return operador_; }

  // Starts the installation's program as the operator does.
  bool iniciarPrograma() const;
  // Whether the program's window is there: its single-instance socket accepts a connection.
  bool janelaPresente() const;
  // The processes started from the program folder's file of that name ("Zaltor", "Atualiza").
  std::vector<pid_t> processos(const std::string& nome) const;
  // Every request the archive service received, one JSON object a line.
  std::vector<std::string> pedidos() const;
  // The station's log ("zaltor.log" of the data folder), for the message of a failed test.
  std::string log() const;
  // What the programs asked of systemctl, one call a line.
  std::string chamadasSystemctl() const;
  // Ends every program started from the program folder and waits until they are gone.
  void encerrarProgramas() const;

 private:
  const TempDir& dir_;
  OperadorTeste operador_;
  std::vector<std::pair<std::string, std::optional<std::string>>> ambienteAnterior_;
  std::unique_ptr<QProcess> servico_;
  std::string url_, chaveBase_, erro_;
};

// Waits, looking every 50 ms, until pronto() holds or the time is over; the last answer.
bool EsperarAte(std::chrono::milliseconds limite, const std::function<bool()>& pronto);
