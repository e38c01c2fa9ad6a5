/*
 * Lets an operator choose how a station digitises (on its own, as a client, or as a local or FTP
 * server) and stores that choice. Global settings fill a dialog, whose role buttons decide which
 * controls show and what must hold before OK is enabled. Confirming writes the role back to the
 * globals and replaces the configuration row in the database, and the stored row is then copied to
 * an encrypted backup file. A separate routine reads that file back and runs the instruction in
 * it. Database and server routines report through a result string in which "True" means success.
 */
#include "shell/untConfig.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "database/sql_texto.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/texto.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untNetworkManeger.h"
#include "platform/os/file_streams.h"
#include "platform/ui/progresso.h"
#include "shell/config_backup.h"
#include "shell/controles_codigo.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/lista_scanners.h"
#include "workflow/configuracao_estacao.h"

namespace {

// Stays at index 0 of the scanner list. BotaoOKPermitido treats index 0 as no scanner chosen, so a
// real scanner must be added after this entry.
const std::string kNenhumScanner = "Nenhum (Rede)";

const QString kFonteMensagem = QStringLiteral("Verdana");

// Bold is applied before adjustSize, so the label is measured with the wider face and its text is
// not cut off.
QLabel* CriarRotulo(QWidget* pai, const std::string& texto, int left, int top) {
  auto* rotulo = new QLabel(TextoQt(texto), pai);
  QFont fonte = rotulo->font();
  fonte.setBold(true);
  rotulo->setFont(fonte);
  rotulo->move(left, top);
  rotulo->adjustSize();
  return rotulo;
}

// A two-column radio group: a titled frame with its two items side by side.
QGroupBox* CriarGrupoRadio(QWidget* pai, const QString& titulo, const QString& item0, const QString& item1,
                           QRadioButton*& radio0, QRadioButton*& radio1) {
  // The two buttons come back through radio0 and radio1 in the order of item0 and item1. The frame
  // owns them, so callers keep plain pointers and delete nothing.
  auto* grupo = new QGroupBox(titulo, pai);
  auto* layout = new QHBoxLayout(grupo);
  layout->setContentsMargins(8, 2, 8, 2);
  radio0 = new QRadioButton(item0, grupo);
  radio1 = new QRadioButton(item1, grupo);
  // Each group answers one item; a group of its own keeps it apart from the role buttons.
  auto* exclusivos = new QButtonGroup(grupo);
  exclusivos->addButton(radio0);
  exclusivos->addButton(radio1);
  layout->addWidget(radio0);
  layout->addWidget(radio1);
  return grupo;
}

// A picture missing from the library leaves a button with text alone. The "&" in a caption marks
// its keyboard mnemonic. The button is placed but not sized here, so a caller that needs a fixed
// width resizes it afterwards.
ui::TLMDButton* CriarBotao(QWidget* pai, const BibliotecaCompanheira& zlt02, const std::string& caption,
                           const std::string& glifo, int left, int top) {
  auto* botao = new ui::TLMDButton(pai);
  botao->setText(TextoQt(caption));
  const QIcon icone = GlifoBotao(LerBitmapZlt02(zlt02, glifo));
  if (!icone.isNull()) botao->setIcon(icone);
  botao->move(left, top);
  return botao;
}

// The fatal path of the dialog and of the store: the failing routine's message, then the end.
[[noreturn]] void Fatal(QWidget* janela, const std::string& mensagem) { FinalizarComMensagem(janela, mensagem); }

}  // namespace

// Judges the role by the one input that matters to it. A stand-alone station or local server needs
// a scanner index above 0: index 0 is refused, index 1 accepted. A client needs the message box to
// hold exactly kMensagemConexaoOK, and an FTP server needs a directory. With no role selected the
// answer is false.
bool BotaoOKPermitido(PapelEstacao Papel, int IndiceScanner, const std::string& Mensagem,
                      const std::string& DiretorioFTP) {
  switch (Papel) {
    case PapelEstacao::Isolada:
    case PapelEstacao::ServidorLocal:
      return IndiceScanner > 0;
    case PapelEstacao::Cliente:
      return Mensagem == kMensagemConexaoOK;
    case PapelEstacao::ServidorFTP:
      return !DiretorioFTP.empty();
    case PapelEstacao::Nenhum:
      break;
  }
  return false;
}

