// The mass-indexing screen on the main form, offscreen, over a real station database and the
// archive stand-in on loopback: waiting packages built by a fixture are indexed one after another
// (status 2, then 3 with a protocol once the first send ran), incomplete index data moves on to the
// next package, Voltar steps back, deleting a package's last page deletes the package, turning a
// page changes only the view, and an empty list or the last package returns to the first screen.
#include "shell/grupos/grupo_indexacao_massa.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <deque>

#include "foundation/rotinas.h"
#include "platform/ui/code_button.h"
#include "platform/ui/panel.h"
#include "shell/botoes_assistente.h"
#include "shell/grupos/grupo_acao_marketing.h"
#include "shell/grupos/grupos_escolha.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/tela_assistente.h"
#include "shell/untZaltor.h"
#include "tests/support/https_test_service.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "tests/workflow/massa_teste.h"
#include "tools/archive-service/package_reception.h"
#include "workflow/assistente.h"
#include "workflow/enviar_pacote.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"

namespace {

using namespace massa_teste;

std::string n(int v) { return std::to_string(v); }

// Screen 1: a radio group whose options lead to screen 2 asking for the phone line and CPF (0),
// for neither (1), for the phone line only (2) or for the CPF only (3). Screen 2: the INDMASSA
// group.
std::vector<std::string> regras() {
  std::vector<std::string> r = {
      "INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini, par_codigo) "
      "VALUES (1, 1, 0, 3, 1, 1)",
      "INSERT INTO tab_parametros (par_codigo, par_nome) VALUES (1, 'Demo')",
      "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes) VALUES (1, 'Atendimento', 'Escolha.')",
      "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes) VALUES (2, 'Indexação em massa', "
      "'Digite a linha e o CPF de cada pacote.')",
      "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (10, 'Serviço', 1, 'RADIO')",
      "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (10, 1, 10)",
      "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (20, 'Pacotes', 1, "
      "'INDMASSA')",
      "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (20, 2, 20)",
  };
  const int exigencias[][2] = {{1, 1}, {0, 0}, {1, 0}, {0, 1}};
  for (int o = 0; o < 4; ++o) {
    const int codigo = 101 + o;
    r.push_back(
        "INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_exige_acesso, opc_exige_cpfcnpj, "
        "opc_label_comp_acesso) VALUES (" +
        n(codigo) + ", 'Opção " + n(o) + "', " + n(exigencias[o][0]) + ", " + n(exigencias[o][1]) + ", 'do cliente')");
    r.push_back("INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (" + n(codigo) +
                ", 10, " + n(codigo) + ", " + n(o + 1) + ")");
    r.push_back("INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino) VALUES (" + n(codigo) +
                ", " + n(codigo) + ", 1, 2)");
  }
  return r;
}

class TelaIndexacaoMassa : public MassaTeste {
 protected:
  void SetUp() override {
    MassaTeste::SetUp();
    if (HasFatalFailure()) return;
    gloSenha = "senha-do-operador";
    gloUrlDestinoPacote = servico.url("/recepcao");
    servico->addRule(recepcao.uploadRule());
    ResponderDialogos(pedidos, respostas);
    Rotinas() = {};
    InstalarGruposEscolha();
    InstalarGrupoAcaoMarketing();
    InstalarGrupoIndexacaoMassa();
    gloTopo = 0;
    gloModoQuiosque = false;
    frmZaltorQZ = new TfrmZaltorQZ;
    for (const std::string& s : regras()) {
      std::string r;
      AlterarDB(nullptr, 1, "zaltor", gloArquivoLog,
                s.find("tab_parametros") != std::string::npos ? ChaveBase : ChaveDados, s, r);
      ASSERT_EQ(r, "True") << s;
    }
    std::string r;
    CarregarTelas(f(), gloArquivoLog, "zaltor", r, {});
    ASSERT_EQ(r, "True");
    IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
    MostrarPrimeiraTela(LocalizarTela(gloTelaInicial));
    f()->resize(672, 502);
    f()->show();
    esperar();
  }
  void TearDown() override {
    EXPECT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(20)));
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    gloConstrutoresGrupo().erase("INDMASSA");
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    globaisAssistente = {};
    MassaTeste::TearDown();
  }

  TfrmZaltorQZ* f() const { return frmZaltorQZ; }
  TPainelIndexacaoMassa* p() const { return PainelIndexacaoMassa(); }
  std::string status() const { return f()->pnlInformacoesAdd->text().toStdString(); }

  // Lets pending events run for a moment (deferred restarts and layout passes).
  void esperar(int ms = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Runs events until the condition holds, at most 20 seconds.
  bool ate(const std::function<bool()>& condicao) {
    QElapsedTimer t;
    t.start();
    while (!condicao() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condicao();
  }

  // Chooses option o of the first screen and moves on to the mass-indexing screen.
  void entrar(int o) {
    auto* grupo = qobject_cast<TGrupoEscolha*>(f()->Assistente()->Grupo(0));
    ASSERT_NE(grupo, nullptr);
    grupo->botao(o)->click();
    f()->btnAvancar->click();
    esperar();
  }

  void digitar(const std::string& acesso, const std::string& cpf) {
    p()->edtAcesso->setMaskedText(QString::fromStdString(acesso));
    p()->edtCpf->setMaskedText(QString::fromStdString(cpf));
  }

  // A press and release of the button in the middle of the widget.
  static void clicar(QWidget* w, Qt::MouseButton botao) {
    const QPointF centro(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(centro);
    QMouseEvent aperto(QEvent::MouseButtonPress, centro, global, botao, botao, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &aperto);
    QMouseEvent soltura(QEvent::MouseButtonRelease, centro, global, botao, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &soltura);
  }

  std::vector<std::string> tirasAtuais() const {
    std::vector<std::string> r;
    for (int i = 0; i < p()->ListaImagens->count(); ++i)
      r.push_back(fs::path(p()->ListaImagens->Arquivo(i)).filename().string());
    return r;
  }

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"frase dos dados de teste", "senha-do-operador"}};
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
};

