/*
 * Finds out whether a newer program or newer rules exist and, if so, starts the separate updater
 * and ends this process. The program is compared first; the rules follow when it is up to date, or
 * when a stand-alone station's operator declines an optional version. Client stations read the
 * versions from their server's database, recast in the web service's reply layout so that one
 * parser serves both sources; the others ask the web service. A stand-alone station asks the
 * operator before updating, while servers and clients stop the watchdog service and ask nothing.
 */
#include "shell/untAtualizarZaltor.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>

#include "database/manutencao_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/parada_servico.h"
#include "foundation/untConsultarWEB.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/untServiceManeger.h"
#include "platform/os/subprocess.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/passos_pacote.h"
#include "shell/untZaltor.h"
#include "workflow/telas.h"

namespace {

const std::string kOperacaoAtualizar = "Atualização";
const std::string kOperacaoConsulta = "AtualizarZaltor";
constexpr int kEsperaServicoSegundos = 60;

const std::string kPerguntaPrograma = "Existe uma nova versão do sistema disponível para download.\r\n";
const std::string kObrigatoria = "Essa atualização é obrigatória.\r\nDeseja atualizar agora?";
const std::string kOpcional = "Essa atualização não é obrigatória.\r\nDeseja atualizar agora?";
const std::string kPerguntaRegra = "Existe uma nova versão da regra disponível para download.\r\n";

// Filled by position in AtualizarZaltor, so the field order must match that list; two swapped
// strings would still compile. The strings are references to that function's arguments and must
// not outlive the call.
struct Valores {
  int VersaoSistema;
  bool EstacaoIsolada, EstacaoServidor;
  std::uint8_t VersaoWindows;
  const std::string &ArquivoLog, &Chave, &CaminhoUpdExe, &CaminhoUpdRegra, &VersaoRegra, &UrlVersaoExe, &UrlVersaoRegra,
      &CampoServidor;
  bool cliente() const { return !EstacaoIsolada && !EstacaoServidor; }
};

constexpr int kTempoConsultaVersao = 5;

// A stored "address?body": the address and the body.
std::pair<std::string, std::string> partes(const std::string& Url) {
  // Splits at the first '?' only: "a?b=1?c" gives "a" and "b=1?c". Without one, the whole text is
  // the address and the body is empty.
  const auto q = Url.find('?');
  return {Url.substr(0, q), q == std::string::npos ? std::string() : Url.substr(q + 1)};
}

// Posts the body of a stored "address?body" to its address.
std::string consultarServico(const std::string& Url, const std::string& ArquivoLog) {
  const auto [endereco, corpo] = partes(Url);
  std::string resposta;
  ConsultarWEB(endereco, corpo, kTempoConsultaVersao, ArquivoLog, kTipoFormularioWEB, resposta);
  return resposta;
}

// A client's reply from its server's database; false after a logged failure.
bool consultarServidor(const std::string& SQL, const std::string& ArquivoLog, bool Regra, std::string& Resposta) {
  ReconectarServidorDB();
  auto query = CriarQueryDB("qryAtualizarZaltor");
  std::string resultado;
  ConsultarDB(nullptr, SQL, ArquivoLog, gloNomeDB, ChaveDados, query.get(), resultado);
  if (resultado != "True") {
    SalvarLog(kOperacaoConsulta, ArquivoLog, resultado);
    return false;
  }
  if (Regra) {
    std::string versao;
    // An empty table is not a failure: the reply is then built around an empty version. The three
    // columns are joined as text, so "2", "1" and "05" become "2105".
    if (!query->eof())
      versao = query->fieldByName("reg_versao").asString() + query->fieldByName("reg_release").asString() +
               query->fieldByName("reg_build").asString();
    Resposta = RespostaRegraCliente(versao);
  } else {
    Resposta = RespostaProgramaCliente(query->eof() ? std::string() : query->fieldByName("res_versaoexe").asString());
  }
  return true;
}

void logInvalida(const std::string& ArquivoLog, const std::string& Resposta) {
  SalvarLog(kOperacaoAtualizar, ArquivoLog, "Resposta inválida do servidor de atualização: " + Resposta);
}

// Starts the updater and ends the program, whatever became of the start.
[[noreturn]] void iniciarAtualizador(const Valores& v, const std::string& Tamanho, const std::string& Versao,
                                     const std::string& Local) {
  const std::string programa = gloDiretorioExe + kProgramaAtualizador;
  const std::string argumento = ParametrosAtualizacao(Tamanho, Versao, Local, v.CampoServidor, v.Chave);
  // access comes first, so a missing or non-executable updater is logged without an attempt to
  // start it.
  if (::access(programa.c_str(), X_OK) != 0 || !os::startDetached({programa, argumento}))
    SalvarLog(kOperacaoAtualizar, v.ArquivoLog, "Não foi possível iniciar o atualizador: " + programa);
  FinalizarZaltor();
}

// The watchdog is stopped before a server or client station starts the updater; a watchdog that
// does not stop would start the program again in the middle of the installation.
bool pararServico(const Valores& v) {
  if (ParadaServico(v.VersaoWindows, kEsperaServicoSegundos)) return true;
  SalvarLog("ParadaServico", v.ArquivoLog,
            "O serviço " + kNomeServico + " não parou em " + std::to_string(kEsperaServicoSegundos) +
                " segundos. Atualização adiada.");
  return false;
}

void verificarRegra(const Valores& v) {
  std::string resposta;
  if (v.cliente()) {
    if (!consultarServidor("SELECT * FROM tab_regra", v.ArquivoLog, true, resposta)) return;
  } else {
    resposta = consultarServico(v.UrlVersaoRegra, v.ArquivoLog);
  }
  RespostaVersao r;
  if (!LerRespostaVersao(resposta, r)) {
    SalvarLog(kOperacaoAtualizar, v.ArquivoLog,
              "Falha consultando versão atual da regra no servidor de atualização: " + resposta);
    return;
  }
  std::int64_t nova = 0, instalada = 0;
  if (!NumeroInteiro(r.Versao, nova)) return logInvalida(v.ArquivoLog, resposta);
  if (!NumeroInteiro(v.VersaoRegra, instalada)) {
    SalvarLog(kOperacaoAtualizar, v.ArquivoLog, "Versão da regra instalada inválida: " + v.VersaoRegra);
    return;
  }
  // Equal versions count as up to date: 2105 against 2105 stops here, while a new 2106 goes on.
  if (instalada >= nova) return;

  const std::string tamanho = TamanhoResposta(r.Resto);
  if (v.EstacaoIsolada) {
    if (PerguntarOperador(kPerguntaRegra + kObrigatoria, idPergunta))
      iniciarAtualizador(v, tamanho, r.Versao, v.CaminhoUpdRegra);
    // Reached only on a refusal, since iniciarAtualizador does not return. A rules update is
    // mandatory, so declining it ends the program too.
    FinalizarZaltor();
  }
  if (!pararServico(v)) return;
  iniciarAtualizador(v, tamanho, r.Versao, v.CaminhoUpdRegra);
}

void atualizar(const Valores& v) {
  std::string resposta;
  if (v.cliente()) {
    // Row 0 of tab_reserva is kept apart from the reservations, which the timers select with
    // res_id <> 0; its res_versaoexe is the version a client compares itself with.
    if (!consultarServidor("SELECT res_versaoexe FROM tab_reserva WHERE res_id = 0", v.ArquivoLog, false, resposta))
      return;
  } else {
    resposta = consultarServico(v.UrlVersaoExe, v.ArquivoLog);
  }
  // An unreadable reply also makes ProgramaEmDia answer false, so the reply is parsed again below
  // to tell a bad one from a newer version.
  if (ProgramaEmDia(resposta, v.VersaoSistema)) return verificarRegra(v);
  RespostaVersao r;
  if (!LerRespostaVersao(resposta, r)) {
    SalvarLog(kOperacaoAtualizar, v.ArquivoLog,
              "Falha consultando versão atual do executável no servidor de atualização: " + resposta);
    return;
  }
  std::int64_t nova = 0;
  if (!NumeroInteiro(r.Versao, nova)) return logInvalida(v.ArquivoLog, resposta);

  // The rest must open with the flag digit: '1' makes the update mandatory, another digit
  // optional. Only the stand-alone branch uses the flag.
  if (r.Resto.empty() || r.Resto[0] < '0' || r.Resto[0] > '9') return logInvalida(v.ArquivoLog, resposta);
  const bool obrigatoria = r.Resto[0] == '1';
  // Skips the flag and its separator: from "1|3900" TamanhoResposta receives "3900"; a rest of two
  // characters or fewer gives it an empty text.
  const std::string tamanho = TamanhoResposta(r.Resto.size() > 2 ? r.Resto.substr(2) : std::string());
  if (v.EstacaoIsolada) {
    if (PerguntarOperador(kPerguntaPrograma + (obrigatoria ? kObrigatoria : kOpcional), idPergunta))
      iniciarAtualizador(v, tamanho, r.Versao, v.CaminhoUpdExe);
    // The operator has declined: a mandatory version ends the program, an optional one still lets
    // the rules be checked.
    if (obrigatoria) FinalizarZaltor();
    return verificarRegra(v);
  }
  if (!pararServico(v)) return;
  iniciarAtualizador(v, tamanho, r.Versao, v.CaminhoUpdExe);
}

}  // namespace

