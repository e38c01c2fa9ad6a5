// The contract form's picture buttons: forward with the required-field checks of the page being
// left, back, close, and the preview with the checks of the internal-use page.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <array>
#include <functional>

#include "contract/consultas_contrato.h"
#include "contract/controles_contrato.h"
#include "contract/script_contrato.h"
#include "contract/untContratoVexa.h"
#include "contract/untPDFView.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/pdf/page_renderer.h"
#include "platform/ui/mask_edit.h"

namespace {

std::string Atributo(const char* Nome) {
  return std::string("O atributo \"") + Nome + "\" é de preenchimento obrigatório.";
}

// Shown by the CPF length checks only; the CNPJ checks build their own text with Atributo("CNPJ").
const char* const kMensagemCpfOuCnpj = "O atributo \"CPF\" ou o atributo \"CNPJ\" é de preenchimento obrigatório.";
const char* const kMensagemNumeroAcesso = "Favor informar o número do acesso.";

// One required-field check: passes, or shows its message and focuses its control (if any).
struct Verificacao {
  // Runs when the finished list is walked, not when the check is added. Several of these lambdas
  // capture the Verificacoes that built them, so a check must not outlive its builder or be run
  // from a copy after the builder is gone.
  std::function<bool()> Passa;
  std::string Mensagem;
  // Stays null for a group of check boxes and when the form has no control of the given name; the
  // message is then shown without a control to focus.
  QWidget* Foco = nullptr;
};

// Builds the checks of a page from the form's controls.
class Verificacoes {
 public:
  // Keeps a reference, so the form has to outlive the builder. The callers construct it from *this
  // on the stack and drop it before returning.
  explicit Verificacoes(const TfrmContratoVexa& Form) : form_(Form) {}

  // Trimmed text not empty (edits, mask edits, lists).
  void Preenchido(const char* Nome, const std::string& Mensagem) {
    QWidget* w = form_.Controle(QString::fromLatin1(Nome));
    // The name is copied into the lambda and the text is fetched again when the check runs,
    // whereas the widget is looked up once, now, just for the focus.
    lista_.push_back({[this, n = QString::fromLatin1(Nome)] { return !form_.Texto(n).trimmed().isEmpty(); },
                      Mensagem, w});
  }
  // A mask edit with at least one place filled (not its empty mask).
  void MascaraPreenchida(const char* Nome, const std::string& Mensagem) {
    ui::MaskEdit* m = form_.Mascara(QString::fromLatin1(Nome));
    lista_.push_back({[m] {
                        // A mask edit the form does not have fails the check instead of passing
                        // unnoticed.
                        if (!m) return false;
                        // Builds the text an untouched edit with the same mask would show and
                        // compares both trimmed. Testing for an empty string would not do, since a
                        // mask with literals shows them even when nothing was typed.
                        const ui::EditMask vazia(m->editMask());
                        return m->maskedText().trimmed() != vazia.text().trimmed();
                      },
                      Mensagem, m});
  }
  // Trimmed text of exactly Tamanho characters.
  void Tamanho(const char* Nome, int Tamanho, const std::string& Mensagem) {
    QWidget* w = form_.Controle(QString::fromLatin1(Nome));
    // Only the length after trimming is compared: 11 characters for a CPF, 14 for a CNPJ, so an
    // empty edit fails too.
    lista_.push_back(
        {[this, n = QString::fromLatin1(Nome), Tamanho] { return form_.Texto(n).trimmed().size() == Tamanho; },
         Mensagem, w});
  }
  // At least one of the boxes ticked; no focus.
  void AlgumaMarcada(const QStringList& Nomes, const std::string& Mensagem) {
    lista_.push_back({[this, Nomes] {
                        for (const QString& n : Nomes) {
                          // A name without a box counts as not ticked, and the remaining names are
                          // still tried.
                          if (QCheckBox* c = form_.Caixa(n); c && c->isChecked()) return true;
                        }
                        return false;
                      },
                      Mensagem, nullptr});
  }
  // While the box is ticked, the mask edit (or edit) must be filled.
  void SeMarcada(const char* CaixaNome, const char* Nome, bool Mascara, const std::string& Mensagem) {
    QCheckBox* c = form_.Caixa(QString::fromLatin1(CaixaNome));
    // The box is read here, while the list is being built, unlike the other conditions, which are
    // read when the list is walked. That works because the callers build and walk the list in one
    // go. A missing or unticked box adds no check at all.
    if (!c || !c->isChecked()) return;
    if (Mascara) {
      MascaraPreenchida(Nome, Mensagem);
    } else {
      Preenchido(Nome, Mensagem);
    }
  }
  bool Habilitado(const char* Nome) const {
    QWidget* w = form_.Controle(QString::fromLatin1(Nome));
    // The page functions use this to choose between the CPF and the CNPJ rules: the edit that is
    // enabled gets its checks, and a missing control counts as disabled.
    return w && w->isEnabled();
  }
  const std::vector<Verificacao>& Lista() const { return lista_; }