const std::string kIncompleto =
    "Os indexadores não foram preenchidos.\r\nO pacote não será enviado.\r\nAvançando para o próximo registro.";

TEST_F(TelaIndexacaoMassa, IndexingSendsEachPackageSkipsIncompleteOnesStepsBackAndEndsOnTheFirstScreen) {
  pacoteEsperando("51", imagensPadrao(1));
  pacoteEsperando("52", imagensPadrao(11));
  pacoteEsperando("53", imagensPadrao(21));
  entrar(0);
  ASSERT_NE(p(), nullptr);
  EXPECT_TRUE(gloIndexacaoMassa);
  EXPECT_EQ(gloStatusIndexacao, "  Serviço - Opção 0");
  EXPECT_EQ(status(), gloStatusIndexacao + " - 1 de 3");
  EXPECT_EQ(p()->lblAcesso->text().toStdString(), " Linha do cliente");
  EXPECT_EQ(tirasAtuais(), (std::vector<std::string>{"12-1.jpg", "7-1.jpg", "7-2.jpg"}));
  EXPECT_FALSE(p()->Imagem->Imagem().isNull());
  EXPECT_TRUE(f()->btnAvancar->isEnabled());

  // Package 51 indexed: status 2 at once, then 3 with a protocol once the first send ran.
  digitar("1191111000", "52998224725");
  f()->btnAvancar->click();
  EXPECT_EQ(colunaDe("51", "pac_status"), "2");
  EXPECT_EQ(colunaDe("51", "pac_ultimo_erro"), "Indexado. Falta enviar.");
  EXPECT_EQ(colunaDe("51", "pac_arquivos"), "12|7-|7-|");
  EXPECT_EQ(colunaDe("51", "pac_cpfcnpj"), "52998224725");
  EXPECT_EQ(colunaDe("51", "pac_md5"), md5Python(gloDiretorioTemp + "51/51.zlt"));
  // The scan's archive left the row with the indexing: no resend, of this station or another, can
  // post it under the new MD5 before the first send stores the indexed archive.
  const engine::ResultSet guardado = cru("SELECT pac_arquivo FROM tab_pacotes WHERE pac_id = 51");
  ASSERT_EQ(guardado.rows.size(), 1u);
  if (!engine::isNull(guardado.rows[0][0])) {
    EXPECT_EQ(archive_service::md5Hex(engine::Field(guardado.columns[0], &guardado.rows[0][0]).asBytes()),
              colunaDe("51", "pac_md5"));
  }
  EXPECT_EQ(status(), gloStatusIndexacao + " - 1 de 2");
  EXPECT_TRUE(p()->edtAcesso->maskedText().isEmpty());
  EXPECT_TRUE(p()->edtCpf->maskedText().isEmpty());
  ASSERT_TRUE(ate([&] { return colunaDe("51", "pac_status") == "3"; })) << colunaDe("51", "pac_ultimo_erro");
  EXPECT_FALSE(colunaDe("51", "pac_protocolo").empty());
  const auto recebidos = recepcao.packages();
  ASSERT_EQ(recebidos.size(), 1u);
  EXPECT_EQ(recebidos[0].accesses, (std::vector<std::string>{"1191111000|"}));
  ASSERT_EQ(recebidos[0].data.size(), 17u);
  EXPECT_EQ(recebidos[0].data[0], "52998224725");
  EXPECT_EQ(recebidos[0].data[4], "1191111000");
  EXPECT_EQ(recebidos[0].entries.back(), "arquivos.dat");

  // A 9-digit phone line: the message, and the next package.
  digitar("119111100", "52998224725");
  f()->btnAvancar->click();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos.back().Mensagem, kIncompleto);
  EXPECT_EQ(colunaDe("52", "pac_status"), "-2");
  EXPECT_EQ(status(), gloStatusIndexacao + " - 2 de 2");
  EXPECT_EQ(PacoteAtualMassa(), "53");
  // On the last package the same package is loaded again.
  pedidos.clear();
  f()->btnAvancar->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos.back().Mensagem, kIncompleto);
  EXPECT_EQ(status(), gloStatusIndexacao + " - 2 de 2");
  EXPECT_EQ(PacoteAtualMassa(), "53");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_acessos WHERE pac_id = 53"), 0);

  // Voltar steps back through the list, then leaves the screen from its first row.
  f()->btnVoltar->click();
  EXPECT_EQ(status(), gloStatusIndexacao + " - 1 de 2");
  EXPECT_EQ(PacoteAtualMassa(), "52");
  EXPECT_EQ(gloTopo, 1);

  // The last two indexed: the wizard is back on its first screen.
  digitar("1191111002", "52998224725");
  f()->btnAvancar->click();
  EXPECT_EQ(status(), gloStatusIndexacao + " - 1 de 1");
  digitar("1191111003", "52998224725");
  f()->btnAvancar->click();
  esperar();
  EXPECT_EQ(gloTopo, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(p(), nullptr);
  ASSERT_TRUE(ate([&] { return colunaDe("53", "pac_status") == "3"; }));
  EXPECT_EQ(colunaDe("52", "pac_status"), "3");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_acessos WHERE pac_id = 52"), 1);
}

