// The verify button of the index-data screen against the archive stand-in: the on-line
// inspection, the irregular documents stored as pages to scan, and the paged point-of-sale list.
#include "shell/grupos/verificar_indexador.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "platform/ui/code_button.h"
#include "platform/ui/mask_edit.h"
#include "shell/grupos/acessos_indexador.h"
#include "tests/shell/indexacao_teste.h"

namespace {

using indexacao_teste::Indexacao;
using Linhas = std::vector<std::vector<std::string>>;

// Base fixture: it builds the controls that VerificarClick receives in c, all children of painel,
// which belongs to the form's central area. The wait state is set up by hand before each test,
// with the label text in place and both navigation buttons disabled, so esperaEncerrada sees what
// the click changed.
class VerificarIndexador : public Indexacao {
 protected:
  void SetUp() override {
    Indexacao::SetUp();
    painel = new QWidget(frmZaltorQZ->sbxCentral->widget());
    painel->resize(640, 280);
    c.Acesso = mascara("(99)9999-9999;0;_");
    c.CpfCnpj = mascara("999.999.999-99;0;_");
    c.Protocolo = mascara("99999999999;0;_");
    c.Verificar = new QPushButton(QStringLiteral("Verificar"), painel);
    c.Lista = new TListaAcessos(painel);
    c.Mensagem = new QLabel(painel);
    c.Agente = mascara(">aa999.99999;1;_");
    c.ListaPDV = new QComboBox(painel);
    // The list and the status button start disabled, so finding them enabled later can only come
    // from the click.
    c.ListaPDV->setEnabled(false);
    c.StatusInspecao = new QPushButton(QStringLiteral("Status da Inspeção"), painel);
    c.StatusInspecao->setEnabled(false);
    frmZaltorQZ->lblMontandoTela->setText("Montando Tela");
    frmZaltorQZ->btnAvancar->setEnabled(false);
    frmZaltorQZ->btnVoltar->setEnabled(false);
  }

  // The second field of the mask decides whether the literals belong to the value: with 0 the
  // access reads 1199998888 without its punctuation, with 1 the agent's code keeps its dot, as in
  // AB123.12345.
  ui::MaskEdit* mascara(const char* m) {
    auto* e = new ui::MaskEdit(painel);
    e->setEditMask(QString::fromUtf8(m));
    return e;
  }
  // The cast is unchecked: pass only edits made by mascara, never a plain QLineEdit.
  void texto(QLineEdit* e, const std::string& t) {
    static_cast<ui::MaskEdit*>(e)->setMaskedText(QString::fromStdString(t));
  }
  // The wait state is over: buttons enabled, panel hidden, label text back.
  void esperaEncerrada() {
    EXPECT_TRUE(frmZaltorQZ->btnAvancar->isEnabled());
    EXPECT_TRUE(frmZaltorQZ->btnVoltar->isEnabled());
    EXPECT_TRUE(frmZaltorQZ->pnlMontandoTela->isHidden());
    EXPECT_EQ(frmZaltorQZ->lblMontandoTela->text().toStdString(), "Montando Tela");
  }
  std::string rotulo() const { return c.Mensagem->text().toStdString(); }
  bool verde() const { return c.Mensagem->styleSheet().contains("green"); }
  std::vector<std::string> itensPDV() const {
    std::vector<std::string> r;
    for (int i = 0; i < c.ListaPDV->count(); ++i) r.push_back(c.ListaPDV->itemText(i).toStdString());
    return r;
  }
  // Reads the pages stored for one owner in dod_ordem order, each value as text: a boolean comes
  // back as True and an empty column as NULL, which is how the expected rows must be written.
  Linhas paginas(const std::string& dono) {
    return linhas(
        "SELECT * FROM tab_documentos_digitalizados WHERE dod_owner = " + TextoSQL(dono) + " ORDER BY dod_ordem",
        {"doc_codigo", "dod_pagina", "dod_extencao", "dod_digitalizar", "dod_resolucao", "dod_tipo",
         "dod_qualidadejpeg", "dod_ordem"});
  }

