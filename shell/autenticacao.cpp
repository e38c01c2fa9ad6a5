#include "shell/autenticacao.h"

#include <QCursor>
#include <QMenu>
#include <QString>
#include <optional>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "foundation/companion_library.h"
#include "foundation/texto.h"
#include "foundation/texto_largo.h"
#include "foundation/ui/untPopUp.h"
#include "foundation/untDialog.h"
#include "foundation/zaltor_conf.h"
#include "login/zlt01_exports.h"
#include "platform/ui/panel.h"
#include "platform/ui/progresso.h"
#include "shell/bandeja.h"
#include "shell/endereco_produto.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/ponto_venda_resposta.h"
#include "shell/senha_offline.h"
#include "shell/solicitar_login.h"
#include "shell/untZaltor.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/operador.h"
#include "workflow/servico_consulta.h"

namespace {

const std::string kPdvInvalido = "INVÁLIDO";
const std::string kCaptionLogin = "Zaltor QZ - Autenticação";
const std::string kTituloToast = "Zaltor QZ - Inicialização";
const std::string kMensagemSuporte =
    "Você deve entrar em contato com o suporte e solicitar que a informação seja corrigida.";

QWidget* Janela() { return frmZaltorQZ; }

void Mostrar() { MostrarFormularioPrincipal(); }
// Hiding the main form logs the operator out (the form's hide handler).
void Ocultar() { OcultarFormularioPrincipal(); }

void Mensagem(const std::string& texto) {
  std::string resposta;
  MostraDialogo(Janela(), kCaptionAtencao, texto, {bdOk}, idInformacao, resposta);
}

std::string Pergunta(const std::string& texto, int icone) {
  std::string resposta;
  MostraDialogo(Janela(), kCaptionAtencao, texto, {bdSim, bdNao}, icone, resposta);
  return resposta;
}

void Toast(const std::string& texto) {
  std::string resultado;
  MostraPopUp(Janela(), gloArquivoLog, kTituloToast, EnderecoProduto(), texto, resultado);
}

// The login library's answer; ends the program when the library lacks UsuarioValido.
std::string RespostaBibliotecaLogin() {
  const BibliotecaCompanheira zlt01(kArquivoZlt01);
  const auto usuarioValido =
      zlt01.funcao<wchar_t*(void*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*)>(
          kExportUsuarioValido);
  if (usuarioValido == nullptr) {
    FinalizarComMensagem(Janela(), "Sistema corrompido.(COD050301)" + kFimMensagemCorrompido);
  }
  wchar_t* resposta = usuarioValido(Janela(), paraTextoLargo(gloUsuario).c_str(), paraTextoLargo(gloSenha).c_str(),
                                    paraTextoLargo(gloDominioCA).c_str(), paraTextoLargo(gloUrlCA).c_str());
  std::string texto = deTextoLargo(resposta);
  zlt01.liberar(resposta);
  return texto;
}

// The direct web login to the carrier (or the test account, which never leaves the station).
std::string RespostaLoginWeb(const std::string& contaTeste) {
  if (!contaTeste.empty() && Maiusculas(gloUsuario) == Maiusculas(contaTeste) &&
      Maiusculas(gloSenha) == Maiusculas(contaTeste)) {
    return "ok:" + contaTeste + "|" + contaTeste + "|";
  }
  std::string resposta;
  ConsultarWEB(gloUrlCA,
               "username=" + CodificarValorWEB(gloUsuario) + "&password=" + CodificarValorWEB(gloSenha) +
                   "&proxypath=reverse&url=" + CodificarValorWEB(PaginaEntradaLoginWeb()),
               60, gloArquivoLog, "application/x-www-form-urlencoded name=ldap_login_form", resposta);
  return resposta;
}

// The operator's row of tab_log_offline into Query; false when the query failed.
bool ConsultarLogOffline(engine::Query* Query, std::string& Resultado) {
  ConsultarDB(Janela(), "SELECT * FROM tab_log_offline WHERE off_usuario = " + TextoSQL(gloUsuario), gloArquivoLog,
              gloNomeDB, ChaveDados, Query, Resultado);
  return Resultado == "True";
}

// A column of the current row as text; empty when the query did not run or has no such column.
std::string TextoCampo(const engine::Query* Query, const char* Campo) {
  if (Query == nullptr || !Query->active() || !Query->hasField(Campo)) return {};
  return Query->fieldByName(Campo).asString();
}

std::string TextoTipoInfPDV() {
  if (gloTipoInfPDV == 0) return "0";
  if (gloTipoInfPDV == 1) return "1";
  return "NULL";
}

// The query service's point-of-sale check after an on-line login; the operator's stored point of
// sale is in Query (nullptr when it could not be read).
void ConfirmarPontoVenda(const engine::Query* Query) {
  gloCodigoPDV = TextoCampo(Query, "off_codigo_pdv");
  gloNomePDV = TextoCampo(Query, "off_nome_pdv");
  const std::string tipo = TextoCampo(Query, "off_tipo_inf_pdv");
  if (tipo.empty()) {
    gloTipoInfPDV = 2;
  } else if (tipo == "0" || tipo == "1") {
    gloTipoInfPDV = tipo == "1" ? 1 : 0;
  }

  const std::string resposta = PostarServicoConsulta(CorpoValidarPDV(gloValidaPDV, gloUsuario, std::nullopt), 30);

  const auto pontos = PontosVendaLogin(resposta);
  if (!pontos) {
    if (resposta.compare(0, 3, "ok:") == 0) {
      SalvarLog("Autenticar", gloArquivoLog, "Resposta de ponto de venda ignorada: " + resposta);
    }
    return;
  }
  if (pontos->size() == 1) {
    const PontoVenda& ponto = pontos->front();
    if (ponto.Codigo == gloCodigoPDV) return;
    if (Pergunta(PerguntaPontoVendaUnico(ponto), idInformacao) != "mrNo") {
      gloCodigoPDV = ponto.Codigo;
      gloNomePDV = ponto.Nome;
      gloTipoInfPDV = 0;
    } else {
      Mensagem(kMensagemSuporte);
    }
    return;
  }
  if (Pergunta(PerguntaPontosVenda(*pontos), idInformacao) == "mrNo") Mensagem(kMensagemSuporte);
}

// Keeps the login for later off-line use: a new operator's row with the password's hash, or the
// point of sale of a known one (whose first password stays).
void GuardarLoginOffline(bool existeLinha) {
  std::string r;
  if (!existeLinha) {
    std::string hash;
    try {
      hash = GerarHashSenhaOffline(gloSenha);
    } catch (const std::exception& e) {
      SalvarLog("Autenticar", gloArquivoLog, e.what());
      return;
    }
    AlterarDB(Janela(), 1, gloNomeDB, gloArquivoLog, ChaveDados,
              "INSERT INTO tab_log_offline(off_usuario, off_codigo, off_codigo_pdv, off_nome_pdv, off_tipo_inf_pdv) "
              "VALUES(" +
                  TextoSQL(gloUsuario) + ", " + TextoSQL(hash) + ", " + TextoSQL(gloCodigoPDV) + ", " +
                  TextoSQL(gloNomePDV) + ", " + TextoTipoInfPDV() + ")",
              r);
  } else if (!gloCodigoPDV.empty() && gloCodigoPDV != kPdvInvalido) {
    AlterarDB(Janela(), 1, gloNomeDB, gloArquivoLog, ChaveDados,
              "UPDATE tab_log_offline SET off_codigo_pdv = " + TextoSQL(gloCodigoPDV) +
                  ", off_nome_pdv = " + TextoSQL(gloNomePDV) + ", off_tipo_inf_pdv = " + TextoTipoInfPDV() +
                  " WHERE off_usuario = " + TextoSQL(gloUsuario),
              r);
  }
}

// Asks for the login, the point of sale to be chosen again; false when the operator cancelled.
bool SolicitarNovoLogin() {
  gloCodigoPDV = kPdvInvalido;
  std::string resultado;
  SolicitarLogin(Janela(), kCaptionLogin, resultado);
  return resultado == "mrOk";
}

// Asks for the login and, once the operator confirms it, authenticates and shows the main form to
// a logged-in operator. False when the operator cancelled.
bool SolicitarLoginEAutenticar() {
  if (!SolicitarNovoLogin()) return false;
  Autenticar();
  if (gloLogado) Mostrar();
  return true;
}

// How one login attempt ended: done (logged in, or refused with the main form hidden), or an
// off-line login that found no matching row, after which the operator is asked again.
enum class FimTentativa { Concluida, PedirDeNovo };

FimTentativa LoginOffline() {
  ReconectarServidorDB();
  auto query = CriarQueryDB("qryLoginOffline");
  std::string r;
  if (!ConsultarLogOffline(query.get(), r)) {
    Mensagem("Erro consultando dados do usuário.\r\nAo persistir o problema entre em contato com o suporte técnico.");
    SalvarLog("Autenticar", gloArquivoLog, r);
    Ocultar();
    return FimTentativa::Concluida;
  }
  if (query->recordCount() == 1 && ConferirSenhaOffline(gloSenha, TextoCampo(query.get(), "off_codigo"))) {
    gloLogado = true;
    Toast("Usuário autenticado off-line.");
    return FimTentativa::Concluida;
  }
  query.reset();
  Mensagem("Para logar off-line o usuário tem que ter feito pelo menos uma autenticação on-line.");
  return FimTentativa::PedirDeNovo;
}

void LoginOnline() {
  gloLogado = true;
  Toast("Usuário autenticado on-line.");
  ReconectarServidorDB();
  std::string r;
  ConsultarLogOffline(gloDBQuery.get(), r);
  const engine::Query* linha = r == "True" && gloDBQuery && gloDBQuery->active() ? gloDBQuery.get() : nullptr;
  if (gloValidaPDV > 0) ConfirmarPontoVenda(linha);
  GuardarLoginOffline(linha != nullptr && !linha->isEmpty());
}

}  // namespace

