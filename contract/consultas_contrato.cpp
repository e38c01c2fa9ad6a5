/*
 * Fills the contract form from a web query service and keeps its plan lists in step with a local
 * table. A look-up button's name selects a row of a fixed table, which says which edit holds the
 * value, how the button and wait panel behave, and which reply fields go to which controls.
 * Replies start with "ok:" and end each field with "|". The plan update sends the highest stored
 * version, runs the permitted statements of the reply on tab_plano_contrato, then reloads the
 * lists from that table, so they also load when the form is offline.
 */
#include "contract/consultas_contrato.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <map>

#include "contract/comandos_plano.h"
#include "contract/untContratoVexa.h"
#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untConsultarWEB.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/mask_edit.h"

namespace {

constexpr int kTempoLimite = 30;
const char* const kTipoConteudo = "application/x-www-form-urlencoded";

// Address and body prefix of the query service.
void EnderecoConsulta(std::string& Url, std::string& Prefixo) {
  // Splits at the first "?": "base?k=1" gives Url "base" and Prefixo "k=1". Without a "?", find
  // returns npos, so substr keeps the whole text as Url and Prefixo is empty.
  const auto q = gloUrlConsulta.find('?');
  Url = gloUrlConsulta.substr(0, q);
  Prefixo = q == std::string::npos ? std::string() : gloUrlConsulta.substr(q + 1);
}

// How the look-up of a button runs: the customer pages of kinds 0 and 3 switch the button and show
// the wait panel even when the guard fails; kinds 2 and 4 check the guard first and leave the
// button alone; kind 1 shows no wait panel.
enum class Familia { Cliente, Transferencia, Portabilidade };

// One control the reply fills: Destino = field A, or field A, Separador and field B; a sex pair
// ticks Masculino on "M" and Feminino on "F"; SeVazio only fills an empty control.
struct Preenchimento {
  std::string Destino;
  // A and B are field numbers of the reply counted from 1, so B = 0 means there is no second
  // field.
  int A = 0;
  int B = 0;
  std::string Separador;
  std::string Feminino;  // set for a sex pair (Destino is the "Masculino" box)
  bool SeVazio = false;
};

// One row of the look-up table. Edicao names the control the value is read from; Campo is both the
// parameter name sent to the service and what decides the length the value must have.
struct DefinicaoConsulta {
  const char* Edicao;
  const char* Campo;  // cpf, cnpj, cep
  Familia Tipo;
  std::vector<Preenchimento> Preenche;
};

Preenchimento F(const std::string& destino, int a) {
  Preenchimento p;
  p.Destino = destino;
  p.A = a;
  return p;
}
// J("tpText3", 1, " - ", 2) with the fields "Rua A" and "Centro" writes "Rua A - Centro". The
// separator is added even when field B comes back empty.
Preenchimento J(const std::string& destino, int a, const char* separador, int b) {
  Preenchimento p = F(destino, a);
  p.B = b;
  p.Separador = separador;
  return p;
}
// The sex is read from field 2 in every pair, so only the two boxes are passed.
Preenchimento Sexo(const std::string& masculino, const std::string& feminino) {
  Preenchimento p = F(masculino, 2);
  p.Feminino = feminino;
  return p;
}
// Place this after the entry that fills the same control: Preencher goes through the list in
// order, and the test looks at what the control holds at that moment.
Preenchimento SeVazio(const std::string& destino, int a) {
  Preenchimento p = F(destino, a);
  p.SeVazio = true;
  return p;
}

// The prefix picks the page's controls: "ta" gives "taText1", "af" gives "afText1". CPF and CNPJ
// share this list: Text4 first takes field 3, then field 6 if it is still empty. Swapping those
// two entries would let field 3 overwrite field 6, even with an empty text.
std::vector<Preenchimento> ClienteAdesao(const std::string& p) {
  const auto n = [&](const char* resto) { return p + resto; };
  return {F(n("Text1"), 1),  Sexo(n("Check_Box1"), n("Check_Box2")), F(n("Text4"), 3),  F(n("Text5"), 4),
          F(n("Text2"), 5),  SeVazio(n("Text4"), 6),                  F(n("Text6"), 7),  F(n("Text7"), 8),
          F(n("Text8"), 9),  F(n("Text14"), 10),                      F(n("Text15"), 11), F(n("Text16"), 12),
          F(n("Text17"), 13)};
}

const std::map<std::string, DefinicaoConsulta>& Consultas() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  // The keys must match the button names passed to ConsultarCadastroClick.
  static const std::map<std::string, DefinicaoConsulta> tabela = [] {
    const auto cliente = ClienteAdesao("ta");
    const auto clienteFixa = ClienteAdesao("af");
    std::map<std::string, DefinicaoConsulta> t;
    t["btnConsultarCPF"] = {"a1Text3", "cpf", Familia::Cliente, cliente};
    t["btnConsultarCNPJ"] = {"a2Text3", "cnpj", Familia::Cliente, cliente};
    t["btnConsultarCEP"] = {
        "taText13", "cep", Familia::Cliente, {F("taText9", 1), F("taText10", 2), F("taText11", 3), F("taText12", 4)}};
    t["btnConsultarCPF2"] = {"p1Text2", "cpf", Familia::Portabilidade, {F("tpText1", 1), F("p3Text2", 3)}};
    t["btnConsultarCNPJ2"] = {"p2Text2", "cnpj", Familia::Portabilidade, {F("tpText1", 1), F("p3Text2", 3)}};
    t["btnConsultarCEP2"] = {
        "edtCEP", "cep", Familia::Portabilidade, {J("tpText3", 1, " - ", 2), F("tpText4", 3), F("tpText5", 4)}};
    t["btnConsultarCPF3"] = {"t1Text3",
                             "cpf",
                             Familia::Transferencia,
                             {F("ttText1", 1), J("ttText4", 3, " ", 4), F("ttText2", 9), F("ttText5", 11)}};
    // CPF and CNPJ replies feed the same controls from different fields here: ttText4 takes fields
    // 3 and 4 for a CPF but field 6 for a CNPJ, and ttText2 takes field 9 or 8. Change the two
    // rows separately.
    t["btnConsultarCNPJ3"] = {
        "t2Text3", "cnpj", Familia::Transferencia, {F("ttText1", 1), F("ttText4", 6), F("ttText2", 8), F("ttText5", 11)}};
    t["btnConsultarCPF4"] = {"t1Text7",
                             "cpf",
                             Familia::Transferencia,
                             {F("ttText6", 1), Sexo("ttCheck_Box13", "ttCheck_Box14"), F("ttText8", 3), F("ttText9", 4),
                              F("ttText17", 5), F("ttText10", 9), F("ttText19", 10), F("ttText20", 11),
                              F("ttText16", 13)}};
    t["btnConsultarCNPJ4"] = {"t2Text7",
                              "cnpj",
                              Familia::Transferencia,
                              {F("ttText6", 1), Sexo("ttCheck_Box13", "ttCheck_Box14"), F("ttText17", 5),
                               F("ttText8", 6), F("ttText10", 8), F("ttText20", 11)}};
    t["btnConsultarCEP3"] = {
        "ttText14", "cep", Familia::Transferencia, {F("ttText11", 1), F("ttText12", 2), J("ttText13", 3, " ", 4)}};
    t["btnConsultarCPF5"] = {"n1Text3",
                             "cpf",
                             Familia::Transferencia,
                             {F("tfText1", 1), F("tfText4", 3), F("tfText31", 4), F("tfText2", 9), F("tfText5", 11)}};
    t["btnConsultarCNPJ5"] = {
        "n2Text3", "cnpj", Familia::Transferencia, {F("tfText1", 1), F("tfText4", 6), F("tfText2", 8), F("tfText5", 11)}};
    t["btnConsultarCPF6"] = {"n1Text7",
                             "cpf",
                             Familia::Transferencia,
                             {F("tfText6", 1), Sexo("tfCheck_Box13", "tfCheck_Box14"), F("tfText17", 5),
                              F("tfText10", 9), F("tfText19", 10), F("tfText20", 11), F("tfText16", 13)}};
    t["btnConsultarCNPJ6"] = {"n2Text7",
                              "cnpj",
                              Familia::Transferencia,
                              {F("tfText6", 1), Sexo("tfCheck_Box13", "tfCheck_Box14"), F("tfText17", 5),
                               F("tfText10", 8), F("tfText20", 11)}};
    t["btnConsultarCEP4"] = {
        "tfText14", "cep", Familia::Transferencia, {F("tfText11", 1), F("tfText12", 2), J("tfText13", 3, " ", 4)}};
    t["btnConsultarCEP6"] = {
        "tfText35", "cep", Familia::Transferencia, {F("tfText32", 1), F("tfText33", 2), J("tfText34", 3, " ", 4)}};
    t["btnConsultarCPF7"] = {"f1Text3", "cpf", Familia::Cliente, clienteFixa};
    t["btnConsultarCNPJ7"] = {"f2Text3", "cnpj", Familia::Cliente, clienteFixa};
    t["btnConsultarCEP5"] = {
        "afText13", "cep", Familia::Cliente, {F("afText9", 1), F("afText10", 2), F("afText11", 3), F("afText12", 4)}};
    t["btnConsultarCEP7"] = {
        "afText79", "cep", Familia::Cliente, {F("afText75", 1), F("afText76", 2), F("afText77", 3), F("afText78", 4)}};
    t["btnConsultarCEP8"] = {
        "afText74", "cep", Familia::Cliente, {F("afText70", 1), F("afText71", 2), F("afText72", 3), F("afText73", 4)}};
    return t;
  }();
  return tabela;
}

