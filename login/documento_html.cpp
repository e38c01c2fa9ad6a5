/*
 * Parses an HTML page with libxml2 and acts as a small browser without scripts: it fills in form
 * fields, works out the request a button click causes and writes the page back as HTML. The
 * constructor settles the charset and builds the tree that the other methods read or change, so
 * fields must be filled before the click that submits them. ClicarElemento sends nothing; it
 * leaves the request in navegacao_. Text in the tree is UTF-8 and is converted for the page's
 * charset only when form data is built.
 */
#include "login/documento_html.h"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <vector>

#include "foundation/texto.h"
#include "foundation/windows1252.h"
#include "platform/web/form_encoding.h"

namespace {

const char* c(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// nome must be in lower case, since only the node's name is folded.
bool ehElemento(const xmlNode* n, const char* nome) {
  return n->type == XML_ELEMENT_NODE && n->name && MinusculasAscii(c(n->name)) == nome;
}

// Keeps a missing attribute apart from an empty one. Tests for disabled, selected and checked
// depend on this, because those count by being present, whatever their value.
std::optional<std::string> atributo(const xmlNode* n, const char* nome) {
  xmlChar* v = xmlGetProp(n, x(nome));
  if (!v) return std::nullopt;
  std::string s = c(v);
  xmlFree(v);
  return s;
}

std::string textoDe(const xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? c(v) : "";
  if (v) xmlFree(v);
  return s;
}

// Visits the elements below n in document order, a parent before its children, but not n itself.
// The next sibling is read after acao returns, so acao must not free its node. A null n visits
// nothing.
void paraCada(xmlNode* n, const std::function<void(xmlNode*)>& acao) {
  for (xmlNode* filho = n ? n->children : nullptr; filho; filho = filho->next) {
    if (filho->type != XML_ELEMENT_NODE) continue;
    acao(filho);
    paraCada(filho, acao);
  }
}

// The charset a Content-Type names, in lower case; empty when it names none.
std::string charsetDe(const std::string& tipoConteudo) {
  const std::string t = MinusculasAscii(tipoConteudo);
  const auto p = t.find("charset=");
  if (p == std::string::npos) return {};
  std::string v = t.substr(p + 8);
  // Cuts off further parameters: charset="UTF-8"; x=1 gives utf-8 once the quotes are removed
  // below.
  v = v.substr(0, v.find_first_of("; \t"));
  v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
  return v;
}

// Browsers read the Latin-1 labels as Windows-1252, and so do we.
bool ehWindows1252(const std::string& charset) {
  static const std::set<std::string> nomes = {"windows-1252", "cp1252",   "iso-8859-1", "iso8859-1", "latin1",
                                              "l1",           "us-ascii", "ascii",      "x-cp1252",  "iso_8859-1"};
  return nomes.count(charset) > 0;
}

bool ehVazio(const std::string& tag) {
  static const std::set<std::string> vazios = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                               "input", "link", "meta", "param", "source", "track", "wbr"};
  return vazios.count(tag) > 0;
}

void escaparTexto(const std::string& texto, std::string& saida) {
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char ch = texto[i];
    if (ch == '&')
      saida += "&amp;";
    else if (ch == '<')
      saida += "&lt;";
    else if (ch == '>')
      saida += "&gt;";
    else if (ch == '\xC2' && i + 1 < texto.size() && texto[i + 1] == '\xA0') {
      // A no-break space is the two bytes C2 A0 in UTF-8; the extra step skips the second one.
      saida += "&nbsp;";
      ++i;
    } else
      saida += ch;
  }
}

// Without quotes, an empty value would leave nothing after the = and a blank would end the value
// early.
bool precisaAspas(const std::string& v) {
  if (v.empty()) return true;
  return !std::all_of(v.begin(), v.end(), [](unsigned char ch) {
    return std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == ':';
  });
}

// Writes the children of n and not n itself, so html can start at the document node. Node types
// without a case, such as the doctype, are left out.
void serializar(const xmlNode* n, std::string& saida) {
  for (const xmlNode* filho = n->children; filho; filho = filho->next) {
    switch (filho->type) {
      case XML_ELEMENT_NODE: {
        const std::string tag = MinusculasAscii(c(filho->name));
        saida += "<" + MaiusculasAscii(tag);
        for (const xmlAttr* a = filho->properties; a; a = a->next) {
          saida += " ";
          saida += c(a->name);
          xmlChar* v = xmlNodeListGetString(filho->doc, a->children, 1);
          const std::string valor = v ? c(v) : "";
          if (v) xmlFree(v);
          if (!precisaAspas(valor)) {
            saida += "=" + valor;
          } else {
            std::string escapado;
            for (char ch : valor) escapado += ch == '"' ? std::string("&quot;") : std::string(1, ch);
            saida += "=\"" + escapado + "\"";
          }
        }
        saida += ">";
        if (ehVazio(tag)) break;
        serializar(filho, saida);
        saida += "</" + MaiusculasAscii(tag) + ">";
        break;
      }
      case XML_TEXT_NODE:
        escaparTexto(filho->content ? c(filho->content) : "", saida);
        break;
      case XML_CDATA_SECTION_NODE:  // script and style bodies stay as they are
        saida += filho->content ? c(filho->content) : "";
        break;
      case XML_COMMENT_NODE:
        saida += "<!--" + std::string(filho->content ? c(filho->content) : "") + "-->";
        break;
      default:
        break;
    }
  }
}

