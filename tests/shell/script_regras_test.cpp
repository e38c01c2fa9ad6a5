// The rules script, the parameter row and the identity checks, run the way the start-up runs them:
// a real station database in a temporary folder, real script files, the real companion libraries,
// and the end of the program caught by the test seam.
#include "shell/script_regras.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "foundation/companion_library.h"
#include "foundation/untDialog.h"
#include "foundation/windows1252.h"
#include "platform/ui/code_button.h"
#include "platform/ui/progresso.h"
#include "shell/globais.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/pasta_propria.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/temp_dir.h"
#include "tools/rules-script/rules_script_writer.h"

namespace fs = std::filesystem;

namespace {

const std::string kFrase = "frase-base de teste, 31 letras!";
const std::string kFimSuporte =
    "\r\nFinalizando o Zaltor.\r\nAo persistir o problema entre em contato com o suporte técnico.";
const std::string kFimCorrompido =
    "\r\nFinalizando o Zaltor.\r\nEntre em contato com o suporte técnico para a solução do problema.";

// Builds the second line of a test script. Columns that are not named stay NULL, and the colours
// are 10, 20, 30 for the form and 40, 50, 60 for the strip. The name goes into the SQL unescaped,
// so it must not hold an apostrophe.
std::string parametros(const std::string& nome) {
  return "INSERT INTO tab_parametros (par_codigo, par_nome, par_destpac, par_frmr, par_frmg, par_frmb, par_infr, "
         "par_infg, par_infb) VALUES (1, '" +
         nome + "', 'https://127.0.0.1:1/recepcao', 10, 20, 30, 40, 50, 60)";
}

// Each test drives the start-up through global variables, so the fixture sets them before the test
// and takes down the form, the database and the dialog hook after it. The helpers below repeat the
// start-up in steps, so that a test can stop between two of them and look at the files or the
// tables.
class ScriptRegras : public ::testing::Test {
 protected:
  void SetUp() override {
    gloDiretorioExe = dir.file("programa") + "/";
    fs::create_directories(gloDiretorioExe);

    UsarPastaTeste(dir);
    UsarCredenciaisBancoTeste();
    gloServidorDB = "ESTACAO";
    gloSessaoServidor = "sesServidor_ESTACAO";
    // The key phrase must be in place before gravarScript or abrirBanco is called, as both read it
    // from this global.
    ChaveBase = kFrase;
    ChaveDados.clear();
    gloScriptLido = false;
    gloScriptBanco.clear();

    // Answers every dialog at once and keeps the request, so no test waits for a person and
    // esperarFim can compare the message afterwards.
    DefinirRespondedorDialogo([this](const PedidoDialogo& p) {
      dialogos.push_back(p);
      return std::string("mrOk");
    });
    // The form the parameters paint and lay out.
    frmZaltorQZ = new TfrmZaltorQZ;
  }

  void TearDown() override {
    fecharBanco();
    FecharProgresso();
    // The responder holds a pointer to this fixture, so it is removed before the fixture goes
    // away.
    DefinirRespondedorDialogo(nullptr);
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
  }

  // Writes "script.zlt": every line enciphered whole, blank lines as they are.
  void gravarScript(const std::vector<std::string>& linhas) {
    std::string texto;
    // Blank lines must stay unenciphered, as the tool leaves them. The statements take the current
    // ChaveBase, so a test that changes the phrase has to do so before writing the script.
    for (const auto& l : linhas)
      texto += (l.find_first_not_of(" \t") == std::string::npos ? l : CryptString(true, l, ChaveBase)) + "\r\n";
    writeFileBytes(script(), texto);
  }
  std::string script() const { return gloDiretorioExe + "script.zlt"; }
  std::string backup() const { return gloDiretorioExe + "script.bkp"; }

  std::string abrirBanco() { return AbrirBancoEstacao(gloServidorDB, ChaveBase, gloScriptBanco); }
  void fecharBanco() {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
  }

