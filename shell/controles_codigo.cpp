/*
 * Builds the controls of dialogs made in code and closes those dialogs from their buttons.
 * CriarControle picks a builder by kind, and each control becomes a child of the form, which owns
 * it, and is shown at once. Buttons made this way are connected to the two click handlers, which
 * find the dialog through the button's parent.
 */
#include "shell/controles_codigo.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QValidator>
#include <exception>
#include <vector>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untIpFunctions.h"
#include "foundation/untNetworkManeger.h"
#include "platform/ui/progresso.h"

namespace {

// Turns everything typed into upper case, as the edit's character case does.
class ValidadorMaiusculas : public QValidator {
 public:
  using QValidator::QValidator;
  // The text is changed in place and always accepted, so typing is never blocked, only turned into
  // upper case.
  State validate(QString& entrada, int&) const override {
    entrada = entrada.toUpper();
    return Acceptable;
  }
};

// The domain part of this computer's first address; empty when there is none.
std::string dominioDestaEstacao() {
  // Any failure to read the network gives an empty domain, so the dialog can still be built.
  try {
    const std::vector<std::string> enderecos = ListarEnderecosIP();
    if (enderecos.empty()) return {};
    std::string dominio;
    ObterDominioIP(enderecos.front(), dominio);
    return dominio;
  } catch (const std::exception&) {
    return {};
  }
}

QWidget* criarEditRotulado(QWidget* form, const std::string& caption, int left, int top, int width, bool maiusculas,
                           bool senha) {
  auto* edit = new ui::TLabeledEdit(form);
  // The caption is set and measured before posicionarRotulo is called, so the label already has
  // its final size there.
  edit->EditLabel()->setText(TextoQt(caption));
  edit->EditLabel()->adjustSize();
  edit->setGeometry(left, top, width, edit->sizeHint().height());
  edit->posicionarRotulo();
  if (maiusculas) edit->setValidator(new ValidadorMaiusculas(edit));
  if (senha) {
    edit->setEchoMode(QLineEdit::Password);
    // 35 is the character code of "#".
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
  }
  edit->show();
  // A child added to a form already on screen stays hidden until it is shown, so edit and label
  // are each shown here.
  edit->EditLabel()->show();
  return edit;
}

QWidget* criarListaDominio(QWidget* form, const std::string& caption, int left, int top, int width, bool maiusculas) {
  auto* rotulo = new QLabel(TextoQt(caption), form);
  rotulo->adjustSize();
  rotulo->move(left, top);
  rotulo->show();

  auto* lista = new QComboBox(form);
  lista->setEditable(false);
  QString dominio = QString::fromStdString(dominioDestaEstacao());
  if (maiusculas) dominio = dominio.toUpper();
  // Added even when the domain is empty, so the list has exactly one item.
  lista->addItem(dominio);
  // The list starts where the label ends: with top 40 and a label 15 high it goes to 55.
  lista->setGeometry(left, top + rotulo->height(), width, lista->sizeHint().height());
  lista->show();
  return lista;
}

QWidget* criarBotao(QWidget* form, const std::string& caption, const std::string& glifo, int left, int top,
                    bool botaoOk, bool padrao) {
  auto* botao = new ui::TLMDButton(form);
  botao->setText(TextoQt(caption));
  botao->move(left, top);
  {
    // The library lives only in this block and is released as soon as the glyph has been read.
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    const QIcon icone = GlifoBotao(LerBitmapZlt02(zlt02, glifo), 2);
    if (!icone.isNull()) {
      botao->setIcon(icone);
      const QList<QSize> tamanhos = icone.availableSizes();
      // Takes the glyph's own size, so that it is not fitted to the style's default icon size.
      if (!tamanhos.isEmpty()) botao->setIconSize(tamanhos.front());
    }
  }
  if (padrao) {
    botao->setDefault(true);
    botao->setAutoDefault(true);
  }
  if (botaoOk) {
    QObject::connect(botao, &QPushButton::clicked, botao, [botao] { BotaoOkClick(botao); });
  } else {
    QObject::connect(botao, &QPushButton::clicked, botao, [botao] { BotaoCancelarClick(botao); });
  }
  botao->show();
  return botao;
}

void fecharDialogoDoBotao(QObject* sender, int resultado) {
  auto* botao = qobject_cast<ui::TLMDButton*>(sender);
  if (botao == nullptr) return;
  // The dialog must be the button's direct parent. A button on a panel inside a dialog finds the
  // panel, and the click does nothing.
  auto* dialogo = qobject_cast<QDialog*>(botao->parentWidget());
  if (dialogo == nullptr || !dialogo->isWindow()) return;
  // Hides the dialog and makes resultado the answer of its modal run.
  dialogo->done(resultado);
}

}  // namespace

// Arguments that a kind does not use are ignored, and an unknown Tipo adds nothing and answers
// null.
QWidget* CriarControle(QWidget* Form, int Tipo, const std::string& Caption, const std::string& Glifo, int Left, int Top,
                       int Width, bool Maiusculas, bool Senha, bool BotaoOk, bool Padrao) {
  switch (Tipo) {
    case tcEditRotulado:
      return criarEditRotulado(Form, Caption, Left, Top, Width, Maiusculas, Senha);
    case tcListaDominio:
      return criarListaDominio(Form, Caption, Left, Top, Width, Maiusculas);
    case tcBotao:
      return criarBotao(Form, Caption, Glifo, Left, Top, BotaoOk, Padrao);
    default:
      return nullptr;
  }
}

ui::TLMDButton* BotaoComGlifo(QWidget* Painel, const char* Nome, const char* Caption,
                              const BibliotecaCompanheira& Zlt02, const char* Glifo) {
  // Unlike criarBotao, this neither places nor shows the button, nor connects its click; that is
  // left to the caller.
  auto* b = new ui::TLMDButton(Painel);
  b->setObjectName(QString::fromUtf8(Nome));
  b->setText(QString::fromUtf8(Caption));
  AplicarGlifoBotao(b, Zlt02, Glifo);
  return b;
}

void BotaoOkClick(QObject* Sender) { fecharDialogoDoBotao(Sender, kResultadoOk); }
void BotaoCancelarClick(QObject* Sender) { fecharDialogoDoBotao(Sender, kResultadoCancelar); }
