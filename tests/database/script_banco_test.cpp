// The schema list run on real database files: a new folder gets every table, column and index; a
// second run changes nothing; an older database gains the later columns and keeps its rows.
#include "database/script_banco.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/engine/local_session.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

struct ColunaEsperada {
  const char* nome;
  const char* tipo;  // as the table is described: AUTOINC, MEMO, VARCHAR(n), ...
  bool naoNulo;
};

// The names in chave stand in key order, which the key check compares position by position. An
// empty list means the table has no primary key, as with tab_config_sistema.
struct TabelaEsperada {
  const char* nome;
  std::vector<ColunaEsperada> colunas;  // in table order: created ones, then added ones
  std::vector<const char*> chave;
};

// The station's 22 tables as they must stand after the list ran.
const std::vector<TabelaEsperada> kTabelas = {
    {"tab_pacotes",
     {{"pac_id", "AUTOINC", true},
      {"pac_owner", "VARCHAR(100)", false},
      {"pac_status", "INTEGER", false},
      {"pac_tipo", "VARCHAR(100)", false},
      {"pac_data_dig", "TIMESTAMP", false},
      {"pac_usuario", "VARCHAR(100)", false},
      {"pac_pdv", "VARCHAR(100)", false},
      {"pac_cpfcnpj", "VARCHAR(100)", false},
      {"pac_rg", "VARCHAR(100)", false},
      {"pac_arquivo", "BLOB", false},
      {"pac_md5", "VARCHAR(100)", false},
      {"pac_arquivos", "VARCHAR(100)", false},
      {"pac_data_env", "TIMESTAMP", false},
      {"pac_protocolo", "VARCHAR(100)", false},
      {"pac_tentativas", "INTEGER", false},
      {"pac_ultimo_erro", "VARCHAR(250)", false},
      {"pac_versao", "VARCHAR(100)", false},
      {"pac_adicional", "INTEGER", false},
      {"pac_ad_protocolo", "INTEGER", false},
      {"pac_ad_acesso", "VARCHAR(100)", false},
      {"pac_imei", "VARCHAR(100)", false},
      {"pac_selecao", "VARCHAR(250)", false},
      {"par_codigo", "INTEGER", false},
      {"pac_codigo_auxiliar", "VARCHAR(250)", false},
      {"pac_insp_online", "INTEGER", false},
      {"pac_processamento_online", "BOOLEAN", false},
      {"pac_tipo_infpdv", "INTEGER", false},
      {"pac_recusado", "BOOLEAN", false},
      {"pac_envio_estacao", "VARCHAR(100)", false},
      {"pac_envio_desde", "TIMESTAMP", false}},
     {"pac_id"}},
    {"tab_acessos",
     {{"ace_id", "AUTOINC", true},
      {"pac_id", "INTEGER", true},
      {"ace_acesso", "VARCHAR(100)", false},
      {"ace_imei", "VARCHAR(100)", false}},
     {"ace_id"}},
    {"tab_reserva",
     {{"res_id", "AUTOINC", true},
      {"res_usuario", "VARCHAR(100)", false},
      {"res_computador", "VARCHAR(100)", false},
      {"res_hora", "TIMESTAMP", false},
      {"res_status", "INTEGER", false},
      {"res_versaoexe", "INTEGER", false},
      {"res_statusbkp", "VARCHAR(100)", false}},
     {"res_id"}},
    {"tab_documentos",
     {{"doc_codigo", "INTEGER", false}, {"doc_titulo", "VARCHAR(200)", false}, {"doc_maximopagina", "INTEGER", false}},
     {"doc_codigo"}},
    {"tab_grupos",
     {{"gru_codigo", "INTEGER", false},
      {"gru_titulo", "VARCHAR(200)", false},
      {"gru_quadrante", "INTEGER", false},
      {"gru_tipo", "VARCHAR(200)", false},
      {"gru_tipo_conexao", "VARCHAR(50)", false},
      {"gru_label_consulta_oracle", "VARCHAR(250)", false},
      {"gru_consulta_oracle", "INTEGER", false}},
     {"gru_codigo"}},
    {"tab_grupo_opcao",
     {{"gro_codigo", "INTEGER", false},
      {"gru_codigo", "INTEGER", false},
      {"opc_codigo", "INTEGER", false},
      {"opc_ordem", "INTEGER", false}},
     {"gro_codigo"}},
    {"tab_opcao_acao",
     {{"opa_codigo", "INTEGER", false},
      {"opc_codigo", "INTEGER", false},
      {"opa_acao", "INTEGER", false},
      {"opa_tela_destino", "INTEGER", false},
      {"opa_menssagem", "VARCHAR(200)", false},
      {"opa_codigo_opcao", "INTEGER", false}},
     {"opa_codigo"}},
    {"tab_opcao_documento",
     {{"opd_codigo", "INTEGER", false},
      {"doc_codigo", "INTEGER", false},
      {"opc_codigo", "INTEGER", false},
      {"opd_acao", "INTEGER", false},
      {"opd_resolucaodpi", "INTEGER", false},
      {"opd_tipo", "INTEGER", false},
      {"opd_extencao", "VARCHAR(50)", false},
      {"opd_qualidadejpeg", "INTEGER", false},
      {"opd_compressao", "INTEGER", false},
      {"opd_obrigatoriedade", "BOOLEAN", false},
      {"opd_areautil_sensibilidade", "INTEGER", false},
      {"opd_areautil_intensidader", "INTEGER", false},
      {"opd_areautil_intensidadeg", "INTEGER", false},
      {"opd_areautil_intensidadeb", "INTEGER", false}},
     {"opd_codigo"}},
    {"tab_opcoes",
     {{"opc_codigo", "INTEGER", false},
      {"opc_titulo", "VARCHAR(200)", false},
      {"opc_tipo_operacao", "VARCHAR(50)", false},
      {"opc_tipo_pessoa", "VARCHAR(50)", false},
      {"opc_qtd_max_acesso", "INTEGER", false},
      {"opc_tipo_canal", "VARCHAR(50)", false},
      {"opc_exige_acesso", "INTEGER", false},
      {"opc_exige_cpfcnpj", "INTEGER", false},
      {"opc_exige_codpromocao", "INTEGER", false},
      {"opc_tipo_mix", "VARCHAR(200)", false},
      {"opc_exige_protocolo", "INTEGER", false},
      {"opc_exige_pdv_dig", "INTEGER", false},
      {"opc_exige_pdv_com", "INTEGER", false},
      {"opc_exige_rg", "INTEGER", false},
      {"opc_etapa", "INTEGER", false},
      {"opc_exige_acao_marketing", "INTEGER", false},
      {"opc_exige_acesso2", "INTEGER", false},
      {"opc_label_comp_acesso", "VARCHAR(200)", false},
      {"opc_label_comp_acesso2", "VARCHAR(200)", false}},
     {"opc_codigo"}},
    {"tab_telas",
     {{"tel_codigo", "INTEGER", false},
      {"tel_titulo", "VARCHAR(200)", false},
      {"tel_instrucoes", "MEMO", false},
      {"tel_linkzlt", "VARCHAR(200)", false}},
     {"tel_codigo"}},
    {"tab_tela_grupo",
     {{"teg_codigo", "INTEGER", false}, {"tel_codigo", "INTEGER", false}, {"gru_codigo", "INTEGER", false}},
     {"teg_codigo"}},
    {"tab_log_offline",
     {{"off_usuario", "VARCHAR(200)", false},
      {"off_codigo", "VARCHAR(200)", false},
      {"off_codigo_pdv", "VARCHAR(200)", false},
      {"off_nome_pdv", "VARCHAR(200)", false},
      {"off_tipo_inf_pdv", "INTEGER", false}},
     {"off_usuario"}},
    {"tab_config_sistema",
     {{"con_scaner", "VARCHAR(200)", false},
      {"con_scaner_rede", "BOOLEAN", false},
      {"con_servidor", "BOOLEAN", false},
      {"con_envio_agendado", "BOOLEAN", false},
      {"con_servidor_host", "VARCHAR(200)", false},
      {"con_modo_ftp", "BOOLEAN", false},
      {"con_servico", "BOOLEAN", false},
      {"con_caminho_ftp", "VARCHAR(200)", false},
      {"con_aguardar_envio", "BOOLEAN", false}},
     {}},
    {"tab_grupo_acao",
     {{"gra_codigo", "INTEGER", false},
      {"aco_codigo", "INTEGER", false},
      {"gru_codigo", "INTEGER", false},
      {"gra_tela_destino", "INTEGER", false}},
     {"gra_codigo"}},
    {"tab_regra",
     {{"reg_codigo", "INTEGER", false},
      {"reg_versao", "INTEGER", false},
      {"reg_release", "INTEGER", false},
      {"reg_build", "INTEGER", false},
      {"reg_tela_ini", "INTEGER", false},
      {"par_codigo", "INTEGER", false}},
     {"reg_codigo"}},
    {"tab_regra_tela",
     {{"reg_codigo", "INTEGER", false}, {"tel_codigo", "INTEGER", false}},
     {"reg_codigo", "tel_codigo"}},
    {"tab_parametros",
     {{"par_codigo", "INTEGER", false},
      {"par_nome", "VARCHAR(100)", false},
      {"par_destpac", "VARCHAR(500)", false},
      {"par_versaoexe", "VARCHAR(500)", false},
      {"par_versaoreg", "VARCHAR(500)", false},
      {"par_camupdexe", "VARCHAR(500)", false},
      {"par_camupdreg", "VARCHAR(500)", false},
      {"par_oracle", "VARCHAR(500)", false},
      {"par_frmr", "INTEGER", false},
      {"par_frmg", "INTEGER", false},
      {"par_frmb", "INTEGER", false},
      {"par_infr", "INTEGER", false},
      {"par_infg", "INTEGER", false},
      {"par_infb", "INTEGER", false},
      {"par_ddd", "VARCHAR(500)", false},
      {"par_timeout_reserva", "INTEGER", false},
      {"par_timeout_novocli", "INTEGER", false},
      {"par_imprimir", "BOOLEAN", false},
      {"par_autoconfig", "BOOLEAN", false},
      {"par_servidor", "BOOLEAN", false},
      {"par_modoftp", "BOOLEAN", false},
      {"par_servico", "BOOLEAN", false},
      {"par_imei", "BOOLEAN", false},
      {"par_caption_msisdn", "VARCHAR(100)", false},
      {"par_dominio_ca", "VARCHAR(500)", false},
      {"par_url_ca", "VARCHAR(500)", false},
      {"par_ambiente", "VARCHAR(100)", false},
      {"par_docdig_ordem", "INTEGER", false},
      {"par_tamanho_pacote", "INTEGER", false},
      {"par_tipo_ca", "INTEGER", false},
      {"par_msg_msisdn", "VARCHAR(500)", false},
      {"par_url_client_web", "VARCHAR(500)", false},
      {"par_url_browser", "VARCHAR(500)", false},
      {"par_inspecao_online", "BOOLEAN", false},
      {"par_visualiza_web", "BOOLEAN", false},
      {"par_processamento_online", "BOOLEAN", false},
      {"par_valida_pdv", "INTEGER", false},
      {"par_kodakss500", "BOOLEAN", false}},
     {"par_codigo"}},
    {"tab_documentos_digitalizados",
     {{"doc_codigo", "INTEGER", false},
      {"dod_pagina", "INTEGER", false},
      {"dod_owner", "VARCHAR(100)", false},
      {"dod_arquivo", "BLOB", false},
      {"dod_extencao", "VARCHAR(50)", false},
      {"dod_digitalizar", "BOOLEAN", false},
      {"dod_resolucao", "INTEGER", false},
      {"dod_tipo", "INTEGER", false},
      {"dod_qualidadejpeg", "INTEGER", false},
      {"dod_compressao", "INTEGER", false},
      {"dod_sensibilidade", "INTEGER", false},
      {"dod_intensidader", "INTEGER", false},
      {"dod_intensidadeg", "INTEGER", false},
      {"dod_intensidadeb", "INTEGER", false},
      {"dod_ordem", "INTEGER", false}},
     {"doc_codigo", "dod_pagina", "dod_owner"}},
    {"tab_atualizacao",
     {{"atu_codigo", "INTEGER", false},
      {"atu_versao", "INTEGER", false},
      {"atu_arquivo", "BLOB", false},
      {"par_codigo", "INTEGER", false}},
     {"atu_codigo"}},
    {"tab_acao_marketing",
     {{"amk_pacote", "INTEGER", false},
      {"amk_consulta_oracle", "INTEGER", false},
      {"amk_codigo", "INTEGER", false},
      {"amk_codigo_promocional", "VARCHAR(255)", false}},
     {"amk_pacote", "amk_consulta_oracle", "amk_codigo"}},
    {"tab_contrato",
     {{"con_id", "AUTOINC", true},
      {"con_tipo", "INTEGER", false},
      {"con_cpfcnpj", "VARCHAR(100)", false},
      {"con_arquivo", "BLOB", false}},
     {"con_id"}},
    {"tab_plano_contrato",
     {{"plc_codigo", "INTEGER", true},
      {"plc_descricao", "VARCHAR(500)", true},
      {"plc_homologacao", "VARCHAR(500)", false},
      {"plc_versao", "INTEGER", false},
      {"plc_tipo_contrato", "INTEGER", false}},
     {"plc_codigo"}},
};

