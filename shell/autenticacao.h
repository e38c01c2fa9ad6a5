#pragma once
// The operator login: who is working at this station and for which point of sale. The tray icon's
// click is the way in; Autenticar asks the login library, the carrier's web login or, when neither
// answers, the data of the operator's last on-line login kept in tab_log_offline.
#include <string>

// Mouse buttons of the tray icon.
enum class BotaoBandeja { Esquerdo, Direito, Meio };

// The button last pressed on the tray icon.
inline BotaoBandeja gloBotaoBandeja = BotaoBandeja::Meio;

// Installation settings of the login ([login] in zaltor.conf): the test account (one word used as
// user name and password, shared with the login library; missing or empty: no test account) and
// the entry-page address sent as the url field of the direct web login.
std::string ContaTesteLogin();
std::string PaginaEntradaLoginWeb();

// Logs the operator gloUsuario / gloSenha in: sets gloLogado, gloCodigoUsuario, gloCodigoPDV,
// gloNomePDV, gloTipoInfPDV and the main form's pnlUsuario; hides the main form (frmZaltorQZ)
// when the login fails. The caller shows the main form when gloLogado is set.
void Autenticar();

// The tray icon's handlers: the click opens the tray menu (right or middle button) or asks for the
// login (left button) and shows the main form once an operator is logged in.
void TrayIconMouseDown(BotaoBandeja Botao);
void TrayIconClick();
// A left click on the tray icon: asks for the login when nobody is logged in. The end of the
// station's initialisation and a second start of the program ask for the login through it.
void CliqueEsquerdoBandeja();

// The explanation of the connection panel (pnlStatusConexao): whether the operator's login could be
// confirmed by the server, after the panel's colour (green: the web services answered).
void pnlStatusConexaoClick();
