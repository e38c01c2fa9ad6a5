#pragma once
// The rules script, the parameter row and the keys.
//
// A client's rules reach a station as "script.zlt" beside the program: a text file of lines, each
// one SQL statement enciphered whole with CryptString under the key phrase ChaveBase. Lines 1 and
// 2 provide the parameter row and run with the schema list (their literals under ChaveBase);
// lines 3 onwards are the rules and run one by one with the data key ChaveDados. After a complete
// run the file becomes "script.bkp". The start-up calls, in this order:
//   CarregarChaveBase, (schema list), PrepararScriptRegras, InicializaDB
//   [RestaurarScriptRegras and InicializaDB again when the first opening failed],
//   LerParametros, VerificarBibliotecasCompanheiras, ExecutarScriptRegras.
// Every failure here is fatal: a message, for some a log line, and the program ends.
#include <functional>
#include <string>
#include <vector>

// These steps paint the main form (frmZaltorQZ, when there is one) in the rules' colours and give
// it the kiosk layout; messages belong to it too.

// File names, in gloDiretorioExe.
inline const std::string kArquivoScript = "script.zlt";
inline const std::string kArquivoScriptBackup = "script.bkp";

// The key phrase from the installation's settings ([cifra] chave_base of zaltor.conf) into
// ChaveBase. False, ChaveBase untouched, when the setting is missing or empty.
bool CarregarChaveBase();

// The data key: the key phrase, the client name par_nome and a fixed two-character ending.
std::string MontarChaveDados(const std::string& FraseBase, const std::string& NomeCliente);

// The lines of a script file as a string list reads them (CR LF or LF; no empty last line for a
// final line break). Empty when the file cannot be read.
std::vector<std::string> LerLinhasScript(const std::string& Arquivo);

// When "script.zlt" exists: appends its lines 1 and 2, deciphered under ChaveBase, to
// gloScriptBanco and sets gloScriptLido.
void PrepararScriptRegras();

// After a failed first opening of the database with a script read: closes the database and, when
// "script.bkp" exists, puts it back as "script.zlt" (the backup stays) and replaces the new
// script's lines at the end of gloScriptBanco by the backup's lines 1 and 2.
void RestaurarScriptRegras();

// Reads the parameter row into the globals of globais.h, applies the colours, builds ChaveDados
// and applies the kiosk layout. Ends the program when the row cannot be read or is missing (then
// the backup script is put back first).
void LerParametros();

// Checks that zlt01.so (export ChaveKervado) and zlt02.so (export ChaveImagem) in the program
// folder are this system's libraries; ends the program with COD050301 or COD050109 otherwise.
void VerificarBibliotecasCompanheiras();

// Runs lines 3 onwards of "script.zlt" with ChaveDados, showing each line number in the progress
// window; then keeps the file as "script.bkp". A failing line ends the program and leaves the
// file as "script.zlt", to run again from its first line at the next start.
// A script that holds exactly the bytes of "script.bkp", when that backup ran to its end into this
// very database and no rule line ran there since (kArquivoMarcaScript beside it says so)
// and the database holds rules, is not run again: its lines would only write what is there. It
// still becomes "script.bkp".
void ExecutarScriptRegras();

// The record of the last complete run, in gloDiretorioExe beside "script.bkp": the digest of the
// script that ran and the identity of the database file it ran into. Removed before any rule line
// runs.
inline const std::string kArquivoMarcaScript = "script.aplicado";