  // The start-up's database and script steps, up to the rule lines.
  void abrirComScript() {
    // Puts together the schema statements, then adds the script's first two lines, then opens the
    // database, which runs them all. If that fails and a script had been read, the previous script
    // takes its place and the opening is tried once more. The final ASSERT leaves this helper but
    // not the calling test.
    gloScriptLido = false;
    MontarScriptBanco(gloScriptBanco);
    PrepararScriptRegras();
    std::string r = abrirBanco();
    if (r != "True" && gloScriptLido) {
      RestaurarScriptRegras();
      r = abrirBanco();
    }
    ASSERT_EQ(r, "True");
  }
  // The order matters: LerParametros sets ChaveDados from the client name in the row, and the rule
  // lines run by ExecutarScriptRegras store their texts under that key.
  void iniciar() {
    abrirComScript();
    LerParametros();
    VerificarBibliotecasCompanheiras();
    ExecutarScriptRegras();
  }
  // Like a new process: the database closed and the run's values forgotten.
  void reiniciar() {
    // The files in the folder and the form stay as they are, so a second start meets the script,
    // the backup and the layout left by the first. Clearing the dialogs lets esperarFim count from
    // zero again.
    fecharBanco();
    ChaveDados.clear();
    gloNomeCliente.clear();
    dialogos.clear();
  }

  // The colours on the form: its red, green and blue, then the information strip's.
  static std::vector<int> cores() {
    const QColor form = frmZaltorQZ->palette().color(QPalette::Window);
    const QColor painel = frmZaltorQZ->pnlInformacoes->palette().color(QPalette::Window);
    return {form.red(), form.green(), form.blue(), painel.red(), painel.green(), painel.blue()};
  }
  // The kiosk layout: the header hidden and "&Fechar" disabled (nothing undoes it within a run).
  static bool quiosque() { return frmZaltorQZ->pnlCabecalho->isHidden() && !frmZaltorQZ->btnSair->isEnabled(); }

  // Goes straight to the session, so enciphered columns come back as they are stored. Tests use it
  // to see which key a value was written under, and to change rows behind the start-up's back.
  engine::ResultSet cru(const std::string& sql) { return gloDBSession->execute("zaltor", sql); }
  std::int64_t contar(const std::string& tabela) {
    return std::get<std::int64_t>(cru("SELECT COUNT(*) FROM " + tabela).rows.at(0).at(0));
  }
  std::string textoCru(const std::string& sql) { return std::get<std::string>(cru(sql).rows.at(0).at(0)); }
  // A log that does not exist yet reads as empty text. The file is in Windows-1252 and is turned
  // into UTF-8 to match the literals in the tests.
  std::string log() const {
    std::error_code ec;
    return fs::exists(gloArquivoLog, ec) ? windows1252ToUtf8(readFileBytes(gloArquivoLog)) : std::string();
  }

