/*
 * Exports the transfer search to an xlsx workbook and tries to open it. ExportarRelTransfer runs
 * the search, lays the result out in memory as typed cells, writes them to a new file in the given
 * folder and hands that file to the opener. When nothing opens it, guardarPlanilha lets the
 * operator choose a place and moves the workbook there. Accesses are deciphered during the layout,
 * so the file holds them in the clear, and a failed or cancelled export deletes it. The path
 * answered is where the workbook ended up, empty when there is none.
 */
#include "shell/rel_transfer_planilha.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <algorithm>

#include "foundation/texto.h"
#include "foundation/untDialog.h"
#include "platform/xlsx/workbook.h"
#include "shell/globais.h"
#include "shell/rel_transfer_dados.h"

namespace {

CelulaPlanilha celulaTexto(const std::string& t) { return {CelulaPlanilha::Texto, t, 0, {}}; }
CelulaPlanilha numero(double n) { return {CelulaPlanilha::Numero, {}, n, {}}; }
CelulaPlanilha dataHora(const QDateTime& d) {
  // An invalid date gives an empty cell, which is how DATA ENVIO stays blank for a package not
  // sent.
  if (!d.isValid()) return {};
  return {CelulaPlanilha::DataHora, {}, 0, d};
}

}  // namespace

PlanilhaRelTransfer MontarPlanilhaRelTransfer(const DadosRelTransfer& dados, bool usaIMEI,
                                              const std::string& captionMsisdn, const QDateTime& emitidoEm) {
  PlanilhaRelTransfer p;
  p.push_back({celulaTexto("STATUS:"), celulaTexto(dados.parametros.status)});
  p.push_back({celulaTexto("DATA INICIAL:"), celulaTexto(dados.parametros.dataInicial)});
  p.push_back({celulaTexto("DATA FINAL:"), celulaTexto(dados.parametros.dataFinal)});
  p.push_back({celulaTexto("EMITIDO EM:"), dataHora(emitidoEm)});
  p.push_back({celulaTexto("SERVIDOR:"), celulaTexto(dados.parametros.servidor)});

  // The titles must keep the order in which the loop below adds cells: 10 columns, or 11 with the
  // IMEI. The usaIMEI test is repeated wherever access cells are added; missing it in one place
  // would shift the later columns.
  std::vector<CelulaPlanilha> titulos{celulaTexto("PROTOCOLO"), celulaTexto(Maiusculas(captionMsisdn))};
  if (usaIMEI) titulos.push_back(celulaTexto("IMEI"));
  for (const char* t : {"CPF/CNPJ", "TIPO", "USUÁRIO", "DATA DIGITALIZAÇÃO", "DATA ENVIO", "ADICIONAL", "TENTATIVAS",
                        "ÚLTIMA MENSAGEM"})
    titulos.push_back(celulaTexto(t));
  p.push_back(std::move(titulos));

  auto acessoCelulas = [usaIMEI](const AcessoRelTransfer& a, std::vector<CelulaPlanilha>& linha) {
    linha.push_back(celulaTexto(DecifrarRelTransfer(a.acesso)));
    if (usaIMEI) linha.push_back(celulaTexto(DecifrarRelTransfer(a.imei)));
  };

  for (const auto& pac : dados.pacotes) {
    std::vector<CelulaPlanilha> linha{celulaTexto(pac.protocolo)};
    // Blank cells stand in for the missing access, so that CPF/CNPJ and what follows stay under
    // their titles.
    if (pac.acessos.empty()) {
      linha.push_back({});
      if (usaIMEI) linha.push_back({});
    } else {
      acessoCelulas(pac.acessos.front(), linha);
    }
    linha.push_back(celulaTexto(pac.cpfcnpj));
    linha.push_back(celulaTexto(pac.tipo));
    linha.push_back(celulaTexto(pac.usuario));
    linha.push_back(dataHora(pac.dataDig));
    linha.push_back(dataHora(pac.dataEnv));
    linha.push_back(celulaTexto(pac.adicional));
    // Attempts are shown only while the package is pending. Once it has a protocol that cell is
    // blank, but is still added to keep the last message in its column.
    if (pac.pendente()) {
      linha.push_back(numero(pac.tentativas));
      linha.push_back(celulaTexto(pac.mensagem));
    } else {
      linha.push_back({});
      if (pac.adicional == "Sim")
        linha.push_back(celulaTexto(pac.mensagem));
      else if (!pac.imei.empty())
        linha.push_back(celulaTexto("IMEI: " + pac.mensagem));
      else
        linha.push_back({});
    }
    p.push_back(std::move(linha));
    // The first access shares the package's row and each further one gets a row of its own, with a
    // blank protocol and nothing after the access columns. A package with three accesses takes
    // three rows.
    for (std::size_t i = 1; i < pac.acessos.size(); ++i) {
      std::vector<CelulaPlanilha> mais{CelulaPlanilha{}};
      acessoCelulas(pac.acessos[i], mais);
      p.push_back(std::move(mais));
    }
  }
  return p;
}