  QWidget* painel = nullptr;
  ControlesVerificar c;
};

// ---- On-line inspection

class Inspecao : public VerificarIndexador {
 protected:
  void SetUp() override {
    VerificarIndexador::SetUp();
    // Showing the form probes the connection on the first screen: the inspection mode is set after.
    frmZaltorQZ->show();
    // Runs the events queued by show now, so that the probe is over before the inspection mode is
    // switched on.
    QCoreApplication::processEvents();
    gloInspecaoOnline = true;
    gloEtapa = 1;
    gloTipoOperacao = "V";
    // Two accesses are listed, but the query is expected to carry just the first one, 1199998888.
    DefinirLinhasLista(c.Lista, {"1199998888", "2199997777"});
    texto(c.CpfCnpj, "52998224725");
  }
};

TEST_F(Inspecao, AprovadaMostraEmVerde) {
  // A rule names the request it answers by one of its fields, here cod=7, and the rest of the line
  // is the reply.
  respostasScript("consulta cod=7 ok:Documentação aprovada.\n");
  VerificarClick(c);
  const auto r = consultas();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].body, std::string(indexacao_teste::kPrefixo) +
                           "&cod=7&msisdn=%271199998888%27&cpfcnpj=%2752998224725%27&protocolo=&etapa=1");
  EXPECT_EQ(r[0].value("msisdn"), "'1199998888'");  // the service expects the quotes
  EXPECT_EQ(rotulo(), "Documentação aprovada.");
  EXPECT_TRUE(verde());
  EXPECT_TRUE(gloInspecaoAprovada);
  // The global keeps the reply whole, while the label shows it without the "ok:" prefix.
  EXPECT_EQ(gloRespostaConsulta, "ok:Documentação aprovada.");
  esperaEncerrada();
}

// A reply without "ok:" is a refusal. Text before the bar is an address and enables the status
// button; only what follows the bar is shown. With no bar the whole reply is the message. The case
// with an address runs first, so the later ones also prove that the button is disabled again.
TEST_F(Inspecao, RecusasEStatus) {
  struct Caso {
    std::string resposta, texto;
    bool status;
  } casos[] = {
      {"https://inspecao.test/7|Pendente: comprovante ilegível", "Pendente: comprovante ilegível", true},
      {"|Recusado", "Recusado", false},
      {"Falha sem campo", "Falha sem campo", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.resposta);
    respostasScript("consulta cod=7 " + k.resposta + "\n");
    // Set to true so that the false expected below has to come from this click and not from an
    // earlier one.
    gloInspecaoAprovada = true;
    VerificarClick(c);
    EXPECT_FALSE(gloInspecaoAprovada);
    EXPECT_EQ(rotulo(), k.texto);
    EXPECT_FALSE(verde());
    EXPECT_EQ(c.StatusInspecao->isEnabled(), k.status);
    esperaEncerrada();
  }
}

// Each case spoils one field and expects the message for that field alone. Protocolo stays empty
// throughout, so the first three cases also show that the access and the CPF or CNPJ are checked
// before it; the last case spoils nothing and so reaches the protocol check.
TEST_F(Inspecao, CamposObrigatoriosNaoConsultam) {
  gloExigeProtocolo = 1;
  // This label completes the name of the field in the message: "Linha" becomes "Linha Principal".
  gloLabelCompAcesso = "Principal";
  struct Caso {
    std::function<void()> preparar;
    std::string mensagem;
  } casos[] = {
      {[&] { DefinirLinhasLista(c.Lista, {}); }, "O Atributo \"Linha Principal\" é de preenchimento obrigatório."},
      {[&] { texto(c.CpfCnpj, "5299822"); }, "O Atributo \"CPF\" é de preenchimento obrigatório."},
      {[&] {
         gloTipoPessoa = "J";
         texto(c.CpfCnpj, "");
       },
       "O Atributo \"CNPJ\" é de preenchimento obrigatório."},
      {[] {}, "O Atributo \"Protocolo Origem\" é de preenchimento obrigatório."},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.mensagem);
    // Puts back the valid values that the previous case spoiled, before preparar spoils its own.
    DefinirLinhasLista(c.Lista, {"1199998888"});
    gloTipoPessoa = "F";
    texto(c.CpfCnpj, "52998224725");
    k.preparar();
    pedidos.clear();
    // The previous click left the button enabled; without this the check after the click would
    // prove nothing.
    frmZaltorQZ->btnAvancar->setEnabled(false);
    VerificarClick(c);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Mensagem, k.mensagem);
    EXPECT_TRUE(frmZaltorQZ->btnAvancar->isEnabled());
  }
  EXPECT_TRUE(consultas().empty());
}