// An address of the page resolved against the page's own address. libcurl's parser is used since
// it takes the addresses real pages have (such as quotes in a query) just as the loads do.
std::string resolverEndereco(const std::string& base, const std::string& relativo) {
  // Stays the answer when the addresses cannot be resolved.
  std::string resultado = relativo;
  if (CURLU* u = curl_url()) {
    char* texto = nullptr;
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, relativo.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &texto, 0) == CURLUE_OK && texto)
      resultado = texto;
    curl_free(texto);
    curl_url_cleanup(u);
  }
  return resultado;
}

bool ehControle(const xmlNode* n) {
  return ehElemento(n, "input") || ehElemento(n, "select") || ehElemento(n, "textarea") || ehElemento(n, "button");
}

// A button without a type submits its form, while an input without one is a text field.
std::string tipoDe(const xmlNode* n) {
  if (ehElemento(n, "button")) return MinusculasAscii(atributo(n, "type").value_or("submit"));
  return MinusculasAscii(atributo(n, "type").value_or("text"));
}

}  // namespace

// Owns the libxml2 tree. The nodes listed by formularios point into it and must not be used after
// it is freed.
struct DocumentoHtml::Dados {
  xmlDocPtr doc = nullptr;
  std::string charset;  // of form submissions
  ~Dados() {
    if (doc) xmlFreeDoc(doc);
  }

  // The page's forms and, for each, its controls in document order.
  std::vector<std::pair<xmlNode*, std::vector<xmlNode*>>> formularios() const {
    std::vector<std::pair<xmlNode*, std::vector<xmlNode*>>> lista;
    // libxml2 documents and nodes begin with the same fields, so the document can be walked as a
    // node. Without a document the list is empty.
    paraCada(reinterpret_cast<xmlNode*>(doc), [&](xmlNode* n) {
      if (!ehElemento(n, "form")) return;
      std::vector<xmlNode*> controles;
      paraCada(n, [&](xmlNode* k) {
        if (ehControle(k)) controles.push_back(k);
      });
      lista.emplace_back(n, std::move(controles));
    });
    return lista;
  }

  // On a Windows-1252 page, ã is submitted as the byte E3 and not as C3 A3. For other charsets the
  // UTF-8 text goes out unchanged.
  std::string bytesDoFormulario(const std::string& texto) const {
    return ehWindows1252(charset) ? utf8ToWindows1252(texto) : texto;
  }
};

DocumentoHtml::DocumentoHtml(const std::string& bytes, const std::string& tipoConteudo, std::string url)
    : dados_(std::make_unique<Dados>()), url_(std::move(url)) {
  // Broken markup is repaired, messages are suppressed and the parser may not use the network.
  const int opcoes = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  const auto ler = [&](const char* encoding) {
    return htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url_.c_str(), encoding, opcoes);
  };
  // The Content-Type comes first. When it names no charset, a first parse lets libxml2 take the
  // one the page declares.
  std::string charset = charsetDe(tipoConteudo);
  if (charset.empty()) {
    dados_->doc = ler(nullptr);
    if (dados_->doc && dados_->doc->encoding) charset = MinusculasAscii(c(dados_->doc->encoding));
  }
  // A parse with a chosen charset is needed when the Content-Type named one and nothing is parsed
  // yet, when the page declares a Latin-1 label that must be read as Windows-1252, or when no
  // charset is known and Windows-1252 is assumed. A page that declares UTF-8 itself keeps its
  // first parse.
  if (charset.empty() || ehWindows1252(charset) || !dados_->doc) {
    if (charset.empty()) charset = "windows-1252";
    if (dados_->doc) xmlFreeDoc(dados_->doc);
    dados_->doc = ler(ehWindows1252(charset) ? "windows-1252" : charset.c_str());
    if (!dados_->doc) dados_->doc = ler(nullptr);
  }
  dados_->charset = charset;
}

DocumentoHtml::~DocumentoHtml() = default;

std::string DocumentoHtml::html() const {
  std::string saida;
  if (dados_->doc) serializar(reinterpret_cast<const xmlNode*>(dados_->doc), saida);
  return saida;
}