bool ProgramaEmDia(const std::string& RespostaPrograma, int VersaoSistema) {
  RespostaVersao r;
  std::int64_t nova = 0;
  // False covers an unreadable reply as well as a newer version, so it does not by itself mean
  // that an update exists.
  return LerRespostaVersao(RespostaPrograma, r) && NumeroInteiro(r.Versao, nova) && VersaoSistema >= nova;
}

// The "1" stands in the flag's place and "3900" in the size's, as atualizar takes them apart.
std::string RespostaProgramaCliente(const std::string& VersaoServidor) { return "ok:" + VersaoServidor + "|1|3900"; }
// Carries no flag: verificarRegra hands everything after the version to TamanhoResposta.
std::string RespostaRegraCliente(const std::string& VersaoRegras) { return "ok:" + VersaoRegras + "|30|"; }

std::string ParametrosAtualizacao(const std::string& Tamanho, const std::string& Versao, const std::string& Local,
                                  const std::string& CampoServidor, const std::string& Chave) {
  // Each field is encrypted alone and the '|' between them stays in clear; the order is size,
  // version, location, CampoServidor.
  return CryptString(true, Tamanho, Chave) + "|" + CryptString(true, Versao, Chave) + "|" +
         CryptString(true, Local, Chave) + "|" + CryptString(true, CampoServidor, Chave);
}

