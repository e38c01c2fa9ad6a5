#pragma once
// The capture session: the customer's order in progress at this station, from the document list
// to the closing screen. It holds the request the chosen options make and offers what the screens
// do with the order, each step answering its outcome as a value: open the order at the document
// list (page rows and package row), record a captured page, and at the closing screen confirm it
// (the package built and sent: the protocol, or what became of the package), go back to its pages
// or cancel it. The Qt side only draws these outcomes.
#include <functional>
#include <string>

#include "workflow/enviar_pacote.h"
#include "workflow/lista_documentos.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/pedido_atual.h"

class QObject;
struct TGrupo;
namespace engine {
class Query;
}
struct TOpcao;

// What became of a confirmed order.
enum class DesfechoConfirmacao {
  Enviado,         // the service took the package: its protocol is in Protocolo
  MontagemFalhou,  // the package could not be built (Mensagem); its row stays open
  AguardaReenvio,  // not sent now and kept: the resend sends it later
  Refazer,         // not sent and not kept (discarded under on-line inspection, refused outright,
                   // no archive left): Mensagem says why, the operator starts again
};

struct ResultadoConfirmacao {
  DesfechoConfirmacao Desfecho = DesfechoConfirmacao::Refazer;
  std::string Protocolo;
  std::string Mensagem;
};

// What a step on one page's file and row did (record it, write it back): Feito, or the failure's
// message.
struct ResultadoPagina {
  bool Feito = false;
  std::string Mensagem;
};

class Atendimento {
 public:
  // The request; the names below (gloTipoPessoa, ...) are references into it.
  PedidoAtual Pedido;

  // Opens the order at a document-list group ("LISTDOC" or "LISTMASSA"): deletes this station's
  // page rows, lists the documents of every chosen option (merging the request and preparing one
  // page row per document), writes the package row, and sorts the list when gloDocDigOrdem is
  // set. A failing statement shows the layer's message and ends the program.
  ResultadoListaDocumentos AbrirPedido(const TGrupo& Grupo);

  // Resets the request (par_imei read afresh) and merges every option that is chosen and
  // visible, for each history entry from 0 to gloTopo, each group of its screen and each option
  // in order; AoMesclar runs after each merged option (the document list's steps).
  void MesclarPedido(const std::function<void(const TOpcao& Opcao)>& AoMesclar = {});

  // Whether a page of the station Estacao keeps the scanning screen from being passed over: a
  // page still to scan and, ComRevisao (the station's own scanning screen), a captured one whose
  // scan mark "&Voltar" on the organisation form cleared (the operator went back to look at it).
  bool TemPaginasPendentes(const std::string& Estacao, bool ComRevisao);

  // The scanning screen's pages of the station Estacao into Paginas (every column of the page rows
  // and doc_titulo), in the operator's order: the pages to scan and, ComCapturadas, also the
  // captured ones whose scan mark was cleared, so that a bad page can be scanned again. A failing
  // query takes the wizard's fatal path under Operacao.
  void ListarPaginas(engine::Query& Paginas, const std::string& Estacao, bool ComCapturadas,
                     const std::string& Operacao);

  // A captured page's work file written again from its row, enciphered as stored.
  ResultadoPagina RecuperarPagina(const PaginaCaptura& Pagina);

  // A captured page: its plain work file Arquivo enciphered in place and stored in its row.
  ResultadoPagina RegistrarPagina(const IdPagina& Pagina, const std::string& Arquivo);

  // "&Confirmar e Enviar" of the organisation form for the package PacId of the station
  // PacOwner: builds it and sends it at once, within TempoLimiteEnvio seconds, while the package
  // is this send's alone. Owner is the window of the progress window and the dialogs.
  ResultadoConfirmacao Confirmar(QObject* Owner, const std::string& PacId, const std::string& PacOwner,
                                 int TempoLimiteEnvio = kTempoLimiteEnvio);

  // "&Voltar" of the organisation form: the captured pages lose their scan mark, so that the
  // scanning screen shows them again (nothing when the scan-server connection was lost meanwhile).
  void VoltarParaPaginas(QObject* Owner);

  // The order cancelled: this station's open package rows go, with their accesses and marketing
  // actions (its page rows stay). False when the scan-server connection was lost on the way (the
  // wizard was restarted).
  bool Cancelar(QObject* Owner);
};

// The station's one session.
inline Atendimento atendimentoAtual;

// The request's names as the code reads them: each one the member of the session's request in
// that place. A test resets the request with "atendimentoAtual.Pedido = {};".
[[maybe_unused]] static auto& [gloTipoPessoa, gloTipoOperacao, gloTipoCanal, gloUsaIMEI, gloExigeAcesso,
                               gloExigeCpfCnpj, gloExigeCodPromocao, gloExigeProtocolo, gloExigePdvDig, gloExigePdvCom,
                               gloExigeRG, gloEtapa, gloAcoesMarketingExigidas, gloQtdAcoesMarketingExigidas,
                               gloExigeAcesso2, gloLabelCompAcesso, gloLabelCompAcesso2, gloQtdMaxAcesso,
                               gloQuantidade] = atendimentoAtual.Pedido;
