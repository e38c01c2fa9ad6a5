/*
 * Checks a typed point-of-sale code with the query service and, when the answer is good, keeps the
 * code and name in globals that the later steps read back. The name is shown in its edit, the
 * operator may store the pair as the default in tab_log_offline, and the open package is updated
 * last. A refused answer returns before the point-of-sale globals or either table change, though
 * gloRespostaConsulta already holds it.
 */
#include "shell/grupos/configurar_pdv.h"

#include <QLineEdit>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/passos_pacote.h"
#include "shell/untZaltor.h"
#include "shell/validar_tela.h"
#include "workflow/operador.h"
#include "workflow/pacote_aberto.h"
#include "workflow/ponto_venda.h"
#include "workflow/servico_consulta.h"

namespace {

constexpr int kTimeoutPDV = 30;

// The SQL literal for gloTipoInfPDV, spliced into the statements without quotes: values other than
// 0 and 1 become NULL.
std::string textoTipoInfPDV() {
  if (gloTipoInfPDV == 0) return "0";
  if (gloTipoInfPDV == 1) return "1";
  return "NULL";
}

}  // namespace

std::string PerguntaPDVPadrao(const std::string& Codigo, const std::string& Nome) {
  return "Deseja configurar o PDV \"" + Codigo + " \u2013 " + Nome + "\" como padrão?";
}

bool ConfigurarPDV() {
  TGrupoIndexador* g = GrupoIndexadorAtual();
  return ConfigurarPDV(g ? g->Edit(indexador::edtCodPDV) : nullptr, g ? g->Edit(indexador::edtNomePDV) : nullptr);
}

bool ConfigurarPDV(QLineEdit* edtCodPDV, QLineEdit* edtNomePDV) {
  // A missing code edit is sent as an empty code, so the service still decides the outcome.
  const std::string codigoDigitado = edtCodPDV ? edtCodPDV->text().trimmed().toStdString() : std::string();
  const std::string resposta =
      PostarServicoConsulta(CorpoValidarPDV(gloValidaPDV, gloUsuario, codigoDigitado), kTimeoutPDV);
  gloRespostaConsulta = resposta;

  const auto pares = LerParesPontoVenda(resposta);
  if (!pares) {
    if (edtNomePDV) edtNomePDV->clear();
    AvisarAssistente(resposta);
    return false;
  }
  // An "ok:" without a pair empties the point of sale, and the package records it empty.
  const PontoVenda ponto = UltimoPontoVenda(*pares);
  gloCodigoPDV = ponto.Codigo;
  gloNomePDV = ponto.Nome;
  if (edtNomePDV) edtNomePDV->setText(QString::fromStdString(gloNomePDV));
  // Set ahead of both UPDATE statements, which read it through textoTipoInfPDV.
  gloTipoInfPDV = 0;

  if (PerguntarOperador(PerguntaPDVPadrao(gloCodigoPDV, gloNomePDV), idInformacao)) {
    ReconectarServidorDB();
    AlterarRegistrando("UPDATE tab_log_offline SET off_codigo_pdv = " + TextoSQL(gloCodigoPDV) +
                           ", off_nome_pdv = " + TextoSQL(gloNomePDV) + ", off_tipo_inf_pdv = " + textoTipoInfPDV() +
                           " WHERE off_usuario = " + TextoSQL(gloUsuario),
                       "ConfigurarPDV");
  }

  ReconectarServidorDB();
  const auto pacId = PacoteAbertoOuFinalizar();
  // Having no open package still counts as success: the service accepted the code, and the globals
  // and any default are already in place.
  if (!pacId) {
    SalvarLog("ConfigurarPDV", gloArquivoLog, "Sem pacote aberto: o ponto de venda não foi gravado no pacote.");
    return true;
  }
  ReconectarServidorDB();
  const QString codigo = QString::fromStdString(gloCodigoPDV).trimmed();
  AlterarOuFinalizar("UPDATE tab_pacotes SET pac_pdv = " + TextoSQL(codigo.toStdString()) +
                     ", pac_tipo_infpdv = " + textoTipoInfPDV() + " WHERE pac_id = " + *pacId);
  return true;
}
