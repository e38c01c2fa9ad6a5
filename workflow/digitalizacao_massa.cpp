/*
 * Finds the document that a mass scan files its sheets under and turns each finished sheet folder
 * into a stored package. LerPaginasDigMassa supplies that document and NomeArquivoFolha builds the
 * sheets' file names from it. GuardarFolhaDigMassa then works on the station's open row (status
 * -1) in fixed steps: build, zip, store, copy the row, change its status, delete the folder. Each
 * step needs the result of the ones before it, and the first failure returns its message.
 */
#include "workflow/digitalizacao_massa.h"

#include <QDateTime>
#include <filesystem>
#include <vector>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "workflow/indexacao_massa.h"
#include "workflow/pacote_arquivos.h"

namespace fs = std::filesystem;

namespace {

// The columns that a new open row takes from the sheet's row.
constexpr const char* kColunasCopiadas =
    "pac_owner, pac_status, pac_tipo, pac_usuario, pac_pdv, pac_tipo_infpdv, pac_selecao, pac_versao, "
    "pac_insp_online, pac_processamento_online, pac_tentativas";

}  // namespace

PaginasDigMassa LerPaginasDigMassa() {
  PaginasDigMassa paginas;
  auto q = CriarQueryDB("qryDigMassaPaginas");
  ConsultarDB(nullptr,
              "SELECT a.*, b.doc_titulo FROM tab_documentos_digitalizados a, tab_documentos b WHERE a.doc_codigo = "
              "b.doc_codigo AND doc_codigo <> 1 AND dod_digitalizar = True AND a.dod_owner = " +
                  DonoSQL() + " ORDER BY dod_ordem, dod_pagina",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), paginas.Resultado);
  // Two cases leave Primeira empty: a failed query, with its message in Resultado, and a query
  // without rows, with "True".
  if (paginas.Resultado != "True") return paginas;
  q->first();
  if (q->eof()) return paginas;
  paginas.Primeira = DocumentoDigMassa{PaginaCapturaDaLinha(*q), q->fieldByName("dod_extencao").asString(),
                                       q->fieldByName("doc_titulo").asString()};
  return paginas;
}

// Document 12, page 3 and extension "jpg" give "12-3.jpg"; the dot is added here, so Extensao must
// not bring its own.
std::string NomeArquivoFolha(const DocumentoDigMassa& Documento, int Pagina) {
  return std::to_string(Documento.Pagina.Id.Documento) + "-" + std::to_string(Pagina) + "." + Documento.Extensao;
}

PassoMassa GuardarFolhaDigMassa(QObject* Owner, const std::string& Pasta) {
  // Pasta must end in "/": parent_path then drops just the slash, and "/tmp/dmp_7/" gives "dmp_7".
  // Without it the name would be that of the folder above.
  const std::string nome = fs::path(Pasta).parent_path().filename().string();
  std::string r;
  // The open row of this station.
  auto q = CriarQueryDB("qryDigMassa");
  ConsultarDB(Owner, "SELECT pac_id FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + DonoSQL(), gloArquivoLog,
              gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") return {false, r};
  if (q->isEmpty()) return {false, "Erro finalizando digitalização em massa - pacote em aberto não encontrado."};
  const std::string id = std::to_string(q->fieldByName("pac_id").asLargeInt());

  // The members, the archive.
  std::vector<std::string> arquivos;
  // Has two uses: the document codes for pac_arquivos on success, the error message when
  // MontarPacoteIndexado fails.
  std::string codigos;
  if (!MontarPacoteIndexado(Owner, Pasta, arquivos, id, false, false, codigos))
    return {false, codigos.empty() ? "Erro montando o pacote para indexação." : codigos};
  MontaZIP(Owner, nome + ".zlt", arquivos, Pasta, r);
  if (r != "True") return {false, r};

  // Its MD5 and the archive into the row.
  const std::string arquivo = Pasta + nome + ".zlt";
  // Taken from the archive on disk while the folder still exists; it reaches the row with the
  // status update below.
  const std::string md5 = Md5Arquivo(arquivo);
  InserirArquivoDB(Owner, gloNomeDB, "tab_pacotes", "pac_id = " + id, "pac_arquivo", arquivo, gloArquivoLog, ChaveDados,
                   r);
  if (r != "True") return {false, r};

  // The next open row, then this one waits to be indexed.
  // Appended piece by piece: the same text joined with + trips a false array-bounds warning of
  // GCC 12 in the -O1 build.
  std::string copiarLinha = "INSERT INTO tab_pacotes(";
  // The copy must come before the status update, because it takes pac_status from this row:
  // afterwards it would be -2 and no open row would remain. The archive, MD5 and document codes
  // are not among the copied columns.
  copiarLinha.append(kColunasCopiadas).append(") SELECT ").append(kColunasCopiadas);
  copiarLinha.append("   FROM tab_pacotes WHERE pac_id = ").append(id);
  AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados, copiarLinha, r);
  if (r != "True") return {false, "Erro finalizando digitalização em massa - " + r};
  AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            " UPDATE tab_pacotes SET pac_status = -2, pac_data_dig = " +
                TextoSQL(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()) +
                ", pac_arquivos = " + TextoSQL(codigos) + ", pac_md5 = " + TextoSQL(md5) +
                ", pac_ultimo_erro = " + TextoSQL("Falta Indexar.") + ", pac_tentativas = 0  WHERE pac_id = " + id,
            r);
  if (r != "True") return {false, "Erro alterando status do registro - " + r};

  // Reached only when all steps succeeded, so after a failure the scanned files are still in the
  // folder.
  ExcluirPasta(nullptr, Pasta);
  return {true, {}};
}
