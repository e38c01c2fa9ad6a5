#pragma once
// The wizard's end-of-run clear: when the program ends, the loaded rules, the history, the
// wizard's text globals (the operator's name and password among them) and the current request's
// texts are emptied, so nothing of the last session stays in memory past the end of the run.

// Clears gloTelas, gloSequencia, the operator's texts, the current request's texts, the contract
// template's name, the rule version and the wizard flags' texts (gloStatusIndexacao,
// gloBotaoAcionado). Runs once; a second call does nothing.
void FinalizarAssistente();
