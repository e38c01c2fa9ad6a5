#include "shell/grupos/grupo_classificador.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <vector>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/code_button.h"
#include "shell/bandeja.h"
#include "shell/botoes_assistente.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/untClassifica.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/enviar_pacote.h"
#include "workflow/estado_conexao.h"
#include "workflow/montar_pacote.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

ExecutarClassifica gExecucao;

QWidget* janela() { return frmZaltorQZ; }

int executarFormulario(std::string& PacId, std::string& PacOwner) {
  TfrmClassifica form(janela());
  const int resultado = form.exec();
  PacId = form.PacId();
  PacOwner = form.PacOwner();
  return resultado;
}

// A statement of the closing branches: three attempts, and the program ends when it still fails.
void alterar(const std::string& Sql) {
  std::string r;
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, Sql, r);
  if (r != "True") FinalizarComMensagem(janela(), r, "Classificador", r);
}

void glifo(QPushButton* botao, const char* nome, int glifos) {
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  const QImage imagem = LerBitmapZlt02(zlt02, nome);
  if (imagem.isNull()) return;
  botao->setIcon(GlifoBotao(imagem, glifos));
  botao->setIconSize(QSize(imagem.width() / glifos, imagem.height()));
}

TPainelFechamento* painelFechamento(QWidget* Container) {
  auto* painel = new TPainelFechamento(Container);
  QObject::connect(painel->btnNovoCliente, &QAbstractButton::clicked, painel, [painel] {
    painel->tmrNovoCliente->stop();
    ButtonNovoClienteClick();
  });
  painel->btnNovoCliente->setFocus();
  return painel;
}

// The outcome of the build and the send, as the closing screen says it.
std::string montarEEnviar(const std::string& PacId, const std::string& PacOwner) {
  // From the build to the end of the send the package is this screen's: no other send, of this
  // station or another, takes it, and the queued sends wait for this one to end.
  const PacoteEmEnvio emEnvio(PacId);
  // Archives an earlier send could not store in their rows go in now (a client station has no
  // resend timer of its own).
  GuardarPacotesNaoEnviados(janela(), gloDiretorioTemp, NomeComputador());
  std::string resultado = "Erro Inesperado.";
  MontarPacote(janela(), PacId, PacOwner, resultado);
  if (resultado != "True") {
    SalvarLog("Classificador-MontarPacote", gloArquivoLog, resultado);
    return "\r\n\r\nFalha na montagem do pacote.\r\nClique em novo cliente para reiniciar o processo.\r\n\r\n" +
           resultado;
  }
  QCoreApplication::processEvents();
  resultado = "Erro Inesperado.";
  EnviarPacote(janela(), PacId, gloUrlDestinoPacote, true, true, false, resultado);
  if (resultado == "True") {
    std::string r;
    ConsultarDB(nullptr, "SELECT pac_protocolo FROM tab_pacotes WHERE pac_id = " + PacId, gloArquivoLog, gloNomeDB,
                ChaveDados, gloDBQuery.get(), r);
    if (r != "True") FinalizarComMensagem(janela(), r, "Classificador", r);
    std::string protocolo;
    if (!gloDBQuery->isEmpty()) {
      gloDBQuery->first();
      protocolo = gloDBQuery->fieldByName("pac_protocolo").asString();
    }
    return TextoSucesso(protocolo, gloVisualizaWeb);
  }
  // The text says what will become of the package: discarded (on-line inspection), refused
  // outright or without an archive to send, the operator starts again; kept, the resend sends it.
  SalvarLog("Classificador-EnviarPacote", gloArquivoLog, resultado);
  if (resultado == "Falha no processo de digitalização. Por favor, redigitalizar." || !PacoteAguardaReenvio(PacId))
    return "\r\n\r\n" + resultado + "\r\n" + "Clique em novo cliente para reiniciar o processo.";
  return kTextoReenvio;
}

}  // namespace

std::string TextoSucesso(const std::string& Protocolo, bool VisualizaWeb) {
  return "\r\n\r\nProcesso de digitalização finalizado com sucesso.\r\nProtocolo de digitalização nº " + Protocolo +
         "." + "\r\n" + "Para informações sobre a transferência, consulte o relatório." + "\r\n" +
         (VisualizaWeb ? "Para acompanhar o processo clique em \"Visualizar na Web\" ou em \"Novo Cliente\" para "
                         "iniciar uma nova digitalização."
                       : "Clique em \"Novo Cliente\" para iniciar uma nova digitalização.");
}

TPainelFechamento::TPainelFechamento(QWidget* Container) : QFrame(Container) {
  setObjectName(QStringLiteral("pnlFechamento"));
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  setPalette(Container->palette());
  setGeometry(0, 0, Container->width(), Container->height());
  tmrNovoCliente = new QTimer(this);
  tmrNovoCliente->setObjectName(QStringLiteral("NovoClienteTimer"));
  tmrNovoCliente->setInterval(1000);
  QObject::connect(tmrNovoCliente, &QTimer::timeout, this, [this] { NovoClienteTimer(this); });
  memo = new QTextEdit(this);
  memo->setObjectName(QStringLiteral("memFechamento"));
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  QFont fonte = memo->font();
  fonte.setBold(true);
  memo->setFont(fonte);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  btnNovoCliente = new ui::TLMDButton(this);
  btnNovoCliente->setObjectName(QStringLiteral("btnNovoCliente"));
  btnNovoCliente->setText(QStringLiteral("&Novo Cliente"));
  btnNovoCliente->resize(150, 30);
  glifo(btnNovoCliente, "group_user16_h", 1);
  Organizar();
}