TEST_F(TelaIndexacaoMassa, DeletingTheOnlyImageOfTheThirdOfFivePackagesShowsThreeOfFour) {
  for (int i = 1; i <= 5; ++i) {
    auto imagens = imagensPadrao(static_cast<quint32>(i * 10));
    if (i == 3) imagens.resize(1);
    pacoteEsperando(n(60 + i), imagens);
  }
  acessoDe("63", "1191111063", "");
  entrar(0);
  ASSERT_NE(p(), nullptr);
  // Two clicks with nothing typed move on to the third package.
  f()->btnAvancar->click();
  f()->btnAvancar->click();
  EXPECT_EQ(status(), gloStatusIndexacao + " - 3 de 5");
  ASSERT_EQ(tirasAtuais(), (std::vector<std::string>{"7-1.jpg"}));

  // Nothing selected.
  p()->ListaImagens->clearSelection();
  p()->ListaImagens->setCurrentRow(-1);
  pedidos.clear();
  p()->btnExcluir->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Nenhuma imagem selecionada.");

  // Turning changes the view only.
  p()->ListaImagens->setCurrentRow(0);
  const std::string arquivo = gloDiretorioTemp + "63/7-1.jpg";
  const std::string antes = readFileBytes(arquivo);
  const QSize tamanho = p()->ListaImagens->Imagem(0).size();
  p()->btnGirar90->click();
  EXPECT_EQ(p()->ListaImagens->Imagem(0).size(), tamanho.transposed());
  EXPECT_EQ(p()->Imagem->Imagem().size(), tamanho.transposed());
  p()->btnGirar180->click();
  EXPECT_EQ(p()->Imagem->Imagem().size(), tamanho.transposed());
  EXPECT_EQ(readFileBytes(arquivo), antes);

  // "No" keeps everything.
  pedidos.clear();
  respostas = {"mrNo"};
  p()->btnExcluir->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem,
            "Está é a última imagem do registro, exclui-la resultará na exclusão do mesmo.\r\n\r\nDeseja continuar?");
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  EXPECT_TRUE(fs::exists(arquivo));

  respostas = {"mrYes"};
  p()->btnExcluir->click();
  EXPECT_FALSE(fs::exists(arquivo));
  EXPECT_EQ(colunaDe("63", "pac_status"), "<sem linha>");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_acessos WHERE pac_id = 63"), 0);
  EXPECT_EQ(status(), gloStatusIndexacao + " - 3 de 4");
  EXPECT_EQ(PacoteAtualMassa(), "64");
  EXPECT_EQ(tirasAtuais(), (std::vector<std::string>{"12-1.jpg", "7-1.jpg", "7-2.jpg"}));

  // Deleting one page of several asks the other question and keeps the package.
  pedidos.clear();
  respostas = {"mrYes"};
  p()->ListaImagens->setCurrentRow(1);
  p()->btnExcluir->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Deseja continuar a excluir a imagem?");
  EXPECT_EQ(tirasAtuais(), (std::vector<std::string>{"12-1.jpg", "7-2.jpg"}));
  EXPECT_EQ(colunaDe("64", "pac_status"), "-2");
}

