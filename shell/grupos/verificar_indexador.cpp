/*
 * Runs the verification behind a button of the index-data screen: it checks the typed fields, asks
 * the query service and shows the outcome in a label or a combo box. VerificarClick picks one of
 * three paths by the operation type. The inspection and irregular-document paths share
 * conferirCampos and report through globals that are cleared first and set only on success, so an
 * early exit leaves them false. The point-of-sale path asks for a page count and then fetches the
 * pages one by one. The last raw answer is kept in gloRespostaConsulta, except for the pages of
 * that list.
 */
#include "shell/grupos/verificar_indexador.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "database/sql_texto.h"
#include "foundation/texto.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "platform/ui/code_button.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/espera_consulta.h"
#include "shell/globais.h"
#include "shell/grupos/acessos_indexador.h"
#include "shell/grupos/apoio_grupos.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/passos_pacote.h"
#include "shell/untZaltor.h"
#include "shell/validar_tela.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/lista_documentos.h"
#include "workflow/pacote_aberto.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/servico_consulta.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

constexpr int kTimeoutVerificar = 10;
// Passed with each request separately: a count followed by three pages uses it four times.
constexpr int kTimeoutListaPDV = 30;

// Counts digits only, so punctuation does not matter: "(11) 98765-4321" gives 11. The unsigned
// char keeps the bytes of accented UTF-8 text within the range std::isdigit accepts.
std::size_t digitos(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += std::isdigit(c) ? 1 : 0;
  return n;
}

void mensagemRotulo(QLabel* l, const std::string& texto, const char* cor, Qt::Alignment alinhamento) {
  if (!l) return;
  l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(cor)));
  l->setAlignment(alinhamento);
  l->setText(QString::fromStdString(texto));
}

std::string obrigatorio(const std::string& atributo) {
  return "O Atributo \"" + atributo + "\" é de preenchimento obrigatório.";
}

// The suffix brings its own separating space, so an empty one leaves no trailing blank in the
// message.
std::string atributoAcesso() {
  return gloCaptionMsisdn + (gloLabelCompAcesso.empty() ? std::string() : " " + gloLabelCompAcesso);
}

// Steps 2 (access) to 5 (protocol) shared by inspection and irregular documents; false when a
// required field is missing (the operator was told).
bool conferirCampos(const ControlesVerificar& C, bool AceitaLista) {
  const std::size_t n = digitos(TextoEdit(C.Acesso));
  const bool listaVazia = !C.Lista || C.Lista->toPlainText().trimmed().isEmpty();
  // An access number needs 10 or 11 digits. With AceitaLista, a list holding any non-blank text
  // makes up for a wrong count: 9 digits and a filled list pass, 9 digits and a blank list stop
  // here.
  if (n != 10 && n != 11 && (!AceitaLista || listaVazia) && gloExigeAcesso == 1) {
    AvisarAssistente(obrigatorio(atributoAcesso()));
    FocarSeVisivel(C.Acesso);
    return false;
  }
  const std::string cpf = TextoEdit(C.CpfCnpj);
  // The length of the whole text is compared here, not its digit count. The person type selects 11
  // characters for "F" or 14 for "J"; with any other type neither check applies.
  if (cpf.size() != 11 && gloTipoPessoa == "F" && gloExigeCpfCnpj == 1) {
    AvisarAssistente(obrigatorio("CPF"));
    FocarSeVisivel(C.CpfCnpj);
    return false;
  }
  if (cpf.size() != 14 && gloTipoPessoa == "J" && gloExigeCpfCnpj == 1) {
    AvisarAssistente(obrigatorio("CNPJ"));
    FocarSeVisivel(C.CpfCnpj);
    return false;
  }
  if (TextoEdit(C.Protocolo).empty() && gloExigeProtocolo == 1) {
    AvisarAssistente(obrigatorio("Protocolo Origem"));
    FocarSeVisivel(C.Protocolo);
    return false;
  }
  return true;
}

