#include "workflow/indexar_pacote_massa.h"

#include <filesystem>
#include <vector>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/indexacao_massa.h"
#include "workflow/pacote_arquivos.h"

namespace fs = std::filesystem;

PassoMassa IndexarPacoteMassa(QObject* Owner, const std::string& PacId, const std::string& Acesso,
                              const std::string& Cpf) {
  const std::string pasta = PastaPacote(PacId);
  // The typed values; an earlier attempt's access row is replaced, never doubled.
  std::string r;
  AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "DELETE FROM tab_acessos WHERE pac_id = " + PacId + "; INSERT INTO tab_acessos(pac_id,ace_acesso) VALUES(" +
                PacId + "," + TextoSQL(Acesso) + ")",
            r);
  if (r != "True") return {false, "Erro atualizando registro - " + r};
  AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            " UPDATE tab_pacotes SET pac_cpfcnpj = " + TextoSQL(Cpf) + "  WHERE pac_id = " + PacId, r);
  if (r != "True") return {false, "Erro atualizando registro - " + r};

  // The members, the archive and the row's new state.
  std::vector<std::string> arquivos;
  std::string codigos;
  if (!MontarPacoteIndexado(Owner, gloDiretorioTemp + PacId, arquivos, PacId, false, true, codigos))
    return {false, codigos.empty() ? std::string("Erro montando o pacote.") : codigos};
  std::string rz;
  MontaZIP(Owner, PacId + ".zlt", arquivos, pasta, rz);
  if (rz != "True") return {false, rz};
  const std::string md5 = Md5Arquivo(pasta + PacId + ".zlt");
  // The scan's archive leaves the row with it: a resend (of any station) must never post it under
  // the new MD5. The first send stores the indexed archive.
  AlterarDB(Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "UPDATE tab_pacotes SET pac_arquivos = " + TextoSQL(codigos) +
                ", pac_status = 2, pac_tentativas = 0, pac_ultimo_erro = 'Indexado. Falta enviar.', pac_md5 = " +
                TextoSQL(md5) + ", pac_arquivo = NULL WHERE pac_id = " + PacId,
            r);
  if (r != "True") return {false, "Erro atualizando registro - " + r};

  // The pages and index files are in the archive now: the mass folder keeps the archive alone, so
  // that no page of the customer waits there in the clear.
  for (const std::string& membro : arquivos) {
    std::error_code ec;
    if (fs::path(membro).filename() != fs::path(PacId + ".zlt")) fs::remove(membro, ec);
  }
  return {true, {}};
}

bool ExcluirPacoteMassa(const std::string& PacId) {
  std::string r;
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "DELETE FROM tab_acao_marketing WHERE amk_pacote = " + PacId + "; DELETE FROM tab_acessos WHERE pac_id = " +
                PacId + "; DELETE FROM tab_pacotes WHERE pac_id = " + PacId,
            r);
  if (r != "True") SalvarLog("ExcluirImagemClick", gloArquivoLog, r);
  return r == "True";
}
