#pragma once
// A client station as the tests run one in a child process of their own test program, beside the
// scan server that the parent process runs.
#include <filesystem>
#include <string>

#include "database/manutencao_db.h"
#include "foundation/untFuncoesWindows.h"
#include "tests/support/banco_teste.h"
#include "tests/support/nome_computador_teste.h"
#include "workflow/operador.h"
#include "workflow/parametros.h"

// The station named Nome working in the folder Pasta (its log "zaltor.log", its work folder
// "tmp/"), with the data key Chave, the test credentials, Operador logged in, its remote session
// named after it, the client role and a reservation time-out of 10 minutes. The ports of the scan
// server it reaches are the child's own to install (portas_db_teste.h).
inline void UsarEstacaoClienteTeste(const std::string& Nome, const std::string& Pasta, const std::string& Chave,
                                    const std::string& Operador) {
  DefinirNomeComputador(Nome);
  gloArquivoLog = Pasta + "/zaltor.log";
  gloDiretorioTemp = Pasta + "/tmp/";
  std::filesystem::create_directories(gloDiretorioTemp);
  ChaveDados = Chave;
  UsarCredenciaisBancoTeste();
  gloUsuario = Operador;
  gloSessaoCliente = NomeSessaoCliente(Nome);
  gloEstacaoServidor = false;
  gloEstacaoIsolada = false;
  gloTimeoutReserva = 10;
}
