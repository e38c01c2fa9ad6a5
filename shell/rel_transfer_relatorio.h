#pragma once
// The transfer report "RelZaltor": A4 landscape, a title band with the filter, a page header with
// the column titles, one block per package kept together with its deciphered accesses, and a
// footer with the page number and the legend of the operation codes.
#include <QDateTime>
#include <QImage>
#include <string>

#include "platform/report/band_report.h"
#include "shell/rel_transfer_dados.h"

class QWidget;

report::Definition RelatorioRelTransfer(const DadosRelTransfer& dados, const QImage& logo, const QDateTime& emissao);

// The preview of the report of these rows, modal; the PDF export proposes "Relzaltorexp.pdf".
// Errors met while the report is made are handed back in erros.
bool VisualizarRelTransfer(QWidget* owner, const DadosRelTransfer& dados, std::string& erros);
