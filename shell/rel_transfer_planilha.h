#pragma once
// The transfer report as a spreadsheet: the filter's lines, the titles and one block of rows per
// package (its first access on the package's row, the others below), then the .xlsx file.
#include <QDateTime>
#include <functional>
#include <string>
#include <vector>

#include "shell/rel_transfer_dados.h"

struct CelulaPlanilha {
  enum Tipo { Vazia, Texto, Numero, DataHora };
  Tipo tipo = Vazia;
  std::string texto;
  double numero = 0;
  QDateTime dataHora;
};

// The workbook's sheet.
inline const std::string kNomeFolhaRelTransfer = "Transferências";
// Titles of the export's messages.
inline const std::string kCaptionExportacao = "Exportação das transferências";
inline const std::string kCaptionPlanilhaGravada = "Planilha gravada";
inline const std::string kCaptionPlanilhaNaoGravada = "Planilha não gravada";

// Row 0 is the sheet's row 1.
using PlanilhaRelTransfer = std::vector<std::vector<CelulaPlanilha>>;

PlanilhaRelTransfer MontarPlanilhaRelTransfer(const DadosRelTransfer& dados, bool usaIMEI,
                                              const std::string& captionMsisdn, const QDateTime& emitidoEm);

// Column widths from the longest text of each column.
std::vector<double> LargurasPlanilhaRelTransfer(const PlanilhaRelTransfer& planilha);

// Writes the sheet to caminho; false with erro set when the file cannot be written.
bool GravarPlanilhaRelTransfer(const PlanilhaRelTransfer& planilha, const std::string& caminho, std::string& erro);

// The export of the transfer report: runs the search of the filter and, when it listed rows,
// writes the workbook to a fresh file in pasta and hands it to abrir (the desktop's program for
// .xlsx). A workbook that cannot be written is reported to the operator. When nothing opens it,
// the operator is told so, chooses where to keep it (escolher; no choice without one) and is told
// where the workbook is; the copy in pasta then goes, and goes too when the operator cancels.
// Answers where the workbook is (in pasta while a program holds it open, or where the operator
// kept it), or empty when none was kept; foco (when given) names the field a refused filter
// points at.
using AbridorPlanilha = std::function<bool(const std::string& caminho)>;
// Asks where to save the workbook, starting from sugestao; empty when the operator cancelled.
using EscolhaDestinoPlanilha = std::function<std::string(QWidget* owner, const std::string& sugestao)>;
std::string ExportarRelTransfer(QWidget* owner, const FiltroRelTransfer& filtro, bool usaIMEI, const std::string& pasta,
                                const AbridorPlanilha& abrir, CampoRelTransfer* foco = nullptr,
                                const EscolhaDestinoPlanilha& escolher = {});
// Opens a file in the desktop's program for its kind; false when none took it.
bool AbrirNoProgramaPadrao(const std::string& caminho);
// The save dialog of the workbook ("Salvar planilha", .xlsx files), starting at sugestao.
std::string EscolherDestinoPlanilha(QWidget* owner, const std::string& sugestao);
