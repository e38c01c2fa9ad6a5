/*
 * Splits the version service's URL into address and form body, posts it, and tells whether the
 * reply begins with "ok:".
 */
#include "workflow/estado_conexao.h"

#include "foundation/untConsultarWEB.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/parametros.h"

SondagemWEB SondagemConexaoWEB() {
  const std::size_t interrogacao = gloUrlVersaoExe.find('?');
  // Without a "?" the position is npos, so the whole text is the address and the body is empty.
  return {gloUrlVersaoExe.substr(0, interrogacao),
          interrogacao == std::string::npos ? std::string() : gloUrlVersaoExe.substr(interrogacao + 1)};
}

bool SondarConexaoWEB() {
  const SondagemWEB sondagem = SondagemConexaoWEB();
  std::string resposta;
  ConsultarWEB(sondagem.Endereco, sondagem.Corpo, kTempoSondagemWEB, gloArquivoLog, kTipoSondagemWEB, resposta);
  return resposta.compare(0, 3, "ok:") == 0;
}
