/*
 * Carries the station's order through the package and page tables, from document list to closing
 * screen. MesclarPedido rebuilds Pedido from the chosen options; AbrirPedido runs that walk while
 * it prepares the page rows, then writes the package row, whose status -1 marks the open order.
 * The scanning screen's methods read and fill those page rows, and the closing methods send the
 * package, reopen its pages or delete it. A restarted wizard leaves AbrirPedido through an
 * exception, while the closing steps test the connection themselves.
 */
#include "workflow/atendimento.h"

#include <QCoreApplication>
#include <exception>
#include <vector>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "platform/os/process_end.h"
#include "workflow/assistente.h"
#include "workflow/documento_historico.h"
#include "workflow/enviar_pacote.h"
#include "workflow/montar_pacote.h"
#include "workflow/operador.h"
#include "workflow/pacote_em_envio.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/parametros.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

// The wizard was restarted under the opening (lost scan-server connection): it is abandoned.
struct AberturaAbandonada {};

void abandonarSeReconectou() {
  // The exception unwinds through helpers and callbacks alike; AbrirPedido is where it is caught,
  // so this must run under its try block.
  if (VerificarConexao()) throw AberturaAbandonada{};
}

// Every failure counts as "not used": an unanswered query, an empty table or an exception gives
// false, and the merge goes on.
bool lerUsaIMEI() {
  try {
    auto q = CriarQueryDB("qryPedidoAtualImei");
    std::string r;
    ConsultarDB(nullptr, "SELECT par_imei FROM tab_parametros", gloArquivoLog, gloNomeDB, ChaveBase, q.get(), r);
    if (r != "True" || q->isEmpty()) return false;
    return q->fieldByName("par_imei").asBoolean();
  } catch (const std::exception& e) {
    SalvarLog("MesclarPedidoAtual", gloArquivoLog, e.what());
    return false;
  }
}

// The package row of the request: its selection and operation type refreshed, or written afresh.
void gravarLinhaPacote(const PedidoAtual& Pedido, const std::string& Dono, const std::string& Selecao) {
  abandonarSeReconectou();
  auto q = CriarQueryDB("qryListaDocumentosPacote");
  ConsultarBancoAssistente("MontarGrupo",
                           "SELECT * FROM tab_pacotes WHERE pac_owner = " + Dono + " AND pac_status = -1", *q);
  if (!q->isEmpty()) {
    // Opening the order again reuses the open row instead of adding a second one. Its user, PDV,
    // rule version and inspection columns keep what they held.
    AlterarBancoAssistente("MontarGrupo", "UPDATE tab_pacotes SET pac_selecao = " + TextoSQL(Selecao) +
                                              ", pac_tipo = " + TextoSQL(Pedido.TipoOperacao) +
                                              " WHERE pac_owner = " + Dono + " AND pac_status = -1");
    return;
  }
  // The same flag governs the column list and the value list below, which must stay in step. For
  // type "G" both leave out the two PDV entries.
  const bool comPdv = Pedido.TipoOperacao != "G";
  // Goes into the statement unquoted, as 0, 1 or the word NULL for any other kind.
  const std::string infPdv =
      gloTipoInfPDV == 0 || gloTipoInfPDV == 1 ? std::to_string(gloTipoInfPDV) : std::string("NULL");
  AlterarBancoAssistente(
      "MontarGrupo",
      std::string("INSERT INTO tab_pacotes (pac_owner, pac_status, pac_tipo, pac_usuario, ") +
          (comPdv ? "pac_pdv, pac_tipo_infpdv, " : "") +
          "pac_selecao, pac_versao, pac_insp_online, pac_processamento_online, pac_tentativas) VALUES (" + Dono +
          ", -1, " + TextoSQL(Pedido.TipoOperacao) + ", " + TextoSQL(gloUsuario) + ", " +
          (comPdv ? TextoSQL(gloCodigoPDV) + ", " + infPdv + ", " : "") + TextoSQL(Selecao) + ", " +
          TextoSQL(gloVersaoRegra) + ", " + std::to_string(Pedido.Etapa) + ", " +
          (gloProcessamentoOnline ? "True" : "False") + ", 0)");
}

// The protocol text of a confirmed order whose send failed: what became of the package.
ResultadoConfirmacao semProtocolo(const std::string& PacId, const std::string& Mensagem) {
  // The discard message is compared letter for letter, so rewording it where it is produced would
  // change the outcome chosen here. For other messages the package's own state decides.
  SalvarLog("Classificador-EnviarPacote", gloArquivoLog, Mensagem);
  // Discarded (on-line inspection), refused outright or without an archive to send: the operator
  // starts again. Kept: the resend sends it.
  if (Mensagem == "Falha no processo de digitalização. Por favor, redigitalizar." || !PacoteAguardaReenvio(PacId))
    return {DesfechoConfirmacao::Refazer, {}, Mensagem};
  return {DesfechoConfirmacao::AguardaReenvio, {}, Mensagem};
}