TEST_F(TelaIndexacaoMassa, WithoutWaitingPackagesTheScreenSaysSoAndReturnsToTheFirstScreen) {
  entrar(0);
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos[0].Mensagem, "Não existe registro para indexar.");
  EXPECT_TRUE(ate([] { return gloTopo == 0; }));
  EXPECT_FALSE(gloIndexacaoMassa);
  EXPECT_EQ(p(), nullptr);
}

TEST_F(TelaIndexacaoMassa, AnArchiveThatCannotBeUnpackedIsShownEmptyAndTriedAgain) {
  pacoteEsperando("71", imagensPadrao(3));
  const std::string ruim = dir.file("ruim.zlt");
  writeFileBytes(ruim, std::string(20000, 'x'));
  armazenar("71", ruim);
  entrar(0);
  ASSERT_NE(p(), nullptr);
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos[0].Mensagem.rfind("Erro descompactando o pacote", 0), 0u) << pedidos[0].Mensagem;
  EXPECT_EQ(p()->ListaImagens->count(), 0);
  EXPECT_FALSE(fs::exists(gloDiretorioTemp + "71"));

  // Avançar with complete data: the archive is tried again and nothing is written.
  pedidos.clear();
  digitar("1191111000", "52998224725");
  f()->btnAvancar->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(colunaDe("71", "pac_status"), "-2");
  EXPECT_EQ(colunaDe("71", "pac_cpfcnpj"), "<NULL>");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_acessos WHERE pac_id = 71"), 0);
  EXPECT_FALSE(PacoteNaFilaEnvio("71"));
}

// A scanned page as the screenshot shows it: a white sheet with a title and lines of text.
std::string paginaDocumento(const QString& titulo, int linhas) {
  QImage img(620, 860, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  QFont fonte = p.font();
  fonte.setPixelSize(34);
  fonte.setBold(true);
  p.setFont(fonte);
  p.drawText(QRect(0, 40, 620, 60), Qt::AlignCenter, titulo);
  p.setPen(QPen(QColor(60, 60, 60), 6));
  for (int i = 0; i < linhas; ++i) p.drawLine(60, 150 + i * 34, i % 4 == 3 ? 360 : 560, 150 + i * 34);
  p.drawRect(60, 150 + linhas * 34 + 20, 500, 80);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 90);
  // Noise after the picture keeps the archive above the smallest package size.
  return bytes.toStdString() + jpegRuido(80, 80, 3).substr(0, 12000);
}