// index name -> "table(column)"
const std::map<std::string, std::string> kIndices = {
    {"ix_cpfcnpj", "tab_pacotes(pac_cpfcnpj)"},     {"ix_rg", "tab_pacotes(pac_rg)"},
    {"ix_protocolo", "tab_pacotes(pac_protocolo)"}, {"ix_data_dig", "tab_pacotes(pac_data_dig)"},
    {"ix_data_env", "tab_pacotes(pac_data_env)"},   {"ix_ultimo_erro", "tab_pacotes(pac_ultimo_erro)"},
    {"ix_imei", "tab_pacotes(pac_imei)"},           {"ix_owner", "tab_pacotes(pac_owner)"},
    {"ix_par_pac", "tab_pacotes(par_codigo)"},      {"ix_pacote", "tab_acessos(pac_id)"},
    {"ix_acesso", "tab_acessos(ace_acesso)"},       {"ix_imei_acesso", "tab_acessos(ace_imei)"},
    {"ix_par_reg", "tab_regra(par_codigo)"},        {"ix_par_atu", "tab_atualizacao(par_codigo)"},
};

// The storage type a described type becomes in the database file.
std::string tipoArmazenado(const std::string& tipo) {
  // Only the engine's own type names need translating, because SQLite keeps the declared type text
  // of a column: VARCHAR(100) or TIMESTAMP comes back from table_info exactly as written, while
  // AUTOINC is reported as INTEGER.
  if (tipo == "AUTOINC") return "INTEGER";
  if (tipo == "MEMO") return "TEXT";
  return tipo;
}

