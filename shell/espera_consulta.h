#pragma once
// The main form's wait state around a query-service request: the "Montando Tela" panel shown with
// the request's wait text, Avançar and Voltar disabled. Ending it (at the latest when the object
// goes, so every exit ends it) puts the label's saved text back and either enables both buttons
// and hides the panel, or, for a request made while a screen is being built, puts back the
// panel's and the buttons' state as they were.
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
