#include "workflow/paginas_digitalizadas.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"

namespace {

const char* const kTabelaPaginas = "tab_documentos_digitalizados";

}  // namespace

std::string NomeArquivoPagina(int CodigoDocumento, int Pagina, const std::string& Extensao) {
  return std::to_string(CodigoDocumento) + "-" + std::to_string(Pagina) + "." + MinusculasAscii(Extensao);
}

std::string ArquivoTrabalhoPagina(int CodigoDocumento, int Pagina, const std::string& Extensao) {
  return gloDiretorioTemp + NomeArquivoPagina(CodigoDocumento, Pagina, Extensao);
}

std::string FiltroPagina(int CodigoDocumento, int Pagina, const std::string& Dono) {
  return "doc_codigo = " + std::to_string(CodigoDocumento) + " AND dod_pagina = " + std::to_string(Pagina) +
         " AND dod_owner = " + TextoSQL(Dono);
}

std::string DonoSQL() { return TextoSQL(NomeComputador()); }

void ArmazenarPagina(int CodigoDocumento, int Pagina, const std::string& Dono, const std::string& Arquivo,
                     std::string& Resultado) {
  InserirArquivoDB(nullptr, gloNomeDB, kTabelaPaginas, FiltroPagina(CodigoDocumento, Pagina, Dono), "dod_arquivo",
                   Arquivo, gloArquivoLog, ChaveDados, Resultado);
}

void GuardarPagina(int CodigoDocumento, int Pagina, const std::string& Dono, const std::string& Arquivo,
                   std::string& Resultado) {
  CryptFile(true, Arquivo, gloDiretorioTemp, ChaveDados, Resultado);
  if (Resultado != "True") return;
  ArmazenarPagina(CodigoDocumento, Pagina, Dono, Arquivo, Resultado);
}

void RecuperarPagina(int CodigoDocumento, int Pagina, const std::string& Dono, const std::string& Arquivo,
                     std::string& Resultado) {
  const std::filesystem::path caminho(Arquivo);
  RecuperarArquivoDB(nullptr, gloArquivoLog, caminho.filename().string(), gloNomeDB, kTabelaPaginas,
                     FiltroPagina(CodigoDocumento, Pagina, Dono), "dod_arquivo", caminho.parent_path().string() + "/",
                     ChaveDados, Resultado);
}
