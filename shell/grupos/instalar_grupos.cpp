/*
 * Fills the table MontarGrupo searches by running ten install functions in sequence, so it has to
 * run before the first wizard screen is built; a group type still without a builder by then is
 * logged and gets no control.
 */
#include "shell/grupos/instalar_grupos.h"

#include "shell/grupos/grupo_acao_marketing.h"
#include "shell/grupos/grupo_classificador.h"
#include "shell/grupos/grupo_digitalizacao_massa.h"
#include "shell/grupos/grupo_digitalizador.h"
#include "shell/grupos/grupo_foto.h"
#include "shell/grupos/grupo_indexacao_massa.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/grupos/grupo_lista_documentos.h"
#include "shell/grupos/grupo_paginador.h"
#include "shell/grupos/grupos_escolha.h"

void InstalarGruposAssistente() {
  InstalarGruposEscolha();
  InstalarGrupoListaDocumentos();
  InstalarGrupoFoto();
  InstalarGrupoIndexador();
  InstalarGrupoIndexacaoMassa();
  InstalarGrupoAcaoMarketing();
  InstalarGrupoPaginador();
  InstalarGrupoDigitalizador();
  InstalarGrupoDigitalizacaoMassa();
  InstalarGrupoClassificador();
}