// The pages that keep the scanning screen from being passed over (see TemPaginasPendentes).
std::string sqlPaginasPendentes(const std::string& dono, bool comRevisao) {
  // The owner arrives already quoted as SQL text. The outer parentheses around the OR keep the
  // owner and document conditions binding on both halves; without them the second half would match
  // other stations' pages.
  return "SELECT * FROM tab_documentos_digitalizados WHERE dod_owner = " + dono + " AND doc_codigo <> 1 AND " +
         (comRevisao ? "((dod_digitalizar = True AND dod_arquivo is null) OR "
                       "(dod_digitalizar = False AND dod_arquivo IS NOT NULL))"
                     : "dod_digitalizar = True AND dod_arquivo is null") +
         " ORDER BY dod_ordem, dod_pagina";
}

// The scanning screen's pages (see ListarPaginas).
std::string sqlPaginas(const std::string& dono, bool comCapturadas) {
  // The explicit std::string is needed because the next operand is a plain character pointer too,
  // and two of those cannot be added. The join drops page rows whose document code has no row in
  // tab_documentos.
  return std::string(
             "SELECT a.*, b.doc_titulo FROM tab_documentos_digitalizados a, tab_documentos b WHERE "
             "a.doc_codigo = b.doc_codigo AND a.doc_codigo <> 1 AND ") +
         (comCapturadas ? "(a.dod_digitalizar = True OR a.dod_arquivo IS NOT NULL)" : "a.dod_digitalizar = True") +
         " AND a.dod_owner = " + dono + " ORDER BY a.dod_ordem, a.dod_pagina";
}

// A statement of the closing screen: three attempts, and the program ends when it still fails.
void alterarFechamento(QObject* Owner, const std::string& Sql) {
  std::string r;
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, ChaveDados, Sql, r);
  if (r != "True") FalhaFatalBancoAssistente("Classificador", r, Owner);
}

}  // namespace

void Atendimento::MesclarPedido(const std::function<void(const TOpcao& Opcao)>& AoMesclar) {
  // The reset comes first so that nothing merged for an earlier selection lingers. It works on the
  // same object, so the global names bound to its members stay valid.
  Pedido.Reiniciar(lerUsaIMEI());
  ParaCadaOpcaoEscolhida([&](const TTela&, const TGrupo&, const TOpcao& opcao) {
    // Merged before the callback runs, so AoMesclar sees a request that already includes this
    // option.
    Pedido.Mesclar(opcao);
    if (AoMesclar) AoMesclar(opcao);
  });
}

