/*
 * Builds the start-up's texts and derives its version number from the arguments alone, keeping
 * nothing between calls. The fatal folder message ends in the shared kFimMensagemSuporte, while
 * the log lines and the missing-setting text leave that ending out.
 */
#include "shell/inicializacao_regras.h"

#include <QString>
#include <charconv>

const std::string kTextoVerificandoIntegridade = "\r\n\r\nVerificando integridade do sistema. Aguarde...";

std::string TextoProgressoIntegridade(int Percentual) {
  return kTextoVerificandoIntegridade + "\r\n\r\n" + std::to_string(Percentual) + "% Concluído.";
}

int VersaoSistemaDasLinhas(const std::vector<std::string>& Linhas) {
  if (Linhas.size() < 3) return 0;
  std::string digitos;
  for (const char c : Linhas[2])
    if (c != '.') digitos += c;
  int versao = 0;
  const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), versao);
  // from_chars stops at the first character it cannot read, so the whole text must be consumed:
  // "2.0.1b" becomes "201b", stops at the b and gives 0. A number too large for int gives 0 as
  // well.
  if (erro != std::errc() || fim != digitos.data() + digitos.size() || digitos.empty()) return 0;
  return versao;
}

std::string MensagemErroCriandoDiretorio(const std::string& Pasta) {
  return "Erro criando diretório: " + Pasta + kFimMensagemSuporte;
}

std::string LogErroCriandoDiretorio(const std::string& Pasta, bool Subpasta) {
  return (Subpasta ? "Erro criando diretório." : "Erro criando diretório: ") + Pasta;
}

std::string TextoConfiguracaoAusente(const std::string& Secao, const std::string& Chave, const std::string& Arquivo) {
  return "Configuração da instalação incompleta: falta \"" + Chave + "\" na seção [" + Secao + "] de " + Arquivo + ".";
}