void inspecao(const ControlesVerificar& C) {
  gloInspecaoAprovada = false;
  // Repaints the text already in the label in red, so a green result from an earlier check does
  // not look current while this one runs.
  mensagemRotulo(C.Mensagem, C.Mensagem ? C.Mensagem->text().toStdString() : "", "red", Qt::AlignCenter);
  if (!conferirCampos(C, true)) return;
  std::string acesso;
  if (gloExigeAcesso == 1) {
    // A list that is not hidden takes precedence over the single field, and only its first line is
    // sent. When access is not required, the request carries an empty access.
    if (C.Lista && !C.Lista->isHidden()) {
      const auto linhas = LinhasLista(C.Lista);
      acesso = linhas.empty() ? std::string() : linhas.front();
    } else {
      acesso = TextoEdit(C.Acesso);
    }
  }
  EsperaConsulta espera("Consultando situação dos dados informados. Por favor, aguarde ...");
  gloRespostaConsulta = PostarServicoConsulta(
      CorpoConsultarInspecao(acesso, TextoEdit(C.CpfCnpj), TextoEdit(C.Protocolo), gloEtapa), kTimeoutVerificar);
  if (RespostaOk(gloRespostaConsulta)) {
    // The first three characters of an accepted answer are a prefix and are not shown. substr
    // throws on a shorter string, so this relies on RespostaOk accepting only answers at least
    // that long.
    mensagemRotulo(C.Mensagem, gloRespostaConsulta.substr(3), "green", Qt::AlignCenter);
    gloInspecaoAprovada = true;
  } else {
    const RecusaInspecao recusa = LerRecusaInspecao(gloRespostaConsulta);
    mensagemRotulo(C.Mensagem, recusa.Texto, "red", Qt::AlignCenter);
    // The button is enabled only when the refusal names a field; otherwise it is disabled. An
    // approval leaves its state unchanged.
    if (C.StatusInspecao) C.StatusInspecao->setEnabled(!recusa.Campo.empty());
  }
}

// Keeps a null column null in the INSERT text instead of turning it into 0: a null gives the word
// NULL, 300 gives "300".
std::string numeroOuNulo(const engine::Query& q, const char* coluna) {
  const engine::Field f = q.fieldByName(coluna);
  return f.isNull() ? std::string("NULL") : std::to_string(f.asInteger());
}

