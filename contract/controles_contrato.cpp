/*
 * Holds the contents of the five contract terms as data: small factory functions make one control
 * definition each, Tipo0 to Tipo4 string them into pages, and PaginasTermo hands out the finished
 * lists. Layout comes from the order of a page's list, because a line break is an entry like the
 * others, so moving or inserting an entry shifts what follows it. Starting states are set by
 * chaining marcado, desabilitado, oculto and minusculas on a freshly made definition. NomeTermo
 * and PaginasTermo take the same kind number, 0 to 4, so their arrays must keep the same order.
 */
#include "contract/controles_contrato.h"

#include <stdexcept>

// Returns a changed copy and leaves the original as it was, which lets the calls be chained on a
// temporary: C(...).marcado().oculto() yields a definition with both flags set, in whichever order
// they are called.
DefinicaoControle DefinicaoControle::marcado() const {
  DefinicaoControle d = *this;
  d.Marcado = true;
  return d;
}
// Sets only the starting state. The tables use it for edits that depend on a box not ticked at the
// start, such as the e-mail edit beside its "E-mail:" box.
DefinicaoControle DefinicaoControle::desabilitado() const {
  DefinicaoControle d = *this;
  d.Desabilitado = true;
  return d;
}
// A hidden definition stays in the page's list and keeps its name, so code that looks a control up
// by name can still count on its entry.
DefinicaoControle DefinicaoControle::oculto() const {
  DefinicaoControle d = *this;
  d.Oculto = true;
  return d;
}
// Works by clearing Maiusculas, which is true by default; the two e-mail edits need it, as their
// text must not be forced to upper case.
DefinicaoControle DefinicaoControle::minusculas() const {
  DefinicaoControle d = *this;
  d.Maiusculas = false;
  return d;
}

