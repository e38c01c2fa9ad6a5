#pragma once
// A station with its own database, an open package row and the index-data screen shown on a
// screen without the main form: the ground of the index-data panel and screen-validation tests.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/rotinas.h"
#include "platform/ui/mask_edit.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/validar_tela.h"
#include "tests/support/banco_teste.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/visao_falsa.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/operador.h"
#include "workflow/pacote_aberto.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace indexador_teste {

using namespace indexador;

// Sends one key to a control as the keyboard would (through its event filters).
inline void tecla(QWidget* w, int key, const QString& texto = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, texto);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, texto);
  QCoreApplication::sendEvent(w, &release);
}

// Types a text character by character.
inline void digitar(QWidget* w, const QString& texto) {
  for (QChar c : texto) {
    const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
    tecla(w, key, QString(c));
  }
}

inline void enter(QWidget* w) { tecla(w, Qt::Key_Return, QStringLiteral("\r")); }

// The control loses the focus to another control of its window.
inline void sair(QWidget* w) {
  QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(w, &saida);
}

class IndexadorTeste : public ::testing::Test {
 public:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    ChaveDados = "frase dos dados de teste";
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    estacao = NomeComputadorTeste();
    Rotinas() = {};
    ResponderDialogos(pedidos, respostas);
    gloVisaoAssistente = &visao;
    globaisOperador = {};
    gloParametrosIndexador = {};
    gloParametrosIndexador.CaptionMsisdn = "Linha";
    gloInspecaoOnline = false;
    gloEstacaoIsolada = false;
    gloCodigoPromocao.clear();
    gloQtdDocumentos = 0;
    atendimentoAtual.Pedido.Reiniciar(false);
    gloTipoPessoa = "F";
    gloTipoOperacao = "N";
    gloQtdMaxAcesso = 3;
    gloQuantidade = 3;
    TTela indice;
    indice.Codigo = 1;
    indice.Titulo = "Dados do cliente";
    TGrupo g;
    g.Codigo = 40;
    g.Tipo = "INDEXADOR";
    indice.Grupos.push_back(g);
    TTela seguinte;
    seguinte.Codigo = 2;
    seguinte.Titulo = "Documentos";
    gloTelas = {indice, seguinte};
    IniciarSequencia(2, 1);
    janela = std::make_unique<QWidget>();
    janela->resize(760, 420);
    janela->show();
    sql("INSERT INTO tab_pacotes (pac_owner, pac_status) VALUES (" + TextoSQL("OUTRA") + ", -1)");
    sql("INSERT INTO tab_pacotes (pac_owner, pac_status) VALUES (" + TextoSQL(estacao) + ", -1)");
  }
  void TearDown() override {
    visao.paineis.clear();
    painel = nullptr;
    janela.reset();
    gloVisaoAssistente = nullptr;
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    gloTelas.clear();
    gloInspecaoOnline = false;
    gloEstacaoIsolada = false;
    std::string r;
    InicializaDB(nullptr, true, 1, r);
  }

  void sql(const std::string& comando) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados, comando, r);
    ASSERT_EQ(r, "True") << comando;
  }

  // Stores a few bytes as the file of the rows that Filtro selects (a scanned page).
  void guardarArquivo(const std::string& tabela, const std::string& filtro, const std::string& campo) {
    const std::string arquivo = dir.file("pagina.bin");
    writeFileBytes(arquivo, std::string("\xFF\xD8pagina", 8));
    std::string r;
    InserirArquivoDB(nullptr, gloNomeDB, tabela, filtro, campo, arquivo, gloArquivoLog, ChaveDados, r);
    ASSERT_EQ(r, "True") << filtro;
  }

  // The rows of a query, deciphered, each as column -> text ("NULL" for a null value).
  std::vector<std::map<std::string, std::string>> linhas(const std::string& consulta) {
    std::vector<std::map<std::string, std::string>> r;
    auto q = CriarQueryDB("qryTeste");
    std::string res;
    ConsultarDB(nullptr, consulta, gloArquivoLog, gloNomeDB, ChaveDados, q.get(), res);
    EXPECT_EQ(res, "True") << consulta;
    if (res != "True") return r;
    for (q->first(); !q->eof(); q->next()) {
      std::map<std::string, std::string> linha;
      for (int i = 0; i < q->fieldCount(); ++i) {
        const engine::Field f = q->field(i);
        linha[f.name()] = f.isNull() ? "NULL" : f.asString();
      }
      r.push_back(linha);
    }
    return r;
  }

  // The station's open package row.
  std::map<std::string, std::string> pacote() {
    const auto r = linhas("SELECT * FROM tab_pacotes WHERE pac_owner = " + TextoSQL(estacao) + " AND pac_status = -1");
    return r.empty() ? std::map<std::string, std::string>{} : r.front();
  }

  // Builds the index-data panel of the first screen, as the wizard would.
  TGrupoIndexador* montar() {
    visao.paineis.clear();
    delete painel;
    QWidget* w = ConstruirGrupoIndexador(gloTelas[0].Grupos[0], 0, janela.get());
    painel = qobject_cast<TGrupoIndexador*>(w);
    visao.paineis.push_back(painel);
    if (painel) painel->show();
    return painel;
  }

  ui::MaskEdit* edit(int p) const { return painel->Edit(p); }

  // Validates the first screen's group; answers whether the wizard moved on.
  bool validar() {
    TAcao a;
    a.Acao = 5;
    a.Tela = 0;
    a.Grupo = 0;
    a.Pro.TelaDestino = 2;
    return AcaoValidarTela(a);
  }

  std::vector<std::string> mensagens() const {
    std::vector<std::string> r;
    for (const PedidoDialogo& p : pedidos) r.push_back(p.Mensagem);
    return r;
  }

  PortasDBTeste portasLivres;
  TempDir dir;
  std::string estacao;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  VisaoFalsa visao;
  std::unique_ptr<QWidget> janela;
  TGrupoIndexador* painel = nullptr;
};

}  // namespace indexador_teste