ResultadoListaDocumentos Atendimento::AbrirPedido(const TGrupo& Grupo) {
  ResultadoListaDocumentos resultado;
  try {
    abandonarSeReconectou();
    const std::string dono = DonoSQL();
    AlterarBancoAssistente("MontarGrupo", "DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + dono);

    // The list starts with two heading lines, the group's title and a blank one. The count and the
    // sort further down rely on exactly these two.
    ListaDocumentos lista{FormaListaDocumentos::Texto, {Grupo.Titulo, ""}};
    MesclarPedido([&lista](const TOpcao& opcao) {
      for (const TDocumento& d : opcao.Documentos)
        if (!AplicarDocumento(d, lista)) throw AberturaAbandonada{};
    });
    // Must follow the merge: the operation type and stage written to the row are known only once
    // every chosen option has been merged.
    gravarLinhaPacote(Pedido, dono, TextoSelecao());

    if ((Pedido.TipoOperacao == "C" || Pedido.TipoOperacao == "CP") &&
        (gloBotaoAcionado == "btnAvancar" || gloBotaoAcionado == "btnVoltar"))
      resultado.RepetirMovimento = true;

    // Five lines mean three documents. Sorting starts at index 2 to leave the heading in place,
    // and is skipped below two documents.
    gloQtdDocumentos = static_cast<int>(lista.Linhas.size()) - 2;
    if (gloDocDigOrdem && gloQtdDocumentos >= 2) OrdenarLinhasDocumentos(lista.Linhas, 2);
    resultado.Linhas = std::move(lista.Linhas);
  } catch (const AberturaAbandonada&) {
    // Drops whatever was filled in before the interruption, so the caller gets the abandoned mark
    // alone.
    resultado = {};
    resultado.Abandonado = true;
  } catch (const os::ProcessEndRequested&) {
    // Passed on ahead of the general handler, so that a program end already under way is not
    // reported as a database failure.
    throw;
  } catch (const std::exception& e) {
    FalhaFatalBancoAssistente("MontarGrupo", e.what());
  }
  return resultado;
}

bool Atendimento::TemPaginasPendentes(const std::string& Estacao, bool ComRevisao) {
  auto pendentes = CriarQueryDB("qryDigitalizadorPendentes");
  ConsultarBancoAssistente("MontarGrupo", sqlPaginasPendentes(TextoSQL(Estacao), ComRevisao), *pendentes);
  return !pendentes->isEmpty();
}

void Atendimento::ListarPaginas(engine::Query& Paginas, const std::string& Estacao, bool ComCapturadas,
                                const std::string& Operacao) {
  ConsultarBancoAssistente(Operacao, sqlPaginas(TextoSQL(Estacao), ComCapturadas), Paginas);
}

ResultadoPagina Atendimento::RecuperarPagina(const PaginaCaptura& Pagina) {
  // The call below needs its leading "::" to reach the free function; the bare name would find
  // this method instead.
  std::string r;
  ::RecuperarPagina(Pagina.Id, Pagina.Arquivo, r);
  if (r != "True") return {false, r};
  return {true, {}};
}

ResultadoPagina Atendimento::RegistrarPagina(const IdPagina& Pagina, const std::string& Arquivo) {
  std::string r;
  GuardarPagina(Pagina, Arquivo, r);
  if (r != "True") return {false, r};
  return {true, {}};
}

ResultadoConfirmacao Atendimento::Confirmar(QObject* Owner, const std::string& PacId, const std::string& PacOwner,
                                            int TempoLimiteEnvio) {
  // From the build to the end of the send the package is this order's: no other send, of this
  // station or another, takes it, and the queued sends wait for this one to end.
  const PacoteEmEnvio emEnvio(PacId);
  // Archives an earlier send could not store in their rows go in now (a client station has no
  // resend timer of its own).
  std::string estacao;
  ObterNomeComputador(estacao);
  GuardarPacotesNaoEnviados(Owner, gloDiretorioTemp, estacao);
  // Starts as a failure text, so a build that returns without setting its result is not taken for
  // a success.
  std::string montagem = "Erro Inesperado.";
  MontarPacote(Owner, PacId, PacOwner, montagem);
  if (montagem != "True") {
    SalvarLog("Classificador-MontarPacote", gloArquivoLog, montagem);
    return {DesfechoConfirmacao::MontagemFalhou, {}, montagem};
  }
  // Lets the windows repaint between the build and the send. Other event handlers may run here
  // too, while emEnvio still holds the package.
  QCoreApplication::processEvents();
  const ResultadoEnvio envio =
      EnviarPacoteMontado(Owner, PacId, gloUrlDestinoPacote, true, true, false, TempoLimiteEnvio);
  if (envio.Resultado != "True") return semProtocolo(PacId, envio.Resultado);
  return {DesfechoConfirmacao::Enviado, envio.Protocolo, {}};
}

void Atendimento::VoltarParaPaginas(QObject* Owner) {
  if (VerificarConexao()) return;
  // A page with a file but no scan mark is what the review queries look for, so clearing the mark
  // brings it back. Pages still without a file keep theirs and stay pending.
  alterarFechamento(Owner, "UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE dod_owner = " +
                               DonoSQL() + " AND dod_arquivo IS NOT NULL");
}

bool Atendimento::Cancelar(QObject* Owner) {
  if (VerificarConexao()) return true;
  const std::string dono = DonoSQL();
  auto q = CriarQueryDB("qryCancelarPedido");
  std::string r;
  ConsultarDB(nullptr, "SELECT pac_id FROM tab_pacotes WHERE pac_owner = " + dono + " AND pac_status = -1",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") FalhaFatalBancoAssistente("Classificador", r, Owner);
  // The ids are collected first because the marketing and access rows are keyed by package id, not
  // by owner.
  std::vector<std::string> pacotes;
  for (q->first(); !q->eof(); q->next()) pacotes.push_back(q->fieldByName("pac_id").asString());
  for (const std::string& id : pacotes) {
    if (VerificarConexao()) return false;
    alterarFechamento(Owner, "DELETE FROM tab_acao_marketing WHERE amk_pacote = " + id);
    if (VerificarConexao()) return false;
    alterarFechamento(Owner, "DELETE FROM tab_acessos WHERE pac_id = " + id);
  }
  // The package rows go last: if the connection is lost in the loop, they are still there for a
  // later cancel to find, and repeating the earlier deletes does no harm.
  if (!pacotes.empty())
    alterarFechamento(Owner, "DELETE FROM tab_pacotes WHERE pac_owner = " + dono + " AND pac_status = -1");
  return true;
}
