/*
 * Gives each test a fresh station around one fixture: SetUp opens the database, puts the wizard's
 * globals at a known baseline and only then builds the main form. Tests seed rows with the SQL
 * helpers, script the query service's replies and drive the form. They then read the outcome back
 * as deciphered rows, received requests, log text or dialog messages. Most of the state lives in
 * process-wide globals, so whatever a test changes reaches the next one unless SetUp or TearDown
 * resets it.
 */
#pragma once
// The ground of the index-data and marketing screen tests: a station serving its own database in
// a temporary folder, the main form offscreen, the archive stand-in as the query service (its
// address carries a body prefix), scripted dialog answers and the fatal path turned into an
// exception.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/untDialog.h"
#include "platform/engine/query.h"
#include "shell/botoes_assistente.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/untZaltor.h"
#include "shell/validar_tela.h"
#include "tests/support/banco_teste.h"
#include "tests/support/https_test_service.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "workflow/acao_marketing.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/lista_acessos.h"
#include "workflow/operador.h"
#include "workflow/pacote_aberto.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace indexacao_teste {

inline const char* const kPrefixo = "usr=zaltor&";

class Indexacao : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    // Must be set before the database is opened: AbrirBancoEstacao receives ChaveDados, and the
    // helpers below write and read with the same key.
    ChaveDados = "frase de teste da indexação";
    ChaveBase = "frase base de teste";
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    ResponderDialogos(pedidos, respostas);
    Rotinas() = {};
    globaisAssistente = {};
    globaisOperador = {};
    globaisParametros = {};
    gloTopo = 0;
    // Ends in "/consulta?usr=zaltor&", so further parameters can follow directly.
    gloUrlConsulta = servico.url("/consulta?") + kPrefixo;
    gloCaptionMsisdn = "Linha";
    gloVersaoRegra = "1.0.3";
    gloTipoOperacao = "V";
    gloTipoPessoa = "F";
    gloTipoCanal = "";
    gloUsaIMEI = false;
    gloExigeAcesso = 1;
    gloExigeAcesso2 = -1;
    gloExigeCpfCnpj = 1;
    gloExigeProtocolo = -1;
    gloEtapa = -1;
    gloQtdMaxAcesso = 2;
    gloQuantidade = 2;
    gloLabelCompAcesso.clear();
    gloLabelCompAcesso2.clear();
    gloCodigoPromocao.clear();
    gloAcoesMarketing.clear();
    gloAcoesMarketingExigidas.fill(-1);
    gloInspecaoOnline = false;
    gloIrregularidadesConsultadas = false;
    gloInspecaoAprovada = false;
    gloQtdDocumentos = 0;
    // Stays below the assignments above, so that anything it takes from them is this baseline and
    // not the previous test's values.
    AtualizarParametrosIndexador();
    estacao = NomeComputadorTeste();
    // Built last, so its constructor already finds the open database, the dialog responder and the
    // reset globals.
    frmZaltorQZ = new TfrmZaltorQZ;
  }
  void TearDown() override {
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    // Objects queued with deleteLater are destroyed here, while the database and the globals are
    // still in place, instead of lingering into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    // The responder works on pedidos and respostas, which die with the fixture, so it is removed
    // first.
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    globaisAssistente = {};
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    gloUrlConsulta.clear();
    gloAcoesMarketing.clear();
  }

  void sql(const std::string& comando) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados, comando, r);
    // A fatal assertion leaves only this helper: the failure is recorded, but the calling test
    // carries on.
    ASSERT_EQ(r, "True") << comando;
  }

  // Deciphered rows of a query, each column by name.
  std::vector<std::vector<std::string>> linhas(const std::string& consulta, const std::vector<std::string>& colunas) {
    auto q = CriarQueryDB("qryTeste");
    std::string r;
    ConsultarDB(nullptr, consulta, gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True") << consulta;
    std::vector<std::vector<std::string>> saida;
    // A function that returns a value cannot use ASSERT, so a failed query is recorded above and
    // yields no rows.
    if (r != "True") return saida;
    for (q->first(); !q->eof(); q->next()) {
      std::vector<std::string> l;
      // A null reads as "NULL", the same as a stored text "NULL".
      for (const auto& c : colunas) l.push_back(q->fieldByName(c).isNull() ? "NULL" : q->fieldByName(c).asString());
      saida.push_back(l);
    }
    return saida;
  }

  // This station's open package row.
  void criarPacote(int pacId = 7) {
    sql("INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status) VALUES (" + std::to_string(pacId) + ", " +
        TextoSQL(estacao) + ", -1)");
  }
  void criarAcesso(int pacId, const std::string& acesso, const std::string& imei = "") {
    // An empty imei is stored as SQL NULL, not as an empty text.
    sql("INSERT INTO tab_acessos (pac_id, ace_acesso, ace_imei) VALUES (" + std::to_string(pacId) + ", " +
        TextoSQL(acesso) + ", " + (imei.empty() ? "NULL" : TextoSQL(imei)) + ")");
  }

  void respostasScript(const std::string& texto) { servico->setScript(archive_service::ReplyScript::parse(texto)); }
  std::vector<archive_service::ReceivedRequest> consultas() { return servico->received("consulta"); }

  std::string log() const {
    std::error_code ec;
    if (!std::filesystem::exists(gloArquivoLog, ec)) return {};
    // The log is converted to UTF-8 so that accented text can be compared with the tests'
    // literals.
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }
  std::vector<std::string> mensagens() const {
    std::vector<std::string> m;
    for (const auto& p : pedidos) m.push_back(p.Mensagem);
    return m;
  }

  // Members are destroyed in reverse order, so this one outlives the folder, the service and the
  // rest.
  PortasDBTeste portasLivres;
  TempDir dir;
  HttpsTestService servico;
  os::ScopedEndThrows fimLancado;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  std::string estacao;
};

}  // namespace indexacao_teste
