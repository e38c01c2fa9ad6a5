#pragma once
// State of one web login. A fresh one is made for every call, so nothing of a previous login can
// leak into the next.
#include <string>

struct EstadoAutenticacao {
  // 0 still validating, 1 logged in, 2 user or password refused, 3 error or a page that needs the
  // user's action.
  unsigned char StatusAutenticacao = 0;
  // How many pages of login system B were loaded.
  int ContadorPaginas = 0;
  // A message taken from a page; when not empty it replaces the web login's answer.
  std::string MensagemAutenticacao;
};