// GoogleTest builds a new fixture object for each TEST_F, so every test has its own TempDir and
// session and no rows carry over through the members. The plain TEST on the statement texts does
// without it, as it needs no database.
class ScriptBanco : public ::testing::Test {
 protected:
  // Attaches the folder under the name that rodar uses. The list is deliberately not run here: the
  // test with older tables has to create them before the list sees the database.
  void SetUp() override {
    sessao.activate();
    sessao.attachDatabase("zaltor", pasta.path().string());
  }
  ResultSet rodar(const std::string& sql) { return sessao.execute("zaltor", sql); }
  void rodarLista() {
    // The vector starts with a leftover entry to prove that MontarScriptBanco replaces the
    // contents instead of appending. If the entry survived, the loop below would send it to the
    // engine as a statement.
    std::vector<std::string> script{"sobra de uma execução anterior"};
    MontarScriptBanco(script);
    for (const auto& comando : script) rodar(comando);
  }
  // NULL becomes a visible marker, so it cannot be mistaken for an empty string. A value that
  // holds something other than a string makes std::get throw, so integer columns have to go
  // through inteiro.
  std::string texto(const Value& v) { return isNull(v) ? "<NULL>" : std::get<std::string>(v); }
  std::int64_t inteiro(const Value& v) { return std::get<std::int64_t>(v); }

