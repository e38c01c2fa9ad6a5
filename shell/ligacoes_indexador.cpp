/*
 * Copies the station's globals into gloParametrosIndexador, the one set of parameters shared by
 * the index-data group and the screen validation. Both installed routines repeat the copy just
 * before their work, so a global changed since the last call takes effect.
 */
#include "shell/ligacoes_indexador.h"

#include "foundation/rotinas.h"
#include "shell/globais.h"
#include "shell/grupos_escolha.h"
#include "shell/grupo_indexador.h"
#include "shell/validar_tela.h"

void AtualizarParametrosIndexador() {
  ParametrosIndexador& p = gloParametrosIndexador;
  p.CaptionMsisdn = gloCaptionMsisdn;
  p.MensagemMsisdn = gloMensagemMsisdn;
  p.ListaDDD = gloListaDDD;
  p.VisualizaWeb = gloVisualizaWeb;
  p.ValidaPDV = gloValidaPDV;
  p.LayoutQuiosque = gloLayoutQuiosque;
}

void InstalarGrupoIndexador(TabelaRotinas& Rotinas) {
  gloConstrutoresGrupo()["INDEXADOR"] = [](const TGrupo& Grupo, int Indice, QWidget* Container) {
    AtualizarParametrosIndexador();
    return ConstruirGrupoIndexador(Grupo, Indice, Container);
  };
  Rotinas.AcaoValidarTela = [](const TAcao& Acao) {
    AtualizarParametrosIndexador();
    return AcaoValidarTela(Acao);
  };
}