  // Runs a step that must end the program: fimEmTeste turns that end into an exception, which is
  // caught here. Exactly one dialog may have been shown since the list was last cleared, so call
  // reiniciar or clear dialogos first. The ASSERT on the count guards the index used below it.
  void esperarFim(const std::function<void()>& passo, const std::string& mensagem) {
    EXPECT_THROW(passo(), os::ProcessEndRequested);
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_EQ(dialogos[0].Mensagem, mensagem);
    EXPECT_EQ(dialogos[0].Caption, "Zaltor QZ - Atenção");
    EXPECT_EQ(dialogos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
    EXPECT_EQ(dialogos[0].Icone, idInformacao);
  }

  PortasDBTeste portasLivres;
  TempDir dir;
  os::ScopedEndThrows fimEmTeste;
  std::vector<PedidoDialogo> dialogos;
};

TEST_F(ScriptRegras, DemoRulesRunIntoANewStation) {
  // ZALTOR_SOURCE_DIR must be set for the test run, because a std::string cannot be built from a
  // null pointer.
  std::string sql = readFileBytes(std::string(std::getenv("ZALTOR_SOURCE_DIR")) + "/demo/regras-demo.sql");
  // Replaces each seven-character marker with the port. The loop ends because "4443" does not
  // contain the marker.
  for (auto p = sql.find("@PORTA@"); p != std::string::npos; p = sql.find("@PORTA@")) sql.replace(p, 7, "4443");
  writeFileBytes(script(), CifrarScriptRegras(sql, ChaveBase));
  // The bytes are kept now because a complete run takes the script away; they are compared with
  // the backup later.
  const std::string bytesScript = readFileBytes(script());

  iniciar();
  EXPECT_TRUE(dialogos.empty());

  EXPECT_EQ(gloNomeCliente, "DEMO");
  // The data key is the phrase, the client name and "QZ" joined together, so a station with
  // another client name stores its rules under another key.
  EXPECT_EQ(ChaveDados, kFrase + "DEMO" + "QZ");
  EXPECT_EQ(gloUrlDestinoPacote, "https://127.0.0.1:4443/recepcao");
  EXPECT_EQ(gloUrlConsulta, "https://127.0.0.1:4443/consulta?cliente=DEMO&");
  EXPECT_EQ(gloUrlVersaoExe, "https://127.0.0.1:4443/versao?tipo=exe");
  EXPECT_EQ(gloAmbiente, "DEMONSTRAÇÃO");
  EXPECT_EQ(cores(), (std::vector<int>{255, 255, 255, 235, 242, 250}));
  EXPECT_FALSE(quiosque());
  EXPECT_FALSE(gloLayoutQuiosque);

  // The parameter row is stored under the key phrase, the rules under the data key.
  EXPECT_EQ(textoCru("SELECT par_nome FROM tab_parametros"), CryptString(true, "DEMO", kFrase));
  EXPECT_EQ(textoCru("SELECT tel_titulo FROM tab_telas WHERE tel_codigo = 1"),
            CryptString(true, "Tipo de atendimento", ChaveDados));
  // A text of several lines is enciphered line by line and joined with plain CR LF. Deciphering
  // the whole column in one call would therefore not work; each piece is cut out and deciphered by
  // itself.
  const std::string instrucoes = textoCru("SELECT tel_instrucoes FROM tab_telas WHERE tel_codigo = 1");
  const auto quebra = instrucoes.find("\r\n");
  ASSERT_NE(quebra, std::string::npos);
  EXPECT_EQ(CryptString(false, instrucoes.substr(0, quebra), ChaveDados), "Escolha o tipo de atendimento do cliente.");
  EXPECT_EQ(CryptString(false, instrucoes.substr(quebra + 2), ChaveDados), "Depois clique em Avançar.");
  EXPECT_EQ(contar("tab_grupo_opcao"), 2);
  EXPECT_EQ(std::get<std::int64_t>(cru("SELECT reg_tela_ini FROM tab_regra").rows.at(0).at(0)), 1);

  EXPECT_FALSE(fs::exists(script()));
  EXPECT_EQ(readFileBytes(backup()), bytesScript);
  EXPECT_TRUE(gloScriptBanco.empty());

  // The next start has no new script: nothing runs, the backup stays, the row is read again.
  reiniciar();
  iniciar();
  EXPECT_EQ(gloNomeCliente, "DEMO");
  EXPECT_EQ(readFileBytes(backup()), bytesScript);
  EXPECT_FALSE(fs::exists(script()));
}

TEST_F(ScriptRegras, TheScriptOfTheLastCompleteRunIsNotRunAgainButStillBecomesTheBackup) {
  // The first two lines run with the schema at the opening; the other five are the rule lines that
  // the record of the last run can cause to be skipped.
  const std::vector<std::string> regras = {"DELETE FROM tab_parametros",
                                           parametros("REGRAS"),
                                           "DELETE FROM tab_regra",
                                           "INSERT INTO tab_regra (reg_codigo, reg_versao) VALUES (1, 3)",
                                           "DELETE FROM tab_documentos",
                                           "INSERT INTO tab_documentos VALUES (1, 'RG', 2)",
                                           "INSERT INTO tab_documentos VALUES (2, 'CPF', 1)"};
  gravarScript(regras);
  const std::string bytesScript = readFileBytes(script());
  iniciar();
  ASSERT_TRUE(dialogos.empty());
  ASSERT_EQ(contar("tab_documentos"), 2);
  // A row the rule lines would write again shows whether they ran.
  auto apagarUmaLinha = [this] { cru("DELETE FROM tab_documentos WHERE doc_codigo = 2"); };
  // Row 2 is deleted before a start, which leaves one document. If the rule lines run, they write
  // both again and the count is 2; if they are skipped, it stays at 1.
  auto rodouDeNovo = [this] { return contar("tab_documentos") == 2; };

  // The same bytes again: the lines do not run, the file still becomes the backup.
  apagarUmaLinha();
  reiniciar();
  writeFileBytes(script(), bytesScript);
  iniciar();
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(gloNomeCliente, "REGRAS");  // the parameter lines ran with the schema, as always
  EXPECT_FALSE(rodouDeNovo());
  EXPECT_FALSE(fs::exists(script()));
  EXPECT_EQ(readFileBytes(backup()), bytesScript);

  struct Caso {
    std::string que;
    std::function<void()> antes;
  };
  // Each case breaks one of the conditions for skipping: same script as the backup, backup as
  // recorded, a record present, the same database file, and rules in the database. One broken
  // condition must be enough to make the lines run.
  const std::vector<Caso> casos = {
      {"a script that differs from the backup",
       [&] {
         std::vector<std::string> outras = regras;
         outras.push_back("DELETE FROM tab_documentos WHERE doc_codigo = 99");
         gravarScript(outras);
       }},
      {"a backup that differs from its record", [&] { writeFileBytes(backup(), bytesScript + "\r\n"); }},
      {"no record of the last run", [&] { fs::remove(gloDiretorioExe + kArquivoMarcaScript); }},
      {"another database file in the folder",
       [&] {
         // Closed first, since an open session would go on using the old file. The copy is made
         // while the original still exists, so the two are different files to the file system even
         // though name and content end up the same.
         fecharBanco();
         const std::string banco = dir.file("Data") + "/zaltor.1zt";
         fs::copy_file(banco, banco + ".copia");
         fs::remove(banco);
         fs::rename(banco + ".copia", banco);
       }},
      {"a database without rules", [&] { cru("DELETE FROM tab_regra"); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // The record of a complete run of these bytes into this database.
    reiniciar();
    // Starts every case from the same point, so that what one case changed cannot decide the next.
    writeFileBytes(script(), bytesScript);
    iniciar();
    apagarUmaLinha();
    writeFileBytes(script(), bytesScript);
    // Runs while the database is still open, because the last case deletes through the session.
    c.antes();
    // Applies to the case with the altered backup. The script is made equal to that backup, so the
    // two agree with each other and the record alone tells them apart from the last run. Without
    // this, the case would just repeat the first one, a script that differs from the backup.
    if (fs::exists(script()) && readFileBytes(script()) == bytesScript && readFileBytes(backup()) != bytesScript)
      writeFileBytes(script(), readFileBytes(backup()));
    reiniciar();
    iniciar();
    EXPECT_TRUE(dialogos.empty());
    EXPECT_TRUE(rodouDeNovo());
    EXPECT_FALSE(fs::exists(script()));
  }

  // A run that did not reach its end leaves no record: the same bytes run again afterwards.
  reiniciar();
  writeFileBytes(script(), bytesScript);
  iniciar();
  std::vector<std::string> falha = regras;
  // The failing line comes last, so all the good rule lines have already run when the program
  // ends. The backup still holds the earlier bytes, so the missing record is what makes the same
  // script run again below.
  falha.push_back("INSERT INTO tab_que_nao_existe VALUES (1)");
  gravarScript(falha);
  reiniciar();
  abrirComScript();
  LerParametros();
  esperarFim([] { ExecutarScriptRegras(); }, "Erro executando script com as regras de digitalização." + kFimSuporte);
  apagarUmaLinha();
  reiniciar();
  writeFileBytes(script(), bytesScript);
  iniciar();
  EXPECT_TRUE(rodouDeNovo());
}

TEST_F(ScriptRegras, ParameterRowFillsEveryGlobal) {
  // The INSERT names no columns, so the values must follow the order of the table's columns. The
  // red value 300 is outside a colour byte on purpose: 300 - 256 = 44 is what the form shows.
  gravarScript({"DELETE FROM tab_parametros",
                "INSERT INTO tab_parametros VALUES (7, 'Cliente X', 'https://h/recepcao', 'https://h/versao?e=1', "
                "'https://h/versao?r=1', 'https://h/exe/', 'https://h/regra/', 'https://h/consulta?base=1', "
                "300, 1, 2, 3, 4, 5, '11,21', 15, 6, True, True, True, True, True, True, 'Linha', 'DOMINIO', "
                "'https://h/login', 'HOMOLOGAÇÃO', 2, 123456789, 1, 'Mensagem da linha', 'https://h/web', "
                "'https://h/browser', True, True, True, 42, True)"});
  iniciar();
  EXPECT_EQ(gloCodigoParametro, 7);
  EXPECT_EQ(gloNomeCliente, "Cliente X");
  EXPECT_EQ(gloUrlDestinoPacote, "https://h/recepcao");
  EXPECT_EQ(gloUrlVersaoExe, "https://h/versao?e=1");
  EXPECT_EQ(gloUrlVersaoRegra, "https://h/versao?r=1");
  EXPECT_EQ(gloCaminhoUpdExe, "https://h/exe/");
  EXPECT_EQ(gloCaminhoUpdRegra, "https://h/regra/");
  EXPECT_EQ(gloUrlConsulta, "https://h/consulta?base=1");
  // The form takes each stored colour modulo 256.
  EXPECT_EQ(cores(), (std::vector<int>{44, 1, 2, 3, 4, 5}));
  EXPECT_EQ(gloListaDDD, "11,21");
  EXPECT_EQ(gloTimeoutReserva, 15);
  EXPECT_EQ(gloTimeoutNovoCliente, 6);
  EXPECT_TRUE(gloImprimir);
  EXPECT_TRUE(gloEstacaoServidor);
  EXPECT_TRUE(gloModoFTP);
  EXPECT_TRUE(gloUsarServico);
  EXPECT_TRUE(gloUsaIMEI);
  EXPECT_EQ(gloCaptionMsisdn, "Linha");
  EXPECT_EQ(gloDominioCA, "DOMINIO");
  EXPECT_EQ(gloUrlCA, "https://h/login");
  EXPECT_EQ(gloAmbiente, "HOMOLOGAÇÃO");
  EXPECT_TRUE(gloDocDigOrdem);
  EXPECT_EQ(gloTamanhoPacote, 123456789);
  EXPECT_EQ(gloTipoCA, 1);
  EXPECT_EQ(gloMensagemMsisdn, "Mensagem da linha");
  EXPECT_EQ(gloUrlClienteWeb, "https://h/web");
  EXPECT_EQ(gloUrlBrowser, "https://h/browser");
  EXPECT_TRUE(gloParInspecaoOnline);
  EXPECT_TRUE(gloVisualizaWeb);
  EXPECT_TRUE(gloProcessamentoOnline);
  EXPECT_EQ(gloValidaPDV, 42);
  EXPECT_TRUE(gloModoQuiosque);
  EXPECT_TRUE(quiosque());
  EXPECT_TRUE(gloLayoutQuiosque);
  EXPECT_EQ(ChaveDados, kFrase + "Cliente X" + "QZ");

  // A row that leaves the columns NULL: no text, zero, false; no kiosk.
  reiniciar();
  gravarScript({"DELETE FROM tab_parametros", "INSERT INTO tab_parametros (par_codigo, par_nome) VALUES (1, 'Y')"});
  iniciar();
  EXPECT_EQ(gloUrlConsulta, "");
  EXPECT_EQ(gloTamanhoPacote, 0);
  EXPECT_FALSE(gloDocDigOrdem);
  EXPECT_FALSE(gloEstacaoServidor);
  EXPECT_FALSE(gloModoQuiosque);
  EXPECT_FALSE(gloLayoutQuiosque);
  // The form is the one from the first start and nothing brings its header back, so it still looks
  // like a kiosk although both flags are now false. A new process would build a fresh form.
  EXPECT_TRUE(quiosque());
  EXPECT_EQ(cores(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(ScriptRegras, ScriptOfTwoLinesWritesTheRowAndBecomesTheBackup) {
  // Both lines are used up at the opening, so ExecutarScriptRegras has no rule line left to run,
  // yet it must still turn the script into the backup.
  gravarScript({"DELETE FROM tab_parametros", parametros("DOIS")});
  const std::string bytesScript = readFileBytes(script());
  writeFileBytes(backup(), "backup antigo");
  iniciar();
  EXPECT_EQ(gloNomeCliente, "DOIS");
  EXPECT_EQ(contar("tab_telas"), 0);
  EXPECT_FALSE(fs::exists(script()));
  EXPECT_EQ(readFileBytes(backup()), bytesScript);
}

TEST_F(ScriptRegras, FailingLineKeepsEarlierLinesAndTheScriptRunsAgainFromLineOne) {
  // The seventh line fails. The three documents before it stay, since the lines are not undone
  // together, and the eighth line is never reached, so the count after the failure is 3 and not 4.
  std::vector<std::string> linhas = {"DELETE FROM tab_parametros",
                                     parametros("FALHA"),
                                     "DELETE FROM tab_documentos",
                                     "INSERT INTO tab_documentos VALUES (1, 'RG', 2)",
                                     "INSERT INTO tab_documentos VALUES (2, 'CPF', 1)",
                                     "INSERT INTO tab_documentos VALUES (3, 'Foto', 1)",
                                     "INSERT INTO tab_que_nao_existe VALUES (1)",
                                     "INSERT INTO tab_documentos VALUES (4, 'Conta', 3)"};
  gravarScript(linhas);
  const std::string bytesScript = readFileBytes(script());
  writeFileBytes(backup(), "backup antigo");

  // The steps are called one by one here because esperarFim has to wrap just the one that ends the
  // program.
  abrirComScript();
  LerParametros();
  VerificarBibliotecasCompanheiras();
  esperarFim([] { ExecutarScriptRegras(); }, "Erro executando script com as regras de digitalização." + kFimSuporte);
  EXPECT_NE(log().find("=> Erro executando query"), std::string::npos) << log();
  EXPECT_EQ(contar("tab_documentos"), 3);
  EXPECT_EQ(readFileBytes(script()), bytesScript);
  EXPECT_EQ(readFileBytes(backup()), "backup antigo");

  // Mended, the same file runs from its first line: no duplicate keys, all rows, then the backup.
  reiniciar();
  // Replaces the failing line with one that succeeds and changes nothing. The DELETE on the third
  // line clears the three rows kept from the failed run, which is why running from the start gives
  // 4 rows and no duplicate keys.
  linhas[6] = "DELETE FROM tab_documentos WHERE doc_codigo = 99";
  gravarScript(linhas);
  iniciar();
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(contar("tab_documentos"), 4);
  EXPECT_FALSE(fs::exists(script()));
}

TEST_F(ScriptRegras, RuleLinesDoNotWaitForTheDiskOneByOneButAllAreDurableBeforeTheBackup) {
  gravarScript({"DELETE FROM tab_parametros", parametros("LOTE"), "INSERT INTO tab_documentos VALUES (1, 'RG', 2)",
                "INSERT INTO tab_documentos VALUES (2, 'CPF', 1)"});
  abrirComScript();
  LerParametros();
  // The progress window lets pending events run at each line: the first one looks at how the
  // lines are committed while they run.
  MostrarProgresso(nullptr, "\r\n\r\nVerificando integridade do sistema. Aguarde...");
  // Stays at -1 if no event was handled during the run, so the check for 1 also proves that the
  // timer fired in the middle of it.
  std::int64_t durante = -1;
  QTimer::singleShot(0, [&] { durante = std::get<std::int64_t>(cru("PRAGMA synchronous").rows.at(0).at(0)); });
  ExecutarScriptRegras();
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(durante, 1);  // NORMAL: a commit does not wait for the disk
  // The setting belongs to the connection, so it has to be put back for what the station writes
  // later.
  EXPECT_EQ(std::get<std::int64_t>(cru("PRAGMA synchronous").rows.at(0).at(0)), 2);  // FULL again
  EXPECT_EQ(contar("tab_documentos"), 2);
  EXPECT_TRUE(fs::exists(backup()));
}

TEST_F(ScriptRegras, BlankLinesAreSkippedButCounted) {
  // Six lines, of which the first two run at the opening. The remaining four are two statements
  // and two blanks, and the last of them is blank.
  gravarScript({"DELETE FROM tab_parametros", parametros("BRANCOS"), "INSERT INTO tab_documentos VALUES (1, 'RG', 2)",
                "", "INSERT INTO tab_documentos VALUES (2, 'CPF', 1)", "   \t"});
  abrirComScript();
  LerParametros();
  MostrarProgresso(nullptr, "\r\n\r\nVerificando integridade do sistema. Aguarde...");
  ExecutarScriptRegras();
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(contar("tab_documentos"), 2);
  ASSERT_NE(JanelaProgresso, nullptr);
  // The window reaches "4 de 4" although two statements ran, so the total and the position both
  // include blank lines.
  EXPECT_EQ(JanelaProgresso->rotulo()->text(),
            TextoQt("\r\n\r\nVerificando integridade do sistema. Aguarde...\r\n\r\nExecutando script linha 4 de 4"));
  EXPECT_TRUE(fs::exists(backup()));
}

TEST_F(ScriptRegras, NewScriptWithoutParameterRowPutsTheBackupBack) {
  gravarScript({"DELETE FROM tab_parametros", parametros("ANTERIOR"), "DELETE FROM tab_documentos"});
  iniciar();
  const std::string bytesAnterior = readFileBytes(backup());

  reiniciar();
  // Deletes the row twice instead of writing one. The opening succeeds, so the fallback in
  // abrirComScript does not step in, and the lack of a row is first noticed by LerParametros.
  gravarScript({"DELETE FROM tab_parametros", "DELETE FROM tab_parametros", "DELETE FROM tab_documentos"});
  abrirComScript();
  esperarFim([] { LerParametros(); }, "Não exitem regras de digitalização." + kFimSuporte);
  // Without a row the form is painted white, unlike a row with NULL colours, which gives black.
  EXPECT_EQ(cores(), (std::vector<int>{255, 255, 255, 255, 255, 255}));
  // The backup is copied back, not moved: script and backup both hold the earlier bytes, ready for
  // the next start.
  EXPECT_EQ(readFileBytes(script()), bytesAnterior);
  EXPECT_EQ(readFileBytes(backup()), bytesAnterior);

  // At the next start the backup's lines provide the row again.
  reiniciar();
  iniciar();
  EXPECT_TRUE(dialogos.empty());
  EXPECT_EQ(gloNomeCliente, "ANTERIOR");
}

TEST_F(ScriptRegras, FailedOpeningRunsThePreviousScriptInstead) {
  gravarScript({"DELETE FROM tab_parametros", parametros("ANTERIOR")});
  iniciar();
  const std::string bytesAnterior = readFileBytes(backup());

  reiniciar();
  // The table does not exist, so the first script line makes the opening itself fail.
  gravarScript({"DELETE FROM tab_que_nao_existe", parametros("NOVO")});
  gloScriptLido = false;
  MontarScriptBanco(gloScriptBanco);
  // The length before the script is added marks where its two lines begin; the checks below use it
  // as an index.
  const std::size_t tamanhoLista = gloScriptBanco.size();
  PrepararScriptRegras();
  ASSERT_TRUE(gloScriptLido);
  // Two lines are added to the schema list, however long the script is.
  ASSERT_EQ(gloScriptBanco.size(), tamanhoLista + 2);
  EXPECT_EQ(gloScriptBanco.back(), parametros("NOVO"));
  EXPECT_NE(abrirBanco(), "True");

  RestaurarScriptRegras();
  EXPECT_EQ(readFileBytes(script()), bytesAnterior);
  EXPECT_EQ(readFileBytes(backup()), bytesAnterior);
  // The length is unchanged because the two lines of the new script are taken off before those of
  // the previous one are added. If they stayed, the second opening would fail on the same
  // statement.
  ASSERT_EQ(gloScriptBanco.size(), tamanhoLista + 2);
  EXPECT_EQ(gloScriptBanco[tamanhoLista], "DELETE FROM tab_parametros");
  EXPECT_EQ(gloScriptBanco.back(), parametros("ANTERIOR"));
  ASSERT_EQ(abrirBanco(), "True");
  LerParametros();
  EXPECT_EQ(gloNomeCliente, "ANTERIOR");
}

TEST_F(ScriptRegras, ParameterReadFailureEndsTheProgramWithALogLine) {
  gravarScript({"DELETE FROM tab_parametros", parametros("X")});
  abrirComScript();
  // With the database closed the query itself fails, which must give a different message from a
  // query that finds no row.
  fecharBanco();
  esperarFim([] { LerParametros(); }, "Erro consultando parâmetros de inicializacao." + kFimSuporte);
  EXPECT_NE(log().find("INICIALIZA"), std::string::npos) << log();
}

// One combination of installed libraries and the error code it must lead to.
struct CasoIdentidade {
  const char* zlt01;  // "real", "ausente", "impostora" or "trocada" (the other library under this name)
  const char* zlt02;
  const char* codigo;  // nullptr: the program goes on
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; it makes
// a failing case show its two library states.
void PrintTo(const CasoIdentidade& caso, std::ostream* saida) { *saida << caso.zlt01 << "/" << caso.zlt02; }

// Run in a copy of the test program in a folder of its own (NaPastaPropria), where the libraries
// beside the program are the test's to choose.
class BibliotecasInstaladas : public ScriptRegras {
 protected:
  // Puts the chosen library under the given name. The old file is removed first because copy_file
  // refuses to overwrite; removing one that is not there is no error. "ausente" matches none of
  // the three copies, so the name stays empty.
  void instalar(const std::string& nome, const std::string& origem, const std::string& outra) {
    const std::string destino = PastaBibliotecasCompanheiras() + "/" + nome;
    const std::string programa = std::getenv("ZALTOR_PROGRAM_DIR");
    fs::remove(destino);
    if (origem == "real") fs::copy_file(programa + "/" + nome, destino);
    if (origem == "impostora") fs::copy_file(BIBLIOTECA_IMPOSTORA, destino);
    if (origem == "trocada") fs::copy_file(programa + "/" + outra, destino);
  }
};

class IdentidadeBibliotecas : public BibliotecasInstaladas, public ::testing::WithParamInterface<CasoIdentidade> {};

TEST_P(IdentidadeBibliotecas, WrongOrMissingLibraryEndsTheProgram) {
  // Leaves before instalar touches a file unless this is the process running in its own folder,
  // because the libraries beside the ordinary test program are shared with other tests.
  if (!NaPastaPropria()) return;
  const auto& caso = GetParam();
  instalar("zlt01.so", caso.zlt01, "zlt02.so");
  instalar("zlt02.so", caso.zlt02, "zlt01.so");
  if (caso.codigo == nullptr) {
    VerificarBibliotecasCompanheiras();
    EXPECT_TRUE(dialogos.empty());
    return;
  }
  esperarFim([] { VerificarBibliotecasCompanheiras(); },
             std::string("Sistema corrompido.(") + caso.codigo + ")" + kFimCorrompido);
}

// The "trocada" cases show that a genuine library under the other's name is refused too, so being
// loadable is not enough. With both replaced by impostors the code is that of zlt01, which is
// therefore checked first.
INSTANTIATE_TEST_SUITE_P(
    Casos, IdentidadeBibliotecas,
    ::testing::Values(CasoIdentidade{"real", "real", nullptr}, CasoIdentidade{"ausente", "real", "COD050301"},
                      CasoIdentidade{"impostora", "real", "COD050301"}, CasoIdentidade{"trocada", "real", "COD050301"},
                      CasoIdentidade{"real", "ausente", "COD050109"}, CasoIdentidade{"real", "impostora", "COD050109"},
                      CasoIdentidade{"real", "trocada", "COD050109"},
                      CasoIdentidade{"impostora", "impostora", "COD050301"}),
    [](const ::testing::TestParamInfo<CasoIdentidade>& info) {
      // Test names may hold letters, digits and underscores and must be unique; each pair of
      // states appears once in the list.
      return std::string("zlt01_") + info.param.zlt01 + "_zlt02_" + info.param.zlt02;
    });

TEST_F(BibliotecasInstaladas, TheCheckTakesTheAnswersReadAheadOnce) {
  if (!NaPastaPropria()) return;
  instalar("zlt01.so", "real", "zlt02.so");
  instalar("zlt02.so", "real", "zlt01.so");
  // Reads the answers while both libraries are genuine; the check that follows uses them up.
  AnteciparBibliotecasCompanheiras();
  VerificarBibliotecasCompanheiras();
  EXPECT_TRUE(dialogos.empty());

  // An impostor's answer read ahead ends the program as the check's own would.
  instalar("zlt01.so", "impostora", "zlt02.so");
  AnteciparBibliotecasCompanheiras();
  esperarFim([] { VerificarBibliotecasCompanheiras(); }, "Sistema corrompido.(COD050301)" + kFimCorrompido);

  // Once taken, the answers are gone: the next check asks the libraries again.
  dialogos.clear();
  // The impostor is replaced before the last check. Had its answer been kept, this check would
  // still end the program.
  instalar("zlt01.so", "real", "zlt02.so");
  VerificarBibliotecasCompanheiras();
  EXPECT_TRUE(dialogos.empty());
}

TEST(ChaveBaseConfigurada, ComesFromTheSettingsFile) {
  TempDir dir;
  // An old value that must be replaced by the one from the file, so a phrase left by another test
  // cannot make this one pass.
  ChaveBase = "anterior";
  writeFileBytes(dir.file("zaltor.conf"), "[cifra]\nchave_base = frase da instalação\n");
  setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);
  EXPECT_TRUE(CarregarChaveBase());
  EXPECT_EQ(ChaveBase, "frase da instalação");

  writeFileBytes(dir.file("zaltor.conf"), "[cifra]\nchave_base =\n");
  // An empty value counts as no phrase: the call reports false and leaves the phrase loaded before
  // untouched.
  EXPECT_FALSE(CarregarChaveBase());
  EXPECT_EQ(ChaveBase, "frase da instalação");
  // The variable belongs to the whole process, so leaving it set would point later tests at a
  // folder that is gone.
  unsetenv("ZALTOR_CONF");
}

}  // namespace
