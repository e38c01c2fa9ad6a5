/*
 * Deciphers a page file in place, loads it as a picture and enciphers it again before answering,
 * both CryptFile calls working on the same path.
 */
#include "shell/carregar_pagina_cifrada.h"

#include <filesystem>
#include <system_error>

#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"

QImage CarregarPaginaCifrada(const std::string& Arquivo, std::string* Erro) {
  std::error_code ec;
  if (!std::filesystem::exists(Arquivo, ec)) {
    if (Erro) *Erro = "Arquivo não encontrado: " + Arquivo;
    return {};
  }
  std::string r;
  CryptFile(false, Arquivo, gloDiretorioTemp, ChaveDados, r);
  if (r != "True") {
    if (Erro) *Erro = r;
    return {};
  }
  // Kept apart from r, which the second CryptFile overwrites; it reaches Erro only when the
  // picture is null.
  std::string erro;
  QImage imagem = imaging::LoadImage(Arquivo, &erro);
  // The page never stays plain on disk, whatever the load gave.
  CryptFile(true, Arquivo, gloDiretorioTemp, ChaveDados, r);
  if (r != "True") {
    SalvarLog("CarregarPaginaCifrada", gloArquivoLog, r);
    if (Erro) *Erro = r;
  }
  if (imagem.isNull() && Erro) *Erro = erro;
  return imagem;
}