  // Every definition of tables and indexes, in a stable order.
  std::string definicoes() {
    // The sql column holds the full CREATE text, so an added or retyped column alters the result,
    // while row changes do not. SQLite stores NULL there for the indexes it makes itself for a
    // key, and texto turns that into its marker.
    std::string tudo;
    for (const auto& linha : rodar("SELECT type, name, sql FROM sqlite_master ORDER BY type, name").rows)
      tudo += texto(linha[0]) + " " + texto(linha[1]) + ": " + texto(linha[2]) + "\n";
    return tudo;
  }

  // Must be declared before sessao, whose initializer reads pasta.path(). Members are destroyed in
  // reverse order, so the session also goes away before the folder object does.
  TempDir pasta;
  LocalSession sessao{"sesScriptBanco", pasta.path().string()};
};

// Works on the statement texts alone. It pins the order as well as the wording, because the list
// is executed from front to back and a column or index statement needs its table to exist already.
TEST(ScriptBancoLista, TablesInOrderAndEveryStatementInOneOfTheFourForms) {
  const auto& comandos = ComandosScriptBanco();
  std::vector<std::string> criadas;
  // Group 1 is the table name. regex_match has to cover the whole text, and the dot does not match
  // a line break, so a CREATE statement must be one line ending in a semicolon.
  const std::regex tabela(R"(CREATE TABLE IF NOT EXISTS (\w+) \(.*\);)");
  // The type is one upper-case word with an optional length, such as INTEGER or VARCHAR(50). A NOT
  // NULL or DEFAULT clause after it would not match, so added columns stay nullable and rows that
  // already exist hold NULL in them.
  const std::regex coluna(R"(ALTER TABLE (\w+) ADD IF NOT EXISTS \w+ [A-Z]+(\(\d+\))?;)");
  // The same type pattern also accepts the word NULLABLE, which is how the statement that lifts a
  // NOT NULL from ace_acesso passes without a pattern of its own.
  const std::regex redefinicao(R"(ALTER TABLE (\w+) REDEFINE \w+ [A-Z]+(\(\d+\))?;)");
  // Allows exactly one column per index, in line with the table(column) form of kIndices. The
  // captured name is the table, not the index.
  const std::regex indice(R"(CREATE INDEX IF NOT EXISTS \w+ ON (\w+)\(\w+\);)");
  std::smatch m;
  for (const auto& c : comandos) {
    if (std::regex_match(c, m, tabela)) {
      criadas.push_back(m[1]);
      // A table statement keeps its key clause, except the configuration table, which has none.
      if (m[1] != "tab_config_sistema") {
        // The first parenthesis closes the key's column list and the last one the table, as in
        // "PRIMARY KEY (reg_codigo,tel_codigo) COMPRESS NONE);".
        EXPECT_NE(c.find(") COMPRESS NONE);"), std::string::npos) << c;
      }
      continue;
    }
    // Evaluation stops at the first pattern that matches, so m still holds that pattern's captures
    // below. All three put the table name in group 1, which lets one comparison serve them all.
    const bool conhecida =
        std::regex_match(c, m, coluna) || std::regex_match(c, m, redefinicao) || std::regex_match(c, m, indice);
    // Has to be an ASSERT: after a failed match m has no captures, and the ownership check below
    // would compare an empty name.
    ASSERT_TRUE(conhecida) << c;
    // Guards the call to back(), which is undefined on an empty vector. It fails when the list
    // opens with something other than a CREATE TABLE.
    ASSERT_FALSE(criadas.empty()) << c;
    // Holds because criadas ends with the most recently created table. For example, ix_par_reg on
    // tab_regra must come after tab_regra is created and before tab_regra_tela is.
    EXPECT_EQ(m[1], criadas.back()) << "a statement stands with its own table: " << c;
  }
  EXPECT_EQ(criadas, TabelasScriptBanco());
  // Stops the test before the loop below indexes criadas by the positions of kTabelas, which would
  // read past the end if the list had created fewer tables.
  ASSERT_EQ(criadas.size(), 22u);
  for (std::size_t i = 0; i < kTabelas.size(); ++i) EXPECT_EQ(criadas[i], kTabelas[i].nome);

  // The forms as the station's engine has always been given them.
  auto posicao = [&](const std::string& c) {
    // Gives the zero-based place of the exact text. An absent statement gives comandos.size(),
    // which is why the presence check below is a less-than against the size.
    return std::find(comandos.begin(), comandos.end(), c) - comandos.begin();
  };
  // One sample for each form, plus the NULLABLE variant, compared character for character. The
  // patterns above would let a changed length or column name through; these literals do not.
  for (const char* literal : {"CREATE TABLE IF NOT EXISTS tab_regra_tela (reg_codigo INTEGER, tel_codigo INTEGER, "
                              "PRIMARY KEY (reg_codigo,tel_codigo) COMPRESS NONE);",
                              "ALTER TABLE tab_grupos ADD IF NOT EXISTS gru_tipo_conexao VARCHAR(50);",
                              "ALTER TABLE tab_pacotes REDEFINE pac_codigo_auxiliar VARCHAR(250);",
                              "ALTER TABLE tab_acessos REDEFINE ace_acesso NULLABLE;",
                              "CREATE INDEX IF NOT EXISTS ix_par_reg ON tab_regra(par_codigo);"})
    EXPECT_LT(posicao(literal), static_cast<long>(comandos.size())) << literal;
  // Each redefinition right after the column it changes; the two are the only ones.
  EXPECT_EQ(posicao("ALTER TABLE tab_pacotes REDEFINE pac_codigo_auxiliar VARCHAR(250);"),
            posicao("ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_codigo_auxiliar INTEGER;") + 1);
  // Together with the check before it, this fixes three neighbours: if the INTEGER column is added
  // at position k, the change to VARCHAR(250) is at k+1 and pac_insp_online at k+2.
  EXPECT_EQ(posicao("ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_insp_online INTEGER;"),
            posicao("ALTER TABLE tab_pacotes REDEFINE pac_codigo_auxiliar VARCHAR(250);") + 1);
  // The neighbour pinned here adds ace_imei, while the redefinition itself concerns ace_acesso.
  EXPECT_EQ(posicao("ALTER TABLE tab_acessos REDEFINE ace_acesso NULLABLE;"),
            posicao("ALTER TABLE tab_acessos ADD IF NOT EXISTS ace_imei VARCHAR(100);") + 1);
  // Both redefinitions are named above, so a third one anywhere in the list fails here and must be
  // added to this test on purpose.
  EXPECT_EQ(std::count_if(comandos.begin(), comandos.end(),
                          [](const std::string& c) { return c.find(" REDEFINE ") != std::string::npos; }),
            2);
}