std::vector<double> LargurasPlanilhaRelTransfer(const PlanilhaRelTransfer& planilha) {
  std::vector<double> larguras;
  for (const auto& linha : planilha) {
    // Rows differ in length, so the list grows when a longer one appears. resize keeps the widths
    // already found and starts the new columns at 8.
    if (linha.size() > larguras.size()) larguras.resize(linha.size(), 8.0);
    for (std::size_t c = 0; c < linha.size(); ++c) {
      double w = 0;
      switch (linha[c].tipo) {
        case CelulaPlanilha::Texto:
          // Counted in QString, not in the UTF-8 bytes of the std::string, where an accented
          // letter takes two: "USUÁRIO" counts 7 instead of 8.
          w = QString::fromStdString(linha[c].texto).size();
          break;
        case CelulaPlanilha::Numero:
          w = QString::number(linha[c].numero).size();
          break;
        case CelulaPlanilha::DataHora:
          w = 19;
          break;
        case CelulaPlanilha::Vazia:
          break;
      }
      // The widest cell wins, plus a margin of 2: "PROTOCOLO" has 9 characters and asks for 11.
      // Empty cells ask for 2 and so never widen a column beyond its initial 8.
      larguras[c] = std::max(larguras[c], w + 2);
    }
  }
  return larguras;
}