std::string TPainelFechamento::Texto() const {
  return memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

void TPainelFechamento::DefinirTexto(const std::string& Texto) {
  QString texto = QString::fromStdString(Texto);
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  memo->setPlainText(texto);
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
    QTextCursor c(b);
    QTextBlockFormat f = c.blockFormat();
    f.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(f);
  }
}

void TPainelFechamento::Organizar() {
  memo->setGeometry(0, 0, width(), std::max(height() - 50, 20));
  const int topo = memo->y() + memo->height() + 10;
  if (btnVisualizarWeb) {
    // The two buttons side by side, from a third of the free width.
    const int livre = width() - btnNovoCliente->width() - 5 - btnVisualizarWeb->width();
    btnNovoCliente->move(livre / 3, topo);
    btnVisualizarWeb->move(btnNovoCliente->x() + btnNovoCliente->width() + 5, topo);
  } else {
    btnNovoCliente->move((width() - btnNovoCliente->width()) / 2, topo);
  }
}

void NovoClienteTimer(TPainelFechamento* Painel) {
  // 1. Never while the database is in use.
  if (!Painel || gloDBOcupado.load() > 0) return;
  // 2.
  Painel->tmrNovoCliente->stop();
  if (++Painel->Tag >= 60) {
    ++Painel->Minutos;
    Painel->Tag = 0;
  }
  // 3.
  if (Painel->Minutos < gloTimeoutNovoCliente) {
    Painel->tmrNovoCliente->start();
    return;
  }
  // 4. The station waits for the next customer with the wizard at its start.
  ButtonNovoClienteClick();
  OcultarFormularioPrincipal();
}

void DefinirExecucaoClassifica(ExecutarClassifica Execucao) { gExecucao = std::move(Execucao); }

QWidget* MontarGrupoClassificador(const TGrupo& Grupo, int /*Indice*/, QWidget* Container) {
  std::string pacId;
  std::string pacOwner;
  const int resultado = gExecucao ? gExecucao(pacId, pacOwner) : executarFormulario(pacId, pacOwner);
  QCoreApplication::processEvents();

  if (resultado == mrOk) {
    if (frmZaltorQZ) frmZaltorQZ->btnSair->setEnabled(false);
    HabilitarSair(false);
    gloPermiteAvancar = false;
    TPainelFechamento* painel = painelFechamento(Container);
    painel->DefinirTexto(montarEEnviar(pacId, pacOwner));
    if (gloVisualizaWeb) {
      painel->btnVisualizarWeb = new ui::TLMDButton(painel);
      painel->btnVisualizarWeb->setObjectName(QStringLiteral("btnVisualizarWeb"));
      painel->btnVisualizarWeb->setText(QStringLiteral("Visualizar na Web"));
      painel->btnVisualizarWeb->resize(150, 30);
      glifo(painel->btnVisualizarWeb, "report", 2);
      // The client's web page of the archive, where the operator follows the process.
      QObject::connect(painel->btnVisualizarWeb, &QAbstractButton::clicked, painel,
                       [] { AbrirEnderecoWeb(frmZaltorQZ, gloUrlClienteWeb, "VisualizarWeb"); });
      painel->Organizar();
    }
    if (frmZaltorQZ) frmZaltorQZ->btnSair->setEnabled(!gloModoQuiosque);
    HabilitarSair(true);
    painel->tmrNovoCliente->start();
    return painel;
  }

  const std::string estacao = NomeComputador();
  if (resultado == mrRetry) {
    HabilitarSair(true);
    gloBotaoAcionado = "btnVoltar";
    if (!VerificarConexao())
      alterar("UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE dod_owner = " + TextoSQL(estacao) +
              " AND dod_arquivo IS NOT NULL");
    // Back to the screen before this one, once this build has returned.
    const int t = TelaAtual();
    bool temGrupo = false;
    if (t >= 0)
      for (const TGrupo& g : gloTelas[static_cast<std::size_t>(t)].Grupos)
        temGrupo = temGrupo || QString::fromStdString(g.Tipo).toUpper() == QString::fromStdString(Grupo.Tipo).toUpper();
    if (temGrupo && frmZaltorQZ) QTimer::singleShot(0, frmZaltorQZ->btnVoltar, [] { btnVoltarClick(); });
    return nullptr;
  }

  // Cancelled: the open package goes, with its accesses and marketing actions.
  HabilitarSair(true);
  gloPermiteAvancar = false;
  TPainelFechamento* painel = painelFechamento(Container);
  painel->DefinirTexto(kTextoCancelado);
  if (!VerificarConexao()) {
    std::string r;
    ConsultarDB(nullptr,
                "SELECT pac_id FROM tab_pacotes WHERE pac_owner = " + TextoSQL(estacao) + " AND pac_status = -1",
                gloArquivoLog, gloNomeDB, ChaveDados, gloDBQuery.get(), r);
    if (r != "True") FinalizarComMensagem(janela(), r, "Classificador", r);
    std::vector<std::string> pacotes;
    for (gloDBQuery->first(); !gloDBQuery->eof(); gloDBQuery->next())
      pacotes.push_back(gloDBQuery->fieldByName("pac_id").asString());
    for (const std::string& id : pacotes) {
      if (VerificarConexao()) return painel;
      alterar("DELETE FROM tab_acao_marketing WHERE amk_pacote = " + id);
      if (VerificarConexao()) return painel;
      alterar("DELETE FROM tab_acessos WHERE pac_id = " + id);
    }
    if (!pacotes.empty())
      alterar("DELETE FROM tab_pacotes WHERE pac_owner = " + TextoSQL(estacao) + " AND pac_status = -1");
  }
  painel->tmrNovoCliente->start();
  return painel;
}

void InstalarGrupoClassificador() { gloConstrutoresGrupo()["CLASSIFICADOR"] = MontarGrupoClassificador; }
