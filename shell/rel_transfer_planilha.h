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
// .xlsx). A workbook that cannot be written or opened is reported to the operator. The file's
// path, or empty when nothing was exported; foco (when given) names the field a refused filter
// points at.
using AbridorPlanilha = std::function<bool(const std::string& caminho)>;
std::string ExportarRelTransfer(QWidget* owner, const FiltroRelTransfer& filtro, bool usaIMEI, const std::string& pasta,
                                const AbridorPlanilha& abrir, CampoRelTransfer* foco = nullptr);
// Opens a file in the desktop's program for its kind; false when none took it.
bool AbrirNoProgramaPadrao(const std::string& caminho);