// A name the form does not know is skipped without a message. The cast yields null for a plain
// line edit, which then gets its text through setText.
void DefinirTexto(TfrmContratoVexa& Form, const std::string& Nome, const std::string& Texto) {
  QLineEdit* e = Form.Edicao(QString::fromStdString(Nome));
  if (!e) return;
  if (auto* m = qobject_cast<ui::MaskEdit*>(e)) {
    m->setMaskedText(QString::fromStdString(Texto));
  } else {
    e->setText(QString::fromStdString(Texto));
  }
}

// A field missing from the reply reads as empty text, so it clears its control instead of leaving
// the old value there.
void Preencher(TfrmContratoVexa& Form, const DefinicaoConsulta& d, const std::string& Resposta) {
  for (const Preenchimento& p : d.Preenche) {
    if (!p.Feminino.empty()) {
      const std::string sexo = CampoResposta(Resposta, p.A);
      // Both boxes are set each time, so a tick from an earlier look-up goes away; a value other
      // than "M" or "F" leaves both unticked.
      if (QCheckBox* m = Form.Caixa(QString::fromStdString(p.Destino))) m->setChecked(sexo == "M");
      if (QCheckBox* f = Form.Caixa(QString::fromStdString(p.Feminino))) f->setChecked(sexo == "F");
      continue;
    }
    if (p.SeVazio && !Form.Texto(QString::fromStdString(p.Destino)).isEmpty()) continue;
    std::string valor = CampoResposta(Resposta, p.A);
    if (p.B) valor += p.Separador + CampoResposta(Resposta, p.B);
    DefinirTexto(Form, p.Destino, valor);
  }
}

}  // namespace

