#pragma once
// The station database's schema list: one ordered list of statements that creates whatever is
// missing and restates what is there, so the same list builds a new database and upgrades an old
// one. There is no schema version number. The list runs at every start (InicializaDB).
#include <string>
#include <vector>

// The statements, table by table: each table's creating statement, then one statement per later
// column (a redefinition right after the column it changes), then the table's indexes.
const std::vector<std::string>& ComandosScriptBanco();

// Clears Script and fills it with the schema list.
void MontarScriptBanco(std::vector<std::string>& Script);

// The 22 tables in the order the list creates them.
const std::vector<std::string>& TabelasScriptBanco();

// Resets the start-up applies after the schema run. Every station forgets the scan server's
// presence row; server and stand-alone stations also empty the captured pages and restart the
// reservation counter.
inline const std::string kSqlExcluirReservaServidor = "DELETE FROM tab_reserva WHERE res_id = 0";
inline const std::string kSqlEsvaziarPaginas = "EMPTY TABLE IF EXISTS tab_documentos_digitalizados";
inline const std::string kSqlReiniciarContadorReserva = "ALTER TABLE IF EXISTS tab_reserva LAST AUTOINC 1";