// Compares in both directions: equal column counts and equal index maps make an extra column or
// index fail just as a missing one does.
TEST_F(ScriptBanco, NewFolderGetsEveryTableColumnKeyAndIndex) {
  rodarLista();

  // Counts what the file holds rather than what the list names. The name filter keeps out SQLite's
  // own tables, whose names begin with sqlite_.
  const auto tabelas = rodar("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'tab_%' ORDER BY name");
  EXPECT_EQ(tabelas.rows.size(), 22u);

  for (const auto& esperada : kTabelas) {
    SCOPED_TRACE(esperada.nome);
    // Each result row describes one column in table order. The fields read below are 1 for the
    // name, 2 for the declared type, 3 for the not-null flag and 5 for the place in the primary
    // key.
    const auto info = rodar(std::string("PRAGMA table_info(") + esperada.nome + ")");
    // Must stop the test on a mismatch, since the loop reads info.rows by the index of the
    // expected column.
    ASSERT_EQ(info.rows.size(), esperada.colunas.size());
    // Pairs of key rank and column name. SQLite reports the rank from 1 upwards, and 0 for a
    // column outside the key.
    std::vector<std::pair<std::int64_t, std::string>> chave;
    for (std::size_t i = 0; i < esperada.colunas.size(); ++i) {
      const auto& linha = info.rows[i];
      const auto& coluna = esperada.colunas[i];
      EXPECT_EQ(texto(linha[1]), coluna.nome);
      EXPECT_EQ(texto(linha[2]), tipoArmazenado(coluna.tipo)) << coluna.nome;
      // An integer key column is never NULL in SQLite, whatever its declaration says.
      const bool chaveInteira = inteiro(linha[5]) > 0 && esperada.chave.size() == 1 && texto(linha[2]) == "INTEGER";
      // doc_codigo in tab_documentos is skipped, being the only key column and an INTEGER. Both
      // columns of tab_regra_tela and the VARCHAR key of tab_log_offline are still compared,
      // because SQLite does not force those to be non-null.
      if (!chaveInteira) {
        EXPECT_EQ(inteiro(linha[3]) != 0, coluna.naoNulo) << coluna.nome;
      }
      if (inteiro(linha[5]) > 0) chave.emplace_back(inteiro(linha[5]), texto(linha[1]));
    }
    // Rows arrive in table order, but the key has an order of its own. Sorting by rank makes the
    // comparison hold even if a key lists its columns differently from the table; tab_regra_tela
    // gives ranks 1 and 2.
    std::sort(chave.begin(), chave.end());
    std::vector<std::string> colunasChave;
    for (const auto& [ordem, nome] : chave) colunasChave.push_back(nome);
    EXPECT_EQ(colunasChave, std::vector<std::string>(esperada.chave.begin(), esperada.chave.end()));
  }

  std::map<std::string, std::string> indices;
  // The ix prefix leaves out the automatic indexes behind text and multi-column keys, which SQLite
  // names sqlite_autoindex_ and which kIndices does not list.
  for (const auto& linha :
       rodar("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix_%'").rows) {
    const auto colunas = rodar("PRAGMA index_info(" + texto(linha[0]) + ")");
    // Needed before rows[0] is read below, and it also rejects an index that spans several
    // columns. Field 2 of index_info is the column name.
    ASSERT_EQ(colunas.rows.size(), 1u) << texto(linha[0]);
    // Builds the same form as kIndices, for example ix_rg giving tab_pacotes(pac_rg), so one map
    // comparison finds missing, extra and misplaced indexes.
    indices[texto(linha[0])] = texto(linha[1]) + "(" + texto(colunas.rows[0][2]) + ")";
  }
  EXPECT_EQ(indices, kIndices);

  // The AUTOINC keys number new rows themselves.
  EXPECT_EQ(rodar("INSERT INTO tab_pacotes (pac_owner) VALUES ('ESTACAO')").lastInsertId, 1);
  // Gives 1 although tab_pacotes has just handed out its own 1: each table counts for itself.
  EXPECT_EQ(rodar("INSERT INTO tab_contrato (con_tipo) VALUES (1)").lastInsertId, 1);
}

