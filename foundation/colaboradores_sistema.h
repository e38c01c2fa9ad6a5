#pragma once
// The operating system's side of the program's collaborators: the system's clock, the real end of
// the process, systemd's user service manager, the computer's name and the HTTPS client of the
// package posts, installed in colaboradores::Relogio, colaboradores::FimProcesso,
// colaboradores::GerenciadorServicos, colaboradores::Computador and colaboradores::TransporteWeb.
// Every program of the station runs it in its wiring before anything else.
void InstalarColaboradoresSistema();
