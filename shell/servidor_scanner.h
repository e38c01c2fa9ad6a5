#pragma once
// The scan server's scan job. Timer item 2 reads the reserving station's work list into
// gloDBQuery4 and item 3 waits for the button box's green button (shell/timers_estacao); each
// press hands the current page to a TThreadDigitalizar, whose whole work (ThreadDigitalizar) runs
// on the user-interface thread: scan, encipher, store the page in the client's row, move to the
// next page, lamps, item 3 on again.
#include <string>

// What a scan job carries: the page of the work list and where it goes.
struct TrabalhoDigitalizar {
  std::string Scanner, ArquivoLog, Arquivo;
  std::string DocCodigo, Pagina, Dono;  // the page's row, in the reserving station's rows
  int Resolucao = 0, Tipo = 0, QualidadeJpeg = 0, Compressao = 0;
  int Sensibilidade = 0, IntensidadeR = 0, IntensidadeG = 0, IntensidadeB = 0;  // carried, not used
  int ItemTimer = 0;                                                            // switched on again at the end
};

// The scan job: a thread that hands ThreadDigitalizar to the user-interface thread's serial job
// queue and waits for it; it ends (and frees itself) when the job is over.
class TThreadDigitalizar {
 public:
  static void Create(TrabalhoDigitalizar Trabalho);
  // Jobs started and not yet over (for tests and the shutdown).
  static int Ativos();
};

// Starts the job for the current page of gloDBQuery4, which belongs to the station EstacaoReserva.
void IniciarThreadDigitalizar(const std::string& EstacaoReserva);

// The job itself, on the user-interface thread.
void ThreadDigitalizar(const TrabalhoDigitalizar& Trabalho);

// Both lamps of the box off (a station that reserves its own scanner, at the end of its pages).
void ApagarLampadasServidor();