// Rows go in between the two runs, so the test also notices a second run that rebuilds a table
// with the right definition but loses or converts its contents.
TEST_F(ScriptBanco, RunningTheListAgainChangesNothing) {
  rodarLista();
  // The value abc fits only the redefined text column. On the second run the list again asks for
  // pac_codigo_auxiliar as INTEGER and then redefines it; the first must be skipped and the second
  // must leave the value alone.
  rodar("INSERT INTO tab_pacotes (pac_owner, pac_status, pac_codigo_auxiliar) VALUES ('ESTACAO', 2, 'abc')");
  // Accepted only because the list made ace_acesso nullable. The row has to survive a repeat of
  // that redefinition with its NULL intact.
  rodar("INSERT INTO tab_acessos (pac_id, ace_acesso) VALUES (1, NULL)");
  rodar("INSERT INTO tab_config_sistema (con_scaner, con_servidor) VALUES ('Nenhum (Rede)', True)");
  // Taken after the inserts and directly before the second run, so the list is the only thing that
  // can make the two texts differ.
  const std::string antes = definicoes();

  rodarLista();
  EXPECT_EQ(definicoes(), antes);
  EXPECT_EQ(inteiro(rodar("SELECT COUNT(*) FROM tab_pacotes").rows[0][0]), 1);
  EXPECT_EQ(texto(rodar("SELECT pac_codigo_auxiliar FROM tab_pacotes").rows[0][0]), "abc");
  EXPECT_EQ(inteiro(rodar("SELECT COUNT(*) FROM tab_acessos WHERE ace_acesso IS NULL").rows[0][0]), 1);
  EXPECT_EQ(inteiro(rodar("SELECT COUNT(*) FROM tab_config_sistema").rows[0][0]), 1);
}