// With the online inspection off, operation "V" neither queries nor asks anything, yet the wait
// state must still end or the operator could not move on.
TEST_F(VerificarIndexador, ForaDaInspecaoSoHabilitaOsBotoes) {
  gloTipoOperacao = "V";
  gloInspecaoOnline = false;
  VerificarClick(c);
  EXPECT_TRUE(consultas().empty());
  EXPECT_TRUE(pedidos.empty());
  esperaEncerrada();
}

// ---- Irregular documents

class Irregularidades : public VerificarIndexador {
 protected:
  void SetUp() override {
    VerificarIndexador::SetUp();
    gloTipoOperacao = "C";
    gloExigeProtocolo = 1;
    texto(c.Acesso, "1199998888");
    texto(c.CpfCnpj, "52998224725");
    texto(c.Protocolo, "12345678901");
    // Only codes 3 and 5 exist, so 99 in a reply is unknown. The 4 is the maximum that the message
    // shows as "Max. 4".
    for (const auto& [codigo, titulo] : std::vector<std::pair<int, std::string>>{{3, "RG"}, {5, "Contrato"}})
      sql("INSERT INTO tab_documentos VALUES(" + std::to_string(codigo) + ", " + TextoSQL(titulo) + ", 4)");
    // The extension is stored here as JPG and below as Tif, while the pages are expected to hold
    // jpg and tif: it is lowered on the way.
    sql("INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, "
        "opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade) VALUES (1, 5, 10, 0, 200, 1, 'JPG', "
        "80, 0, True)");
    // Has no JPEG quality, which must reach the page as NULL. It is marked as not mandatory, yet
    // the message lists an irregular document as "Obrigatório" all the same.
    sql("INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, "
        "opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade) VALUES (2, 3, 10, 0, 300, 2, 'Tif', "
        "NULL, 4, False)");
    // A page of another station and an old page of this one.
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_ordem) VALUES (9, 1, "
        "'OUTRA', 0)");
    // This row must be gone after the click, whereas the one of OUTRA must survive it.
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_ordem) VALUES (9, 1, " +
        TextoSQL(estacao) + ", 0)");
  }
};