 private:
  const TfrmContratoVexa& form_;
  std::vector<Verificacao> lista_;
};

// Both ends are included: Caixas("taCheck_Box", 24, 30) gives seven names, taCheck_Box24 to
// taCheck_Box30.
QStringList Caixas(const char* Prefixo, int De, int Ate) {
  QStringList r;
  for (int n = De; n <= Ate; ++n) r << QString::fromLatin1(Prefixo) + QString::number(n);
  return r;
}

// The customer page of kinds 0 and 3.
void ClienteAdesao(Verificacoes& v, bool Fixa) {
  const char* cpf = Fixa ? "f1Text3" : "a1Text3";
  const char* cnpj = Fixa ? "f2Text3" : "a2Text3";
  const char* p = Fixa ? "af" : "ta";
  // Makes the full control name from the kind's prefix: n("2") is "taText2" or "afText2". Passing
  // c_str() of the temporary is fine because the Verificacoes methods copy the name into a QString
  // before the statement ends.
  const auto n = [p](const char* numero) { return std::string(p) + "Text" + numero; };
  // Birth date and sex are asked only along with a CPF, the legal representative only along with a
  // CNPJ. These checks are added first, so their messages come before those of the common fields.
  if (v.Habilitado(cpf)) {
    v.Tamanho(cpf, 11, kMensagemCpfOuCnpj);
    v.MascaraPreenchida(n("2").c_str(), Atributo("Data de Nascimento"));
    v.AlgumaMarcada({QString::fromLatin1(p) + "Check_Box1", QString::fromLatin1(p) + "Check_Box2"}, Atributo("Sexo"));
  }
  if (v.Habilitado(cnpj)) {
    v.Tamanho(cnpj, 14, Atributo("CNPJ"));
    v.Preenchido(n("7").c_str(), Atributo("Responsável Legal"));
  }
  v.Preenchido(n("1").c_str(), Atributo("Nome/R. Social"));
  v.Preenchido(n("4").c_str(), Atributo("Identidade/Insc. Estadual"));
  v.Preenchido(n("5").c_str(), Atributo("Orgão Exp."));
  v.Preenchido(n("13").c_str(), Atributo("CEP"));
  v.Preenchido(n("9").c_str(), Atributo("Endereço"));
  v.Preenchido(Fixa ? "edtEnderecoNumeroFixa" : "edtEnderecoNumero", Atributo("Número"));
  v.Preenchido(n("10").c_str(), Atributo("Bairro"));
  v.Preenchido(n("11").c_str(), Atributo("Município"));
  v.Preenchido(n("12").c_str(), Atributo("UF"));
  v.Preenchido(n("17").c_str(), Atributo("Nacionalidade"));
  // What follows applies to kind 3 alone, whose customer page carries two more addresses.
  if (!Fixa) return;
  // Each array lists its controls in the order the body reads them: CEP, street, number, district,
  // city, state. A changed order would attach the wrong message to a control.
  for (const auto& endereco : {std::array<const char*, 6>{"afText79", "afText75", "edtEnderecoNumeroFixaC", "afText76",
                                                          "afText77", "afText78"},
                               std::array<const char*, 6>{"afText74", "afText70", "edtEnderecoNumeroFixaI", "afText71",
                                                          "afText72", "afText73"}}) {
    v.Preenchido(endereco[0], Atributo("CEP"));
    v.Preenchido(endereco[1], Atributo("Endereço"));
    v.Preenchido(endereco[2], Atributo("Número"));
    v.Preenchido(endereco[3], Atributo("Bairro"));
    v.Preenchido(endereco[4], Atributo("Município"));
    v.Preenchido(endereco[5], Atributo("UF"));
  }
}

// The assignor (page 0) and assignee (page 1) pages of kinds 2 and 4.
void Cedente(Verificacoes& v, bool Fixa) {
  const char* cpf = Fixa ? "n1Text3" : "t1Text3";
  const char* cnpj = Fixa ? "n2Text3" : "t2Text3";
  // Unlike the customer and the assignee, the assignor is asked for neither birth date nor sex.
  if (v.Habilitado(cpf)) v.Tamanho(cpf, 11, kMensagemCpfOuCnpj);
  if (v.Habilitado(cnpj)) {
    v.Tamanho(cnpj, 14, Atributo("CNPJ"));
    v.Preenchido(Fixa ? "tfText2" : "ttText2", Atributo("Representante Legal"));
  }
  v.Preenchido(Fixa ? "tfText1" : "ttText1", Atributo("Nome/R. Social"));
  v.Preenchido(Fixa ? "tfText4" : "ttText4", Atributo("Identidade/Insc. Estadual"));
  v.Preenchido(Fixa ? "tfText31" : "ttText31", Atributo("Orgão Expedidor"));
}

void Cessionario(Verificacoes& v, bool Fixa) {
  const char* cpf = Fixa ? "n1Text7" : "t1Text7";
  const char* cnpj = Fixa ? "n2Text7" : "t2Text7";
  if (v.Habilitado(cpf)) {
    v.Tamanho(cpf, 11, kMensagemCpfOuCnpj);
    v.MascaraPreenchida(Fixa ? "tfText17" : "ttText17", Atributo("Data de Nascimento"));
    v.AlgumaMarcada(Fixa ? QStringList{"tfCheck_Box13", "tfCheck_Box14"} : QStringList{"ttCheck_Box13", "ttCheck_Box14"},
                    Atributo("Sexo"));
  }
  if (v.Habilitado(cnpj)) {
    v.Tamanho(cnpj, 14, Atributo("CNPJ"));
    v.Preenchido(Fixa ? "tfText10" : "ttText10", Atributo("Representante Legal"));
  }
  v.Preenchido(Fixa ? "tfText6" : "ttText6", Atributo("Nome/R. Social"));
  v.MascaraPreenchida(Fixa ? "tfText14" : "ttText14", Atributo("CEP"));
  v.Preenchido(Fixa ? "tfText11" : "ttText11", Atributo("End. de Cobrança"));
  v.Preenchido(Fixa ? "edtNumeroFixa" : "edtNumero", Atributo("Número"));
  v.Preenchido(Fixa ? "tfText12" : "ttText12", Atributo("Bairro"));
  v.Preenchido(Fixa ? "tfText13" : "ttText13", Atributo("Município/UF"));
  v.Preenchido(Fixa ? "tfText16" : "ttText16", Atributo("Nacionalidade"));
}

// The internal-use page of each kind (none for kind 1) and its three edits.
int PaginaUsoInterno(int Tipo) { return Tipo == 0 || Tipo == 3 ? 4 : (Tipo == 1 ? -1 : 3); }

void UsoInterno(Verificacoes& v, int Tipo) {
  // Rows are indexed by kind, so Tipo must be a valid kind. The columns follow the messages below
  // (store, seller, store code), which is why 84 stands before 83. The null row marks a kind
  // without this page.
  static const char* const edicoes[kTiposContrato][3] = {{"taText82", "taText84", "taText83"},
                                                         {nullptr, nullptr, nullptr},
                                                         {"ttText24", "ttText26", "ttText25"},
                                                         {"afText82", "afText84", "afText83"},
                                                         {"tfText24", "tfText26", "tfText25"}};
  if (!edicoes[Tipo][0]) return;
  v.Preenchido(edicoes[Tipo][0], Atributo("Loja/Dealer"));
  v.Preenchido(edicoes[Tipo][1], Atributo("Nome do Vendedor"));
  v.Preenchido(edicoes[Tipo][2], Atributo("Cod Loja/Dealer"));
}

}  // namespace

