/*
 * Derives a page's work file name and its row filter from one key, and moves the page's image
 * between the two. Storing goes through the encipher step or, for a file already enciphered,
 * straight to the row. Fetching writes the bytes as the row holds them, so the reader has to
 * decipher them.
 */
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
#include "platform/engine/query.h"

namespace {

const char* const kTabelaPaginas = "tab_documentos_digitalizados";

}  // namespace

IdPagina IdPaginaDaLinha(const engine::Query& Linha) {
  return {Linha.fieldByName("doc_codigo").asInteger(), Linha.fieldByName("dod_pagina").asInteger(),
          Linha.fieldByName("dod_owner").asString()};
}

PaginaCaptura PaginaCapturaDaLinha(const engine::Query& Linha) {
  const auto inteiro = [&Linha](const char* coluna) {
    const engine::Field f = Linha.fieldByName(coluna);
    return f.isNull() ? 0 : f.asInteger();
  };
  PaginaCaptura p;
  p.Id = IdPaginaDaLinha(Linha);
  p.Arquivo = ArquivoTrabalhoPagina(p.Id, Linha.fieldByName("dod_extencao").asString());
  p.Resolucao = inteiro("dod_resolucao");
  p.Tipo = inteiro("dod_tipo");
  p.QualidadeJpeg = inteiro("dod_qualidadejpeg");
  p.Compressao = inteiro("dod_compressao");
  return p;
}

// The owner is not part of the name: the same document and page of two owners share one work file,
// while FiltroPagina tells their rows apart.
std::string NomeArquivoPagina(const IdPagina& Pagina, const std::string& Extensao) {
  return std::to_string(Pagina.Documento) + "-" + std::to_string(Pagina.Pagina) + "." + MinusculasAscii(Extensao);
}

std::string ArquivoTrabalhoPagina(const IdPagina& Pagina, const std::string& Extensao) {
  return gloDiretorioTemp + NomeArquivoPagina(Pagina, Extensao);
}

std::string FiltroPagina(const IdPagina& Pagina) {
  return "doc_codigo = " + std::to_string(Pagina.Documento) + " AND dod_pagina = " + std::to_string(Pagina.Pagina) +
         " AND dod_owner = " + TextoSQL(Pagina.Dono);
}

std::string DonoSQL() { return TextoSQL(NomeComputador()); }

void ArmazenarPagina(const IdPagina& Pagina, const std::string& Arquivo, std::string& Resultado) {
  InserirArquivoDB(nullptr, gloNomeDB, kTabelaPaginas, FiltroPagina(Pagina), "dod_arquivo", Arquivo, gloArquivoLog,
                   ChaveDados, Resultado);
}

void GuardarPagina(const IdPagina& Pagina, const std::string& Arquivo, std::string& Resultado) {
  // The file on disk stays enciphered even when the store below fails; ArmazenarPagina takes it in
  // that state for another try.
  CryptFile(true, Arquivo, gloDiretorioTemp, ChaveDados, Resultado);
  if (Resultado != "True") return;
  ArmazenarPagina(Pagina, Arquivo, Resultado);
}

void RecuperarPagina(const IdPagina& Pagina, const std::string& Arquivo, std::string& Resultado) {
  const std::filesystem::path caminho(Arquivo);
  // The layer takes name and folder apart, and parent_path drops the final slash, so it is added
  // back: "/t/12-3.jpg" becomes "12-3.jpg" and "/t/". Arquivo must include its folder, since a
  // bare name would give "/".
  RecuperarArquivoDB(nullptr, gloArquivoLog, caminho.filename().string(), gloNomeDB, kTabelaPaginas,
                     FiltroPagina(Pagina), "dod_arquivo", caminho.parent_path().string() + "/", ChaveDados, Resultado);
}
