#pragma once
// The controls of the five contract terms, page by page, in the order the contract form creates
// them. A control's name is the title of the PDF form field that receives its value (less its
// first two characters), so the names here are fixed.
#include <string>
#include <vector>

enum class TipoDefinicao {
  Edicao,    // upper-case edit unless stated
  Mascara,   // mask edit
  Caixa,     // check box
  Lista,     // drop-down list
  Consulta,  // look-up button "..."
  Rotulo,    // a caption of its own
  Linha,     // the next controls start a new line
};

struct DefinicaoControle {
  TipoDefinicao Tipo = TipoDefinicao::Rotulo;
  std::string Nome;     // object name; empty for captions and line breaks
  std::string Legenda;  // the caption before an edit or list, a check box's or caption's text
  std::string Mascara;  // mask edits
  int Tamanho = 0;      // maximum length of an edit; 0 none
  bool Maiusculas = true;
  bool Marcado = false;
  bool Desabilitado = false;
  bool Oculto = false;

  DefinicaoControle marcado() const;
  DefinicaoControle desabilitado() const;
  DefinicaoControle oculto() const;
  DefinicaoControle minusculas() const;
};

struct DefinicaoPagina {
  std::string Titulo;
  // The page is a grid: each line is a caption followed by one control per column.
  bool Grade = false;
  std::vector<std::string> Colunas;  // grid column headings
  std::vector<DefinicaoControle> Controles;
};

// The masks the terms use.
inline const char* const kMascaraCPF = "999.999.999-99;0;_";
inline const char* const kMascaraCNPJ = "99.999.999/9999-99;0;_";
inline const char* const kMascaraData = "##-##-####;1;_";
inline const char* const kMascaraTelefone = "(##)####-####;1;_";
inline const char* const kMascaraCEP = "99.999-999;0;_";
inline const char* const kMascaraCEPLiterais = "##.###-###;1;_";

constexpr int kTiposContrato = 5;
// The page control of a kind (0 to 4): "pctTermoAdesaoContratServSMP" and so on.
const char* NomeTermo(int Tipo);
// The pages of a kind's term.
const std::vector<DefinicaoPagina>& PaginasTermo(int Tipo);
