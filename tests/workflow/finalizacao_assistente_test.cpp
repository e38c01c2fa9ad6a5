// The wizard's end-of-run clear: rules, history, the operator's texts and the request's texts.
#include "workflow/finalizacao_assistente.h"

#include <gtest/gtest.h>

#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

// Screens, history and operator texts are all filled first, so an empty value afterwards proves
// that the call cleared it.
TEST(FinalizacaoAssistente, ClearsRulesHistoryAndTextsOnce) {
  gloTelas.resize(3);
  IniciarSequencia(3, 0);
  gloTopo = 2;
  gloUsuario = "operador1";
  gloSenha = "segredo";
  gloLogado = true;
  gloTipoPessoa = "F";
  gloLabelCompAcesso = "do titular";
  gloStatusIndexacao = "Indexação";
  gloBotaoAcionado = "btnAvancar";
  gloExigeAcesso = 1;

  FinalizarAssistente();
  EXPECT_TRUE(gloTelas.empty());
  EXPECT_TRUE(gloSequencia.empty());
  EXPECT_EQ(gloTopo, 0);
  // The list holds pointers, so the check reads the globals themselves and not copies.
  for (const std::string* t :
       {&gloUsuario, &gloSenha, &gloTipoPessoa, &gloLabelCompAcesso, &gloStatusIndexacao, &gloBotaoAcionado})
    EXPECT_TRUE(t->empty());
  EXPECT_FALSE(gloLogado);
  EXPECT_EQ(gloExigeAcesso, 1) << "numbers stay";

  // Only the first call acts.
  gloUsuario = "outro";
  // The text set between the two calls must survive the second one.
  FinalizarAssistente();
  EXPECT_EQ(gloUsuario, "outro");
  // The second call leaves "outro" behind, and the global outlives this test, so it is emptied by
  // hand.
  gloUsuario.clear();
}
