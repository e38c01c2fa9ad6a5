/*
 * Holds the database schema as two constant lists, the statements that build it and the names of
 * its tables, and hands them out without running anything. A caller either reads the statements in
 * place or has them copied into a vector of its own; in both cases they must run from first to
 * last. Within a table's block the CREATE TABLE comes first, then the added columns, then the
 * indexes, because an index may name a column that only an earlier ALTER adds, as ix_par_pac does
 * with par_codigo. Both lists stay unchanged once initialised, so concurrent readers need no lock.
 */
#include "database/script_banco.h"

namespace {

// Written out statement by statement on purpose: the order is part of the schema's history (a
// column is added before it is redefined), and every line must stay repeatable.
const std::vector<std::string> kComandos = {
    // tab_pacotes: one package, one capture for one customer request.
    "CREATE TABLE IF NOT EXISTS tab_pacotes (pac_id AUTOINC NOT NULL, pac_owner VARCHAR(100), pac_status INTEGER, "
    "pac_tipo VARCHAR(100), pac_data_dig TIMESTAMP, pac_usuario VARCHAR(100), PRIMARY KEY (pac_id) COMPRESS NONE);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_pdv VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_cpfcnpj VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_rg VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_arquivo BLOB;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_md5 VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_arquivos VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_data_env TIMESTAMP;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_protocolo VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_tentativas INTEGER;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_ultimo_erro VARCHAR(250);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_versao VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_adicional INTEGER;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_ad_protocolo INTEGER;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_ad_acesso VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_imei VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_selecao VARCHAR(250);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS par_codigo INTEGER;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_codigo_auxiliar INTEGER;",
    "ALTER TABLE tab_pacotes REDEFINE pac_codigo_auxiliar VARCHAR(250);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_insp_online INTEGER;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_processamento_online BOOLEAN;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_tipo_infpdv INTEGER;",
    // Set aside after a refusal that sending it again cannot change; no longer resent.
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_recusado BOOLEAN;",
    // The station sending the package now and since when (the database server's clock).
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_envio_estacao VARCHAR(100);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_envio_desde TIMESTAMP;",
    "CREATE INDEX IF NOT EXISTS ix_cpfcnpj ON tab_pacotes(pac_cpfcnpj);",
    "CREATE INDEX IF NOT EXISTS ix_rg ON tab_pacotes(pac_rg);",
    "CREATE INDEX IF NOT EXISTS ix_protocolo ON tab_pacotes(pac_protocolo);",
    "CREATE INDEX IF NOT EXISTS ix_data_dig ON tab_pacotes(pac_data_dig);",
    "CREATE INDEX IF NOT EXISTS ix_data_env ON tab_pacotes(pac_data_env);",
    "CREATE INDEX IF NOT EXISTS ix_ultimo_erro ON tab_pacotes(pac_ultimo_erro);",
    "CREATE INDEX IF NOT EXISTS ix_imei ON tab_pacotes(pac_imei);",
    "CREATE INDEX IF NOT EXISTS ix_owner ON tab_pacotes(pac_owner);",
    "CREATE INDEX IF NOT EXISTS ix_par_pac ON tab_pacotes(par_codigo);",

    // tab_acessos: the phone lines of a package.
    "CREATE TABLE IF NOT EXISTS tab_acessos (ace_id AUTOINC NOT NULL, pac_id INTEGER NOT NULL, "
    "ace_acesso VARCHAR(100) NOT NULL, PRIMARY KEY (ace_id) COMPRESS NONE);",
    "ALTER TABLE tab_acessos ADD IF NOT EXISTS ace_imei VARCHAR(100);",
    "ALTER TABLE tab_acessos REDEFINE ace_acesso NULLABLE;",
    "CREATE INDEX IF NOT EXISTS ix_pacote ON tab_acessos(pac_id);",
    "CREATE INDEX IF NOT EXISTS ix_acesso ON tab_acessos(ace_acesso);",
    "CREATE INDEX IF NOT EXISTS ix_imei_acesso ON tab_acessos(ace_imei);",

    // tab_reserva: scanner reservations of a scan server; row 0 is the server's presence.
    "CREATE TABLE IF NOT EXISTS tab_reserva (res_id AUTOINC NOT NULL, res_usuario VARCHAR(100), "
    "res_computador VARCHAR(100), res_hora TIMESTAMP, res_status INTEGER, res_versaoexe INTEGER, "
    "res_statusbkp VARCHAR(100), PRIMARY KEY (res_id) COMPRESS NONE);",

    // Rule tables, filled only by the rules script.
    "CREATE TABLE IF NOT EXISTS tab_documentos (doc_codigo INTEGER, doc_titulo VARCHAR(200), "
    "doc_maximopagina INTEGER, PRIMARY KEY (doc_codigo) COMPRESS NONE);",

    "CREATE TABLE IF NOT EXISTS tab_grupos (gru_codigo INTEGER, gru_titulo VARCHAR(200), gru_quadrante INTEGER, "
    "gru_tipo VARCHAR(200), PRIMARY KEY (gru_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_grupos ADD IF NOT EXISTS gru_tipo_conexao VARCHAR(50);",
    "ALTER TABLE tab_grupos ADD IF NOT EXISTS gru_label_consulta_oracle VARCHAR(250);",
    "ALTER TABLE tab_grupos ADD IF NOT EXISTS gru_consulta_oracle INTEGER;",

    "CREATE TABLE IF NOT EXISTS tab_grupo_opcao (gro_codigo INTEGER, gru_codigo INTEGER, opc_codigo INTEGER, "
    "PRIMARY KEY (gro_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_grupo_opcao ADD IF NOT EXISTS opc_ordem INTEGER;",

    "CREATE TABLE IF NOT EXISTS tab_opcao_acao (opa_codigo INTEGER, opc_codigo INTEGER, opa_acao INTEGER, "
    "opa_tela_destino INTEGER, opa_menssagem VARCHAR(200), opa_codigo_opcao INTEGER, "
    "PRIMARY KEY (opa_codigo) COMPRESS NONE);",

    "CREATE TABLE IF NOT EXISTS tab_opcao_documento (opd_codigo INTEGER, doc_codigo INTEGER, opc_codigo INTEGER, "
    "opd_acao INTEGER, opd_resolucaodpi INTEGER, opd_tipo INTEGER, PRIMARY KEY (opd_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_extencao VARCHAR(50);",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_qualidadejpeg INTEGER;",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_compressao INTEGER;",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_obrigatoriedade BOOLEAN;",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_areautil_sensibilidade INTEGER;",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_areautil_intensidader INTEGER;",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_areautil_intensidadeg INTEGER;",
    "ALTER TABLE tab_opcao_documento ADD IF NOT EXISTS opd_areautil_intensidadeb INTEGER;",

    "CREATE TABLE IF NOT EXISTS tab_opcoes (opc_codigo INTEGER, opc_titulo VARCHAR(200), "
    "opc_tipo_operacao VARCHAR(50), opc_tipo_pessoa VARCHAR(50), opc_qtd_max_acesso INTEGER, "
    "PRIMARY KEY (opc_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_tipo_canal VARCHAR(50);",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_acesso INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_cpfcnpj INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_codpromocao INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_tipo_mix VARCHAR(200);",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_protocolo INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_pdv_dig INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_pdv_com INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_rg INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_etapa INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_acao_marketing INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_exige_acesso2 INTEGER;",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_label_comp_acesso VARCHAR(200);",
    "ALTER TABLE tab_opcoes ADD IF NOT EXISTS opc_label_comp_acesso2 VARCHAR(200);",

    "CREATE TABLE IF NOT EXISTS tab_telas (tel_codigo INTEGER, tel_titulo VARCHAR(200), tel_instrucoes MEMO, "
    "tel_linkzlt VARCHAR(200), PRIMARY KEY (tel_codigo) COMPRESS NONE);",

    "CREATE TABLE IF NOT EXISTS tab_tela_grupo (teg_codigo INTEGER, tel_codigo INTEGER, gru_codigo INTEGER, "
    "PRIMARY KEY (teg_codigo) COMPRESS NONE);",

    // tab_log_offline: per operator, the data of the last on-line login.
    "CREATE TABLE IF NOT EXISTS tab_log_offline (off_usuario VARCHAR(200), off_codigo VARCHAR(200), "
    "PRIMARY KEY (off_usuario) COMPRESS NONE);",
    "ALTER TABLE tab_log_offline ADD IF NOT EXISTS off_codigo_pdv VARCHAR(200);",
    "ALTER TABLE tab_log_offline ADD IF NOT EXISTS off_nome_pdv VARCHAR(200);",
    "ALTER TABLE tab_log_offline ADD IF NOT EXISTS off_tipo_inf_pdv INTEGER;",

    // tab_config_sistema: the station configuration, one row and no key.
    "CREATE TABLE IF NOT EXISTS tab_config_sistema (con_scaner VARCHAR(200), con_scaner_rede BOOLEAN, "
    "con_servidor BOOLEAN, con_envio_agendado BOOLEAN, con_servidor_host VARCHAR(200), con_modo_ftp BOOLEAN, "
    "con_servico BOOLEAN);",
    "ALTER TABLE tab_config_sistema ADD IF NOT EXISTS con_caminho_ftp VARCHAR(200);",
    "ALTER TABLE tab_config_sistema ADD IF NOT EXISTS con_aguardar_envio BOOLEAN;",

    "CREATE TABLE IF NOT EXISTS tab_grupo_acao (gra_codigo INTEGER, aco_codigo INTEGER, gru_codigo INTEGER, "
    "gra_tela_destino INTEGER, PRIMARY KEY (gra_codigo) COMPRESS NONE);",

    "CREATE TABLE IF NOT EXISTS tab_regra (reg_codigo INTEGER, reg_versao INTEGER, reg_release INTEGER, "
    "reg_build INTEGER, PRIMARY KEY (reg_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_regra ADD IF NOT EXISTS reg_tela_ini INTEGER;",
    "ALTER TABLE tab_regra ADD IF NOT EXISTS par_codigo INTEGER;",
    "CREATE INDEX IF NOT EXISTS ix_par_reg ON tab_regra(par_codigo);",

    "CREATE TABLE IF NOT EXISTS tab_regra_tela (reg_codigo INTEGER, tel_codigo INTEGER, "
    "PRIMARY KEY (reg_codigo,tel_codigo) COMPRESS NONE);",

    // tab_parametros: the one parameter row, written by the first two lines of the rules script.
    "CREATE TABLE IF NOT EXISTS tab_parametros (par_codigo INTEGER, par_nome VARCHAR(100), "
    "par_destpac VARCHAR(500), par_versaoexe VARCHAR(500), par_versaoreg VARCHAR(500), "
    "PRIMARY KEY (par_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_camupdexe VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_camupdreg VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_oracle VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_frmr INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_frmg INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_frmb INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_infr INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_infg INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_infb INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_ddd VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_timeout_reserva INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_timeout_novocli INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_imprimir BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_autoconfig BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_servidor BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_modoftp BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_servico BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_imei BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_caption_msisdn VARCHAR(100);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_dominio_ca VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_url_ca VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_ambiente VARCHAR(100);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_docdig_ordem INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_tamanho_pacote INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_tipo_ca INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_msg_msisdn VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_url_client_web VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_url_browser VARCHAR(500);",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_inspecao_online BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_visualiza_web BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_processamento_online BOOLEAN;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_valida_pdv INTEGER;",
    "ALTER TABLE tab_parametros ADD IF NOT EXISTS par_kodakss500 BOOLEAN;",

    // tab_documentos_digitalizados: pages captured for the package being assembled, per station.
    "CREATE TABLE IF NOT EXISTS tab_documentos_digitalizados (doc_codigo INTEGER, dod_pagina INTEGER, "
    "dod_owner VARCHAR(100), dod_arquivo BLOB, dod_extencao VARCHAR(50), "
    "PRIMARY KEY (doc_codigo,dod_pagina,dod_owner) COMPRESS NONE);",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_digitalizar BOOLEAN;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_resolucao INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_tipo INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_qualidadejpeg INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_compressao INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_sensibilidade INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_intensidader INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_intensidadeg INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_intensidadeb INTEGER;",
    "ALTER TABLE tab_documentos_digitalizados ADD IF NOT EXISTS dod_ordem INTEGER;",

    // tab_atualizacao: update archives a server keeps for its clients.
    "CREATE TABLE IF NOT EXISTS tab_atualizacao (atu_codigo INTEGER, atu_versao INTEGER, atu_arquivo BLOB, "
    "PRIMARY KEY (atu_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_atualizacao ADD IF NOT EXISTS par_codigo INTEGER;",
    "CREATE INDEX IF NOT EXISTS ix_par_atu ON tab_atualizacao(par_codigo);",

    "CREATE TABLE IF NOT EXISTS tab_acao_marketing (amk_pacote INTEGER, amk_consulta_oracle INTEGER, "
    "amk_codigo INTEGER, PRIMARY KEY (amk_pacote,amk_consulta_oracle,amk_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_acao_marketing ADD IF NOT EXISTS amk_codigo_promocional VARCHAR(255);",

    // tab_contrato: contract scripts waiting for upload.
    "CREATE TABLE IF NOT EXISTS tab_contrato (con_id AUTOINC NOT NULL, con_tipo INTEGER, "
    "con_cpfcnpj VARCHAR(100), con_arquivo BLOB, PRIMARY KEY (con_id) COMPRESS NONE);",

    // tab_plano_contrato: service plans, filled by statements the query service returns.
    "CREATE TABLE IF NOT EXISTS tab_plano_contrato (plc_codigo INTEGER NOT NULL, "
    "plc_descricao VARCHAR(500) NOT NULL, plc_homologacao VARCHAR(500), plc_versao INTEGER, "
    "PRIMARY KEY (plc_codigo) COMPRESS NONE);",
    "ALTER TABLE tab_plano_contrato ADD IF NOT EXISTS plc_tipo_contrato INTEGER;",
};

// The 22 tables that kComandos creates, in the order of their CREATE TABLE statements and in the
// same lower-case spelling. Nothing derives this list from the statements or compares the two, so
// a table added to, renamed in or dropped from kComandos has to be changed here by hand as well.
// Added columns and indexes need no entry. Of these tables, tab_pacotes, tab_acessos, tab_reserva
// and tab_contrato have an AUTOINC key; the others take their key values from whoever writes the
// row, except tab_config_sistema, which has no key.
const std::vector<std::string> kTabelas = {
    "tab_pacotes",        "tab_acessos",         "tab_reserva",
    "tab_documentos",     "tab_grupos",          "tab_grupo_opcao",
    "tab_opcao_acao",     "tab_opcao_documento", "tab_opcoes",
    "tab_telas",          "tab_tela_grupo",      "tab_log_offline",
    "tab_config_sistema", "tab_grupo_acao",      "tab_regra",
    "tab_regra_tela",     "tab_parametros",      "tab_documentos_digitalizados",
    "tab_atualizacao",    "tab_acao_marketing",  "tab_contrato",
    "tab_plano_contrato",
};

}  // namespace