std::string ContaTesteLogin() { return LerConfiguracao("login", "conta_teste").value_or(""); }

std::string PaginaEntradaLoginWeb() { return LerConfiguracao("login", "pagina_entrada_web").value_or(""); }

namespace {

FimTentativa TentarLogin() {
  MostrarProgresso(Janela(), "\r\n\r\nAutenticando. Aguarde...");
  const std::string contaTeste = ContaTesteLogin();
  std::string resposta;
  if (gloModoQuiosque) {
    gloUsuario = "KodakSS500";
    resposta = "ok:KodakSS500|KodakSS500|";
  } else if (gloTipoCA == 0) {
    resposta = RespostaBibliotecaLogin();
  } else if (gloTipoCA == 1) {
    resposta = RespostaLoginWeb(contaTeste);
  }
  FecharProgresso();

  bool offline = false;
  bool teste = false;
  if (QString::fromStdString(resposta.substr(0, 3)).toLower() != QStringLiteral("ok:")) {
    if (Pergunta(resposta + "\r\nDeseja logar off-line?", idPergunta) != "mrYes") {
      Ocultar();
      return FimTentativa::Concluida;
    }
    offline = true;
    gloCodigoPDV = kPdvInvalido;
    gloCodigoUsuario.clear();
  } else {
    const std::string resto = resposta.substr(3);
    const std::size_t barra1 = resto.find('|');
    gloCodigoUsuario = resto.substr(0, barra1);
    if (barra1 == std::string::npos) {
      gloCodigoPDV.clear();
    } else {
      const std::size_t barra2 = resto.find('|', barra1 + 1);
      gloCodigoPDV = resto.substr(barra1 + 1, barra2 == std::string::npos ? std::string::npos : barra2 - barra1 - 1);
    }
    teste = !contaTeste.empty() && gloCodigoUsuario == contaTeste && gloCodigoPDV == contaTeste;
    if (teste) {
      auto query = CriarQueryDB("qryLoginTeste");
      std::string r;
      ConsultarLogOffline(query.get(), r);
      gloCodigoPDV = TextoCampo(query.get(), "off_codigo_pdv");
      gloNomePDV = TextoCampo(query.get(), "off_nome_pdv");
      Mensagem("Você logou o Zaltor no modo " + contaTeste +
               ". Essas digitalizações serão excluídas da base periodicamente.");
    }
  }

  if (frmZaltorQZ != nullptr) frmZaltorQZ->pnlUsuario->setText(TextoQt("  Usuário: " + Maiusculas(gloUsuario)));

  if (gloModoQuiosque) {
    gloLogado = true;
  } else if (teste) {
    gloLogado = true;
    Toast("Usuário autenticado off-line.");
  } else if (offline) {
    return LoginOffline();
  } else {
    LoginOnline();
  }
  return FimTentativa::Concluida;
}

}  // namespace