TEST_F(Irregularidades, GuardadosEmOrdemSemDuplicar) {
  // Of the five entries two remain: 5 takes order 0 and 3 takes order 1, following the reply and
  // not the code. Then x is not a number, the second 5 is a repeat and 99 has no document.
  respostasScript("consulta cod=2 ok:5|3|x|5|99|\n");
  // The second click gets the same reply and must replace the pages of the first one, leaving two
  // rows and not four.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    VerificarClick(c);
    EXPECT_TRUE(gloIrregularidadesConsultadas);
    EXPECT_EQ(gloQtdDocumentos, 2);
    EXPECT_EQ(paginas(estacao), (Linhas{{"5", "1", "jpg", "True", "200", "1", "80", "0"},
                                        {"3", "1", "tif", "True", "300", "2", "NULL", "1"}}));
    EXPECT_EQ(rotulo(),
              "Documento(s) irregular(es):\n   - Contrato (Max. 4) - Obrigatório\n   - RG (Max. 4) - Obrigatório\n");
    EXPECT_TRUE(verde());
    EXPECT_TRUE(c.Mensagem->alignment() & Qt::AlignTop);
    esperaEncerrada();
  }
  EXPECT_EQ(paginas("OUTRA").size(), 1u);
  const auto r = consultas();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].body, std::string(indexacao_teste::kPrefixo) +
                           "&cod=2&msisdn=%271199998888%27&cpfcnpj=%2752998224725%27&protocolo=12345678901");
  const std::string l = log();
  EXPECT_NE(l.find("ignorado (não numérico ou repetido): x"), std::string::npos);
  EXPECT_NE(l.find("ignorado (não numérico ou repetido): 5"), std::string::npos);
  EXPECT_NE(l.find("desconhecido ignorado: 99"), std::string::npos);
}

// Operation "CP" asks with cod=22 instead of 2. An "ok:" without codes is a valid answer: the
// query counts as done with zero documents, and the station's old page is removed. A reply without
// "ok:" resets the flag.
TEST_F(Irregularidades, ComplementarSemCodigosERecusa) {
  gloTipoOperacao = "CP";
  respostasScript("consulta cod=22 ok:\n");
  VerificarClick(c);
  EXPECT_TRUE(gloIrregularidadesConsultadas);
  EXPECT_EQ(gloQtdDocumentos, 0);
  EXPECT_TRUE(paginas(estacao).empty());

  respostasScript("consulta cod=22 Protocolo não encontrado.\n");
  VerificarClick(c);
  EXPECT_FALSE(gloIrregularidadesConsultadas);
  EXPECT_EQ(rotulo(), "Protocolo não encontrado.");
  EXPECT_FALSE(verde());
  esperaEncerrada();

  // Access with 9 digits: refused before asking.
  texto(c.Acesso, "119999888");
  pedidos.clear();
  VerificarClick(c);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "O Atributo \"Linha\" é de preenchimento obrigatório.");
  // Still the two queries of the clicks above: the refused access sent none.
  EXPECT_EQ(consultas().size(), 2u);
}

// A failed read of the documents' settings is fatal: the message is shown and the program ends.
TEST_F(Irregularidades, FalhaDoBancoEncerraOPrograma) {
  respostasScript("consulta cod=2 ok:5|\n");
  sql("DROP TABLE tab_opcao_documento");
  // The end of the program arrives as an exception, which lets the test go on and check the
  // message and the flag.
  EXPECT_THROW(VerificarClick(c), os::ProcessEndRequested);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].Mensagem.find("tab_opcao_documento"), std::string::npos);
  EXPECT_FALSE(gloIrregularidadesConsultadas);
}

// ---- Point-of-sale list

class ListaPDVs : public VerificarIndexador {
 protected:
  void SetUp() override {
    VerificarIndexador::SetUp();
    gloTipoOperacao = "G";
    gloTipoCanal = "V";
    // Two letters and eight digits, the form that the agent's mask accepts.
    texto(c.Agente, "AB123.12345");
  }
};

