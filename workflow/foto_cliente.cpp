/*
 * Maps the photo onto the general page routines through one fixed key: document 1, page 1, this
 * station. Reading and storing give up when VerificarConexao answers true, because the wizard has
 * then restarted; retrieval goes straight to RecuperarPagina.
 */
#include "workflow/foto_cliente.h"

#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "workflow/documento_historico.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

constexpr int kDocumentoFoto = 1;

// The photo's page: document 1, page 1, this station.
IdPagina idFoto() { return {kDocumentoFoto, 1, NomeComputador()}; }

}  // namespace

FotoCliente LerFotoCliente() {
  FotoCliente foto;
  foto.Abandonado = VerificarConexao();
  if (foto.Abandonado) return foto;
  auto q = CriarQueryDB("qryFotoCliente");
  ConsultarDB(nullptr,
              "SELECT * FROM tab_documentos_digitalizados WHERE dod_owner = " + DonoSQL() +
                  " AND doc_codigo = 1 AND dod_digitalizar = True",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), foto.Resultado);
  if (foto.Resultado != "True") return foto;
  foto.Pedida = !q->isEmpty();
  if (foto.Pedida) {
    q->first();
    // The null test needs a current row, so Capturada stays false when no photo is asked for.
    foto.Capturada = !q->fieldByName("dod_arquivo").isNull();
  }
  return foto;
}

std::string ArquivoFotoCliente() {
  std::string extensao = ExtensaoDocumentoHistorico(kDocumentoFoto);
  if (extensao.empty()) extensao = "jpg";
  return ArquivoTrabalhoPagina(idFoto(), extensao);
}

ResultadoFoto GuardarFotoCliente(const std::string& Arquivo) {
  std::string r;
  // Enciphering comes before the connection check, so after Abandonada the file is already
  // enciphered although no row was written. A failed encipherment skips the store, and its message
  // goes out with Falhou.
  CryptFile(true, Arquivo, gloDiretorioTemp, ChaveDados, r);
  if (r == "True") {
    if (VerificarConexao()) return {DesfechoFoto::Abandonada, {}};
    ArmazenarPagina(idFoto(), Arquivo, r);
  }
  if (r != "True") return {DesfechoFoto::Falhou, r};
  return {DesfechoFoto::Guardada, {}};
}

std::string RecuperarFotoCliente(const std::string& Arquivo) {
  std::string r;
  RecuperarPagina(idFoto(), Arquivo, r);
  return r;
}
