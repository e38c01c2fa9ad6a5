// The index-data panel on the main form with the access-list, verify-button and point-of-sale
// handlers wired as the program wires them, against the archive stand-in: the add button, the
// quantity, the PDV code edit, and the verify button's irregular-document list and inspection
// answer (with screenshots).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>

#include "platform/ui/code_button.h"
#include "platform/ui/mask_edit.h"
#include "shell/grupos/acessos_indexador.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/tela_assistente.h"
#include "tests/shell/indexacao_teste.h"
#include "tests/workflow/captura_tela.h"

namespace {

using indexacao_teste::Indexacao;
using Linhas = std::vector<std::vector<std::string>>;
using namespace indexador;

class TelaVerificarIndexador : public Indexacao {
 protected:
  void SetUp() override {
    Indexacao::SetUp();
    InstalarGrupoIndexador();
    InstalarValidarTela(Rotinas());
    criarPacote(7);
  }
  void TearDown() override {
    gloConstrutoresGrupo().erase("INDEXADOR");
    Indexacao::TearDown();
  }

  // The index-data screen as the second screen of the history (the first screen's connection
  // probe does not run there), built from the current request.
  TGrupoIndexador* mostrar(bool Inspecao = false) {
    TTela inicio;
    inicio.Codigo = 1;
    inicio.Titulo = "Atendimento";
    TTela dados;
    dados.Codigo = 3;
    dados.Titulo = "Dados do cliente";
    dados.Versao = "V.1.0.3 Homologação";
    dados.Instrucoes = {"Informe os dados do cliente e clique em Verificar."};
    TGrupo g;
    g.Codigo = 30;
    g.Titulo = "Dados";
    g.Quadrante = 1;
    g.Tipo = "INDEXADOR";
    dados.Grupos = {g};
    gloTelas = {inicio, dados};
    frmZaltorQZ->resize(TfrmZaltorQZ::kLarguraCliente, TfrmZaltorQZ::kAlturaCliente);
    frmZaltorQZ->show();
    IniciarSequencia(2, 1);
    MostrarPrimeiraTela(0);
    QCoreApplication::processEvents();
    gloInspecaoOnline = Inspecao;
    AtualizarParametrosIndexador();
    EXPECT_TRUE(MudarTela(3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmZaltorQZ->Assistente()->FormResize(frmZaltorQZ);
    QCoreApplication::processEvents();
    return qobject_cast<TGrupoIndexador*>(frmZaltorQZ->Assistente()->Grupo(0));
  }
  // The screen's validation, as the forward move runs it; answers whether the wizard moved on.
  bool validar() {
    TAcao a;
    a.Acao = 5;
    a.Tela = 1;
    a.Grupo = 0;
    a.Pro.TelaDestino = 1;
    return AcaoValidarTela(a);
  }
  Linhas pdvPacote() {
    return linhas("SELECT * FROM tab_pacotes WHERE pac_id = 7", {"pac_pdv", "pac_codigo_auxiliar"});
  }
  // Types a text into a control and presses Enter, as the keyboard does.
  void digitarEEnter(QWidget* w, const QString& texto) {
    for (const QChar c : texto) {
      QKeyEvent tecla(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(w, &tecla);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(w, &enter);
  }
  void documento(int codigo, const std::string& titulo, int maximo) {
    sql("INSERT INTO tab_documentos VALUES(" + std::to_string(codigo) + ", " + TextoSQL(titulo) + ", " +
        std::to_string(maximo) + ")");
    sql("INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, "
        "opd_extencao, opd_qualidadejpeg, opd_compressao) VALUES (" +
        std::to_string(codigo) + ", " + std::to_string(codigo) + ", 10, 0, 200, 1, 'JPG', 80, 0)");
  }
};

TEST_F(TelaVerificarIndexador, ListaDeDocumentosIrregulares) {
  gloTipoOperacao = "C";
  gloExigeProtocolo = 1;
  documento(5, "Contrato de adesão", 4);
  documento(3, "Documento de identidade", 2);
  respostasScript("consulta cod=2 ok:5|3|\n");
  TGrupoIndexador* p = mostrar();
  ASSERT_NE(p, nullptr);
  p->Edit(edtAcesso)->setMaskedText("1199998888");
  p->Edit(edtCpfCnpj)->setMaskedText("52998224725");
  p->Edit(edtProtocolo)->setMaskedText("20261217001");
  ASSERT_FALSE(p->Componente(btnVerificar)->isHidden());
  p->Botao(btnVerificar)->click();
  QCoreApplication::processEvents();

  EXPECT_TRUE(gloIrregularidadesConsultadas);
  EXPECT_EQ(gloQtdDocumentos, 2);
  EXPECT_EQ(linhas("SELECT doc_codigo FROM tab_documentos_digitalizados WHERE dod_owner = " + TextoSQL(estacao) +
                       " ORDER BY dod_ordem",
                   {"doc_codigo"}),
            (Linhas{{"5"}, {"3"}}));
  const std::string texto = p->Rotulo(lblMensagem)->text().toStdString();
  EXPECT_NE(texto.find("Contrato de adesão (Max. 4) - Obrigatório"), std::string::npos);
  ASSERT_EQ(consultas().size(), 1u);
  EXPECT_EQ(consultas()[0].value("protocolo"), "20261217001");
  EXPECT_TRUE(frmZaltorQZ->btnAvancar->isEnabled());
  EXPECT_FALSE(SalvarCapturaTela(frmZaltorQZ, "indexador-irregularidades").empty());
}

TEST_F(TelaVerificarIndexador, RespostaDaInspecao) {
  gloEtapa = 1;
  gloTipoOperacao = "V";
  gloParametrosIndexador.VisualizaWeb = true;
  globaisParametros.gloVisualizaWeb = true;
  respostasScript("consulta cod=7 https://inspecao.test/7|Pendente: comprovante de endereço ilegível.\n");
  TGrupoIndexador* p = mostrar(true);
  ASSERT_NE(p, nullptr);
  // The access typed and added with the add button, as the operator does.
  p->Edit(edtAcesso)->setMaskedText("1199998888");
  p->Botao(btnIncluirAcesso)->click();
  EXPECT_EQ(LinhasLista(p->ListaAcessos()), std::vector<std::string>{"1199998888"});
  EXPECT_EQ(linhas("SELECT ace_acesso FROM tab_acessos WHERE pac_id = 7", {"ace_acesso"}), (Linhas{{"1199998888"}}));
  p->Edit(edtCpfCnpj)->setMaskedText("52998224725");
  p->Botao(btnVerificar)->click();
  QCoreApplication::processEvents();

  EXPECT_FALSE(gloInspecaoAprovada);
  EXPECT_EQ(p->Rotulo(lblMensagem)->text().toStdString(), "Pendente: comprovante de endereço ilegível.");
  EXPECT_TRUE(p->Botao(btnStatusInspecao)->isEnabled());
  ASSERT_EQ(consultas().size(), 1u);
  EXPECT_EQ(consultas()[0].value("msisdn"), "'1199998888'");
  EXPECT_FALSE(SalvarCapturaTela(frmZaltorQZ, "indexador-inspecao").empty());

  respostasScript("consulta cod=7 ok:Dados conferidos. Pode prosseguir.\n");
  p->Botao(btnVerificar)->click();
  EXPECT_TRUE(gloInspecaoAprovada);
  EXPECT_EQ(p->Rotulo(lblMensagem)->text().toStdString(), "Dados conferidos. Pode prosseguir.");
}

// The second add button adds the second access edit's number to the same list.
TEST_F(TelaVerificarIndexador, SegundoBotaoDeInclusao) {
  gloExigeAcesso2 = 1;
  TGrupoIndexador* p = mostrar();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->Componente(btnIncluirAcesso2)->isHidden());
  p->Edit(edtAcesso)->setMaskedText("1199998888");
  p->Botao(btnIncluirAcesso)->click();
  p->Edit(edtAcesso2)->setMaskedText("2199997777");
  p->Botao(btnIncluirAcesso2)->click();
  EXPECT_EQ(LinhasLista(p->ListaAcessos()), (std::vector<std::string>{"1199998888", "2199997777"}));
  EXPECT_TRUE(p->Edit(edtAcesso2)->maskedText().isEmpty());
  EXPECT_EQ(linhas("SELECT ace_acesso FROM tab_acessos WHERE pac_id = 7 ORDER BY ace_id", {"ace_acesso"}),
            (Linhas{{"1199998888"}, {"2199997777"}}));
  gloExigeAcesso2 = -1;
}

// The quantity and the PDV code reach the access list's exit and the point-of-sale look-up.
TEST_F(TelaVerificarIndexador, QuantidadeECodigoPDV) {
  gloQtdMaxAcesso = 3;
  gloQuantidade = 3;
  gloValidaPDV = 9;
  gloUsuario = "maria";
  gloCodigoPDV = "P001";
  respostasScript("consulta cod=9 ok:AB12|Loja Centro|\n");
  TGrupoIndexador* p = mostrar();
  ASSERT_NE(p, nullptr);
  DefinirLinhasLista(p->ListaAcessos(), {"1199998888", "2199997777", "3199996666"});
  p->Quantidade()->setValue(1);
  p->QuantidadeChange();
  EXPECT_EQ(LinhasLista(p->ListaAcessos()), std::vector<std::string>{"1199998888"});
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos.back().Mensagem, "Limite Máximo de 1 Linha(s) Excedido!\r\nExcluindo excesso.");

  pedidos.clear();
  respostas = {"mrNo"};
  ASSERT_FALSE(p->Componente(edtCodPDV)->isHidden());
  p->Edit(edtCodPDV)->setFocus();
  p->Edit(edtCodPDV)->selectAll();
  for (const char c : std::string("ab12")) {
    QKeyEvent tecla(QEvent::KeyPress, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(p->Edit(edtCodPDV), &tecla);
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(consultas().size(), 1u);
  EXPECT_EQ(consultas()[0].value("codPDV"), "AB12");
  EXPECT_EQ(p->Edit(edtNomePDV)->text().toStdString(), "Loja Centro");
  EXPECT_EQ(linhas("SELECT pac_pdv FROM tab_pacotes WHERE pac_id = 7", {"pac_pdv"}), (Linhas{{"AB12"}}));
}

// The verify button fills the point-of-sale list and leaves the choice to the operator: nothing
// is selected, so the validation refuses until an entry is picked, whatever the channel.
TEST_F(TelaVerificarIndexador, ListaDePDVsPreenchidaSemEscolha) {
  struct Caso {
    std::string canal, agente, recusa;
  } casos[] = {
      {"V", "AB123.12345",
       "O Atributo \"Código de Varejista\" ou a \"Lista de Promotores\" é de preenchimento obrigatório."},
      {"D", "ABC12.12345",
       "O Atributo \"Código do Distribuidor\" ou a \"Lista de PDVs\" é de preenchimento obrigatório."},
      {"X", "DIST9",
       "O Atributo \"Código do Distribuidor/Varejista/Agente\" e \"PDV/Promotor\" é de preenchimento obrigatório."},
  };
  gloTipoOperacao = "G";
  gloExigePdvDig = 1;
  gloExigePdvCom = 1;
  respostasScript(
      "consulta total=sim ok:0|1|\n"
      "consulta vlrInicial=0 4711-Loja Centro|4712-Loja Sul|\n");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.canal);
    sql("UPDATE tab_pacotes SET pac_pdv = NULL, pac_codigo_auxiliar = NULL WHERE pac_id = 7");
    gloTipoCanal = k.canal;
    TGrupoIndexador* p = mostrar();
    ASSERT_NE(p, nullptr);
    p->Edit(edtCodigoAgente)->setMaskedText(QString::fromStdString(k.agente));
    p->Botao(btnVerificar)->click();
    QComboBox* lista = p->ListaPDV();
    ASSERT_EQ(lista->count(), 2);
    EXPECT_EQ(lista->currentIndex(), -1);
    EXPECT_TRUE(lista->currentText().isEmpty());

    pedidos.clear();
    EXPECT_FALSE(validar());
    ASSERT_FALSE(pedidos.empty());
    EXPECT_EQ(pedidos.back().Mensagem, k.recusa);
    EXPECT_EQ(pdvPacote(), (Linhas{{"NULL", "NULL"}})) << "nothing is written without a choice";

    lista->setCurrentIndex(1);  // the operator's choice
    EXPECT_TRUE(validar());
    EXPECT_EQ(pdvPacote(), (Linhas{{k.agente, "4712"}}));
  }
}

// Channel "X": the list takes typed text only after the look-up, and a typed point of sale is
// created on the service (Enter does not turn it into an entry of the list).
TEST_F(TelaVerificarIndexador, PdvDigitadoNoCanalXPassaPeloServico) {
  gloTipoOperacao = "G";
  gloTipoCanal = "X";
  gloExigePdvDig = 1;
  gloExigePdvCom = 1;
  respostasScript(
      "consulta total=sim nenhum registro encontrado\n"
      "consulta cod=6 ok:987\n");
  TGrupoIndexador* p = mostrar();
  ASSERT_NE(p, nullptr);
  QComboBox* lista = p->ListaPDV();
  EXPECT_FALSE(lista->isEditable()) << "editable only after the look-up";

  p->Edit(edtCodigoAgente)->setMaskedText("DIST9");
  p->Botao(btnVerificar)->click();
  ASSERT_TRUE(lista->isEditable());
  ASSERT_NE(lista->lineEdit(), nullptr);
  lista->setFocus();
  digitarEEnter(lista->lineEdit(), QStringLiteral("Loja Nova"));
  EXPECT_EQ(lista->count(), 0) << "Enter leaves the typed text as typed";
  EXPECT_EQ(lista->currentText().toStdString(), "Loja Nova");

  EXPECT_TRUE(validar());
  const auto pedidosServico = consultas();
  ASSERT_FALSE(pedidosServico.empty());
  EXPECT_EQ(pedidosServico.back().value("cod"), "6");
  EXPECT_EQ(pedidosServico.back().value("desPDV"), "'Loja Nova'");
  EXPECT_EQ(pdvPacote(), (Linhas{{"DIST9", "987"}}));
}

// The quantity box and the limit the list enforces are the same number: after the preload of a
// package with two stored lines, and when an earlier request left another quantity behind.
TEST_F(TelaVerificarIndexador, QuantidadeMostradaEAQueALimitaConcordam) {
  gloExigeAcesso = 1;
  gloQtdMaxAcesso = 3;
  gloQuantidade = 1;  // left by an earlier request
  TGrupoIndexador* p = mostrar();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Quantidade()->value(), 3);
  EXPECT_EQ(gloQuantidade, 3);

  gloQuantidade = 3;
  criarAcesso(7, "1199998888");
  criarAcesso(7, "2199997777");
  p = mostrar();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Quantidade()->value(), 2);
  EXPECT_EQ(gloQuantidade, 2);
  pedidos.clear();
  p->Edit(edtAcesso)->setMaskedText("3199996666");
  p->Botao(btnIncluirAcesso)->click();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos.back().Mensagem, "Limite Máximo de 2 Linha(s) Excedido!");
  EXPECT_EQ(LinhasLista(p->ListaAcessos()), (std::vector<std::string>{"1199998888", "2199997777"}));
}