// Collects the checks of one page, then runs them. Kind 1 and pages without a case leave the list
// empty, so they pass.
bool TfrmContratoVexa::VerificarPagina(int Tipo, int Pagina) {
  Verificacoes v(*this);
  const bool fixa = Tipo == 3 || Tipo == 4;
  if (Tipo == 0 || Tipo == 3) {
    const char* p = Tipo == 0 ? "ta" : "af";
    const auto n = [p](const char* resto) { return std::string(p) + resto; };
    switch (Pagina) {
      case 0:
        ClienteAdesao(v, fixa);
        break;
      case 1: {
        // The << binds tighter than the conditional, so ckbOutros is appended to the kind 3 list
        // only. Kind 0 offers 11 boxes (3 to 13), kind 3 offers 13 (3 to 14 and ckbOutros).
        const QStringList servicos = Tipo == 0 ? Caixas("taCheck_Box", 3, 13)
                                               : Caixas("afCheck_Box", 3, 14) << QStringLiteral("ckbOutros");
        v.AlgumaMarcada(servicos, "É obrigatória a marcação de pelo menos um tipo de serviço.");
        // The free text is required only while its box is ticked. For kind 0 the box is number 12,
        // the same one for which Tipo0 writes taText18 instead of the caption.
        v.SeMarcada(Tipo == 0 ? "taCheck_Box12" : "ckbOutros", n("Text18").c_str(), false,
                    "Favor informar qual é o outro tipo de serviço solicitado.");
        if (Tipo == 0) {
          v.SeMarcada("taCheck_Box5", "taText19", true, kMensagemNumeroAcesso);
          v.SeMarcada("taCheck_Box6", "taText20", true, kMensagemNumeroAcesso);
        } else {
          v.SeMarcada("afCheck_Box16", "afText19", true, kMensagemNumeroAcesso);
          v.SeMarcada("afCheck_Box18", "afText20", true, kMensagemNumeroAcesso);
        }
        break;
      }
      case 2:
        v.MascaraPreenchida(n("Text21").c_str(), kMensagemNumeroAcesso);
        v.Preenchido(n("Text22").c_str(), "Favor informar a \"Marca/Modelo\".");
        // The service plan sits in a different edit in each kind: 24 in kind 0, 23 in kind 3.
        v.Preenchido(Tipo == 0 ? "taText24" : "afText23", "Favor informar o \"Plano de Serviço\".");
        break;
      case 3:
        v.SeMarcada(Tipo == 0 ? "taCheck_Box22" : "afCheck_Box22", n("Text81").c_str(), false,
                    "Favor informar o endereço eletrônico.");
        // For kind 0 these are the seven boxes that Tipo0 searches for the invoice due date.
        v.AlgumaMarcada(Caixas(Tipo == 0 ? "taCheck_Box" : "afCheck_Box", 24, 30),
                        "O atributo \"Data de Vencimento\" é de marcação obrigatória.");
        break;
      default:
        break;
    }
  } else if (Tipo == 2 || Tipo == 4) {
    switch (Pagina) {
      case 0:
        Cedente(v, fixa);
        break;
      case 1:
        Cessionario(v, fixa);
        break;
      case 2:
        v.MascaraPreenchida(fixa ? "tfText21" : "ttText21", Atributo("Número do Acesso Móvel (linha)"));
        v.Preenchido(fixa ? "tfText22" : "ttText22", Atributo("Número da Conta"));
        // Kind 4 has no such check; its page ends with the account number.
        if (!fixa) v.Preenchido("ttText23", Atributo("Marca/Modelo da Estação Móvel"));
        break;
      default:
        break;
    }
  }
  // Checks run in the order they were added and the first failure ends the walk, so the user gets
  // one message per attempt and the order of the calls above decides which.
  for (const Verificacao& c : v.Lista()) {
    if (!c.Passa()) {
      MostrarMensagem(c.Mensagem, c.Foco);
      return false;
    }
  }
  return true;
}

