#pragma once
// A loaded HTML page as the hidden web-login browser sees it: its forms can be filled by element
// name and an element can be clicked, which gives the request the browser would send next (no
// scripts run). Parsing goes through libxml2's HTML parser, which accepts the malformed markup
// real pages have.
#include <memory>
#include <optional>
#include <string>

// A request the browser sends: a GET, or a POST with a form body.
struct RequisicaoWeb {
  std::string url;
  bool post = false;
  std::string corpo;         // bytes
  std::string tipoConteudo;  // the body's content type
};

class DocumentoHtml {
 public:
  // bytes: the page as received; tipoConteudo: the reply's Content-Type (its charset is used when
  // given, else the page's own declaration); url: the page's address, the base for relative ones.
  DocumentoHtml(const std::string& bytes, const std::string& tipoConteudo, std::string url);
  ~DocumentoHtml();
  DocumentoHtml(const DocumentoHtml&) = delete;
  DocumentoHtml& operator=(const DocumentoHtml&) = delete;

  const std::string& url() const { return url_; }

  // The page's markup in the legacy browser form the login pages were matched against: tag names in
  // capitals, attribute values without quotes when they need none ("<SPAN id=Message>").
  std::string html() const;

  // Sets the value of every element called nome in every form; true when one was set.
  bool PreencherCampo(const std::string& nome, const std::string& valor);
  // Clicks every element called nome in every form; true when one was found. Clicking a submit
  // button submits its form; the last submission asked for is the one the browser follows.
  bool ClicarElemento(const std::string& nome);

  // The navigation the last click asked for, if any.
  const std::optional<RequisicaoWeb>& navegacao() const { return navegacao_; }

 private:
  struct Dados;
  std::unique_ptr<Dados> dados_;
  std::string url_;
  std::optional<RequisicaoWeb> navegacao_;
};
