#pragma once
// A page's work file (workflow/paginas_digitalizadas.h) read as a picture for the views.
#include <QImage>
#include <string>

// Deciphers an enciphered page file, loads it, and enciphers it again at once, whatever the load
// gave. A null image when the file is missing or cannot be read (Erro says why when given).
QImage CarregarPaginaCifrada(const std::string& Arquivo, std::string* Erro = nullptr);