bool TfrmContratoVexa::VerificarUsoInterno() {
  // The checks apply only while the internal-use page is in front; from another page the answer is
  // true at once.
  if (PaginaAtiva() != PaginaUsoInterno(tipo_)) return true;
  Verificacoes v(*this);
  UsoInterno(v, tipo_);
  for (const Verificacao& c : v.Lista()) {
    if (!c.Passa()) {
      MostrarMensagem(c.Mensagem, c.Foco);
      return false;
    }
  }
  return true;
}

// Brings the pictures in line with the current page, so it has to run after each page change. For
// both directions, the H picture shows while the move is possible and the D picture when it is
// not.
void TfrmContratoVexa::AtualizarBotoes() {
  QTabWidget* termo = TermoVisivel();
  const int pagina = termo->currentIndex();
  // With 5 pages the last index is 4. An empty tab widget has index -1 and count 0, so -1 >= -1
  // makes it both last and first, and neither move is offered.
  const bool ultima = pagina >= termo->count() - 1;
  imgAvancarH->setVisible(!ultima);
  imgAvancarD->setVisible(ultima);
  if (ultima) {
    // Nothing in this method shows the HO picture, so without this it could stay visible next to
    // the D picture.
    imgAvancarHO->hide();
    // The preview, once offered, stays offered.
    imgVisualizarH->show();
    imgVisualizarD->hide();
  }
  const bool primeira = pagina <= 0;
  imgVoltarH->setVisible(!primeira);
  imgVoltarD->setVisible(primeira);
  if (primeira) imgVoltarHO->hide();
}

