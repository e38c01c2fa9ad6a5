/*
 * Turns the rows of a transfer search into a drawable report and shows it in a modal preview.
 * RelatorioRelTransfer fills a report::Definition with heights and drawing functions but paints
 * nothing itself; those functions run later, so they hold copies of the values they draw. The
 * column table and colunas() give the page header and every package block the same horizontal
 * grid, and fonte() supplies all the fonts. VisualizarRelTransfer loads the logo, builds the
 * definition, runs the window and then collects its error text.
 */
#include "shell/rel_transfer_relatorio.h"

#include <QFont>
#include <QPageSize>
#include <QPaintDevice>

#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "platform/report/preview_window.h"
#include "shell/rel_transfer_dados.h"

namespace {

// Block heights and the vertical step between accesses both come from this value, so changing it
// moves them together.
constexpr double kLinha = 12;  // one text line of a package block, in points

// A largura of 0 means "whatever is left up to the right edge". Only the last entry can use it,
// since a column after it would start at that edge with no room. The order of the entries is also
// the order of the linha array in each block, and positions 1, 2 and 8 are tested by number there.
struct Coluna {
  const char* titulo;
  double largura;
  Qt::Alignment alinhamento;
};

// Protocol, access, IMEI, CPF/CNPJ, type, user, capture date, sending date, additional, attempts,
// last message.
const Coluna kColunasRelatorio[] = {
    {"Protocolo", 78, Qt::AlignLeft},  {"MSISDN", 70, Qt::AlignLeft},         {"IMEI", 92, Qt::AlignLeft},
    {"CPF / CNPJ", 84, Qt::AlignLeft}, {"Tipo", 28, Qt::AlignHCenter},        {"Usuário", 70, Qt::AlignLeft},
    {"Data Dig.", 72, Qt::AlignLeft},  {"Data Envio", 72, Qt::AlignLeft},     {"Adic.", 30, Qt::AlignHCenter},
    {"Tent.", 28, Qt::AlignHCenter},   {"Última Mensagem", 0, Qt::AlignLeft},
};

// A font of that size in points on the report's page: bands draw in points on a painter scaled
// to the device, so the size is taken back by the device's resolution.
QFont fonte(const QPainter& p, const char* familia, double pontos, bool negrito = false) {
  QFont f(QString::fromLatin1(familia));
  // Worked example: 7 points on a 600 dpi device become 7 * 72 / 600 = 0.84, which Qt turns back
  // into 7 units, and the painter's own scale then enlarges them. A missing device or a resolution
  // of 0 counts as 72, which leaves the size unchanged.
  const int dpi = p.device() ? p.device()->logicalDpiY() : 72;
  f.setPointSizeF(pontos * 72.0 / (dpi > 0 ? dpi : 72));
  f.setBold(negrito);
  return f;
}

// The left edge and width of each column across area.
std::vector<QRectF> colunas(const QRectF& area, double topo, double altura) {
  std::vector<QRectF> r;
  double x = area.left() + 2;
  for (const auto& c : kColunasRelatorio) {
    // The fixed widths add up to 624 and each side keeps a margin of 2, so an area 785 wide leaves
    // 785 - 4 - 624 = 157 for the last message.
    const double w = c.largura > 0 ? c.largura : area.right() - 2 - x;
    r.emplace_back(x, topo, w, altura);
    x += w;
  }
  return r;
}

// An invalid date, such as that of a package with no sending date, prints as a blank cell.
QString dataRel(const QDateTime& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString(); }

// A filter date as typed: "dd/mm/yyyy" when it is one, the text as it stands otherwise.
QString dataParametro(const std::string& s) { return QString::fromStdString(s); }

// One row per printed line of the legend. Rows with fewer than nine entries are filled with null
// pointers, and the footer stops at the first null code; a longer row needs the 9 raised here.
const std::pair<const char*, const char*> kLegenda[3][9] = {
    {{"H:", "Ativação"},
     {"T:", "Troca de Titularidade"},
     {"M:", "Migração"},
     {"U:", "Upgrade de Aparelho"},
     {"B:", "Troca de Regionais"},
     {"D:", "Inclusão de Dependentes"},
     {"C:", "Correção de Irregularidades"},
     {"E:", "Trade-In"},
     {"V:", "Análise de Fraude"}},
    {{"HP:", "Ativação Pré-Pago"},
     {"TP:", "Troca de Titularidade Pré-Pago"},
     {"MP:", "Migração Pré-Pago"},
     {"UP:", "Upgrade de Aparelho Pré-Pago"},
     {"BP:", "Troca de Regionais Pré-Pago"},
     {"RP:", "Rescisão/Desbloqueio Pré-Pago"}},
    {{"P:", "Portabilidade"},
     {"PP:", "Portabilidade Pré-Pago"},
     {"1:", "Inspeção On-Line"},
     {"F:", "Portabilidade/Trade-In"}},
};

}  // namespace

