#pragma once
// The scan server's side of a reservation: timer item 2 watches the reservations and reads the
// reserving station's work list into gloDBQuery4; timer item 3 waits for the button box's green
// button and hands each page to a scan job, TThreadDigitalizar, whose whole work
// (ThreadDigitalizar) runs on the user-interface thread: scan, encipher, store the page in the
// client's row, move to the next page, lamps.
#include <string>

inline const char* const kMsgReconfigurarDispositivo =
    "Erro ativando dispositivo de acionamento de scanner. A aplicação deve ser reconfigurada, caso contrario será "
    "finalizada. Deseja reconfigurar agora?";
inline const char* const kMsgErroConsultandoReserva =
    "Erro consultando reserva.\r\nAo persistir o problema entre em contato com o suporte técnico.";

// One tick of timer item 2 ("TimerReserva") and of item 3 ("TimerDispositivo").
void TimerReserva();
void TimerDispositivo();

// What a scan job carries: the page of the work list and where it goes.
struct TrabalhoDigitalizar {
  std::string Scanner, ArquivoLog, Arquivo;
  std::string DocCodigo, Pagina, Dono;  // the page's row, in the reserving station's rows
  int Resolucao = 0, Tipo = 0, QualidadeJpeg = 0, Compressao = 0;
  int Sensibilidade = 0, IntensidadeR = 0, IntensidadeG = 0, IntensidadeB = 0;  // carried, not used
  int ItemTimer = 0;                                                             // switched on again at the end
};

// The scan job: a thread that hands ThreadDigitalizar to the user-interface thread's serial job
// queue and waits for it; it ends (and frees itself) when the job is over.
class TThreadDigitalizar {
 public:
  static void Create(TrabalhoDigitalizar Trabalho);
  // Jobs started and not yet over (for tests and the shutdown).
  static int Ativos();
};

// The job itself, on the user-interface thread.
void ThreadDigitalizar(const TrabalhoDigitalizar& Trabalho);

// Both lamps of the box off (a station that reserves its own scanner, at the end of its pages).
void ApagarLampadasServidor();
