#include "shell/servidor_scanner.h"

#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "foundation/thread_ui.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/os/process_end.h"
#include "shell/digitalizacao.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/passos_pacote.h"
#include "shell/pool_timers.h"
#include "shell/reserva_scanner.h"
#include "shell/reservas_abandonadas.h"
#include "shell/untZaltor.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/untDispositivo.h"

namespace {

std::atomic<int> trabalhosAtivos{0};
// What the job's start runs instead of its steps (tests).

void habilitarItem(int item) { PoolTimersZaltor().Habilitar(item, true); }

// A lamp command of the scan job: its failure ends the program.
void lampada(int saida, bool valor) {
  std::string r;
  AcionarSaida(gloLPT.get(), saida, valor, r);
  if (r != "True") {
    InformarOperador("ThreadDigitalizar: " + r);
    FinalizarZaltor();
  }
}

std::string filtroPagina(const TrabalhoDigitalizar& t) {
  return "doc_codigo = " + t.DocCodigo + " AND dod_pagina = " + t.Pagina + " AND dod_owner = " + TextoSQL(t.Dono);
}

// Whether the page's row is still there: a client that logs off mid-scan takes its rows along.
// Answers true when the look-up itself fails, so that a database failure is not taken for a
// vanished row.
bool linhaPaginaExiste(const TrabalhoDigitalizar& t) {
  auto q = CriarQueryDB("qryPaginaServidor");
  const std::string r =
      ConsultarReconectando("SELECT doc_codigo FROM tab_documentos_digitalizados WHERE " + filtroPagina(t), q.get());
  return r != "True" || !q->isEmpty();
}

// The page file into its row of the client's pages. A failure ends the program, unless the row is
// gone: the client logged off while its page was being scanned, the page has nowhere to go, and
// the operator at the scanner is told so.
void guardarPagina(const TrabalhoDigitalizar& t) {
  std::string r;
  ReconectarServidorDB();
  InserirArquivoDB(frmZaltorQZ, gloNomeDB, "tab_documentos_digitalizados", filtroPagina(t), "dod_arquivo", t.Arquivo,
                   t.ArquivoLog, ChaveDados, r);
  if (r == "True") return;
  if (linhaPaginaExiste(t)) FinalizarComMensagem(frmZaltorQZ, r);
  const std::string aviso = "A página " + t.Pagina + " do documento " + t.DocCodigo + " da estação \"" + t.Dono +
                            "\" não foi guardada: a estação não tem mais essa página a digitalizar.";
  SalvarLog("ThreadDigitalizar", t.ArquivoLog, aviso);
  std::error_code ec;
  std::filesystem::remove(t.Arquivo, ec);
  InformarOperador(aviso);
}

}  // namespace

void ApagarLampadasServidor() {
  std::string r;
  AcionarSaida(gloLPT.get(), 2, false, r);
  if (r != "True") SalvarLog("ReservaTimer", gloArquivoLog, r);
}

void IniciarThreadDigitalizar(const std::string& EstacaoReserva) {
  const auto& q = *gloDBQuery4;
  // The page, its document and its station all come from the one row of the work list; a row of
  // another station than the reservation's is never scanned for it.
  const std::string dono = q.fieldByName("dod_owner").asString();
  if (dono != EstacaoReserva) {
    SalvarLog("ThreadDigitalizar", gloArquivoLog,
              "Página da estação \"" + dono + "\" não digitalizada para a reserva de \"" + EstacaoReserva + "\".");
    AlterarReconectando("UPDATE tab_reserva SET res_status = 1 WHERE res_id <> 0");
    habilitarItem(kItemDispositivo);
    return;
  }
  TrabalhoDigitalizar t;
  t.Scanner = gloScanner;
  t.ArquivoLog = gloArquivoLog;
  t.DocCodigo = std::to_string(q.fieldByName("doc_codigo").asInteger());
  t.Pagina = std::to_string(q.fieldByName("dod_pagina").asInteger());
  t.Dono = dono;
  t.Arquivo = gloDiretorioTemp + t.DocCodigo + "-" + t.Pagina + "." + q.fieldByName("dod_extencao").asString();
  t.Resolucao = q.fieldByName("dod_resolucao").asInteger();
  t.Tipo = q.fieldByName("dod_tipo").asInteger();
  t.QualidadeJpeg = q.fieldByName("dod_qualidadejpeg").asInteger();
  t.Compressao = q.fieldByName("dod_compressao").asInteger();
  t.Sensibilidade = q.fieldByName("dod_sensibilidade").asInteger();
  t.IntensidadeR = q.fieldByName("dod_intensidader").asInteger();
  t.IntensidadeG = q.fieldByName("dod_intensidadeg").asInteger();
  t.IntensidadeB = q.fieldByName("dod_intensidadeb").asInteger();
  t.ItemTimer = kItemDispositivo;
  TThreadDigitalizar::Create(std::move(t));
}

void TThreadDigitalizar::Create(TrabalhoDigitalizar Trabalho) {
  ++trabalhosAtivos;
  std::thread([t = std::move(Trabalho)] {
    try {
      // The job waits for its turn in the queue as long as a page can take; a job that never got
      // its turn leaves its timer item switched on again so that the server goes on.
      if (!ExecutarNaThreadUI([&t] { ThreadDigitalizar(t); }, std::chrono::minutes(10))) {
        SalvarLog("ThreadDigitalizar", t.ArquivoLog, "O trabalho de digitalização não pôde ser executado.");
        const int item = t.ItemTimer;
        ExecutarNaThreadUI([item] { PoolTimersZaltor().Habilitar(item, true); }, std::chrono::minutes(10));
      }
    } catch (const std::exception& e) {
      // The program's end inside the job (its seam in tests) and any other failure of the body.
      SalvarLog("ThreadDigitalizar", t.ArquivoLog, e.what());
    }
    --trabalhosAtivos;
  }).detach();
}

int TThreadDigitalizar::Ativos() { return trabalhosAtivos.load(); }

void ThreadDigitalizar(const TrabalhoDigitalizar& t) {
  // 1. Ready lamp off, scanning lamp on.
  lampada(0, false);
  lampada(1, true);

  // 2.
  std::string r;
  Digitalizar(t.Scanner, t.ArquivoLog, t.Arquivo, t.Resolucao, t.Tipo, t.QualidadeJpeg, t.Compressao, r);

  // 3. A failed scan: the same page waits for the next press.
  if (r != "True") {
    InformarOperador(r);
    AlterarReconectando("UPDATE tab_reserva SET res_status = 1 WHERE res_id <> 0");
    lampada(1, false);
    lampada(0, true);
    habilitarItem(t.ItemTimer);
    return;
  }

  // 4. The page, enciphered, into the client's row, unless the client is gone meanwhile.
  CryptFile(true, t.Arquivo, gloDiretorioTemp, ChaveDados, r);
  if (r != "True") FinalizarComMensagem(frmZaltorQZ, r);
  if (EstacaoRecebePagina(t.Dono, t.DocCodigo, t.Pagina)) {
    guardarPagina(t);
  } else {
    std::error_code ec;
    std::filesystem::remove(t.Arquivo, ec);
  }

  // 5. The next page; the server waits for the button again.
  gloDBQuery4->next();
  r = AlterarReconectando("UPDATE tab_reserva SET res_status = 1 WHERE res_id <> 0");
  if (r != "True") FinalizarComMensagem(frmZaltorQZ, r);

  // 6.
  lampada(1, false);
  lampada(0, true);
  habilitarItem(t.ItemTimer);
}
