#pragma once
// Transport of every request to the client's web services: one HTTPS form post answered with the
// reply body as text. The operations (codes, fields, reply layouts) belong to their callers.
#include <functional>
#include <string>

// Stored address of the query service, "endpoint?body prefix" (parameter par_oracle). Callers
// post to the text before the first "?" and send the text after it followed by their own fields.
inline std::string gloUrlConsulta;

// Posts Dados to URL and hands back the reply body (possibly empty). Any failure (no connection,
// time-out, certificate refused, HTTP status of 400 or more) answers the connection message and
// logs the failure under "ConsultarWEB" in ArquivoLog. Dados and the reply are UTF-8 here and
// Windows-1252 on the wire. Safe to call from any thread.
void ConsultarWEB(const std::string& URL, const std::string& Dados, int Timeout, const std::string& ArquivoLog,
                  const std::string& ContentType, std::string& Resposta);
// The content type of a form body, the one most posts send.
inline const std::string kTipoFormularioWEB = "application/x-www-form-urlencoded";

// Starts that very post now, in the background, for a step that will make it a little later: the
// ConsultarWEB of the same four values then takes this reply (waiting for it while the post
// runs) instead of posting again, and logs its failure as it would log its own. A reply is taken
// once; one started more than ten seconds (on colaboradores::Relogio) before the ConsultarWEB that would take it is dropped,
// and that ConsultarWEB posts afresh. EmSeguida, when given, gets the reply as ConsultarWEB would
// give it, in the background, once the post is over (to anticipate the post that reply leads to).
// Once the program's end has begun (EncerrarSegundoPlano) nothing is anticipated.
void AnteciparConsultaWEB(const std::string& URL, const std::string& Dados, int Timeout, const std::string& ContentType,
                          std::function<void(const std::string& Resposta)> EmSeguida = {});

// A value for a form body ("...&cpf=" + CodificarValorWEB(cpf)): Windows-1252, percent-encoded,
// so that no typed "&" or "=" can add or change a field.
std::string CodificarValorWEB(const std::string& valor);

// Reads the installation's web settings from zaltor.conf and applies them to every HTTPS call
// made afterwards: [web] ca_extra names a PEM file of certificate authorities trusted in addition
// to the system's own. A missing key means the system's authorities only. Called once at start-up.
void CarregarConfiguracaoWeb();

// Reads, in the background, the certificate authorities that CarregarConfiguracaoWeb made every
// call trust: the first post no longer reads the system's bundle while the start-up waits for its
// reply. The main program calls it once, right after CarregarConfiguracaoWeb.
void AnteciparAutoridadesWeb();
