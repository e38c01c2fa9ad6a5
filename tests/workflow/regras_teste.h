#pragma once
// Statements of a small rules tree for the wizard tests: options, groups on a screen, and the
// link between a group and its options.
#include <string>

namespace regras_teste {

inline std::string opcao(int codigo, const std::string& titulo, const std::string& mix = "") {
  return "INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_mix) VALUES (" + std::to_string(codigo) + ", '" +
         titulo + "', " + (mix.empty() ? "NULL" : "'" + mix + "'") + ")";
}

inline std::string grupo(int codigo, const std::string& titulo, int quadrante, const std::string& tipo, int tela) {
  return "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (" + std::to_string(codigo) +
         ", '" + titulo + "', " + std::to_string(quadrante) + ", '" + tipo + "');" +
         "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (" + std::to_string(codigo) + ", " +
         std::to_string(tela) + ", " + std::to_string(codigo) + ")";
}

inline std::string ligar(int grupo, int opcao, int ordem) {
  return "INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (" +
         std::to_string(opcao) + ", " + std::to_string(grupo) + ", " + std::to_string(opcao) + ", " +
         std::to_string(ordem) + ")";
}

}  // namespace regras_teste
