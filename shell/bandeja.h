#pragma once
// The main form's way in and out: the tray icon and its menu, "&Fechar" (hides the form, which
// logs the operator out), the hide handler, the close path that ends the program in order, and
// the menu's "&Sair".
//
// Where the desktop has no tray the program cannot live hidden in it: the main form then stays
// reachable on the task bar, minimised between logins (restoring it asks for the login), and
// closing it ends the program through the close path.

// The tray icon in the tray (the end of the initialisation), and taken away.
void AtivarIconeBandeja();
void DesligarIconeBandeja();
// Whether the program lives in the tray (an active icon on a desktop that has a tray).
bool VivendoNaBandeja();

// Brings the main form up restored (never left minimised) and in front: a login that succeeded, a
// second start of the program.
void MostrarFormularioPrincipal();
// Hides the main form, which logs the operator out; without a tray it then waits minimised on the
// task bar, the only way back to it on such a desktop.
void OcultarFormularioPrincipal();

// "&Fechar": hides the main form.
void btnSairClick();
// The form's hide handler: clears gloLogado and deletes this station's reservations (not the
// server's own row) and captured pages.
void FormHide();
// The orderly end: the timer items, the reservations and captured pages (all of them on a station
// that serves the database, this station's on a client), the FTP server, the remote sessions, the
// database, the tray icon; then the program ends.
void FormClose();
// "&Sair" of the tray menu: on a scan server only after the operator confirms.
void Sair1Click();
// Enables or disables that menu item (while a step must not be left half done).
void HabilitarSair(bool Habilitado);

// What the program's main form runs on its close and its hide: FormClose and FormHide, on the
// desktop's own tray.
struct LigacoesFormulario;
LigacoesFormulario LigacoesFormularioPrograma();

// The tray icon taken away when the scan server is lost for good (ServidorPerdidoDB,
// database/manutencao_db.h).
void InstalarBandeja();
