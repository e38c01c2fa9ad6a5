/*
 * Scans a stack of paper into numbered sheet folders under the temporary directory and then turns
 * each folder into a package waiting to be indexed. The panel holds the document whose settings
 * steer the scanner; a batch object carries the current sheet number and any write failure between
 * the scanner's callback and the click handler. Folders of an earlier run are deleted before a new
 * one, because finishing takes every sheet folder it finds. The finish button is enabled only by a
 * run that ended well, and a failed run can be started again.
 */
#include "shell/grupos/grupo_digitalizacao_massa.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/imaging/image_file.h"
#include "platform/ui/code_button.h"
#include "platform/ui/progresso.h"
#include "shell/controles_codigo.h"
#include "shell/digitalizacao.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/passos_pacote.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/digitalizacao_massa.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

namespace fs = std::filesystem;

namespace {

// The sheet number of a "dmp_" folder name; -1 for a name without one.
long numeroFolha(const std::string& nome) {
  // The caller has already checked the prefix, so the cut stays inside the name. "dmp_12" gives 12
  // and "dmp_x" gives -1; more than nine digits also give -1, which keeps std::stol within a
  // 32-bit long.
  const std::string resto = nome.substr(std::string(kPrefixoPastaMassa).size());
  if (resto.empty() || resto.size() > 9 || !std::all_of(resto.begin(), resto.end(), ::isdigit)) return -1;
  return std::stol(resto);
}

// Deletes the sheet folders of an earlier run. Answers the first folder that would not go, or an
// empty text when none is left.
std::string excluirPastasAnteriores() {
  // The list is complete before the first deletion, so removing folders doesn't disturb a
  // directory walk in progress.
  for (const std::string& pasta : PastasDigMassa()) {
    ExcluirPasta(nullptr, pasta);
    std::error_code ec;
    // The disk decides whether the folder is gone. A check that itself fails counts as still
    // there, so doubt stops the run.
    if (fs::exists(fs::path(pasta), ec) || ec) return pasta;
  }
  return {};
}

// Handles all pending events, clicks included, and not just painting; callers disable the buttons
// that must not be pressed meanwhile.
void repintar() { QCoreApplication::processEvents(); }

// A failure of the package build: the message, then the program ends.
[[noreturn]] void falharMontagem(const std::string& mensagem) {
  // Closed first so that the progress window doesn't stay up beside the final message.
  FecharProgresso();
  FinalizarComMensagem(frmZaltorQZ, mensagem, "FinalizarDigMassaClick", mensagem);
}

}  // namespace

TPainelDigMassa::TPainelDigMassa(QWidget* Container) : QFrame(Container) {}

