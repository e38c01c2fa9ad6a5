#pragma once
// The statement kept in "config.bkp": the station configuration row as one INSERT INTO
// tab_config_sistema with literal values, and the check a restore makes before replaying it.
#include <optional>
#include <string>

// The row as its field texts give it. Flags are "True"/"False", or nothing for NULL.
struct LinhaConfiguracao {
  std::string Scaner;
  std::optional<bool> ScanerRede;
  std::optional<bool> Servidor;
  std::optional<bool> AguardarEnvio;
  std::optional<bool> EnvioAgendado;
  std::string ServidorHost;
  std::optional<bool> ModoFTP;
  std::optional<bool> Servico;
  std::string CaminhoFTP;
};

// "INSERT INTO tab_config_sistema (con_scaner,...,con_caminho_ftp) VALUES ('...',True,...)":
// texts quoted with inner quotes doubled, flags as True or False, a NULL flag as NULL (a row from
// before a column existed keeps its NULL when it comes back).
std::string BackupConfiguracao(const LinhaConfiguracao& Linha);

// True only for one INSERT INTO tab_config_sistema whose column list names columns of that table
// (each at most once) and whose values are as many literals: quoted texts, True, False or NULL.
// Anything else (another statement, a second statement, expressions, sub-selects) is refused.
bool RestauracaoConfiguracaoValida(const std::string& SQL);
