#pragma once
// The wait state around a query-service request, for the scope of one object: the wizard view's
// IniciarEspera on creation (the "Montando Tela" panel with the request's wait text, Avançar and
// Voltar disabled) and its TerminarEspera when ended or destroyed, so that every exit ends it.
// A request made while a screen is being built ends it putting back the panel's and the buttons'
// state as they were before.
#include <string>

class EsperaConsulta {
 public:
  enum class Fim { HabilitarBotoes, EstadoAnterior };
  explicit EsperaConsulta(const std::string& Texto, Fim ComoTerminar = Fim::HabilitarBotoes);
  ~EsperaConsulta();
  EsperaConsulta(const EsperaConsulta&) = delete;
  EsperaConsulta& operator=(const EsperaConsulta&) = delete;

  // Ends the wait state now (later calls do nothing).
  void Encerrar();

 private:
  Fim fim_;
  bool ativa_ = false;
  std::string textoSalvo_;
  bool painelVisivel_ = false;
  bool avancar_ = false;
  bool voltar_ = false;
};