// Lists the sheet folders as full paths with a closing "/". A directory that can't be read gives
// an empty list and no exception.
std::vector<std::string> PastasDigMassa() {
  std::vector<std::pair<long, std::string>> achadas;
  std::error_code ec;
  for (fs::directory_iterator it(gloDiretorioTemp, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    if (!nome.starts_with(kPrefixoPastaMassa) || !it->is_directory(ec)) continue;
    achadas.emplace_back(numeroFolha(nome), nome);
  }
  // Sheet order; names without a number after the numbered ones, by name.
  std::sort(achadas.begin(), achadas.end(), [](const auto& a, const auto& b) {
    // Comparing numbers puts "dmp_2" before "dmp_10", which comparing names would reverse;
    // packages are then created in sheet order.
    const bool semA = a.first < 0, semB = b.first < 0;
    if (semA != semB) return semB;
    if (a.first != b.first) return a.first < b.first;
    return a.second < b.second;
  });
  std::vector<std::string> pastas;
  // The name is appended directly, so gloDiretorioTemp has to end with its own separator.
  for (const auto& [numero, nome] : achadas) pastas.push_back(gloDiretorioTemp + nome + "/");
  return pastas;
}

QWidget* MontarGrupoDigMassa(const TGrupo& /*Grupo*/, int /*Indice*/, QWidget* Container) {
  // 1.
  gloPermiteAvancar = false;

  // 2. This station's pages; the first one gives the document, its settings and the title.
  if (VerificarConexao()) return nullptr;
  PaginasDigMassa paginas = LerPaginasDigMassa();
  // Any result but "True" is the message the program ends with, so the panel is built only from
  // pages that were read.
  if (paginas.Resultado != "True") FinalizarComMensagem(frmZaltorQZ, paginas.Resultado);
  gloContadorPagina = 0;

  // 3. The panel fills the container in its colour.
  auto* p = new TPainelDigMassa(Container);
  // May be empty when the station has no pages: the title then stays blank, and
  // DigitalizarMassaClick refuses to scan.
  p->Documento = std::move(paginas.Primeira);
  p->setObjectName(QStringLiteral("pnlDigMassa"));
  p->setFrameShape(QFrame::NoFrame);
  p->setGeometry(Container->rect());
  p->setAutoFillBackground(true);
  QPalette cor = p->palette();
  cor.setColor(QPalette::Window, Container->palette().color(Container->backgroundRole()));
  p->setPalette(cor);
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  // Leaves 20 pixels on each side and never goes negative in a narrow container.
  const int largura = std::max(0, p->width() - 20 - 20);

  QFont negrito = p->font();
  negrito.setBold(true);
  p->lblTitulo = new QLabel(p);
  p->lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  p->lblTitulo->setFont(negrito);
  p->lblTitulo->setAlignment(Qt::AlignCenter);
  p->lblTitulo->setWordWrap(true);
  p->lblTitulo->setGeometry(20, 5, largura, 50);
  if (p->Documento) p->lblTitulo->setText(QString::fromStdString(p->Documento->Titulo));

  p->lblStatus = new QLabel(p);
  p->lblStatus->setObjectName(QStringLiteral("lblStatus"));
  p->lblStatus->setFont(negrito);
  p->lblStatus->setAlignment(Qt::AlignCenter);
  p->lblStatus->setGeometry(20, (p->height() - 50) / 2, largura, 50);
  p->lblStatus->hide();

  const int alturaBotao = ui::TLMDButton::kAlturaPadrao;
  p->btnDigitalizar = BotaoComGlifo(p, "btnDigitalizar", kCaptionDigitalizarMassa, zlt02, "scanner16_hd");
  p->btnFinalizar = BotaoComGlifo(p, "btnFinalizar", kCaptionFinalizarMassa, zlt02, "clrConfirmarEnvio");
  // Centres the pair of 200-wide buttons under the title: in a panel 640 wide the title runs from
  // 20 to 620, its middle is 320, and the buttons start at 120 and 321.
  const int esquerda =
      static_cast<int>(std::lround(p->lblTitulo->x() + p->lblTitulo->width() / 2.0 - 200 / 2.0 - 200 / 2.0));
  p->btnDigitalizar->setGeometry(esquerda, p->height() - 10 - alturaBotao, 200, alturaBotao);
  p->btnFinalizar->setGeometry(esquerda + 200 + 1, p->btnDigitalizar->y(), 200, alturaBotao);
  p->btnDigitalizar->setEnabled(true);
  // Nothing has been scanned yet; DigitalizarMassaClick enables it after a complete run.
  p->btnFinalizar->setEnabled(false);
  QObject::connect(p->btnDigitalizar, &QPushButton::clicked, p, [p] { DigitalizarMassaClick(p); });
  QObject::connect(p->btnFinalizar, &QPushButton::clicked, p, [p] { FinalizarDigMassaClick(p); });
  p->lblTitulo->show();
  p->btnDigitalizar->show();
  p->btnFinalizar->show();
  return p;
}

void DigitalizarMassaClick(TPainelDigMassa* p) {
  // 1.
  HabilitarVoltarAssistente(false);
  p->btnDigitalizar->setEnabled(false);
  p->btnDigitalizar->setText(QString::fromUtf8(kCaptionDigitalizandoMassa));
  p->btnFinalizar->setEnabled(false);
  p->lblStatus->setText(QStringLiteral("Digitalizando folha 1"));
  p->lblStatus->show();
  repintar();

  // Puts the screen back so that the operator can try again. The finish button stays disabled, so
  // the sheets of a failed run can't be made into packages from here.
  const auto falhar = [p](const std::string& mensagem) {
    p->lblStatus->clear();
    p->lblStatus->hide();
    InformarOperador(mensagem);
    p->btnDigitalizar->setText(QString::fromUtf8(kCaptionDigitalizarMassa));
    p->btnDigitalizar->setEnabled(true);
    HabilitarVoltarAssistente(true);
  };

  // 2. The sheets of an earlier run go first; one that stays would join this run's sheets.
  const std::string presa = excluirPastasAnteriores();
  if (!presa.empty()) {
    SalvarLog("DigitalizarMassaClick", gloArquivoLog, "Não foi possível excluir a pasta " + presa);
    falhar("Não foi possível excluir a pasta \"" + presa + "\" da digitalização anterior.");
    return;
  }
  // Tested before the scan because the callback reads the document without checking it.
  if (!p->Documento) {
    SalvarLog("DigitalizarMassaClick", gloArquivoLog, "Nenhuma página a digitalizar para esta estação.");
    falhar("Nenhuma página a digitalizar para esta estação.");
    return;
  }

  // 3. The feeder run; each page lands in its sheet's folder as it arrives.
  auto* lote = new TLoteDigMassa(p);
  // The batch starts at sheet 1, which also names the first folder.
  lote->Tag = 1;
  const PaginaCaptura& pagina = p->Documento->Pagina;
  std::string r;
  // The callback runs for each page while this call is in progress; r receives "True" or the text
  // that is shown to the operator.
  DigitalizarLote(
      gloScanner, gloArquivoLog, gloDiretorioTemp + std::to_string(pagina.Id.Documento) + "-", pagina.Resolucao,
      pagina.Tipo, pagina.QualidadeJpeg, pagina.Compressao,
      [lote](const QImage& folha) { return DigMassaAcquireBitmap(lote, folha); }, r);
  // Copied out before the batch is handed over for deletion.
  const std::string falhaGravacao = lote->Falha;
  lote->deleteLater();

  // 5. A sheet that could not be written stops the run with its own account; the sheets before
  // it stay in their folders.
  if (!falhaGravacao.empty()) {
    falhar(falhaGravacao);
    return;
  }
  if (r != "True") {
    falhar(r);
    return;
  }
  // 4.
  p->lblStatus->setText(QStringLiteral("Digitalização concluída."));
  p->btnDigitalizar->setText(QString::fromUtf8(kCaptionRedigitalizarMassa));
  p->btnDigitalizar->setEnabled(true);
  p->btnFinalizar->setEnabled(true);
  HabilitarVoltarAssistente(true);
}

bool DigMassaAcquireBitmap(TLoteDigMassa* Sender, const QImage& Bitmap) {
  // 1.
  const DocumentoDigMassa& documento = *Sender->Painel()->Documento;
  const std::string pasta = gloDiretorioTemp + kPrefixoPastaMassa + std::to_string(Sender->Tag) + "/";
  const std::string arquivo = NomeArquivoFolha(documento, gloContadorPagina);

  // 2.
  std::error_code ec;
  // An existing folder is no error, so later pages of the same sheet go into the one already made.
  fs::create_directories(pasta, ec);
  std::string erro;
  // If the folder can't be made, saving isn't tried and the reason comes from ec; otherwise
  // SaveImage fills in erro.
  const bool gravada =
      !ec && imaging::SaveImage(Bitmap, pasta + arquivo, imaging::SaveSettings{documento.Pagina.Resolucao}, &erro);
  if (!gravada) {
    if (ec) erro = ec.message();
    SalvarLog("DigMassaAcquireBitmap", gloArquivoLog, pasta + arquivo + ": " + erro);
    // Kept for DigitalizarMassaClick, which shows this text in preference to the scanner's own
    // result because it names the sheet and the file.
    Sender->Falha = "Não foi possível gravar a folha " + std::to_string(Sender->Tag) + " da digitalização em \"" +
                    pasta + arquivo + "\".\r\n" + erro;
    return false;
  }

  // 3. Two pages a sheet, in the order they arrive.
  if (++gloContadorPagina > 2) {
    ++Sender->Tag;
    gloContadorPagina = 1;
  }

  // 4.
  Sender->Painel()->lblStatus->setText(QStringLiteral("Digitalizando folha %1").arg(Sender->Tag));
  // The scan is still running inside the click handler, so the new sheet number would not be
  // painted without this.
  repintar();
  return true;
}

void FinalizarDigMassaClick(TPainelDigMassa* p) {
  // 1.
  MostrarProgresso(frmZaltorQZ, "\r\n\r\nMontando pacote para indexação. Aguarde...");
  // Both buttons go off while the packages are stored; a second click would take the same folders
  // again.
  p->btnFinalizar->setEnabled(false);
  p->btnDigitalizar->setEnabled(false);
  AtualizarProgresso("\r\n\r\nMontando pacote para indexação. Aguarde...", 10);

  // 2. One waiting package per sheet.
  for (const std::string& pasta : PastasDigMassa()) {
    const PassoMassa folha = GuardarFolhaDigMassa(frmZaltorQZ, pasta);
    // The program ends at the first sheet that can't be stored; sheets stored before it are not
    // undone here.
    if (!folha.Feito) falharMontagem(folha.Mensagem);
  }

  // 3.
  FecharProgresso();
  std::string resposta;
  MostraDialogo(frmZaltorQZ, kCaptionAtencao, "Deseja indexar digitalizações agora?", {bdSim, bdNao}, idInformacao,
                resposta);
  // Any answer other than "mrYes" leaves the packages waiting and starts with the next customer.
  if (resposta == "mrYes") {
    AvancarAssistente();
  } else {
    ButtonNovoClienteClick();
  }
}

// The builder needs no settings of its own, so the function itself goes into the table.
void InstalarGrupoDigitalizacaoMassa() { gloConstrutoresGrupo()["DIGMASSA"] = MontarGrupoDigMassa; }