// Returns the list itself, not a copy; the reference stays good until the program's static objects
// are destroyed. The list is built during static initialisation, so the initialiser of a global in
// another source file must not call this: it could run before the list exists. Each element is one
// whole statement with its closing semicolon, even where the source spreads it over several
// literals. The compiler joins neighbouring literals, so the comma after each statement is what
// separates elements; without it two statements would merge into one string and the list would be
// one element shorter.
const std::vector<std::string>& ComandosScriptBanco() { return kComandos; }

// Gives the caller its own copy of the statements, to extend or change without touching the shared
// list. Whatever Script held before is lost. The statements suit a new database and an existing
// one alike: on a new one, pac_codigo_auxiliar is added as INTEGER and then redefined as
// VARCHAR(250); on a later run the ADD finds the column and is skipped, while the REDEFINE, which
// has no IF NOT EXISTS, is issued again with the same type. A REDEFINE added later must therefore
// also bear being repeated, and must follow the ADD of its column.
void MontarScriptBanco(std::vector<std::string>& Script) {
  // Makes the call repeatable: a vector passed in twice ends with one set of statements, where
  // appending alone would leave two. For example, a Script holding 3 old strings drops to 0 here
  // and ends with exactly kComandos.size() elements. The old content goes before the copy starts,
  // so if the copy runs out of memory and throws, the caller does not get its previous statements
  // back. The vector keeps its capacity, which lets a refill of the same size reuse the buffer.
  Script.clear();
  // Copies the strings in list order, which is the order they have to run in: sorting or grouping
  // them afterwards, say all indexes first, would put CREATE INDEX ix_imei_acesso ahead of the
  // ALTER that adds ace_imei. The blocks of different tables do not depend on each other, since no
  // statement declares a foreign key and each index covers columns of its own table. The length of
  // the range is known beforehand, so the vector grows at most once.
  Script.insert(Script.end(), kComandos.begin(), kComandos.end());
}

// Returns the shared list by reference, with the same lifetime and the same limit on use during
// static initialisation as ComandosScriptBanco. The names are bare, without quotes, semicolon or
// database prefix, so a caller that builds SQL from them adds what its statement needs. A name
// here says that the script creates the table, not that a given database already has it: before
// the script has run, a table may still be absent. The engine's own tables, such as the
// sqlite_sequence that renumerar updates, are not listed, and no name occurs twice.
const std::vector<std::string>& TabelasScriptBanco() { return kTabelas; }
