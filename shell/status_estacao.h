#pragma once
// The main form's status strips and colours: the role line, the connection panel fed by the probe
// of the version service, the colours of the rule set, and whether the configuration may open.
#include <string>

class QObject;

// The role line of the station, as the configuration gave it.
std::string TextoStatusPapel();

// Probes the version service (SondarConexaoWEB, workflow/estado_conexao.h) once per run: the panel
// turns "  Conexão OK." in green at the first "ok:" reply and stays so; until then every call posts
// again and a failure leaves "  Conexão Pendente." in maroon. Sets gloConexaoOnline and
// gloInspecaoOnline.
void TestarConexaoWEB();
// Starts the probe TestarConexaoWEB will make (when it will make one) in the background, so that
// the start-up's first initialisation finds its reply there (AnteciparConsultaWEB).
void AnteciparTesteConexaoWEB();

// The form and its screen area get the first three values as red, green and blue, the
// information and instruction strips the last three; each value counts modulo 256.
void DefinirCores(int FormR, int FormG, int FormB, int PainelR, int PainelG, int PainelB);

// Writes the status line for the sender: the main form on the first screen gives the role line;
// the forward and back buttons past the first screen give the choice made on the screen the
// status looks back to. Any other sender changes nothing.
void AtualizarStatus(QObject* Sender);

// The configuration may always be opened.
bool PermiteConfigurar();