void irregularidades(const ControlesVerificar& C) {
  gloIrregularidadesConsultadas = false;
  mensagemRotulo(C.Mensagem, C.Mensagem ? C.Mensagem->text().toStdString() : "", "red", Qt::AlignCenter);
  // The list is not accepted in place of the access number, because this request sends only the
  // single field.
  if (!conferirCampos(C, false)) return;
  EsperaConsulta espera("Carregando Lista de Documentos. Por favor, aguarde ...");
  if (VerificarConexao()) return;
  const std::string dono = DonoSQL();
  // Removes this owner's rows before the request, so the documents of an earlier check do not mix
  // with the new ones. They are gone even if the service then refuses.
  AlterarRegistrando("DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + dono, "VerificarClick");
  gloRespostaConsulta =
      PostarServicoConsulta(CorpoConsultarIrregularidades(gloTipoOperacao == "CP", TextoEdit(C.Acesso),
                                                          TextoEdit(C.CpfCnpj), TextoEdit(C.Protocolo)),
                            kTimeoutVerificar);
  if (!RespostaOk(gloRespostaConsulta)) {
    mensagemRotulo(C.Mensagem, gloRespostaConsulta, "red", Qt::AlignCenter);
    return;
  }
  gloQtdDocumentos = 0;
  // Moves in step with gloQtdDocumentos, and only for documents found in the tables. For codes 12,
  // 99 and 15 with 99 unknown, the rows get order 0 and 1 and the count ends at 2.
  int ordem = 0;
  std::string texto = "Documento(s) irregular(es):\n";
  mensagemRotulo(C.Mensagem, texto, "green", Qt::AlignTop | Qt::AlignLeft);
  std::vector<std::string> ignorados;
  const std::vector<int> codigos = LerCodigosDocumentos(gloRespostaConsulta.substr(3), ignorados);
  for (const std::string& i : ignorados)
    SalvarLog("VerificarClick", gloArquivoLog, "Código de documento ignorado (não numérico ou repetido): " + i);
  for (int codigo : codigos) {
    // Tested again for each document. Leaving here keeps the rows inserted so far, but
    // gloIrregularidadesConsultadas stays false.
    if (VerificarConexao()) return;
    const std::string cod = std::to_string(codigo);
    auto q = ConsultarOuFinalizar(
        "SELECT opd_obrigatoriedade , opd_extencao , doc_titulo , doc_maximopagina , opd_resolucaodpi , opd_tipo , "
        "opd_qualidadejpeg , opd_compressao , opd_areautil_sensibilidade , opd_areautil_intensidader , "
        "opd_areautil_intensidadeg , opd_areautil_intensidadeb  FROM tab_opcao_documento , tab_documentos  WHERE "
        "tab_documentos.doc_codigo = tab_opcao_documento.doc_codigo  AND tab_documentos.doc_codigo = " +
        cod + " AND opd_acao = 0 ORDER BY opd_tipo desc, opd_obrigatoriedade desc");
    // A document can have several option rows; only the first is used, so the ORDER BY decides
    // which settings are copied: highest opd_tipo, then highest opd_obrigatoriedade.
    q->first();
    if (q->eof()) {
      SalvarLog("VerificarClick", gloArquivoLog, "Código de documento desconhecido ignorado: " + cod);
      continue;
    }
    AlterarOuFinalizar(
        "INSERT INTO tab_documentos_digitalizados(doc_codigo, dod_pagina, dod_extencao, dod_owner, dod_digitalizar, "
        "dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao,dod_sensibilidade,dod_intensidader,"
        "dod_intensidadeg,dod_intensidadeb,dod_ordem)  VALUES(" +
        cod + ",1," +
        TextoSQL(QString::fromStdString(q->fieldByName("opd_extencao").asString()).toLower().toStdString()) + "," +
        dono + ",True," + numeroOuNulo(*q, "opd_resolucaodpi") + "," + numeroOuNulo(*q, "opd_tipo") + "," +
        numeroOuNulo(*q, "opd_qualidadejpeg") + "," + numeroOuNulo(*q, "opd_compressao") + "," +
        numeroOuNulo(*q, "opd_areautil_sensibilidade") + "," + numeroOuNulo(*q, "opd_areautil_intensidader") + "," +
        numeroOuNulo(*q, "opd_areautil_intensidadeg") + "," + numeroOuNulo(*q, "opd_areautil_intensidadeb") + ", " +
        std::to_string(ordem) + ")");
    ++gloQtdDocumentos;
    ++ordem;
    texto += "   - " + q->fieldByName("doc_titulo").asString() + " (Max. " +
             q->fieldByName("doc_maximopagina").asString() + ") - Obrigatório\n";
    // Shown again after each document, so the list grows on screen as the rows are inserted.
    mensagemRotulo(C.Mensagem, texto, "green", Qt::AlignTop | Qt::AlignLeft);
  }
  // Reached only when the loop has run to its end; skipped unknown codes do not prevent it.
  gloIrregularidadesConsultadas = true;
}

struct TextosCanal {
  std::string Atributo, Espera, Nenhum, SemLista, ListaVazia;
};

// Picks the wording by channel. A channel other than "V", "D" or "X" gets only the waiting text;
// its warnings are empty, and avisarSeHouver then shows nothing.
TextosCanal textosCanal(const std::string& canal, const std::string& codigo) {
  if (canal == "V")
    return {"Código de Varejista", "Carregando Lista de Promotores. Por favor, aguarde ...",
            "Não foi possível encontrar Promotor(es) para o Código de Varejista informado.",
            "Não foi possível encontrar Lista de Promotor(es) para o Código de Varejista informado.",
            "Não possível encontrar Lista de Promotoro(es) para o Código de Varejista " + codigo + " informado."};
  if (canal == "D")
    return {"Código do Distribuidor", "Carregando Lista de Distribuidores. Por favor, aguarde ...",
            "Não foi possível encontrar Lista PDVs para o Código do Distribuidor informado.",
            "Não foi possível encontrar Lista de PDVs para o Código do Distribuidor informado.",
            "Não possível encontrar Lista de PDVs para o Código do Distribuidor: " + codigo + " informado."};
  if (canal == "X")
    return {"Código do Distribuidor/Varejista/Agente", "Carregando Lista de PDVs/Promotores. Por favor, aguarde ...",
            "Não foi possível encontrar Lista PDVs/Promotores para o Código do Distribuidor/Varejista/Agente "
            "informado.",
            "Não foi possível encontrar Lista de PDVs/Promotores para o Código do Distribuidor/Varejista/Agente "
            "informado.",
            "Não possível encontrar Lista de PDVs/Promotores para o Código do Distribuidor/Varejista/Agente: " +
                codigo + " informado."};
  return {{}, "Carregando Lista de PDVs/Promotores. Por favor, aguarde ...", {}, {}, {}};
}

void avisarSeHouver(const std::string& m) {
  if (!m.empty()) AvisarAssistente(m);
}

// Works in two stages: a count request returns a page range, then each page is requested and its
// entries are appended to the combo box. Each failure exit after the count request ends the wait
// before any warning appears.
void listaPDVs(const ControlesVerificar& C) {
  const std::string canal = gloTipoCanal;
  const std::string codigo = ApararUnicode(TextoEdit(C.Agente));
  const TextosCanal t = textosCanal(canal, codigo);
  if (((canal == "V" || canal == "D") && codigo.size() == 1) || (canal == "X" && codigo.empty())) {
    AvisarAssistente(obrigatorio(t.Atributo));
    FocarSeVisivel(C.Agente);
    return;
  }
  EsperaConsulta espera(t.Espera);
  if (C.Verificar) C.Verificar->setEnabled(false);
  // Enables the button again on every way out of the function, including an exception, so no
  // return below has to do it.
  struct Reabilitar {
    QAbstractButton* b;
    ~Reabilitar() {
      if (b) b->setEnabled(true);
    }
  } reabilitar{C.Verificar};
  // Has an effect for channel "X" only. It is called when nothing is found and after a successful
  // load, but not after a connection error or an unreadable count.
  auto editavelX = [&] {
    if (canal == "X") TornarListaPDVEditavel(C.ListaPDV);
  };

  gloRespostaConsulta = PostarServicoConsulta(CorpoContagemPDVs(codigo), kTimeoutListaPDV);
  if (!RespostaOk(gloRespostaConsulta)) {
    espera.Encerrar();
    // Tested first, so an answer containing both texts counts as nothing found, not as a
    // connection problem.
    if (gloRespostaConsulta.find("nenhum") != std::string::npos) {
      avisarSeHouver(t.Nenhum);
      editavelX();
    } else if (gloRespostaConsulta.find("Erro consultando") != std::string::npos) {
      AvisarAssistente("Verifique a conexão com a Internet/Intranet.");
    }
    return;
  }
  // Cleared only once the count is accepted, so a refused request leaves the earlier entries in
  // place.
  if (C.ListaPDV) C.ListaPDV->clear();
  const auto faixa = LerFaixaPaginas(gloRespostaConsulta.substr(3));
  if (!faixa) {
    SalvarLog("VerificarClick", gloArquivoLog, "Contagem de PDVs sem páginas numéricas: " + gloRespostaConsulta);
    espera.Encerrar();
    AvisarAssistente("Não foi possível realizar a consulta.");
    return;
  }
  if (faixa->Fim < 1) {
    espera.Encerrar();
    avisarSeHouver(t.SemLista);
    editavelX();
    return;
  }
  // Fim itself is not requested: a range from 0 to 3 asks for pages 0, 1 and 2. If Primeira is not
  // below Fim, no page is requested and the empty-list case below applies.
  for (long long k = faixa->Primeira; k < faixa->Fim; ++k) {
    const std::string pagina = PostarServicoConsulta(CorpoPaginaPDVs(k, codigo), kTimeoutListaPDV);
    QStringList entradas;
    for (const std::string& entrada : LerEntradas(pagina)) entradas << QString::fromStdString(entrada);
    AcrescentarEntradasPDV(C.ListaPDV, entradas);
  }
  espera.Encerrar();
  // Covers pages that brought no entries as well as a screen without the combo box.
  if (!C.ListaPDV || C.ListaPDV->count() == 0) {
    avisarSeHouver(t.ListaVazia);
    editavelX();
    return;
  }
  C.ListaPDV->setEnabled(true);
  editavelX();
}

}  // namespace

void VerificarClick(const ControlesVerificar& C) {
  // Lets pending repaints finish before the blocking work, while clicks and keys stay queued so
  // that a second click cannot start another check from inside this call.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (gloTipoOperacao == "C" || gloTipoOperacao == "CP") {
    irregularidades(C);
  } else if (gloTipoOperacao == "G") {
    listaPDVs(C);
  } else if (gloInspecaoOnline && (gloEtapa == 1 || gloEtapa == 2)) {
    inspecao(C);
  }
  // Without a request only the two buttons are enabled (a request's wait state did the same).
  if (frmZaltorQZ) {
    frmZaltorQZ->btnAvancar->setEnabled(true);
    frmZaltorQZ->btnVoltar->setEnabled(true);
  }
}
