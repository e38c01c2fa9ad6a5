#pragma once
// The main program's entry: one instance per user. A later start asks the running instance to
// come forward and ends; the first creates the main form, whose creation runs the start-up, and
// then runs the event loop.
#include "shell/inicializacao.h"

class QApplication;
class InstanciaUnica;

// Runs the program in the application object; answers the exit code. Instancia: the single-
// instance guard (nullptr: the user's own).
int ExecutarZaltor(QApplication& Aplicacao, InstanciaUnica* Instancia = nullptr,
                   const OpcoesInicializacao& Opcoes = {});

// Ending the user's session (SIGTERM) ends the program at once, without any clean-up.
void EncerrarComASessao();