// A complete line left with Tab is added: the station's reminder about the line belongs to the
// typed number and comes once, before the line joins the list; leaving the emptied field asks
// nothing.
TEST_F(TelaVerificarIndexador, LinhaIncluidaComTabAvisaUmaVez) {
  gloExigeAcesso = 1;
  gloMensagemMsisdn = "Informe o número da linha com DDD.";
  TGrupoIndexador* p = mostrar();
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<std::string>> listaAoAvisar;
  std::function<void(const PedidoDialogo&)> aoPerguntar = [&](const PedidoDialogo&) {
    listaAoAvisar.push_back(LinhasLista(p->ListaAcessos()));
  };
  ResponderDialogos(pedidos, respostas, &aoPerguntar);
  auto tecla = [](int key, const QString& texto) {
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(foco, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(foco, &release);
    QCoreApplication::processEvents();
  };
  frmZaltorQZ->activateWindow();
  p->Edit(edtAcesso)->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), p->Edit(edtAcesso));
  for (const QChar c : QStringLiteral("1133334444")) tecla(Qt::Key_0 + c.digitValue(), QString(c));
  pedidos.clear();
  tecla(Qt::Key_Tab, QStringLiteral("\t"));

  ASSERT_EQ(mensagens(), std::vector<std::string>{"Informe o número da linha com DDD."});
  EXPECT_EQ(listaAoAvisar, (std::vector<std::vector<std::string>>{{""}})) << "asked before the line was added";
  EXPECT_EQ(LinhasLista(p->ListaAcessos()), std::vector<std::string>{"1133334444"});
  EXPECT_TRUE(p->Edit(edtAcesso)->maskedText().isEmpty());

  // Leaving the emptied field, with Tab or by another control, asks nothing.
  p->Edit(edtAcesso)->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  tecla(Qt::Key_Tab, QStringLiteral("\t"));
  p->Edit(edtAcesso)->setFocus(Qt::OtherFocusReason);
  p->Edit(edtCpfCnpj)->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(mensagens().size(), 1u);
  EXPECT_EQ(LinhasLista(p->ListaAcessos()), std::vector<std::string>{"1133334444"});
}

}  // namespace