// The count reply 2|4 gives the range in thousands: one page from 2000 to 3000 and one from 3000
// to 4000. Each entry ends with a bar, so "resto", which has none after it, is left out of the
// list.
TEST_F(ListaPDVs, PaginasDeAteB) {
  respostasScript(
      "consulta total=sim ok:2|4|\n"
      "consulta vlrInicial=2000 ok:4711-Loja Centro|4712-Loja Sul|resto\n"
      "consulta vlrInicial=3000 4713-Loja Norte|\n");
  VerificarClick(c);
  const auto r = consultas();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].body, std::string(indexacao_teste::kPrefixo) + "&cod=4&total=sim&pdv=%27AB123.12345%27");
  EXPECT_EQ(r[1].value("vlrInicial"), "2000");
  EXPECT_EQ(r[1].value("vlrFinal"), "3000");
  EXPECT_EQ(r[2].value("vlrInicial"), "3000");
  EXPECT_EQ(r[2].value("vlrFinal"), "4000");
  // Page entries are taken as they come: an "ok:" prefix stays on the first one.
  EXPECT_EQ(itensPDV(), (std::vector<std::string>{"ok:4711-Loja Centro", "4712-Loja Sul", "4713-Loja Norte"}));
  EXPECT_EQ(c.ListaPDV->currentIndex(), -1) << "the choice is the operator's";
  EXPECT_TRUE(c.ListaPDV->isEnabled());
  EXPECT_FALSE(c.ListaPDV->isEditable());
  EXPECT_TRUE(c.Verificar->isEnabled());
  EXPECT_TRUE(pedidos.empty());
  esperaEncerrada();
}

// The channel chooses the message, and only "X" leaves the list editable, so that a code can be
// typed when none was found.
TEST_F(ListaPDVs, NenhumPorCanal) {
  struct Caso {
    std::string canal, agente, mensagem;
    bool editavel;
  } casos[] = {
      {"V", "AB123.12345", "Não foi possível encontrar Promotor(es) para o Código de Varejista informado.", false},
      {"D", "ABC12.12345", "Não foi possível encontrar Lista PDVs para o Código do Distribuidor informado.", false},
      {"X", "QUALQUER",
       "Não foi possível encontrar Lista PDVs/Promotores para o Código do Distribuidor/Varejista/Agente informado.",
       true},
  };
  respostasScript("consulta total=sim nenhum registro encontrado\n");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.canal);
    gloTipoCanal = k.canal;
    // Uses setText because codes such as QUALQUER do not fit the mask that texto would apply.
    c.Agente->setText(QString::fromStdString(k.agente));
    pedidos.clear();
    VerificarClick(c);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Mensagem, k.mensagem);
    EXPECT_EQ(c.ListaPDV->isEditable(), k.editavel);
    esperaEncerrada();
  }
}

// Count replies that yield no list: a bound that is not a number, an empty range 0|0, an error
// text, and a range 0|1 whose only page, starting at 0, comes back empty. Each has its own
// message, and Verificar must be enabled again for another try.
TEST_F(ListaPDVs, FalhasDaContagem) {
  struct Caso {
    std::string regra, mensagem;
  } casos[] = {
      {"consulta total=sim ok:2|quatro|", "Não foi possível realizar a consulta."},
      {"consulta total=sim ok:0|0|",
       "Não foi possível encontrar Lista de Promotor(es) para o Código de Varejista "
       "informado."},
      {"consulta total=sim Erro consultando a base de PDVs", "Verifique a conexão com a Internet/Intranet."},
      {"consulta total=sim ok:0|1|\nconsulta vlrInicial=0 ok:",
       "Não possível encontrar Lista de Promotoro(es) para o Código de Varejista AB123.12345 informado."},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.regra);
    respostasScript(k.regra + "\n");
    pedidos.clear();
    VerificarClick(c);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Mensagem, k.mensagem);
    EXPECT_TRUE(c.Verificar->isEnabled());
    esperaEncerrada();
  }

  // The service down: the transport's own text names no known case, so nothing is shown.
  gloUrlConsulta = "https://127.0.0.1:1/consulta?";
  // Drops the question left by the last case, since the check below expects none.
  pedidos.clear();
  VerificarClick(c);
  EXPECT_TRUE(pedidos.empty());
  EXPECT_TRUE(c.Verificar->isEnabled());
  esperaEncerrada();
}

// An empty code is refused with the field name of channel "V", before the count is requested.
TEST_F(ListaPDVs, CodigoVazioRecusadoSemConsulta) {
  texto(c.Agente, "");
  VerificarClick(c);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "O Atributo \"Código de Varejista\" é de preenchimento obrigatório.");
  EXPECT_TRUE(consultas().empty());
}

}  // namespace