// The value becomes SQL text first and is encoded for the request body last, so that characters
// added by the first step are encoded too. Campo goes in as it is and must be a plain parameter
// name.
void ConsultarCadastro(const std::string& Campo, const std::string& Valor, std::string& Resposta) {
  std::string url, prefixo;
  EnderecoConsulta(url, prefixo);
  ConsultarWEB(url, prefixo + "&cod=20&" + Campo + "=" + CodificarValorWEB(TextoSQL(Valor)), kTempoLimite,
               gloArquivoLog, kTipoConteudo, Resposta);
}

// Walks from "|" to "|" until field N. In "ok:Ana|F|", N = 2 moves the start from 3 to 7 and
// returns "F"; N = 3 finds no further "|" and returns empty. A last field without its "|" also
// counts as missing, and callers cannot tell a missing field from an empty one.
std::string CampoResposta(const std::string& Resposta, int N) {
  if (Resposta.rfind("ok:", 0) != 0 || N < 1) return {};
  std::size_t inicio = 3;
  for (int i = 1; i <= N; ++i) {
    const auto fim = Resposta.find('|', inicio);
    if (fim == std::string::npos) return {};
    if (i == N) return Resposta.substr(inicio, fim - inicio);
    inicio = fim + 1;
  }
  return {};
}

