#pragma once
// Hands the login and the station configuration to the parts of the program that call them: the
// station initialisation (configuration dialog and button, "config.bkp", the tray click that asks
// for the login, the FTP server of an FTP scan server, the wizard's first screen), the login's
// discard of the unfinished package and the main form's activation by a second start of the
// program.
void InstalarLoginEConfiguracao();