bool GravarPlanilhaRelTransfer(const PlanilhaRelTransfer& planilha, const std::string& caminho, std::string& erro) {
  xlsx::Workbook livro(caminho, kNomeFolhaRelTransfer);
  if (!livro.ok()) {
    erro = livro.error();
    return false;
  }
  for (std::size_t r = 0; r < planilha.size(); ++r) {
    for (std::size_t c = 0; c < planilha[r].size(); ++c) {
      const auto& cel = planilha[r][c];
      // Rows and columns are passed counting from zero, as in the vectors.
      const int row = static_cast<int>(r), col = static_cast<int>(c);
      switch (cel.tipo) {
        case CelulaPlanilha::Texto:
          livro.writeText(row, col, cel.texto);
          break;
        case CelulaPlanilha::Numero:
          livro.writeNumber(row, col, cel.numero);
          break;
        case CelulaPlanilha::DataHora: {
          const QDate d = cel.dataHora.date();
          const QTime t = cel.dataHora.time();
          livro.writeDateTime(row, col, {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
          break;
        }
        case CelulaPlanilha::Vazia:
          break;
      }
    }
  }
  const auto larguras = LargurasPlanilhaRelTransfer(planilha);
  for (std::size_t c = 0; c < larguras.size(); ++c) livro.setColumnWidth(static_cast<int>(c), larguras[c]);
  // The workbook counts as written only after close() succeeds. On false the caller deletes
  // whatever is left at the path.
  if (!livro.close()) {
    erro = livro.error();
    return false;
  }
  return true;
}

namespace {

// The folder is joined as it stands, so it must end with a separator.
std::string nomeNovo(const std::string& pasta) {
  const std::string base =
      pasta + "RelTransfer_" + QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss").toStdString();
  std::string caminho = base + ".xlsx";
  // The name has a resolution of one second; a second export within it gets "_1" before the
  // extension, the next "_2", and no earlier file is overwritten.
  for (int n = 1; QFileInfo::exists(QString::fromStdString(caminho)); ++n)
    caminho = base + "_" + std::to_string(n) + ".xlsx";
  return caminho;
}

// Nothing on the desktop opens the workbook: the operator keeps it where they choose, and is told
// where it is. Once kept there, the copy in the work folder goes: nothing of the customers listed
// stays behind in the clear. Answers where the workbook is, or empty when none was kept.
std::string guardarPlanilha(QWidget* owner, const std::string& caminho, const EscolhaDestinoPlanilha& escolher) {
  const std::string naoInstalado = "Microsoft Excel não está instalado.";
  // Without a chooser there is no other place to offer, so the workbook stays where it was
  // written.
  if (!escolher) {
    MostraAviso(owner, kCaptionPlanilhaGravada, naoInstalado + "\r\nA planilha foi gravada em:\r\n" + caminho);
    return caminho;
  }
  MostraAviso(owner, kCaptionExportacao, naoInstalado + "\r\nEscolha onde gravar a planilha.");
  const QString origem = QString::fromStdString(caminho);
  QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The system may name a documents folder that does not exist; the home folder is suggested then.
  if (!QFileInfo(pasta).isDir()) pasta = QDir::homePath();
  const QString sugestao = QDir(pasta).filePath(QFileInfo(origem).fileName());
  const std::string destino = escolher(owner, sugestao.toStdString());
  if (destino.empty()) {
    QFile::remove(origem);
    MostraAviso(owner, kCaptionPlanilhaNaoGravada, "A exportação foi cancelada: a planilha não foi gravada.");
    return {};
  }
  const QString alvo = QString::fromStdString(destino);
  // This test has to come before the removal below: if the operator picks the work file itself,
  // removing the target would delete the only copy.
  if (alvo == origem) {
    MostraAviso(owner, kCaptionPlanilhaGravada, "Planilha gravada em:\r\n" + destino);
    return destino;
  }
  // The save dialog has already asked before replacing a file of that name.
  QFile::remove(alvo);
  // QFile::copy does not replace an existing file, which is why the target was removed first. If
  // the copy fails, the work file is kept and its path answered, so the operator can still fetch
  // it.
  if (!QFile::copy(origem, alvo)) {
    SalvarLog("RelTransfer", gloArquivoLog, "Exportação: a planilha não pôde ser copiada para " + destino);
    MostraAviso(owner, kCaptionPlanilhaNaoGravada,
                "Não foi possível gravar a planilha em:\r\n" + destino +
                    "\r\nA planilha ficou na pasta de trabalho do Zaltor, que é esvaziada ao fim e a cada início do "
                    "programa:\r\n" +
                    caminho);
    return caminho;
  }
  // The work file goes only now, once the copy is known to exist.
  QFile::remove(origem);
  MostraAviso(owner, kCaptionPlanilhaGravada, "Planilha gravada em:\r\n" + destino);
  return destino;
}

}  // namespace

bool AbrirNoProgramaPadrao(const std::string& caminho) {
  // fromLocalFile keeps characters such as "#" as part of the file name, where a plain URL text
  // would cut the path there.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(caminho)));
}

std::string EscolherDestinoPlanilha(QWidget* owner, const std::string& sugestao) {
  // Cancelling the dialog gives an empty text, which guardarPlanilha takes as giving up the
  // export.
  return QFileDialog::getSaveFileName(owner, QStringLiteral("Salvar planilha"), QString::fromStdString(sugestao),
                                      QStringLiteral("Planilha (*.xlsx)"))
      .toStdString();
}

std::string ExportarRelTransfer(QWidget* owner, const FiltroRelTransfer& filtro, bool usaIMEI, const std::string& pasta,
                                const AbridorPlanilha& abrir, CampoRelTransfer* foco,
                                const EscolhaDestinoPlanilha& escolher) {
  DadosRelTransfer dados;
  CampoRelTransfer campo;
  const auto resultado = BuscarRelTransfer(owner, filtro, dados, campo);
  // The focus is handed on for refused searches too, since that is when the form needs it; callers
  // without a field to focus pass null.
  if (foco) *foco = campo;
  // The search has already told the operator why there is nothing to export, so no second notice
  // is shown.
  if (resultado != ResultadoBuscaRelTransfer::Listou) return {};
  const PlanilhaRelTransfer planilha =
      MontarPlanilhaRelTransfer(dados, usaIMEI, gloCaptionMsisdn, QDateTime::currentDateTime());
  // Creates missing parent folders as well, and does no harm when the folder exists.
  QDir().mkpath(QString::fromStdString(pasta));
  const std::string caminho = nomeNovo(pasta);
  std::string erro;
  if (!GravarPlanilhaRelTransfer(planilha, caminho, erro)) {
    SalvarLog("RelTransfer", gloArquivoLog, "Exportação: " + erro);
    // A partly written file may already hold deciphered data, so it is removed before the notice
    // is shown.
    QFile::remove(QString::fromStdString(caminho));
    MostraAviso(owner, "Erro na exportação das transferências.", "Microsoft Excel não está respondendo.");
    return {};
  }
  // A missing opener is treated like one that failed: either way the workbook is written and still
  // needs a place.
  if (!abrir || !abrir(caminho)) {
    SalvarLog("RelTransfer", gloArquivoLog, "Exportação: nenhum programa abriu " + caminho);
    return guardarPlanilha(owner, caminho, escolher);
  }
  return caminho;
}