// CREATE TABLE IF NOT EXISTS passes over the three tables made here, so their missing columns can
// come only from the ALTER statements.
TEST_F(ScriptBanco, OlderDatabaseGainsLaterColumnsAndKeepsItsRows) {
  // Tables as an older program left them: only their first columns, the auxiliary code still an
  // INTEGER, every phone line required.
  rodar(
      "CREATE TABLE tab_pacotes (pac_id AUTOINC NOT NULL, pac_owner VARCHAR(100), pac_status INTEGER, "
      "pac_tipo VARCHAR(100), pac_data_dig TIMESTAMP, pac_usuario VARCHAR(100), pac_pdv VARCHAR(100), "
      "pac_codigo_auxiliar INTEGER, PRIMARY KEY (pac_id))");
  // The NOT NULL on ace_acesso is the point of this table: the list must lift it while keeping the
  // row, which the NULL insert near the end proves.
  rodar(
      "CREATE TABLE tab_acessos (ace_id AUTOINC NOT NULL, pac_id INTEGER NOT NULL, "
      "ace_acesso VARCHAR(100) NOT NULL, PRIMARY KEY (ace_id))");
  rodar(
      "CREATE TABLE tab_parametros (par_codigo INTEGER, par_nome VARCHAR(100), par_destpac VARCHAR(500), "
      "par_versaoexe VARCHAR(500), par_versaoreg VARCHAR(500), PRIMARY KEY (par_codigo))");
  // Leaves out pac_id, so the engine assigns 1, the number the phone line row below refers to. The
  // auxiliary code goes in as a number and is expected back as the text 4711.
  rodar(
      "INSERT INTO tab_pacotes (pac_owner, pac_status, pac_data_dig, pac_pdv, pac_codigo_auxiliar) "
      "VALUES ('ESTACAO', 2, '2009-01-31 10:20:30', 'PDV1', 4711)");
  rodar("INSERT INTO tab_acessos (pac_id, ace_acesso) VALUES (1, '11999990000')");
  // Has no column list, so it works only while the table has exactly these five columns; it must
  // stay ahead of rodarLista, which adds more.
  rodar("INSERT INTO tab_parametros VALUES (1, 'CLIENTE', 'a', 'b', 'c')");

  rodarLista();

  auto pacote = rodar(
      "SELECT pac_id, pac_owner, pac_status, pac_data_dig, pac_pdv, pac_codigo_auxiliar, pac_cpfcnpj, "
      "pac_arquivo, pac_tentativas, pac_processamento_online, pac_tipo_infpdv, pac_recusado, pac_envio_estacao, "
      "pac_envio_desde FROM tab_pacotes");
  // Exactly one row shows that changing the column type neither dropped nor doubled the package;
  // it also guards the access to rows[0].
  ASSERT_EQ(pacote.rows.size(), 1u);
  const auto& p = pacote.rows[0];
  // The id must stay 1 through the type change, because the row in tab_acessos points to it by
  // number.
  EXPECT_EQ(inteiro(p[0]), 1);
  EXPECT_EQ(texto(p[1]), "ESTACAO");
  EXPECT_EQ(inteiro(p[2]), 2);
  EXPECT_EQ(texto(p[3]), "2009-01-31 10:20:30");
  EXPECT_EQ(texto(p[4]), "PDV1");
  EXPECT_EQ(texto(p[5]), "4711");  // now a text column, value kept
  // Checks the reported column type as well as the value, so callers that choose by kind also see
  // a text field.
  EXPECT_EQ(pacote.columns[5].kind, FieldKind::String);
  // Later columns start empty: an old row is neither set aside nor claimed by a send.
  for (int i = 6; i <= 13; ++i) EXPECT_TRUE(isNull(p[i])) << pacote.columns[i].name;

  EXPECT_EQ(texto(rodar("SELECT ace_acesso FROM tab_acessos").rows[0][0]), "11999990000");
  rodar("INSERT INTO tab_acessos (pac_id, ace_acesso) VALUES (1, NULL)");  // nullable now

  // par_oracle and par_kodakss500 are both absent from the older table; the second is the last
  // expected column, so the additions are checked right to the end.
  auto parametros = rodar("SELECT par_nome, par_oracle, par_kodakss500 FROM tab_parametros");
  EXPECT_EQ(texto(parametros.rows[0][0]), "CLIENTE");
  EXPECT_TRUE(isNull(parametros.rows[0][1]));
  EXPECT_TRUE(isNull(parametros.rows[0][2]));

  // The package counter goes on after the rows that were there.
  EXPECT_EQ(rodar("INSERT INTO tab_pacotes (pac_owner) VALUES ('ESTACAO')").lastInsertId, 2);
  // Three of these tables were made by hand above; the list has to supply the other 19 in the same
  // run.
  EXPECT_EQ(rodar("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'tab_%'").rows.size(), 22u);
}

