// The statement of "config.bkp" and the check a restore makes before replaying one.
#include "shell/config_backup.h"

#include <gtest/gtest.h>

TEST(BackupConfiguracao, StatementLayout) {
  LinhaConfiguracao l;
  l.Scaner = "Scanner d'Ouro";
  l.ScanerRede = false;
  l.Servidor = true;
  // An unset flag has to reach the statement as NULL, not as False, so that a restore brings it
  // back as still unset.
  l.AguardarEnvio = std::nullopt;
  l.EnvioAgendado = false;
  l.ServidorHost = "ESTACAO1";
  l.ModoFTP = true;
  l.Servico = false;
  l.CaminhoFTP = "/var/lib/Zaltor/FTP/";
  const std::string sql = BackupConfiguracao(l);
  // Values follow the order of the column list. The apostrophe is doubled, so Scanner d'Ouro is
  // written as 'Scanner d''Ouro'; a single one would end the text after the d. Flags are bare
  // words without quotes.
  EXPECT_EQ(sql,
            "INSERT INTO tab_config_sistema (con_scaner,con_scaner_rede,con_servidor,con_aguardar_envio,"
            "con_envio_agendado,con_servidor_host,con_modo_ftp,con_servico,con_caminho_ftp) VALUES "
            "('Scanner d''Ouro',False,True,NULL,False,'ESTACAO1',True,False,'/var/lib/Zaltor/FTP/')");
  // Writer and check must agree: a statement the check refused could never be restored.
  EXPECT_TRUE(RestauracaoConfiguracaoValida(sql));
}

TEST(BackupConfiguracao, RestoreAcceptsOnlyOneInsertOfLiterals) {
  const std::string cabeca = "INSERT INTO tab_config_sistema (con_scaner,con_servidor) VALUES ";
  struct Caso {
    std::string sql;
    bool valida;
  };
  // The valid rows allow either letter case, extra blanks, NULL and one closing semicolon. Each
  // invalid row breaks one rule, such as a repeated column, a column of another table or an
  // expression like 1+1.
  const Caso casos[] = {
      {cabeca + "('x',True)", true},
      {"insert into TAB_CONFIG_SISTEMA ( con_scaner , con_servidor ) values ( 'a''b' , false ) ;  ", true},
      {cabeca + "('x',NULL)", true},
      {cabeca + "('x',True); DELETE FROM tab_pacotes", false},
      {cabeca + "('x',True);;", false},
      {cabeca + "('x')", false},  // fewer values than columns
      {cabeca + "('x',True,False)", false},
      {cabeca + "('x',1+1)", false},
      {cabeca + "((SELECT off_codigo FROM tab_log_offline),True)", false},
      {cabeca + "('x,True)", false},  // unterminated text
      {"INSERT INTO tab_config_sistema (con_scaner,con_scaner) VALUES ('x','y')", false},
      {"INSERT INTO tab_config_sistema (off_codigo) VALUES ('x')", false},
      {"INSERT INTO tab_log_offline (con_scaner) VALUES ('x')", false},
      {"DELETE FROM tab_config_sistema", false},
      {"DROP TABLE tab_pacotes", false},
      {"", false},
      {"\x8f\x12garbage", false},
  };
  for (const auto& c : casos) EXPECT_EQ(RestauracaoConfiguracaoValida(c.sql), c.valida) << c.sql;
}