void Autenticar() {
  // An off-line login without a matching row asks for the login again: each new attempt runs
  // here, one after the other, however often the operator fails.
  bool deNovo = false;
  while (TentarLogin() == FimTentativa::PedirDeNovo) {
    if (!SolicitarNovoLogin()) {
      Ocultar();
      return;
    }
    deNovo = true;
  }
  if (deNovo && gloLogado) Mostrar();
}

void TrayIconMouseDown(BotaoBandeja Botao) { gloBotaoBandeja = Botao; }

void TrayIconClick() {
  // The icon's Tag: 1 while a click is being handled.
  static int tag = 0;
  if (gloConfigurando || gloAguardeAtivo || tag == 1) return;
  tag = 1;
  struct FimClique {
    ~FimClique() {
      gloBotaoBandeja = BotaoBandeja::Meio;
      tag = 0;
    }
  } fim;

  if (gloBotaoBandeja != BotaoBandeja::Esquerdo) {
    if (frmZaltorQZ != nullptr) frmZaltorQZ->PopupMenu->popup(QCursor::pos());
  } else if (gloModoQuiosque) {
    Autenticar();
    if (gloLogado) Mostrar();
  } else if (!gloLogado) {
    SolicitarLoginEAutenticar();
  }
}

void CliqueEsquerdoBandeja() {
  TrayIconMouseDown(BotaoBandeja::Esquerdo);
  TrayIconClick();
}

void pnlStatusConexaoClick() {
  const bool verde = frmZaltorQZ != nullptr && frmZaltorQZ->pnlStatusConexao != nullptr &&
                     frmZaltorQZ->pnlStatusConexao->palette().color(QPalette::WindowText) == QColor(0, 128, 0);
  const std::string texto =
      verde
          ? "O Usuário e Senha foram corretamente validados pelo Servidor.\r\n\r\nOs registros devem ser enviados "
            "logo após o término da digitalização."
          : "O Usuário e Senha não puderam ser validados pelo Servidor. \r\n\r\nVerifique a conexão com a " +
                gloAmbiente + ".\r\n\r\nOs registros serão automaticamente enviados após a conexão ser reestabelecida.";
  Mensagem(texto);
}
