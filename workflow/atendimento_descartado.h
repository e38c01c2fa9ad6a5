#pragma once
// The station's unfinished customer (its package being assembled, the customer's data, the lines
// and the pages scanned so far), read just before it is discarded, so that the operator is told
// what went and the log says so.
#include <cstdint>
#include <string>
#include <vector>

struct AtendimentoAberto {
  std::vector<std::int64_t> Pacotes;  // the station's package rows with status -1
  std::string CpfCnpj;
  std::string Rg;
  std::vector<std::string> Linhas;  // the access lines typed
  int Paginas = 0;                  // pages scanned (rows with an image)
  bool Vazio() const { return Pacotes.empty() && Paginas == 0; }
};

// What the unfinished customer of the station Dono holds. A read that fails is logged under
// Operacao and leaves its part out.
AtendimentoAberto LerAtendimentoAberto(const std::string& Dono, const std::string& Operacao);

// For the operator: Motivo, then what was dropped.
std::string TextoAtendimentoDescartado(const std::string& Motivo, const AtendimentoAberto& Atendimento);

// For the log: what was dropped, without the customer's data.
std::string RegistroAtendimentoDescartado(const AtendimentoAberto& Atendimento);

// The log line under Operacao, then the message to the operator.
void AvisarAtendimentoDescartado(const std::string& Operacao, const std::string& Motivo,
                                 const AtendimentoAberto& Atendimento);
