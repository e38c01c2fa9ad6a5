#pragma once
// Sending stored packages again and uploading the stored contract scripts.
//
// A package whose first upload failed keeps its archive in pac_arquivo with status 2. The resend
// first asks the query service whether the package already arrived (operation code 5) and only
// otherwise uploads the stored archive, under the name pac_id + ".trf". Contract scripts wait in
// tab_contrato until the reception service takes them (operation code 21).
//
// Everything here uses the database layer and the upload component, so it runs on the
// user-interface thread only; the workers (workflow/threads_envio.h) hand it there.
#include <string>

#include "workflow/postar_pacote.h"

class QObject;

// What ReenviarPacote answers when the service already had the package.
inline const std::string kProtocoloJaEnviado = "Protocolo já enviado.";

// The status query (code 5): true when the service answers that the package arrived, with its
// protocol and moment of reception in Recibo. Any other reply, or none, is false.
bool ConsultarPacoteRecebido(const PacoteGuardado& Pacote, ReciboRecepcao& Recibo);

// Sends a stored package again to URL. Resultado: "True" (uploaded now), kProtocoloJaEnviado
// (found already received) or the failure's message; every failure is recorded on the row
// (ErroTransferencia). A package another station is sending is left alone (nothing recorded).
// ComProgresso shows the progress window, Notificar the toast of a success.
void ReenviarPacote(QObject* Owner, const PacoteGuardado& Pacote, const std::string& URL, bool ComProgresso,
                    bool Notificar, std::string& Resultado);

// The body of the package worker. Modo 0: the first send of a built package (its work folder is
// kept). Any other mode: the resend of the stored package Linha, done only while its row still
// waits (status 1 or 2 with an archive), so a package another send has taken care of meanwhile
// is never sent twice. The result goes to the row and the log; a package the service refused
// outright is also told to the logged-in operator (AvisarPacoteRecusado).
void EnviarDigMassa(const std::string& PacId, int Modo, const PacoteGuardado& Linha);

// Tells the logged-in operator, in the corner notice, that the package of the customer CpfCnpj
// was set aside after the service's refusal Motivo and must be scanned again; logged in any case.
void AvisarPacoteRecusado(const std::string& PacId, const std::string& CpfCnpj, const std::string& Motivo);

// Uploads every stored contract script; a contract the service took leaves tab_contrato, any
// other stays for the next run. Ends the program when the table cannot be read.
void EnviarContratos();
