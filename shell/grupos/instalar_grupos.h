#pragma once
// The wizard's group types put together: every group module's builder goes into the table of
// group builders (shell/grupos/montar_grupo.h). The program's install step runs it once.

// Runs the install function of every group type.
void InstalarGruposAssistente();
