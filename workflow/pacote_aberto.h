#pragma once
// The station's open package row (pac_owner = this computer's name, pac_status -1), which the
// wizard's handlers write column by column while the operator types.
#include <cstdint>
#include <string>

// The message when the station has no package being assembled.
inline const std::string kSemPacoteAberto = "Não existe pacote em montagem nesta estação.";

// "SELECT pac_id FROM tab_pacotes WHERE pac_owner = " + quoted computer name + " AND pac_status = -1".
// Answers "True" with PacId set, kSemPacoteAberto without a row, or the database layer's message.
std::string LerPacoteAberto(std::int64_t& PacId);

// One statement that changes data (AlterarDB, 3 attempts); answers its result text.
std::string AlterarPacote(const std::string& SQL);