void AtualizarZaltor(int VersaoSistema, bool EstacaoIsolada, bool EstacaoServidor, std::uint8_t VersaoWindows,
                     const std::string& ArquivoLog, const std::string& Chave, const std::string& CaminhoUpdExe,
                     const std::string& CaminhoUpdRegra, const std::string& VersaoRegra,
                     const std::string& UrlVersaoExe, const std::string& UrlVersaoRegra,
                     const std::string& CampoServidor) {
  const Valores v{VersaoSistema, EstacaoIsolada,  EstacaoServidor, VersaoWindows, ArquivoLog,     Chave,
                  CaminhoUpdExe, CaminhoUpdRegra, VersaoRegra,     UrlVersaoExe,  UrlVersaoRegra, CampoServidor};
  atualizar(v);
}

void AtualizarZaltorEstacao(const std::string& CampoServidor, const std::string& VersaoRegra) {
  AtualizarZaltor(gloVersaoSistema, gloEstacaoIsolada, gloEstacaoServidor, gloVersaoWindows, gloArquivoLog, ChaveBase,
                  gloCaminhoUpdExe, gloCaminhoUpdRegra, VersaoRegra, gloUrlVersaoExe, gloUrlVersaoRegra, CampoServidor);
}

// Compares with the rules' version kept in gloVersaoRegra; the timer's update check passes the one
// it has just read from tab_regra instead.
void AtualizarZaltorEstacao(const std::string& CampoServidor) { AtualizarZaltorEstacao(CampoServidor, gloVersaoRegra); }

void AnteciparConsultasAtualizacao() {
  const auto [endereco, corpo] = partes(gloUrlVersaoExe);
  // The callback holds its own copies of the program version and the rules' address, so a later
  // change of the globals does not reach it.
  AnteciparConsultaWEB(endereco, corpo, kTempoConsultaVersao, kTipoFormularioWEB,
                       [versao = gloVersaoSistema, regra = gloUrlVersaoRegra](const std::string& resposta) {
                         // The rules' version is asked only after a program that is up to date.
                         if (!ProgramaEmDia(resposta, versao)) return;
                         const auto [enderecoRegra, corpoRegra] = partes(regra);
                         AnteciparConsultaWEB(enderecoRegra, corpoRegra, kTempoConsultaVersao, kTipoFormularioWEB);
                       });
}