namespace {

using D = DefinicaoControle;
using T = TipoDefinicao;

// The factories below all go through here. Flags are not parameters, so they keep the defaults of
// the struct: upper case, not ticked, enabled and visible. The texts are copied into std::string,
// so none of the pointers may be null; an absent text is passed as "".
D Def(T tipo, const char* nome, const char* legenda, const char* mascara = "", int tamanho = 0) {
  D d;
  d.Tipo = tipo;
  d.Nome = nome;
  d.Legenda = legenda;
  d.Mascara = mascara;
  d.Tamanho = tamanho;
  return d;
}
// Leaving out the length gives 0, which means no limit, as for the "UF:" edits.
D E(const char* nome, const char* legenda, int tamanho = 0) { return Def(T::Edicao, nome, legenda, "", tamanho); }
// Takes no length, because the mask itself bounds what can be typed; Tamanho stays 0.
D M(const char* nome, const char* legenda, const char* mascara) { return Def(T::Mascara, nome, legenda, mascara); }
D C(const char* nome, const char* legenda) { return Def(T::Caixa, nome, legenda); }
// Only the name is stored. The entries of the list are not part of the definition and have to be
// filled in elsewhere, by that name.
D L(const char* nome, const char* legenda = "") { return Def(T::Lista, nome, legenda); }
// The name is the only thing that tells one look-up button from another, since they share the
// caption. The numbered suffixes keep it unique across all five terms, not just within a page:
// btnConsultarCEP, then btnConsultarCEP2 to btnConsultarCEP8.
D B(const char* nome) { return Def(T::Consulta, nome, "..."); }
// Has no name, so it cannot be found by name later; use it only for fixed text.
D R(const char* texto) { return Def(T::Rotulo, "", texto); }
// Carries no data; its place in the list is its whole meaning.
D N() { return Def(T::Linha, "", ""); }

// A grid line: its caption and one control per column (edits of 14 characters, or lists).
std::vector<D> LinhaGrade(const char* legenda, std::initializer_list<const char*> nomes, const char* mascara = "",
                          bool lista = false, bool oculta = false) {
  // The row comes out as the caption, the controls in column order and a closing line break, so
  // five names give seven entries. The number of names should equal the number of headings in the
  // page's Colunas; nothing here checks that.
  std::vector<D> r;
  D rotulo = R(legenda);
  // The caption takes the same flag as the controls, otherwise a hidden row would leave its text
  // standing alone on the page.
  rotulo.Oculto = oculta;
  r.push_back(rotulo);
  for (const char* nome : nomes) {
    // A list wins over a mask, and a mask over a plain edit. An empty mask is recognised by its
    // first character being the terminator, so mascara may be "" but not null. The controls get no
    // caption of their own, as the row's caption and the column heading describe them.
    D d = lista ? L(nome) : (*mascara ? M(nome, "", mascara) : E(nome, "", 14));
    d.Oculto = oculta;
    r.push_back(d);
  }
  // Closes the row, so that the next one joined by Juntar starts on a new line. The break is added
  // for a hidden row too.
  r.push_back(N());
  return r;
}

// Flattens the rows into the single control list a page holds, keeping the order of the parts and
// of the entries in each. A single extra control is passed as a part of one element, as the hidden
// lists at the end of the grids are.
std::vector<D> Juntar(std::initializer_list<std::vector<D>> partes) {
  std::vector<D> r;
  for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// CPF and CNPJ are two edits for one PDF field: without their first two characters, a1Text3 and
// a2Text3 both become Text3. The prefixes must therefore differ between the two but keep the
// length of two. Tipo1 goes further, with p1Text2, p2Text2 and p3Text2 all standing for Text2.
std::vector<DefinicaoPagina> Tipo0() {
  // Each page is given as title, grid flag, column headings and controls, in the field order of
  // DefinicaoPagina. In the grid, names rise by 11 from column to column (taText21, taText32,
  // taText43), except in the "Tecnologia" row and the hidden last row, where they rise by 1
  // (taText96, taText97). Its 12 rows of 7 entries and the hidden cbxHomologacao make 85 entries.
  // The last page's "Ciente das condições acima" box is hidden and starts ticked.
  return {
      {"Dados do Cliente",
       false,
       {},
       {M("a1Text3", "CPF:", kMascaraCPF), B("btnConsultarCPF"), M("a2Text3", "CNPJ:", kMascaraCNPJ),
        B("btnConsultarCNPJ"), N(), E("taText1", "Nome / R. Social:", 45), N(),
        E("taText4", "Identidade / Insc. Estadual:", 30), E("taText5", "Orgão Exp.:", 3), E("taText6", "CNAE:", 8), N(),
        M("taText2", "Data de Nasc.:", kMascaraData), E("taText14", "Estado Civil:", 14),
        E("taText17", "Nacionalidade:", 38), N(), R("Sexo:"), C("taCheck_Box1", "Masculino"),
        C("taCheck_Box2", "Feminino"), E("taText16", "Contato:", 20), M("taText15", "Tel. Fixo:", kMascaraTelefone), N(),
        E("taText7", "Resp. Legal:", 20), E("taText8", "Proc:", 20), N(), M("taText13", "CEP:", kMascaraCEP),
        B("btnConsultarCEP"), E("taText9", "Logradouro:", 40), E("edtEnderecoNumero", "Número:", 20), N(),
        E("taText10", "Bairro:", 20), E("taText11", "Município:", 22), E("taText12", "UF:"), N(), R("Área Rural:"),
        C("taCheck_Box50", "Sim"), C("taCheck_Box51", "Não").marcado()}},
      {"Serviços Solicitados",
       false,
       {},
       {C("taCheck_Box3", "Habilitação"), C("taCheck_Box4", "Ativação de Serviços de Dados"), N(),
        C("taCheck_Box5", "Portabilidade            Número de Acesso"),
        M("taText19", "", kMascaraTelefone).desabilitado(), N(), C("taCheck_Box6", "Troca de Número"),
        M("taText20", "Novo Número:", kMascaraTelefone).desabilitado(), N(), C("taCheck_Box7", "Reabilitação"),
        C("taCheck_Box8", "Migração Pré-Pós"), C("taCheck_Box9", "Troca de Tecnologia"), N(),
        C("taCheck_Box10", "Troca de Serial"), C("taCheck_Box11", "Habilitação Avulsa"), N(),
        C("taCheck_Box12", "Outros:"), E("taText18", "", 30), N(), C("taCheck_Box13", "Troca de Área de Registro")}},
      {"Pacotes e Dados do Aparelho", true, {"Linha 1", "Linha 2", "Linha 3", "Linha 4", "Linha 5"},
       Juntar({LinhaGrade("Código de Acesso", {"taText21", "taText32", "taText43", "taText54", "taText65"},
                          kMascaraTelefone),
               LinhaGrade("Marca/Modelo", {"taText22", "taText33", "taText44", "taText55", "taText66"}),
               LinhaGrade("Tecnologia", {"taText96", "taText97", "taText98", "taText99", "taText100"}),
               LinhaGrade("Nota Fiscal", {"taText23", "taText34", "taText45", "taText56", "taText67"}),
               LinhaGrade("Plano de Serviço", {"taText24", "taText35", "taText46", "taText57", "taText68"}, "", true),
               LinhaGrade("Serviço Adicional", {"taText25", "taText36", "taText47", "taText58", "taText69"}),
               LinhaGrade("Serviço Adicional", {"taText26", "taText37", "taText48", "taText59", "taText70"}),
               LinhaGrade("Número de Homologação", {"taText28", "taText39", "taText50", "taText61", "taText72"}),
               LinhaGrade("Titular/Dependente", {"taText29", "taText40", "taText51", "taText62", "taText73"}),
               LinhaGrade("Aquisição sem Permanência", {"taText30", "taText41", "taText52", "taText63", "taText74"}),
               LinhaGrade("Benefício p/ Aquisição de Aparelho",
                          {"taText31", "taText42", "taText53", "taText64", "taText75"}),
               LinhaGrade("Benefício Pecuniário em Serviços",
                          {"taText76", "taText77", "taText78", "taText79", "taText80"}, "", false, true),
               {L("cbxHomologacao").oculto()}})},
      {"Informações de Pagamento",
       false,
       {},
       {R("Forma de envio da conta:"), N(), C("taCheck_Box22", "E-mail:"),
        E("taText81", "", 50).minusculas().desabilitado(), C("taCheck_Box23", "Via Postal").marcado(), N(),
        R("Tipo de conta:"), C("taCheck_Box37", "Conta Simplificada").marcado(), C("taCheck_Box38", "Conta Detalhada"),
        N(), R("Data de Vencimento:"), C("taCheck_Box24", "dia 1"), C("taCheck_Box25", "dia 7"),
        C("taCheck_Box26", "dia 10"), C("taCheck_Box27", "dia 17"), C("taCheck_Box28", "dia 21"),
        C("taCheck_Box29", "dia 25"), C("taCheck_Box30", "dia 28")}},
      {"Para Uso Interno",
       false,
       {},
       {E("taText82", "Loja / Dealer:", 38), E("taText83", "Cod Loja / Dealer:", 38), N(),
        E("taText84", "Nome do Vendedor:", 24), N(), R("Deseja receber mensagens publicitárias da operadora?"),
        C("taCheck_Box32", "Sim").marcado(), C("taCheck_Box33", "Não"), N(),
        R("Deseja constar na lista telefônica?"), C("taCheck_Box34", "Sim"), C("taCheck_Box35", "Não").marcado(), N(),
        C("taCheck_Box31", "Declaro estar ciente da cobertura 3G no município de:"), E("taText86", "", 22), N(),
        C("taCheck_Box36", "Ciente das condições acima").marcado().oculto()}},
  };
}

// The one term with a single page. Its plain edits have no length limit and none of its boxes
// starts ticked, so a new form shows no choice made for the donor operator or for immediate
// activation.
std::vector<DefinicaoPagina> Tipo1() {
  return {
      {"Dados do Cliente (Solicitante)",
       false,
       {},
       {M("p1Text2", "CPF:", kMascaraCPF), B("btnConsultarCPF2"), M("p2Text2", "CNPJ:", kMascaraCNPJ),
        B("btnConsultarCNPJ2"), N(), E("tpText1", "Nome:"), N(), E("p3Text2", "Identidade:"),
        M("edtCEP", "CEP:", kMascaraCEP), B("btnConsultarCEP2"), N(), E("tpText3", "Endereço:"), N(),
        E("tpText4", "Cidade:"), E("tpText5", "Estado:"), N(), E("tpText6", "Código de Acesso a ser portado (linha):"),
        N(), R("Operadora Doadora:"), C("tpCheck_Box30", "TARVO"), C("tpCheck_Box31", "PELUX"),
        C("tpCheck_Box32", "QUORVA"), C("tpCheck_Box33", "OUTRA:"), E("tpText7", ""), N(),
        E("tpText8", "Número da Solicitação de Portabilidade do Código de Acesso:"), N(),
        E("tpText9", "Data da Janela de Migração:"), N(), R("Ativação imediata:"), C("tpCheck_Box34", "Sim"),
        C("tpCheck_Box35", "Não")}},
  };
}

// The assignor page of kinds 2 and 4.
std::vector<D> Cedente(const char* p, const char* cpf, const char* cnpj, const char* botaoCpf, const char* botaoCnpj) {
  // Puts the term's prefix before the field number: with p "tt", numero "1" becomes "ttText1", and
  // with p "tf" it becomes "tfText1". This is what lets two terms share one page layout.
  auto n = [p](const char* numero) { return std::string(p) + "Text" + numero; };
  // The definition is made with an empty name and named afterwards, because the name is composed
  // here while E takes a literal.
  auto e = [&](const char* numero, const char* legenda, int tamanho) {
    D d = E("", legenda, tamanho);
    d.Nome = n(numero);
    return d;
  };
  // The telephone is the only masked control of this page that follows the prefix pattern, so it
  // is built on its own instead of through a helper; for "tt" its name is ttText5.
  D fone = M("", "Telefone para Contato:", kMascaraTelefone);
  fone.Nome = n("5");
  // The CPF and CNPJ names come in whole because their first two characters are not p: in kind 2
  // they are t1Text3 and t2Text3, beside ttText1 and ttText2.
  return {M(cpf, "CPF:", kMascaraCPF), B(botaoCpf), M(cnpj, "CNPJ:", kMascaraCNPJ), B(botaoCnpj), N(),
          e("1", "Nome / R. Social:", 35), N(), e("2", "Filiação/Procurador/Rep. Legal:", 45), N(),
          e("4", "Identidade / Insc. Estadual:", 30), e("31", "Órgão Expedidor:", 30), N(), fone};
}

// The assignee page of kinds 2 and 4 (kind 2 adds its two hidden edits, kind 4 its installation
// address).
std::vector<D> Cessionario(const char* p, const char* cpf, const char* cnpj, const char* botaoCpf,
                           const char* botaoCnpj, const char* botaoCep, const char* numero, const char* sexo1,
                           const char* sexo2) {
  // Same naming as in Cedente: the prefix, then "Text", then the number, so "6" gives ttText6 or
  // tfText6.
  auto e = [p](const char* num, const char* legenda, int tamanho) {
    D d = E("", legenda, tamanho);
    d.Nome = std::string(p) + "Text" + num;
    return d;
  };
  // The masked counterpart of e, needed here for three controls: postcode, date and telephone.
  auto m = [p](const char* num, const char* legenda, const char* mascara) {
    D d = M("", legenda, mascara);
    d.Nome = std::string(p) + "Text" + num;
    return d;
  };
  // The number edit and the two boxes are passed as full names because they do not fit the prefix
  // and "Text" pattern, as with edtNumero and ttCheck_Box13. The postcode uses
  // kMascaraCEPLiterais, unlike kinds 0, 1 and 3. The list ends without a line break, so whoever
  // appends to it must add one first if the additions are to start a new line.
  return {M(cpf, "CPF:", kMascaraCPF),
          B(botaoCpf),
          M(cnpj, "CNPJ:", kMascaraCNPJ),
          B(botaoCnpj),
          N(),
          e("6", "Nome / R. Social:", 55),
          e("10", "Filiação / Procurador / Representante Legal:", 37),
          N(),
          m("14", "CEP:", kMascaraCEPLiterais),
          B(botaoCep),
          e("11", "End. Cobrança:", 58),
          E(numero, "Número:", 8),
          N(),
          e("12", "Bairro:", 24),
          e("13", "Município / UF:", 27),
          m("17", "Data de Nascimento / Fundação:", kMascaraData),
          N(),
          e("15", "Profissão:", 22),
          e("18", "Grau de Instrução:", 24),
          e("19", "Estado Civil:", 28),
          N(),
          R("Sexo:"),
          C(sexo1, "Masculino"),
          C(sexo2, "Feminino"),
          m("20", "Telefone de Contato:", kMascaraTelefone),
          e("16", "Nacionalidade:", 38)};
}

std::vector<DefinicaoPagina> Tipo2() {
  // Works on a copy of its own, so what is appended below reaches this term only and not kind 4.
  std::vector<D> cessionario = Cessionario("tt", "t1Text7", "t2Text7", "btnConsultarCPF4", "btnConsultarCNPJ4",
                                           "btnConsultarCEP3", "edtNumero", "ttCheck_Box13", "ttCheck_Box14");
  // These two take numbers 8 and 9, which Cessionario leaves free. Being hidden, they need no line
  // break before them.
  cessionario.push_back(E("ttText8", "", 30).oculto());
  cessionario.push_back(E("ttText9", "", 15).oculto());
  // The pages share the prefix "tt", so their numbers must not overlap: the assignor uses 1, 2, 4,
  // 5 and 31, the assignee 6 and 8 to 20, and the last two pages 21 to 26. A reused number would
  // give two controls the same name.
  return {
      {"Cedente", false, {}, Cedente("tt", "t1Text3", "t2Text3", "btnConsultarCPF3", "btnConsultarCNPJ3")},
      {"Cessionário", false, {}, cessionario},
      {"Estação Móvel",
       false,
       {},
       {M("ttText21", "Número do Acesso Móvel (linha):", kMascaraTelefone), N(), E("ttText22", "Número da Conta:", 12),
        N(), E("ttText23", "Marca / Modelo da Estação Móvel:", 35)}},
      {"Para Uso Interno",
       false,
       {},
       {E("ttText24", "Loja / Dealer:", 18), N(), E("ttText26", "Nome do Vendedor:", 22), N(),
        E("ttText25", "Cod Loja / Dealer:", 14)}},
  };
}

// Holds three addresses on one page: the client's, the billing one and the installation one, each
// with its own set of edits and its own postcode button (btnConsultarCEP5, btnConsultarCEP7 and
// btnConsultarCEP8). The "Mesmo do Cliente" box of the installation address is hidden and
// disabled, while the billing one can be used.
std::vector<DefinicaoPagina> Tipo3() {
  // The grid has four columns, so each row gives 6 entries; 11 rows and the hidden
  // cbxHomologacaoFixa make 67. On the services page both "Não" boxes start ticked and the
  // telephone edits beside them start disabled, so the two settings agree and should be changed
  // together.
  return {
      {"Dados do Cliente",
       false,
       {},
       {M("f1Text3", "CPF:", kMascaraCPF),
        B("btnConsultarCPF7"),
        M("f2Text3", "CNPJ:", kMascaraCNPJ),
        B("btnConsultarCNPJ7"),
        E("afText1", "Nome / R. Social:", 45),
        N(),
        E("afText4", "Identidade / Insc. Estadual:", 30),
        E("afText5", "Orgão Exp.:", 3),
        E("afText6", "CNAE:", 8),
        M("afText2", "Data de Nasc.:", kMascaraData),
        N(),
        E("afText14", "Estado Civil:", 14),
        E("afText17", "Nacionalidade:", 38),
        R("Sexo:"),
        C("afCheck_Box1", "Masculino"),
        C("afCheck_Box2", "Feminino"),
        N(),
        E("afText16", "Contato:", 20),
        M("afText15", "Tel. Fixo:", kMascaraTelefone),
        E("afText7", "Resp. Legal:", 20),
        E("afText8", "Proc:", 20),
        N(),
        M("afText13", "CEP:", kMascaraCEP),
        B("btnConsultarCEP5"),
        E("afText9", "Logradouro:", 40),
        E("edtEnderecoNumeroFixa", "Número:", 20),
        N(),
        E("afText10", "Bairro:", 20),
        E("afText11", "Município:", 22),
        E("afText12", "UF:"),
        N(),
        R("Endereço de Cobrança"),
        C("ckbCobranca", "Mesmo do Cliente"),
        M("afText79", "CEP:", kMascaraCEP),
        B("btnConsultarCEP7"),
        E("afText75", "Logradouro:", 16),
        E("edtEnderecoNumeroFixaC", "Número:", 20),
        N(),
        E("afText76", "Bairro:", 20),
        E("afText77", "Município:", 22),
        E("afText78", "UF:"),
        N(),
        R("Endereço de Instalação"),
        C("ckbInstalacao", "Mesmo do Cliente").oculto().desabilitado(),
        M("afText74", "CEP:", kMascaraCEP),
        B("btnConsultarCEP8"),
        E("afText70", "Logradouro:", 16),
        E("edtEnderecoNumeroFixaI", "Número:", 20),
        N(),
        E("afText71", "Bairro:", 20),
        E("afText72", "Município:", 22),
        E("afText73", "UF:")}},
      {"Serviços Solicitados",
       false,
       {},
       {C("afCheck_Box3", "Habilitação"), C("afCheck_Box4", "Ativação de Serviços de Dados"),
        C("afCheck_Box5", "Portabilidade            Ativação Imediata de Código de Acesso"), N(),
        C("afCheck_Box6", "Troca de Número"), C("afCheck_Box7", "Reabilitação"), C("afCheck_Box8", "Migração"),
        C("afCheck_Box9", "Troca de Tecnologia"), N(), C("afCheck_Box10", "Troca de Serial"),
        C("afCheck_Box11", "Habilitação Avulsa"), C("afCheck_Box13", "Troca de Área de Registro"), N(),
        C("afCheck_Box12", "Serviço"), C("afCheck_Box14", "SMP"), C("ckbOutros", "Outros:"), E("afText18", "", 30), N(),
        R("Portabilidade:"), C("afCheck_Box15", "Não").marcado(), C("afCheck_Box16", "Sim"),
        M("afText19", "", kMascaraTelefone).desabilitado(), N(), R("Com Portabilidade:"),
        C("afCheck_Box17", "Não").marcado(), C("afCheck_Box18", "Sim           Novo Número:"),
        M("afText20", "", kMascaraTelefone).desabilitado()}},
      {"Plano de Serviço STFC", true, {"Linha 1", "Linha 2", "Linha 3", "Linha 4"},
       Juntar({LinhaGrade("Código de Acesso", {"afText21", "afText32", "afText43", "afText54"}, kMascaraTelefone),
               LinhaGrade("Marca/Modelo/Tcnologia", {"afText22", "afText33", "afText44", "afText55"}),
               LinhaGrade("Nota Fiscal", {"afText96", "afText97", "afText98", "afText99"}),
               LinhaGrade("Plano de Serviço", {"afText23", "afText34", "afText45", "afText56"}, "", true),
               LinhaGrade("Pacote/Vantagem 1", {"afText24", "afText35", "afText46", "afText57"}),
               LinhaGrade("Pacote/Vantagem 2", {"afText25", "afText36", "afText47", "afText58"}),
               LinhaGrade("Pacote/Vantagem 3", {"afText26", "afText37", "afText48", "afText59"}),
               LinhaGrade("Número de Homologação", {"afText27", "afText38", "afText49", "afText60"}),
               LinhaGrade("Titular/Dependente", {"afText28", "afText39", "afText50", "afText61"}),
               LinhaGrade("Aquisição sem Permanência", {"afText29", "afText40", "afText51", "afText62"}),
               LinhaGrade("Benefício p/ Aquisição de Terminal", {"afText30", "afText41", "afText52", "afText63"}),
               {L("cbxHomologacaoFixa").oculto()}})},
      {"Informações de Pagamento",
       false,
       {},
       {R("Forma de envio da conta:"), N(), C("afCheck_Box22", "E-mail:"),
        E("afText81", "", 50).minusculas().desabilitado(), C("afCheck_Box23", "Via Postal").marcado(),
        C("afCheck_Box37", "Internet"), N(), R("Data de Vencimento:"), C("afCheck_Box24", "dia 3"),
        C("afCheck_Box25", "dia 7"), C("afCheck_Box26", "dia 10"), C("afCheck_Box27", "dia 17"),
        C("afCheck_Box28", "dia 21"), C("afCheck_Box29", "dia 25"), C("afCheck_Box30", "dia 28")}},
      {"Para Uso Interno",
       false,
       {},
       {E("afText82", "Loja / Dealer:", 38), E("afText83", "Cod Loja / Dealer:", 38), N(),
        E("afText84", "Nome do Vendedor:", 24), N(), R("Deseja receber mensagens publicitárias da operadora?"),
        C("afCheck_Box32", "Sim").marcado(), C("afCheck_Box33", "Não"), N(),
        R("Deseja constar na lista telefônica?"), C("afCheck_Box34", "Sim"), C("afCheck_Box35", "Não").marcado(), N(),
        C("afCheck_Box36", "Ciente das condições acima").marcado().oculto()}},
  };
}

std::vector<DefinicaoPagina> Tipo4() {
  // Same layout as in kind 2, with the prefix "tf" and its own button names, so that a click in
  // this term is not taken for one in the other.
  std::vector<D> cessionario = Cessionario("tf", "n1Text7", "n2Text7", "btnConsultarCPF6", "btnConsultarCNPJ6",
                                           "btnConsultarCEP4", "edtNumeroFixa", "tfCheck_Box13", "tfCheck_Box14");
  // The leading line break is needed because the shared list stops in the middle of a line. The
  // added fields take numbers 32 to 35, after the 31 already used by the assignor page, and their
  // postcode uses the same mask as the billing one above.
  for (const D& d : std::vector<D>{N(), R("Endereço de Instalação"), C("ckbInstalacaoT", "Mesmo do de Cobrança"), N(),
                                   M("tfText35", "CEP:", kMascaraCEPLiterais), B("btnConsultarCEP6"),
                                   E("tfText32", "End. Instalação:", 58), E("edtNumeroFixaT", "Número:", 8), N(),
                                   E("tfText33", "Bairro:", 24), E("tfText34", "Município / UF:", 27)})
    cessionario.push_back(d);
  return {
      {"Cedente", false, {}, Cedente("tf", "n1Text3", "n2Text3", "btnConsultarCPF5", "btnConsultarCNPJ5")},
      {"Cessionário", false, {}, cessionario},
      {"Estação Móvel",
       false,
       {},
       {M("tfText21", "Número do Acesso Fixo (linha):", kMascaraTelefone), N(),
        E("tfText22", "Número da Conta:", 12)}},
      {"Para Uso Interno",
       false,
       {},
       {E("tfText24", "Loja / Dealer:", 18), N(), E("tfText26", "Nome do Vendedor:", 22), N(),
        E("tfText25", "Cod Loja / Dealer:", 14)}},
  };
}

}  // namespace

// The returned text lives as long as the program, so the caller may keep the pointer and must not
// free it.
const char* NomeTermo(int Tipo) {
  // The array is sized by kTiposContrato: raising that constant without adding a name here
  // compiles, and leaves a null pointer for the new kind.
  static const char* const nomes[kTiposContrato] = {"pctTermoAdesaoContratServSMP", "pctTermoSolicProtabilidade",
                                                    "pctTermoTransferencia", "pctTermoAdesaoContratServSTFC",
                                                    "pctTermoTransferenciaFixa"};
  // Has to come before the indexing: -1 and 5 throw, 0 to 4 pass.
  if (Tipo < 0 || Tipo >= kTiposContrato) throw std::out_of_range("tipo de contrato inválido");
  return nomes[Tipo];
}

const std::vector<DefinicaoPagina>& PaginasTermo(int Tipo) {
  // All five terms are built on the first call, whichever kind is asked for, and kept until the
  // program ends, so the returned reference stays valid and later calls cost only an index.
  // Initialisation of a local static is thread-safe in C++. A larger kTiposContrato without a
  // further entry here would give the new kind an empty page list.
  static const std::vector<DefinicaoPagina> termos[kTiposContrato] = {Tipo0(), Tipo1(), Tipo2(), Tipo3(), Tipo4()};
  if (Tipo < 0 || Tipo >= kTiposContrato) throw std::out_of_range("tipo de contrato inválido");
  return termos[Tipo];
}