std::string MensagemServidorProprio(const std::string& Computador) {
  return "Erro ao conectar em \"" + Computador +
         "\"! Selecione um computador diferente do atual ou desmarque a opção "
         "\"Scanner Em Rede\" ou marque a opção \"Servidor de Digitalização\".";
}

std::string MensagemServidorIndisponivel(const std::string& Computador) {
  return "Erro ao conectar! Verifique se o Zaltor está sendo executado no computador \"" + Computador +
         "\" e se ele está configurado como servidor.";
}

// Builds the controls from top to bottom, with many positions computed from controls placed
// earlier, so moving a block can read a geometry that is not set yet. The dialog keeps its own
// copy of the FTP directory, and the global is written again only when the configuration is saved.
// The role is not selected here: CarregarConfiguracaoAtual must run before the dialog is shown.
TFormConfiguracao::TFormConfiguracao(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      diretorioFTP_(gloDiretorioFTP) {
  setObjectName(QStringLiteral("frmConfiguracao"));
  setWindowTitle(TextoQt("Configuração do Sistema"));
  setFixedSize(kLargura, kAltura);
  // The dialog's coordinates were laid out for a narrow 8-point system font; a condensed face keeps
  // the longer captions inside their controls.
  QFont fonte = font();
  fonte.setFamilies({QStringLiteral("DejaVu Sans Condensed"), fonte.family()});
  fonte.setPointSize(8);
  setFont(fonte);
  if (Owner != nullptr) {
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Owner->palette().color(QPalette::Window));
    setPalette(paleta);
    setAutoFillBackground(true);
  }

  // The pictures are copied into the controls, so the library is freed once the dialog is built.
  const BibliotecaCompanheira zlt02(kArquivoZlt02);

  pnlCabecalho = new QWidget(this);
  pnlCabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
  pnlCabecalho->setGeometry(0, 0, kLargura, 60);
  imgLogo = new QLabel(pnlCabecalho);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setGeometry(2, 2, 177, 54);
  imgLogo->setAlignment(Qt::AlignCenter);
  const QImage logo = LerBitmapZlt02(zlt02, "logo-zaltor2");
  if (!logo.isNull()) imgLogo->setPixmap(QPixmap::fromImage(logo));

  // QRect::bottom() is top + height - 1, hence the + 1 here and in the later positions. The header
  // spans 0 to 59, so the first row starts at 59 + 1 + 7 = 67.
  const int topoRotulo = pnlCabecalho->geometry().bottom() + 1 + 7;
  lblScanner = CriarRotulo(this, "Scanner:", 15, topoRotulo);
  cbxScanner = new QComboBox(this);
  cbxScanner->setEditable(false);
  cbxScanner->setGeometry(80, topoRotulo - 2, 315, cbxScanner->sizeHint().height());
  cbxScanner->addItem(TextoQt(kNenhumScanner));
  for (const auto& nome : ListarScanersEstacao()) cbxScanner->addItem(QString::fromStdString(nome));
  cbxScanner->setCurrentIndex(0);
  // Connected after the list is filled and index 0 is set, because those steps emit the same
  // signal and HabilitarBotaoOK uses the message box and the OK button, which do not exist yet.
  connect(cbxScanner, &QComboBox::currentIndexChanged, this, [this] { HabilitarBotaoOK(); });

  const char* const papeis[] = {"Stand Alone", "Cliente", "Servidor local de Digitalização",
                                "Servidor FTP de Digitalização"};
  // Must stay in the same order as the captions above: entry i of one array names the button
  // stored through entry i of the other.
  QRadioButton** botoesPapel[] = {&rbtStandAlone, &rbtCliente, &rbtServidorLocal, &rbtServidorFTP};
  int topo = cbxScanner->y() + 30;
  auto* grupoPapeis = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* botao = new QRadioButton(TextoQt(papeis[i]), this);
    grupoPapeis->addButton(botao);
    // 160 wide, or as wide as the caption needs in this font.
    botao->setGeometry(15, topo, std::max(160, botao->sizeHint().width()), botao->sizeHint().height());
    connect(botao, &QRadioButton::clicked, this, [this] { AjustarTelaConfiguracao(); });
    *botoesPapel[i] = botao;
    topo += 20;
  }
  // Widens the last role button to the dialog's right edge for its long caption. Its height
  // becomes 25, which also feeds the positions of the controls below: 155 + 25 puts the next group
  // at 185.
  rbtServidorFTP->setGeometry(15, rbtServidorFTP->y(), kLargura - 15, 25);
  rbtServidorFTP->setToolTip(rbtServidorFTP->text());

  rgpAtivarServico =
      CriarGrupoRadio(this, TextoQt("Ativar Serviço"), TextoQt("Não"), TextoQt("Sim"), rbtServicoNao, rbtServicoSim);
  rgpAtivarServico->setGeometry(rbtServidorLocal->geometry().right() + 1 + 5, rbtServidorLocal->y(), 185,
                                rbtServidorLocal->height() + rbtServidorFTP->height());
  // A user without administrator rights sees the setting but cannot change it. The disabled group
  // still carries the value of gloUsarServico, which is read back on saving.
  rgpAtivarServico->setEnabled(UsuarioAdministrador());
  (gloUsarServico ? rbtServicoSim : rbtServicoNao)->setChecked(true);

  // Shares its row with the scanner label and list. That works because AjustarTelaConfiguracao
  // shows the scanner controls and the computer controls for different roles.
  lblComputador = CriarRotulo(this, "Computador Padrão Para Digitalização:", 15, topoRotulo);
  edtComputador = new QLineEdit(this);
  edtComputador->setGeometry(240, topoRotulo - 2, 160, edtComputador->sizeHint().height());
  // textEdited fires for typing and not for setText, so writing the upper-case text back does not
  // call this handler again. setText moves the cursor to the end, so its place is saved and
  // restored to allow editing in the middle of a name.
  connect(edtComputador, &QLineEdit::textEdited, this, [this](const QString& texto) {
    const int cursor = edtComputador->cursorPosition();
    edtComputador->setText(texto.toUpper());
    edtComputador->setCursorPosition(cursor);
  });

  lstComputadores = new QListWidget(this);
  lstComputadores->setSelectionMode(QAbstractItemView::SingleSelection);
  lstComputadores->setGeometry(240, edtComputador->y() + 30, 160, 100);
  lstComputadores->hide();
  connect(lstComputadores, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { edtComputador->setText(item->text()); });

  btnVerificarConexao = CriarBotao(this, zlt02, "&Verificar Conexão", "connect", lstComputadores->x() + 15,
                                   lstComputadores->geometry().bottom() + 1 + 5);
  btnVerificarConexao->resize(130, btnVerificarConexao->height());
  connect(btnVerificarConexao, &QPushButton::clicked, this, [this] { VerificarConexaoClick(); });

  // "Sim" is the first item here, while the service group above starts with "Não". Captions and
  // button variables must be swapped together, or the saved flag is inverted.
  rgpAguardarEnvio =
      CriarGrupoRadio(this, TextoQt("Aguardar Envio?"), TextoQt("Sim"), TextoQt("Não"), rbtAguardarSim, rbtAguardarNao);
  rgpAguardarEnvio->setGeometry(rbtServidorFTP->x(), rbtServidorFTP->geometry().bottom() + 1 + 5, 160, 50);
  (gloAguardarEnvio ? rbtAguardarSim : rbtAguardarNao)->setChecked(true);

  mmoMensagem = new QTextEdit(this);
  mmoMensagem->setGeometry(10, rgpAguardarEnvio->geometry().bottom() + 1 + 5, 390, 80);
  mmoMensagem->setReadOnly(true);
  mmoMensagem->setFrameShape(QFrame::NoFrame);
  mmoMensagem->setFocusPolicy(Qt::NoFocus);
  mmoMensagem->viewport()->setAutoFillBackground(false);
  mmoMensagem->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  QFont fonteMensagem(kFonteMensagem, 8);
  fonteMensagem.setBold(true);
  mmoMensagem->setFont(fonteMensagem);
  MostrarMensagem("", false);

  const int topoBotoes = mmoMensagem->geometry().bottom() + 1 + 5;
  btnOK = CriarBotao(this, zlt02, "&OK", "ok", 88, topoBotoes);
  btnCancelar = CriarBotao(this, zlt02, "&Cancelar", "cancel", 224, topoBotoes);
  connect(btnOK, &QPushButton::clicked, this, [this] { ConfirmarConfiguracao(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

// The frame's size is known only once the window is on screen, so the correction waits for the
// next turn of the event loop. It makes the outer window, frame included, kLargura by kAltura.
// Since it starts from the constants and not from the current size, showing the dialog again does
// not shrink it further.
void TFormConfiguracao::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  QTimer::singleShot(0, this, [this] {
    const QSize moldura = frameGeometry().size() - geometry().size();
    if (moldura.width() > 0 || moldura.height() > 0) {
      setFixedSize(kLargura - moldura.width(), kAltura - moldura.height());
    }
  });
}

void TFormConfiguracao::CarregarConfiguracaoAtual() {
  lblComputador->hide();
  edtComputador->hide();
  btnVerificarConexao->hide();
  rgpAtivarServico->hide();
  mmoMensagem->hide();

  edtComputador->setText(QString::fromStdString(gloServidorDB));
  const QString scanner = QString::fromStdString(gloScanner);
  // Searches from the end, so with duplicate names the last one is selected. A stored scanner that
  // is no longer listed leaves index 0, and a role that needs a scanner then keeps OK disabled.
  for (int i = cbxScanner->count() - 1; i >= 0; --i) {
    if (cbxScanner->itemText(i) == scanner) {
      cbxScanner->setCurrentIndex(i);
      break;
    }
  }

  // Selecting a button clears its siblings and runs its click: the last set flag wins.
  const std::pair<QRadioButton*, bool> papeis[] = {{rbtStandAlone, gloEstacaoIsolada},
                                                   {rbtCliente, gloScannerRede},
                                                   {rbtServidorLocal, gloEstacaoServidor},
                                                   {rbtServidorFTP, gloModoFTP}};
  for (const auto& [botao, marcado] : papeis) {
    if (!marcado) continue;
    botao->setChecked(true);
    // setChecked does not emit clicked, so the layout routine tied to the buttons has to be called
    // by hand.
    AjustarTelaConfiguracao();
  }
  // Needed when no role flag is set: the loop then adjusts nothing, and this call is what leaves
  // OK disabled.
  HabilitarBotaoOK();
}

PapelEstacao TFormConfiguracao::PapelSelecionado() const {
  if (rbtStandAlone->isChecked()) return PapelEstacao::Isolada;
  if (rbtCliente->isChecked()) return PapelEstacao::Cliente;
  if (rbtServidorLocal->isChecked()) return PapelEstacao::ServidorLocal;
  if (rbtServidorFTP->isChecked()) return PapelEstacao::ServidorFTP;
  return PapelEstacao::Nenhum;
}

// Client controls, scanner controls and the service group follow the selected role. An FTP server
// shows the service group but no scanner list, since it has no scanner of its own to choose. OK is
// judged again at the end because each role has its own condition.
void TFormConfiguracao::AjustarTelaConfiguracao() {
  const PapelEstacao papel = PapelSelecionado();
  const bool comScanner = papel == PapelEstacao::Isolada || papel == PapelEstacao::ServidorLocal;
  const bool cliente = papel == PapelEstacao::Cliente;
  const bool servidor = papel == PapelEstacao::ServidorLocal || papel == PapelEstacao::ServidorFTP;
  lblScanner->setVisible(comScanner);
  cbxScanner->setVisible(comScanner);
  for (QWidget* w : {static_cast<QWidget*>(lblComputador), static_cast<QWidget*>(edtComputador),
                     static_cast<QWidget*>(lstComputadores), static_cast<QWidget*>(btnVerificarConexao),
                     static_cast<QWidget*>(mmoMensagem)}) {
    w->setVisible(cliente);
  }
  rgpAtivarServico->setVisible(servidor);
  // A blank computer field gets this computer's own name in whichever role is selected. For a
  // client that is just a starting text: VerificarServidor refuses the station's own name.
  if (edtComputador->text().trimmed().isEmpty())
    edtComputador->setText(QString::fromStdString(NomeComputadorOuVazio()));
  HabilitarBotaoOK();
}

// The message box is part of the decision, not just display: its text is what proves a client's
// connection. Code that changes the message must call this afterwards.
void TFormConfiguracao::HabilitarBotaoOK() {
  btnOK->setEnabled(BotaoOKPermitido(PapelSelecionado(), cbxScanner->currentIndex(),
                                     mmoMensagem->toPlainText().toStdString(), diretorioFTP_));
}

// The colour is set first so that the new text is inserted with it. setAlignment acts on the
// paragraphs of the selection, so everything is selected to centre a message of several lines, and
// the selection is then cleared so that it does not show as highlighted.
void TFormConfiguracao::MostrarMensagem(const std::string& Mensagem, bool Sucesso) {
  mmoMensagem->setTextColor(Sucesso ? QColor(0, 128, 0) : QColor(255, 0, 0));
  mmoMensagem->setPlainText(QString::fromStdString(Mensagem));
  mmoMensagem->selectAll();
  mmoMensagem->setAlignment(Qt::AlignCenter);
  QTextCursor cursor = mmoMensagem->textCursor();
  cursor.clearSelection();
  mmoMensagem->setTextCursor(cursor);
}

// Answers "True" or the text of the failure in Resultado, and shows the outcome in the message
// box. Empty input is dealt with first, so an own name that could not be read, and is therefore
// blank, cannot match in the next test. The comparison ignores case: "recepcao" typed on the
// station RECEPCAO counts as the station itself.
void TFormConfiguracao::VerificarServidor(const std::string& Computador, std::string& Resultado) {
  if (Computador.empty()) {
    Resultado = "Informe o nome ou IP do Servidor de Digitalização!";
  } else if (Maiusculas(Computador) == Maiusculas(NomeComputadorOuVazio()) || Computador == "127.0.0.1") {
    Resultado = MensagemServidorProprio(Computador);
  } else {
    // The failure text is set beforehand, so a closed port and an availability answer other than
    // "True" both end with it. The port is tried first, and the database query is made only if it
    // responds.
    Resultado = MensagemServidorIndisponivel(Computador);
    std::string endereco;
    ObterIPHost(Computador, endereco);
    if (TestarPortaTCP(endereco, PortaPrincipalDB(), 1000)) {
      std::string disponivel;
      ConsultarDisponibilidadeDB(this, Computador, gloArquivoLog, ChaveDados, disponivel);
      if (disponivel == "True") Resultado = "True";
    }
  }
  const bool sucesso = Resultado == "True";
  MostrarMensagem(sucesso ? kMensagemConexaoOK : Resultado, sucesso);
}

void TFormConfiguracao::VerificarConexaoClick() {
  btnVerificarConexao->setEnabled(false);
  std::string resultado;
  VerificarServidor(edtComputador->text().toStdString(), resultado);
  // Has to follow VerificarServidor, which writes the message that decides whether a client may
  // confirm.
  HabilitarBotaoOK();
  btnVerificarConexao->setEnabled(true);
}

// The globals still describe the role the station had before the dialog, and the branches depend
// on that old role, not on the newly selected one. A former server must agree to end its pending
// work, and any answer but "mrYes" closes the dialog with nothing saved. A stand-alone station
// goes straight to saving.
void TFormConfiguracao::ConfirmarConfiguracao() {
  if (gloEstacaoServidor) {
    std::string resposta;
    MostraDialogo(this, kCaptionAtencao,
                  "Caso exista alguma reserva ou digitalização, a mesma será finalizada.\r\n\r\nDeseja prosseguir?",
                  {bdSim, bdNao}, idInformacao, resposta);
    if (resposta != "mrYes") {
      reject();
      return;
    }
  } else if (!gloEstacaoIsolada) {
    // A client works in the server's database: the choice is stored in this computer's own one.
    const std::string nome = NomeComputadorOuVazio();
    // The session name is built from this computer's name and set before the initialisation below,
    // which receives it as an argument.
    gloSessaoServidor = "sesServidor_" + nome;
    std::string r;
    InicializaDB(this, false, 1, r);
    InicializaDB(this, true, 0, true, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB,
                 gloSenhaCriptografiaDB, nome, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, gloDescricaoDB,
                 gloSessaoServidor, nome, ChaveDados, gloScriptBanco, r);
    if (r != "True") Fatal(this, r);
  }
  GravarConfiguracao();
  accept();
}

// Clears the reservations, the digitised documents and the old configuration, then inserts one new
// row. A failed statement ends the program through Fatal, so the steps after it can rely on the
// earlier ones having succeeded.
void TFormConfiguracao::GravarConfiguracao() {
  for (const char* sql :
       {"DELETE FROM tab_reserva", "DELETE FROM tab_documentos_digitalizados", "DELETE FROM tab_config_sistema"}) {
    std::string r;
    AlterarDB(this, 3, gloNomeDB, gloArquivoLog, ChaveDados, sql, r);
    if (r != "True") Fatal(this, r);
  }

  // Taken before the flags below are overwritten, because the last line needs the former role. It
  // is also true when no role had been set, the same condition under which ConfirmarConfiguracao
  // moved to this computer's own database.
  const bool eraCliente = !gloEstacaoIsolada && !gloEstacaoServidor;
  const PapelEstacao papel = PapelSelecionado();
  gloEstacaoIsolada = papel == PapelEstacao::Isolada;
  gloScannerRede = papel == PapelEstacao::Cliente;
  gloEstacaoServidor = papel == PapelEstacao::ServidorLocal || papel == PapelEstacao::ServidorFTP;
  gloModoFTP = papel == PapelEstacao::ServidorFTP;
  gloAguardarEnvio = rbtAguardarSim->isChecked();
  // Saved for every role, even when the list is hidden, so a client stores whatever entry was
  // selected. The list compares this same text when the dialog is next loaded.
  gloScanner = cbxScanner->currentText().toStdString();

  // A client stores the server it checked in the dialog's field, while the other roles work with a
  // database on this computer and store its name.
  gloServidorDB = gloScannerRede ? edtComputador->text().toStdString() : NomeComputadorOuVazio();
  gloDiretorioFTP = diretorioFTP_;
  // The stored directory ends in a slash: "/dados/ftp" becomes "/dados/ftp/", and one that already
  // ends so is unchanged. The empty test must come first, because back() on an empty string is
  // undefined.
  if (gloDiretorioFTP.empty() || gloDiretorioFTP.back() != '/') gloDiretorioFTP += '/';
  // The service needs a server role, "Sim" selected and an accepted version number: 4, 6 and above
  // pass, 5 does not. Choosing "Sim" and then a client role therefore stores False.
  gloUsarServico = gloEstacaoServidor && rbtServicoSim->isChecked() && (gloVersaoWindows == 4 || gloVersaoWindows >= 6);

  const auto flag = [](bool b) { return std::string(b ? "True" : "False"); };
  // Values follow the column order, so a new column needs its value at the same position. Texts go
  // through TextoSQL and flags become the bare words True and False. Scheduled sending is written
  // as False whatever was chosen.
  const std::string insercao =
      "INSERT INTO tab_config_sistema (con_scaner, con_scaner_rede, con_servidor, con_envio_agendado, "
      "con_servidor_host, con_modo_ftp, con_servico, con_caminho_ftp, con_aguardar_envio) VALUES (" +
      TextoSQL(gloScanner) + ", " + flag(gloScannerRede) + ", " + flag(gloEstacaoServidor) + ", False, " +
      TextoSQL(gloServidorDB) + ", " + flag(gloModoFTP) + ", " + flag(gloUsarServico) + ", " +
      TextoSQL(gloDiretorioFTP) + ", " + flag(gloAguardarEnvio) + ")";
  std::string r;
  AlterarDB(this, 3, gloNomeDB, gloArquivoLog, ChaveDados, insercao, r);
  if (r != "True") Fatal(this, r);

  // Reads back the row just inserted, so it must come after the insert and before a former
  // client's database is initialised again.
  SalvarConfigBkp();

  if (eraCliente) InicializaDB(this, true, 1, r);
}

void ConfigurarSistema(QWidget* Owner, std::string& Resultado) {
  // The flag is lowered by a destructor, so it is cleared even if building or running the dialog
  // throws. As the guard is declared before the dialog, the dialog is destroyed first, while the
  // flag is still raised.
  gloConfigurando = true;
  struct FimConfiguracao {
    ~FimConfiguracao() { gloConfigurando = false; }
  } fim;
  auto dialogo = std::make_unique<TFormConfiguracao>(Owner);
  dialogo->CarregarConfiguracaoAtual();
  // Any way out other than accept(), including closing the window, reports "mrCancel".
  Resultado = dialogo->exec() == QDialog::Accepted ? "mrOk" : "mrCancel";
}

// Copies the stored row, not the globals, into the backup. If the query fails or the table is
// empty, it returns early and an existing backup file stays as it was.
void SalvarConfigBkp() {
  auto query = CriarQueryDB("qryConfigBkp");
  std::string r;
  ConsultarDB(nullptr,
              "SELECT con_scaner, con_scaner_rede, con_servidor, con_aguardar_envio, con_envio_agendado, "
              "con_servidor_host, con_modo_ftp, con_servico, con_caminho_ftp FROM tab_config_sistema",
              gloArquivoLog, gloNomeDB, ChaveDados, query.get(), r);
  if (r != "True" || query->eof()) return;

  // Keeps a null column apart from False, so the backup can tell a flag that was not set from one
  // that was turned off.
  const auto flag = [&](const char* campo) -> std::optional<bool> {
    const engine::Field f = query->fieldByName(campo);
    if (f.isNull()) return std::nullopt;
    return f.asBoolean();
  };
  LinhaConfiguracao linha;
  linha.Scaner = query->fieldByName("con_scaner").asString();
  linha.ScanerRede = flag("con_scaner_rede");
  linha.Servidor = flag("con_servidor");
  linha.AguardarEnvio = flag("con_aguardar_envio");
  linha.EnvioAgendado = flag("con_envio_agendado");
  linha.ServidorHost = query->fieldByName("con_servidor_host").asString();
  linha.ModoFTP = flag("con_modo_ftp");
  linha.Servico = flag("con_servico");
  linha.CaminhoFTP = query->fieldByName("con_caminho_ftp").asString();
  // The same key must be used to read the file back: RestaurarConfigBkp calls CryptString with
  // false and ChaveDados on this text.
  const std::string cifrado = CryptString(true, BackupConfiguracao(linha), ChaveDados);

  // The new backup is written beside the old one and then takes its place, so a failed write never
  // leaves the station without one.
  const std::filesystem::path arquivo = std::filesystem::path(gloDiretorioExe) / kArquivoConfigBkp;
  std::filesystem::path temporario = arquivo;
  temporario += ".novo";
  {
    os::OutputFile saida(temporario);
    saida << cifrado << "\r\n";
    // Closing comes before the test because buffered data may reach the disk only then, and a full
    // disk would otherwise go unnoticed.
    saida.close();
    if (!saida) {
      SalvarLog("SalvarConfigBkp", gloArquivoLog, "Erro gravando " + arquivo.string());
      std::error_code ec;
      std::filesystem::remove(temporario, ec);
      return;
    }
  }
  std::error_code ec;
  // Both paths are in the same directory, so the rename stays on one file system and replaces the
  // old backup in a single step. The error_code form reports a failure instead of throwing, which
  // lets it be logged and the temporary file removed.
  std::filesystem::rename(temporario, arquivo, ec);
  if (ec) {
    SalvarLog("SalvarConfigBkp", gloArquivoLog, "Erro gravando " + arquivo.string() + ": " + ec.message());
    std::filesystem::remove(temporario, ec);
  }
}

// A station without a backup file returns at once with its table untouched. A file that exists but
// cannot be read raises an exception, which the caller has to handle.
void RestaurarConfigBkp() {
  const std::filesystem::path arquivo = std::filesystem::path(gloDiretorioExe) / kArquivoConfigBkp;
  std::error_code ec;
  if (!std::filesystem::exists(arquivo, ec)) return;
  os::InputFile entrada(arquivo);
  if (!entrada) throw std::runtime_error("Erro lendo " + arquivo.string());
  std::string linha;
  std::getline(entrada, linha);
  if (entrada.bad()) throw std::runtime_error("Erro lendo " + arquivo.string());
  // The backup is written with "\r\n" and getline removes just the "\n". The remaining "\r" is not
  // part of the encrypted text and must go before decryption.
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  // The decrypted line is itself an SQL instruction, which is why RestauracaoConfiguracaoValida
  // has to accept it before it is run.
  const std::string instrucao = CryptString(false, linha, ChaveDados);

  std::string r;
  AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados, "DELETE FROM tab_config_sistema", r);
  if (!RestauracaoConfiguracaoValida(instrucao)) {
    SalvarLog("RestaurarConfigBkp", gloArquivoLog,
              arquivo.string() + " não contém uma configuração válida; a restauração foi ignorada.");
    return;
  }
  AlterarDB(nullptr, 1, gloNomeDB, gloArquivoLog, ChaveDados, instrucao, r);
}