// Sets the value in each control of that name, in all forms. True means a control was found, even
// when a select has no option equal to valor; its options are then all deselected.
bool DocumentoHtml::PreencherCampo(const std::string& nome, const std::string& valor) {
  bool algum = false;
  for (auto& [formulario, controles] : dados_->formularios()) {
    for (xmlNode* k : controles) {
      if (atributo(k, "name") != nome) continue;
      if (ehElemento(k, "textarea")) {
        // xmlNodeSetContent would interpret entities in its text, so it only empties the node;
        // xmlNodeAddContent then adds the value literally, & included.
        xmlNodeSetContent(k, nullptr);
        xmlNodeAddContent(k, x(valor.c_str()));
      } else if (ehElemento(k, "select")) {
        paraCada(k, [&](xmlNode* opcao) {
          if (!ehElemento(opcao, "option")) return;
          const std::string v = atributo(opcao, "value").value_or(textoDe(opcao));
          if (v == valor)
            xmlSetProp(opcao, x("selected"), x("selected"));
          else
            xmlUnsetProp(opcao, x("selected"));
        });
      } else {
        xmlSetProp(k, x("value"), x(valor.c_str()));
      }
      algum = true;
    }
  }
  return algum;
}

// True means a control of that name exists, even when it is disabled or does not submit. If
// several enabled buttons share the name, the last one decides navegacao_.
bool DocumentoHtml::ClicarElemento(const std::string& nome) {
  bool algum = false;
  for (auto& [formulario, controles] : dados_->formularios()) {
    for (xmlNode* clicado : controles) {
      if (atributo(clicado, "name") != nome) continue;
      algum = true;
      const std::string tipo = tipoDe(clicado);
      if (tipo != "submit" && tipo != "image") continue;  // nothing else navigates without scripts
      if (atributo(clicado, "disabled")) continue;

      // The form's data set, in document order, with the clicked button as its submitter.
      std::string corpo;
      const auto campo = [&](const std::string& n, const std::string& v) {
        if (!corpo.empty()) corpo += "&";
        corpo +=
            web::percentEncode(dados_->bytesDoFormulario(n)) + "=" + web::percentEncode(dados_->bytesDoFormulario(v));
      };
      for (xmlNode* k : controles) {
        const auto n = atributo(k, "name");
        if (!n || n->empty() || atributo(k, "disabled")) continue;
        const std::string t = tipoDe(k);
        if (ehElemento(k, "select")) {
          std::vector<xmlNode*> opcoes;
          paraCada(k, [&](xmlNode* o) {
            if (ehElemento(o, "option")) opcoes.push_back(o);
          });
          bool escolhida = false;
          for (xmlNode* o : opcoes)
            if (atributo(o, "selected")) {
              campo(*n, atributo(o, "value").value_or(textoDe(o)));
              escolhida = true;
            }
          // A single-choice list with nothing marked sends its first option, as browsers do; a
          // multiple list sends nothing.
          if (!escolhida && !atributo(k, "multiple") && !opcoes.empty())
            campo(*n, atributo(opcoes.front(), "value").value_or(textoDe(opcoes.front())));
        } else if (ehElemento(k, "textarea")) {
          campo(*n, textoDe(k));
        } else if (t == "submit" || t == "image") {
          // Of the form's submit buttons only the clicked one is sent, which tells the server
          // which was pressed.
          if (k != clicado) continue;
          if (t == "image") {
            // An image button sends the click position instead of its value; with no mouse, the
            // corner 0,0 is given.
            campo(*n + ".x", "0");
            campo(*n + ".y", "0");
          } else {
            campo(*n, atributo(k, "value").value_or(""));
          }
        } else if (t == "checkbox" || t == "radio") {
          // An unchecked box sends nothing; a checked one without a value sends "on".
          if (atributo(k, "checked")) campo(*n, atributo(k, "value").value_or("on"));
        } else if (t != "button" && t != "reset" && t != "file") {
          campo(*n, atributo(k, "value").value_or(""));
        }
      }

      const std::string acao = atributo(formulario, "action").value_or("");
      const std::string destino = acao.empty() ? url_ : resolverEndereco(url_, acao);
      RequisicaoWeb req;
      if (MinusculasAscii(atributo(formulario, "method").value_or("get")) == "post") {
        // The fragment is dropped because it is not part of an HTTP request; a query in the action
        // stays.
        req.url = destino.substr(0, destino.find('#'));
        req.post = true;
        req.corpo = corpo;
        req.tipoConteudo = "application/x-www-form-urlencoded";
      } else {
        // A GET form replaces the query of its action: busca?a=1#x with the data n=2 becomes
        // busca?n=2.
        req.url = destino.substr(0, destino.find_first_of("?#")) + "?" + corpo;
      }
      navegacao_ = std::move(req);
    }
  }
  return algum;
}