TEST_F(TelaIndexacaoMassa, ScreenLayoutFollowsTheRequirementsAndTheScreenshot) {
  pacoteEsperando("81", {{"7-1.jpg", paginaDocumento("CONTRATO", 18), 620, 860},
                         {"7-2.jpg", paginaDocumento("TERMO DE ADESÃO", 14), 620, 860},
                         {"12-1.jpg", paginaDocumento("DOCUMENTO DE IDENTIDADE", 8), 620, 860}});
  struct Caso {
    int opcao;
    bool acesso, cpf;
    int topoFaixa;
  };
  for (const Caso& c :
       {Caso{1, false, false, 4}, Caso{2, true, false, -1}, Caso{3, false, true, -1}, Caso{0, true, true, -1}}) {
    SCOPED_TRACE(c.opcao);
    if (gloTopo > 0) {
      f()->btnVoltar->click();
      esperar();
    }
    ASSERT_EQ(gloTopo, 0);
    entrar(c.opcao);
    ASSERT_NE(p(), nullptr);
    esperar();
    EXPECT_EQ(p()->edtAcesso->isVisible(), c.acesso);
    EXPECT_EQ(p()->lblAcesso->isVisible(), c.acesso);
    EXPECT_EQ(p()->edtCpf->isVisible(), c.cpf);
    for (int i = 4; i < 9; ++i) EXPECT_TRUE(p()->Componente(i)->isVisible()) << i;
    EXPECT_EQ(p()->Componente(4), p()->ListaImagens);
    EXPECT_EQ(p()->Componente(5), p()->Imagem);
    EXPECT_EQ(p()->size(), f()->sbxCentral->viewport()->size());
    if (c.topoFaixa >= 0) {
      EXPECT_EQ(p()->ListaImagens->y(), c.topoFaixa);
    }
    const int pares = (c.acesso ? 1 : 0) + (c.cpf ? 1 : 0);
    EXPECT_EQ(p()->ListaImagens->y(), 4 + pares * (p()->lblAcesso->height() + p()->edtAcesso->height() + 2));
    // 1.4 times the default width, or wider when its picture and caption need it.
    EXPECT_EQ(p()->btnExcluir->width(), std::max(105, p()->btnExcluir->sizeHint().width()));
    // Every page of the package shows whole in the strip.
    TFaixaImagens* faixa = p()->ListaImagens;
    EXPECT_EQ(faixa->count(), 3);
    for (int i = 0; i < faixa->count(); ++i) {
      EXPECT_TRUE(faixa->viewport()->rect().contains(faixa->visualItemRect(faixa->item(i)))) << i;
    }
    EXPECT_EQ(p()->btnExcluir->geometry().right() + 1, p()->width() - 21);
    EXPECT_EQ(p()->btnGirar90->x(), 131);
    EXPECT_EQ(p()->Imagem->x(), 121);
    EXPECT_EQ(p()->Imagem->geometry().right() + 1, p()->width() - 10);
    if (c.acesso) {
      EXPECT_TRUE(p()->edtAcesso->hasFocus() || !QApplication::focusWidget());
    }
  }
  // A wrong CPF is refused as it is completed.
  pedidos.clear();
  p()->edtCpf->setMaskedText("11111111111");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "CPF Inválido!");
  EXPECT_TRUE(p()->edtCpf->maskedText().isEmpty());
  p()->edtCpf->setMaskedText("52998224725");
  EXPECT_EQ(pedidos.size(), 1u);

  // A click selects the whole text; a right click never reaches the edit.
  digitar("1191111000", "529982247");
  p()->edtAcesso->deselect();
  clicar(p()->edtAcesso, Qt::LeftButton);
  esperar();
  EXPECT_EQ(p()->edtAcesso->selectedText(), p()->edtAcesso->text());
  p()->edtCpf->setFocus();
  esperar();
  clicar(p()->edtAcesso, Qt::RightButton);
  esperar();
  EXPECT_FALSE(p()->edtAcesso->hasFocus());
  EXPECT_EQ(p()->edtAcesso->contextMenuPolicy(), Qt::PreventContextMenu);
  p()->edtAcesso->deselect();
  EXPECT_FALSE(SalvarCapturaTela(f(), "indexacao-massa").empty());
}

}  // namespace
