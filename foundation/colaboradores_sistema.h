#pragma once
// The operating system's side of the program's collaborators: the system's clock, the real end of
// the process, systemd's user service manager and the computer's name, installed in
// colaboradores::Relogio, colaboradores::FimProcesso, colaboradores::GerenciadorServicos and
// colaboradores::Computador. Every program of the station runs it in its wiring before anything
// else.
void InstalarColaboradoresSistema();