report::Definition RelatorioRelTransfer(const DadosRelTransfer& dados, const QImage& logo, const QDateTime& emissao) {
  report::Definition r;
  r.name = QStringLiteral("RelZaltor");
  r.layout =
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  r.frame = true;

  // Title band: logo, title, and the filter at the right.
  const ParametrosRelTransfer par = dados.parametros;
  r.title.height = 64;
  r.title.text = QStringLiteral("Relatório de Trasferências ") + QString::fromStdString(par.status) + " " +
                 QString::fromStdString(par.servidor);
  // The captures are by value because the band is painted after this function has returned.
  r.title.draw = [par, logo, emissao](QPainter& p, const QRectF& a) {
    // The image is stretched to this rectangle whatever its proportions; a null logo leaves the
    // corner empty.
    if (!logo.isNull()) p.drawImage(QRectF(a.left() + 4, a.top() + 4, 133, 40.5), logo);
    const QRectF titulo(a.center().x() - 170, a.top() + 14, 340, 26);
    p.setPen(QPen(Qt::red, 1));
    p.drawRect(titulo);
    p.setPen(Qt::black);
    p.setFont(fonte(p, "Arial", 14, true));
    p.drawText(titulo, Qt::AlignCenter, QStringLiteral("Relatório de Trasferências"));
    const char* rotulos[] = {"Status:", "Data Inicial:", "Data Final:", "Data de Emissão:", "Servidor:"};
    const QString valores[] = {QString::fromStdString(par.status), dataParametro(par.dataInicial),
                               dataParametro(par.dataFinal), emissao.toString(QStringLiteral("dd/MM/yyyy")),
                               QString::fromStdString(par.servidor)};
    // Five lines of 11 starting 4 below the top end at 59, inside the band's 64. A sixth would
    // need a taller band. The labels end 4 points before the values begin.
    for (int i = 0; i < 5; ++i) {
      const double y = a.top() + 4 + i * 11;
      p.setFont(fonte(p, "verdana", 7, true));
      p.drawText(QRectF(a.right() - 190, y, 80, 11), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(rotulos[i]));
      p.setFont(fonte(p, "verdana", 7));
      p.drawText(QRectF(a.right() - 106, y, 104, 11), Qt::AlignLeft | Qt::AlignVCenter, valores[i]);
    }
  };

  // Page header: the column titles on a silver bar.
  r.pageHeader.height = 16;
  r.pageHeader.draw = [](QPainter& p, const QRectF& a) {
    p.fillRect(QRectF(a.left(), a.top() + 2, a.width(), 13), QColor(192, 192, 192));
    p.setFont(fonte(p, "Arial", 7, true));
    // Same left edge and widths as the blocks, so titles stay above their values.
    const auto cols = colunas(a, a.top() + 2, 13);
    for (std::size_t i = 0; i < cols.size(); ++i)
      p.drawText(cols[i], kColunasRelatorio[i].alinhamento | Qt::AlignVCenter,
                 QString::fromUtf8(kColunasRelatorio[i].titulo));
  };

  // One block per package, kept together with its accesses: the first access on the package's own
  // line, the others below it.
  for (const auto& pac : dados.pacotes) {
    std::vector<std::pair<QString, QString>> acessos;
    // Deciphering happens once, while the report is built, so repainting a page works on ready
    // text.
    for (const auto& a : pac.acessos)
      acessos.emplace_back(QString::fromStdString(DecifrarRelTransfer(a.acesso)),
                           QString::fromStdString(DecifrarRelTransfer(a.imei)));
    // A package without accesses still needs one line for its own data: its height is 1 * 12 + 3 =
    // 15, against 39 for three accesses. The extra 3 hold the separator line above the text.
    const int linhas = std::max<int>(1, static_cast<int>(acessos.size()));
    report::Band b;
    b.height = linhas * kLinha + 3;
    b.text = QString::fromStdString(pac.protocolo + " " + pac.cpfcnpj + " " + pac.usuario + " " + pac.mensagem);
    for (const auto& [n, i] : acessos) b.text += " " + n + " " + i;

    // A pending package shows its attempts and message; a sent one shows neither, except the
    // IMEI of a package that has one.
    QString tentativas, mensagem;
    if (pac.pendente()) {
      // Zero attempts print as blank, not as "0".
      tentativas = pac.tentativas ? QString::number(pac.tentativas) : QString();
      mensagem = QString::fromStdString(pac.mensagem);
    } else if (!pac.imei.empty()) {
      mensagem = QStringLiteral("IMEI: ") + QString::fromStdString(pac.imei);
    }
    // One entry per column, in the order of kColunasRelatorio. The two empty ones are the access
    // and IMEI columns, which are filled from acessos when the block is drawn.
    const QString linha[] = {QString::fromStdString(pac.protocolo),
                             QString(),
                             QString(),
                             QString::fromStdString(pac.cpfcnpj),
                             QString::fromStdString(pac.tipo),
                             QString::fromStdString(pac.usuario),
                             dataRel(pac.dataDig),
                             dataRel(pac.dataEnv),
                             QString::fromStdString(pac.adicional),
                             tentativas,
                             mensagem};
    // Worked out here so that the drawing function keeps two flags and no reference to pac, which
    // belongs to the caller's data.
    const bool pendente = pac.pendente();
    const bool adicional = pac.adicional == "Sim";
    b.draw = [linha, acessos, pendente, adicional](QPainter& p, const QRectF& a) {
      p.setPen(QPen(Qt::gray, 0.5));
      p.drawLine(QPointF(a.left(), a.top() + 1), QPointF(a.right(), a.top() + 1));
      const auto cols = colunas(a, a.top() + 3, kLinha);
      p.setFont(fonte(p, "verdana", 6.5));
      for (std::size_t i = 0; i < cols.size(); ++i) {
        // These two columns can span several lines and are drawn by the loop over acessos below.
        if (i == 1 || i == 2) continue;
        // Red marks the protocol of a pending package and the additional column when it says
        // "Sim"; everything else is black.
        p.setPen((i == 0 && pendente) || (i == 8 && adicional) ? Qt::red : Qt::black);
        // Text too long for its column is cut with an ellipsis. The metrics come from the painter,
        // so the font must be set before this loop.
        p.drawText(cols[i], kColunasRelatorio[i].alinhamento | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(linha[i], Qt::ElideRight, static_cast<int>(cols[i].width() - 2)));
      }
      p.setPen(Qt::black);
      for (std::size_t n = 0; n < acessos.size(); ++n) {
        // The first access (n = 0) shares the package's line; the third starts at 3 + 2 * 12 = 27
        // below the top.
        const double y = a.top() + 3 + static_cast<double>(n) * kLinha;
        p.drawText(QRectF(cols[1].left(), y, cols[1].width(), kLinha), Qt::AlignVCenter, acessos[n].first);
        p.drawText(QRectF(cols[2].left(), y, cols[2].width(), kLinha), Qt::AlignVCenter, acessos[n].second);
      }
    };
    r.blocks.push_back(std::move(b));
  }

  // Footer: the legend of the operation codes and "n de m".
  r.footerHeight = 46;
  // The page number and total arrive as arguments at drawing time, since neither is known while
  // the definition is built.
  r.footer = [](QPainter& p, const QRectF& a, int pagina, int paginas) {
    p.setPen(QPen(Qt::gray, 0.5));
    p.drawLine(a.topLeft(), a.topRight());
    p.setPen(Qt::black);
    p.setFont(fonte(p, "verdana", 7, true));
    p.drawText(QRectF(a.left() + 4, a.top() + 2, 200, 10), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tipo Operação - Legenda"));
    for (int g = 0; g < 3; ++g) {
      double x = a.left() + 4;
      const double y = a.top() + 12 + g * 10;
      for (const auto& [codigo, nome] : kLegenda[g]) {
        if (!codigo) break;
        p.setFont(fonte(p, "verdana", 6, true));
        p.setPen(Qt::red);
        const QString c = QString::fromUtf8(codigo);
        p.drawText(QPointF(x, y + 8), c);
        // Each advance is measured with the font just used, bold for the code and regular for its
        // name, so the entries follow one another without overlapping.
        x += p.fontMetrics().horizontalAdvance(c) + 2;
        p.setFont(fonte(p, "verdana", 6));
        p.setPen(Qt::black);
        const QString n = QString::fromUtf8(nome);
        p.drawText(QPointF(x, y + 8), n);
        x += p.fontMetrics().horizontalAdvance(n) + 8;
      }
    }
    p.setFont(fonte(p, "verdana", 7));
    p.drawText(QRectF(a.right() - 104, a.bottom() - 12, 100, 10), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("%1 de %2").arg(pagina).arg(paginas));
  };
  return r;
}

bool VisualizarRelTransfer(QWidget* owner, const DadosRelTransfer& dados, std::string& erros) {
  // Declared outside the inner block so that the image outlives the library, which is released
  // before the modal window opens.
  QImage logo;
  {
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    logo = LerBitmapZlt02(zlt02, "logo-zaltor2");
  }
  report::PreviewWindow janela(RelatorioRelTransfer(dados, logo, QDateTime::currentDateTime()),
                               QStringLiteral("Relzaltorexp.pdf"), owner);
  janela.setWindowTitle(QStringLiteral("Relatório de Transferência"));
  janela.exec();
  // Read after exec() returns, to include errors met while the window was open, and before janela
  // is destroyed. The result is true in every case, so erros is where a caller learns of a
  // problem.
  erros = janela.lastError().toStdString();
  return true;
}