TEST_F(ScriptBanco, StartUpResetsLeaveClientReservationsAndRestartTheCounter) {
  rodarLista();
  // The explicit 0 puts the server's row below the numbers the counter hands out, so the five
  // client rows that follow get 1 to 5.
  rodar("INSERT INTO tab_reserva (res_id, res_computador, res_status) VALUES (0, 'SERVIDOR', 0)");
  for (int i = 0; i < 5; ++i) rodar("INSERT INTO tab_reserva (res_computador, res_status) VALUES ('CLIENTE', 0)");
  // Leaves rows 0 and 1 while the counter still stands at 5, since deleting rows does not turn an
  // AUTOINC counter back. This gap is what the counter reset has to close.
  rodar("DELETE FROM tab_reserva WHERE res_id > 1");
  rodar("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (2, 1, 'ESTACAO')");

  // The server's reservation goes first, then the scanned pages, and the counter is reset last,
  // when only the rows that stay are left in tab_reserva.
  for (const auto& reset : {kSqlExcluirReservaServidor, kSqlEsvaziarPaginas, kSqlReiniciarContadorReserva}) {
    rodar(reset);
    rodar(reset);  // a second start finds nothing more to do
  }
  // Of rows 0 and 1 only the client's row 1 may remain, which shows that the reset removes the
  // server's reservation without emptying the table.
  const auto reservas = rodar("SELECT res_id FROM tab_reserva ORDER BY res_id");
  ASSERT_EQ(reservas.rows.size(), 1u);
  EXPECT_EQ(inteiro(reservas.rows[0][0]), 1);
  EXPECT_EQ(inteiro(rodar("SELECT COUNT(*) FROM tab_documentos_digitalizados").rows[0][0]), 0);
  // The counter goes on from the last used value 1, not from the 5 it had reached.
  EXPECT_EQ(rodar("INSERT INTO tab_reserva (res_computador) VALUES ('CLIENTE')").lastInsertId, 2);
}

}  // namespace
