#pragma once
// The start-up run of the main program (its main form's creation handler): a sequence of
// integrity steps behind the progress window that prepares the folders, opens and upgrades the
// local database, runs the rules script, reads the parameters and the station configuration,
// checks for updates, resends stored packages and finally puts the station into its role. A step
// that leaves the program unusable shows its message, writes its log line and ends the program.
#include <cstdint>
#include <functional>
#include <string>

#include "workflow/reenviar_pacote.h"  // PacoteGuardado: a stored package the start-up sends again

class QObject;
class QWidget;
class TfrmZaltorQZ;

// What tests change about the run; the defaults are the real program's.
struct OpcoesInicializacao {
  // The program file; empty: this executable. Its folder is the program folder.
  std::string ArquivoPrograma;
  // The free-space check of the program's drive.
  std::function<bool(const std::string& Caminho, std::int64_t TamanhoKB)> VerificarEspacoDisco;
  // The pause between deleting and re-creating the work folder.
  int EsperaPastaTrabalhoMs = 500;
  // Step 18, the station configuration; empty: the configuration row (CarregarConfiguracao) read
  // into the station's role.
  std::function<void()> ConfiguracaoEstacao;
  // Step 19, the update check of a server or stand-alone station; empty: the real one
  // (AtualizarZaltorEstacao with an empty server field).
  std::function<void()> VerificarAtualizacao;
  // Step 24, the station takes its role; empty: Inicializar with the real steps.
  std::function<void()> PapelEstacao;
};

// The operation name of the start-up's log lines.
inline const std::string kOperacaoInicializacao = "Inicialização";

// The minimum free space of the program's drive, in KB.
inline constexpr std::int64_t kEspacoMinimoKB = 100000;
inline constexpr int kTimeoutRemotoDB = 5;

// The log line of the skipped network-tuning step.
inline constexpr const char* kLogAjusteRede =
    "Ajuste de rede (autotuning) não se aplica a este sistema; passo ignorado.";

// The run. It returns when the station is initialised; a fatal step does not return.
void FormCreate(TfrmZaltorQZ* Sender, const OpcoesInicializacao& Opcoes = {});

// Step 22 alone: sends again every stored package with fewer than 50 attempts. Ends the program
// when the query fails.
void ReenviarPacotesGuardados(QWidget* Owner);

// Step 25 alone: "Atualiza2" in the program folder replaces "Atualiza"; false with the reason
// when it could not.
bool TrocarAtualizador(const std::string& DiretorioExe, std::string& Erro);
