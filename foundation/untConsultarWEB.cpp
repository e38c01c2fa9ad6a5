#include "foundation/untConsultarWEB.h"

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "foundation/relogio.h"
#include "foundation/segundo_plano.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "foundation/zaltor_conf.h"
#include "platform/web/form_encoding.h"
#include "platform/web/web_client.h"

namespace {

const std::string kRespostaInicial = "Erro consultando página da WEB. (COD050323)";
const std::string kRespostaFalha =
    "A conexão com o servidor pode estar comprometida. Caso a falha persista, favor contatar o administrador do "
    "sistema.";

// What one post gave: the reply, or the failure's text for the log.
struct Desfecho {
  std::string resposta;
  std::string falha;
};

Desfecho postar(const std::string& URL, const std::string& Dados, int Timeout, const std::string& ContentType) {
  try {
    web::RequestOptions options;
    options.timeoutSeconds = Timeout;
    web::Reply reply = web::postForm(URL, utf8ToWindows1252(Dados), ContentType, options);
    return {windows1252ToUtf8(reply.body), {}};
  } catch (const std::exception& e) {
    return {kRespostaFalha, e.what()};
  }
}

using Chave = std::tuple<std::string, std::string, int, std::string>;
struct Antecipada {
  std::shared_future<Desfecho> desfecho;
  Relogio::Instante inicio;
};

std::mutex gMutex;
std::map<Chave, Antecipada> gAntecipadas;
// How old an anticipated reply may be to be taken.
constexpr std::chrono::seconds kValidade{10};

// The anticipated post of exactly these values, taken out; none when there is none or it was
// started too long ago to stand for a post made now.
// (A post's future is let go outside the lock: letting go of a post that still runs waits for
// it, and what follows it may anticipate another post.)
std::optional<std::shared_future<Desfecho>> tomarAntecipada(const Chave& chave) {
  Antecipada a;
  {
    std::lock_guard lock(gMutex);
    const auto it = gAntecipadas.find(chave);
    if (it == gAntecipadas.end()) return std::nullopt;
    a = std::move(it->second);
    gAntecipadas.erase(it);
  }
  if (colaboradores::Relogio->Agora() - a.inicio > kValidade) return std::nullopt;
  return a.desfecho;
}

}  // namespace

void ConsultarWEB(const std::string& URL, const std::string& Dados, int Timeout, const std::string& ArquivoLog,
                  const std::string& ContentType, std::string& Resposta) {
  Resposta = kRespostaInicial;
  const auto antecipada = tomarAntecipada({URL, Dados, Timeout, ContentType});
  const Desfecho d = antecipada ? antecipada->get() : postar(URL, Dados, Timeout, ContentType);
  Resposta = d.resposta;
  if (!d.falha.empty()) SalvarLog("ConsultarWEB", ArquivoLog, d.falha);
}

void AnteciparConsultaWEB(const std::string& URL, const std::string& Dados, int Timeout, const std::string& ContentType,
                          std::function<void(const std::string& Resposta)> EmSeguida) {
  auto post = [URL, Dados, Timeout, ContentType, EmSeguida = std::move(EmSeguida)] {
    Desfecho d = postar(URL, Dados, Timeout, ContentType);
    if (EmSeguida) EmSeguida(d.resposta);
    return d;
  };
  std::future<Desfecho> desfecho = IniciarEmSegundoPlano(std::move(post));
  if (!desfecho.valid()) return;  // the program is ending: nobody would take the reply
  Antecipada a{desfecho.share(), colaboradores::Relogio->Agora()};
  std::lock_guard lock(gMutex);
  // An earlier post of the same values, swapped into `a`, is let go after the lock.
  std::swap(gAntecipadas[Chave{URL, Dados, Timeout, ContentType}], a);
}

std::string CodificarValorWEB(const std::string& valor) { return web::percentEncode(utf8ToWindows1252(valor)); }

void CarregarConfiguracaoWeb() { web::setExtraCaFile(LerConfiguracao("web", "ca_extra").value_or("")); }

void AnteciparAutoridadesWeb() {
  // Kept, never waited for here: the future of a background task waits for it when it goes.
  static std::future<void> leitura;
  std::lock_guard lock(gMutex);
  leitura = IniciarEmSegundoPlano([] { web::prepareAuthorities(); });
}