void ConsultarCadastroClick(TfrmContratoVexa& Form, const std::string& Botao) {
  const auto it = Consultas().find(Botao);
  if (it == Consultas().end()) {
    SalvarLog("ConsultarCadastro", gloArquivoLog, "Botão de consulta desconhecido: " + Botao);
    return;
  }
  const DefinicaoConsulta& d = it->second;
  QToolButton* botao = Form.Botao(QString::fromStdString(Botao));
  const std::string valor = Form.Texto(QString::fromLatin1(d.Edicao)).toStdString();
  // 11 characters for a cpf, 14 for a cnpj; 0 stands for a cep, where any text that is not empty
  // passes.
  const std::size_t exigido = d.Campo == std::string("cpf") ? 11 : (d.Campo == std::string("cnpj") ? 14 : 0);
  const bool guarda = exigido ? valor.size() == exigido : !valor.empty();
  const bool painel = d.Tipo != Familia::Portabilidade;
  // From here to the end a Cliente look-up must not return early, or its button would stay
  // disabled.
  if (d.Tipo == Familia::Cliente && botao) botao->setEnabled(false);
  // The other kinds leave here before the panel or any control has been touched.
  if (d.Tipo != Familia::Cliente && !guarda) return;
  if (painel) Form.ExibirConsulta(false);
  if (guarda) {
    std::string resposta;
    ConsultarCadastro(d.Campo, valor, resposta);
    // A reply without "ok:" is itself the message shown to the user, and the form keeps its
    // values.
    if (resposta.rfind("ok:", 0) != 0) {
      std::string r;
      MostraDialogo(&Form, kCaptionAtencao, resposta, {bdOk}, idInformacao, r);
    } else {
      Preencher(Form, d, resposta);
    }
  }
  if (painel) Form.ExibirConsulta(true);
  if (d.Tipo == Familia::Cliente && botao) botao->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Plans

void AtualizarPlanosContrato(TfrmContratoVexa& Form, int Codigo) {
  // Any code other than 31 takes the second set of lists and the filter for 32, while the request
  // further down sends Codigo itself.
  const bool movel = Codigo == 31;
  // Rows without a contract type count as 31. The OR has no brackets because the filter is the
  // whole WHERE condition; adding an AND to it would need them.
  const std::string filtro = movel ? "plc_tipo_contrato IS NULL OR plc_tipo_contrato = 31" : "plc_tipo_contrato = 32";
  const QStringList listas = movel ? QStringList{"taText24", "taText35", "taText46", "taText57", "taText68"}
                                   : QStringList{"afText23", "afText34", "afText45", "afText56"};
  // Filled row by row together with the visible lists, so the same index means the same plan in
  // all of them.
  QComboBox* oculta = Form.Lista(movel ? QStringLiteral("cbxHomologacao") : QStringLiteral("cbxHomologacaoFixa"));
  auto q = CriarQueryDB("vipDBQueryPlanoContrato");
  std::string r;
  if (Form.ConexaoOnline) {
    // "0" is sent when the query fails or gives no row. MAX over no matching rows still gives one
    // row holding NULL, and then the version sent is empty.
    std::string versao = "0";
    ReconectarServidorDB();
    ConsultarDB(nullptr, "SELECT MAX(plc_versao) AS plc_versao FROM tab_plano_contrato WHERE " + filtro, gloArquivoLog,
                gloNomeDB, Form.Chave, q.get(), r);
    if (r == "True" && !q->isEmpty()) {
      q->first();
      const auto campo = q->fieldByName("plc_versao");
      versao = campo.isNull() ? std::string() : campo.asString();
    }
    std::string url, prefixo, resposta;
    EnderecoConsulta(url, prefixo);
    ConsultarWEB(url, prefixo + "cod=" + std::to_string(Codigo) + "&ver=" + CodificarValorWEB(versao), kTempoLimite,
                 gloArquivoLog, kTipoConteudo, resposta);
    std::string descartado;
    // A reply that does not start with "ok:" yields no pieces, so the table stays as it was and
    // the lists load from the stored plans.
    for (const std::string& comando : ComandosPlano(resposta, descartado)) {
      // The statements come from the network, so each piece must pass this check before it reaches
      // the database; a refused one is logged and the rest go on.
      if (!ComandoPlanoPermitido(comando)) {
        SalvarLog("AtualizarPlanosContrato", gloArquivoLog, "Comando de plano ignorado: " + comando);
        continue;
      }
      ReconectarServidorDB();
      AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, Form.Chave, comando, r);
    }
    // A piece without its closing "|" may be a statement cut short, so it is logged and not run.
    if (!descartado.empty())
      SalvarLog("AtualizarPlanosContrato", gloArquivoLog, "Comando de plano sem terminação ignorado: " + descartado);
  }
  // Cleared before the query: if that fails, the lists stay empty and FormShowContrato tries again
  // the next time it runs.
  for (const QString& nome : listas) {
    if (QComboBox* l = Form.Lista(nome)) l->clear();
  }
  if (oculta) oculta->clear();
  ReconectarServidorDB();
  ConsultarDB(nullptr, "SELECT plc_descricao, plc_homologacao FROM tab_plano_contrato WHERE " + filtro, gloArquivoLog,
              gloNomeDB, Form.Chave, q.get(), r);
  if (r != "True") return;
  for (q->first(); !q->eof(); q->next()) {
    const QString descricao = QString::fromStdString(q->fieldByName("plc_descricao").asString());
    for (const QString& nome : listas) {
      if (QComboBox* l = Form.Lista(nome)) l->addItem(descricao);
    }
    if (oculta) oculta->addItem(QString::fromStdString(q->fieldByName("plc_homologacao").asString()));
  }
  // Qt selects the first item added to an empty combo box; -1 undoes that, so no plan appears
  // chosen until the user picks one.
  for (const QString& nome : listas) {
    if (QComboBox* l = Form.Lista(nome)) l->setCurrentIndex(-1);
  }
}

void FormShowContrato(TfrmContratoVexa& Form) {
  // The hidden list serves as the mark that the plans are loaded, so showing the form again does
  // not repeat the request. A list left empty is tried again.
  if (Form.Lista(QStringLiteral("cbxHomologacao"))->count() == 0) AtualizarPlanosContrato(Form, 31);
  if (Form.Lista(QStringLiteral("cbxHomologacaoFixa"))->count() == 0) AtualizarPlanosContrato(Form, 32);
}