void TfrmContratoVexa::imgAvancarHOClick() {
  QTabWidget* termo = TermoVisivel();
  const int pagina = termo->currentIndex();
  // Keeps the index in range whatever the pictures show: at index 4 of 5 pages the click does
  // nothing.
  if (pagina >= termo->count() - 1) return;
  if (!VerificarPagina(tipo_, pagina)) return;
  // The index is changed before AtualizarBotoes, which reads it back from the tab widget.
  termo->setCurrentIndex(pagina + 1);
  lblTitulo->setText(termo->tabText(pagina + 1));
  AtualizarBotoes();
}

void TfrmContratoVexa::imgVoltarHOClick() {
  QTabWidget* termo = TermoVisivel();
  const int pagina = termo->currentIndex();
  // Going back runs no checks, so a page can be left incomplete in this direction; it is checked
  // when the user next moves forward from it.
  if (pagina <= 0) return;
  termo->setCurrentIndex(pagina - 1);
  lblTitulo->setText(termo->tabText(pagina - 1));
  AtualizarBotoes();
}

void TfrmContratoVexa::imgExitHOClick() { done(kMrCancel); }

void TfrmContratoVexa::imgVisualizarHOClick() {
  if (!VerificarUsoInterno()) return;
  // The template path is the global set by ExecutarContratoVexa. The result is never null, even
  // when the template could not be loaded.
  std::unique_ptr<pdf::PageRenderer> documento = PrepararContratoPDF(gloArquivoContrato, tipo_, ControlesTermo());
  // Ownership of the document passes to the preview, so documento must not be used after this
  // call.
  const int resultado = RotinasContrato().ExibirContrato(*this, std::move(documento));
  // Any other result leaves the form open with its input, ready to be corrected and previewed
  // again.
  if (resultado != kMrOk) return;
  // Has to come before done, while the form is still running, as the script is read from its
  // controls.
  RotinasContrato().GerarScriptContrato(*this);
  done(kMrOk);
}

int ExecutarContratoVexa(QWidget* Owner, int TipoContrato, const std::string& ArquivoContrato,
                         const std::string& Chave, bool ConexaoOnline, const std::string& DiretorioTemp) {
  // The constructor receives only the owner, and none of the fields set below carries the kind, so
  // the global is assigned first.
  gloTipoContrato = TipoContrato;
  TfrmContratoVexa form(Owner);
  form.Chave = Chave;
  form.ConexaoOnline = ConexaoOnline;
  form.DiretorioTemp = DiretorioTemp;
  gloArquivoContrato = ArquivoContrato;
  // False for a directory as well as for a missing path. The form is then never shown and the
  // caller gets the same result as when the user closes it.
  if (!QFileInfo(QString::fromStdString(ArquivoContrato)).isFile()) {
    SalvarLog("PreencherContratoVexa", gloArquivoLog, "Modelo de contrato não encontrado: " + ArquivoContrato);
    return kMrCancel;
  }
  return form.exec();
}

// Fills the table of routines through which the form reaches its queries, preview and script. It
// must run before the form is used, because imgVisualizarHOClick calls ExibirContrato and
// GerarScriptContrato through it.
void InstalarContratoVexa() {
  RotinasContrato().ConsultarClick = ConsultarCadastroClick;
  RotinasContrato().FormShow = FormShowContrato;
  RotinasContrato().GerarScriptContrato = [](TfrmContratoVexa& Form) { ::GerarScriptContrato(Form); };
  RotinasContrato().ExibirContrato = [](TfrmContratoVexa& Form, std::unique_ptr<pdf::PageRenderer> Documento) {
    return ExibirContratoPDF(&Form, std::move(Documento));
  };
}
