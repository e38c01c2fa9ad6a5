/*
 * Keeps the access list on screen and the open package's tab_acessos rows in step. Adding checks
 * one typed access, appends it to the list and inserts one row; leaving the list deletes the
 * package's rows and inserts them again from the cleaned lines. A line is an access alone or an
 * access, a separator and an IMEI. A true answer from VerificarConexao makes a handler stop where
 * it is.
 */
#include "shell/grupos/acessos_indexador.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "database/sql_texto.h"
#include "foundation/texto.h"
#include "foundation/untDialog.h"
#include "platform/engine/query.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/globais.h"
#include "shell/grupos/apoio_grupos.h"
#include "shell/passos_pacote.h"
#include "shell/untZaltor.h"
#include "workflow/atendimento.h"
#include "workflow/lista_acessos.h"
#include "workflow/pacote_aberto.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/validar_ddd.h"

namespace {

// A masked edit is emptied through its mask, any other line edit directly.
void limpar(QLineEdit* e) {
  if (!e) return;
  if (auto* m = qobject_cast<ui::MaskEdit*>(e)) {
    m->setMaskedText(QString());
  } else {
    e->clear();
  }
}

std::string semBrancos(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
  return s;
}

bool existe(const std::string& SQL) {
  auto q = ConsultarOuFinalizar(SQL);
  q->first();
  return !q->eof();
}

// Without an IMEI the column is left out, so the row takes the column's default instead of an
// empty string.
std::string insercao(const std::string& pacId, const std::string& acesso, const std::string& imei) {
  if (imei.empty()) return "INSERT INTO tab_acessos(pac_id,ace_acesso) VALUES(" + pacId + "," + TextoSQL(acesso) + ")";
  return "INSERT INTO tab_acessos(pac_id,ace_acesso,ace_imei) VALUES(" + pacId + "," + TextoSQL(acesso) + "," +
         TextoSQL(imei) + ")";
}

}  // namespace

std::vector<std::string> LinhasLista(const QPlainTextEdit* Lista) {
  return LinhasAcessos(Lista ? Lista->toPlainText().toStdString() : std::string());
}

void DefinirLinhasLista(QPlainTextEdit* Lista, const std::vector<std::string>& Linhas) {
  if (!Lista) return;
  // ListaAcessosChange itself sets the list through here, so a change signal would run it again
  // from within.
  const QSignalBlocker semAvisos(Lista);
  Lista->setPlainText(QString::fromStdString(TextoAcessos(Linhas)));
}

bool ListaAcessosKeyPress(QPlainTextEdit*, QChar Caractere) {
  // The range test comes before the narrowing cast, which would otherwise let U+0131 through as
  // "1" (0x31).
  return Caractere.unicode() < 128 && CaractereAcessoPermitido(static_cast<char>(Caractere.unicode()));
}

void ListaAcessosChange(QPlainTextEdit* Lista) {
  if (!Lista) return;
  const std::vector<std::string> linhas = LinhasLista(Lista);
  std::vector<std::string> cortadas;
  for (const std::string& l : linhas) cortadas.push_back(CortarLinhaAcesso(l));
  // Stopping here when nothing was cut leaves the cursor and the undo history alone on ordinary
  // typing.
  if (cortadas == linhas) return;
  const int cursor = Lista->textCursor().position();
  DefinirLinhasLista(Lista, cortadas);
  QTextCursor c = Lista->textCursor();
  // Replacing the text moves the cursor to the start. The old position is put back, capped at the
  // new length because cutting may have shortened the text.
  c.setPosition(std::min(cursor, static_cast<int>(Lista->toPlainText().size())));
  Lista->setTextCursor(c);
}

void ListaAcessosExit(QPlainTextEdit* Lista) {
  if (!Lista || VerificarConexao()) return;
  const auto pacId = PacoteAbertoOuFinalizar();
  if (!pacId) {
    AvisarAssistente(kSemPacoteAberto);
    return;
  }
  // The old rows go first, so an emptied list ends with no rows and a changed line leaves no stale
  // one.
  AlterarOuFinalizar("DELETE FROM tab_acessos WHERE pac_id = " + *pacId);

  if (Lista->toPlainText().trimmed().isEmpty()) {
    DefinirLinhasLista(Lista, {});
    return;
  }
  const ListaAcessosLimpa limpa = LimparListaAcessos(LinhasLista(Lista), gloUsaIMEI, gloQuantidade);
  if (limpa.Excesso) AvisarAssistente(MensagemLimiteAcessos(gloQuantidade, gloCaptionMsisdn, true));
  if (limpa.Linhas != LinhasLista(Lista))
    DefinirLinhasLista(Lista, limpa.Linhas.empty() ? std::vector<std::string>{""} : limpa.Linhas);

  for (const std::string& linha : limpa.Linhas) {
    if (VerificarConexao()) return;
    if (linha.size() == 10) {
      AlterarOuFinalizar(insercao(*pacId, linha, {}));
    } else if (gloUsaIMEI) {
      // In "1234567890|123456789012345" the access is characters 0 to 9, the separator is at 10
      // and the IMEI starts at 11.
      AlterarOuFinalizar(insercao(*pacId, linha.substr(0, 10), linha.substr(11, 15)));
    }
  }
}

void IncluirAcessoClick(const ControlesAcesso& C) {
  if (!C.Acesso || !C.Lista) return;
  const std::string imei = ApararUnicode(TextoEdit(C.IMEI));
  // An empty IMEI passes unasked, 1 to 14 characters need the operator's consent, and 15 or more
  // go on.
  if (!imei.empty() && imei.size() < 15) {
    if (!PerguntarOperador("IMEI para relacionamento com o " + gloCaptionMsisdn +
                               " pode estar incompleto, deseja prosseguir assim mesmo?",
                           idPergunta)) {
      FocarSeVisivel(C.IMEI);
      return;
    }
  }
  if (VerificarConexao()) return;
  // The search covers the whole table, not just the open package; the operator may still accept a
  // duplicate.
  if (!imei.empty() && existe("SELECT ace_imei FROM tab_acessos WHERE ace_imei = " + TextoSQL(imei))) {
    if (!PerguntarOperador("IMEI " + TextoSQL(imei) + " já cadastrado na base local, deseja prosseguir assim mesmo?",
                           idPergunta)) {
      limpar(C.IMEI);
      FocarSeVisivel(C.IMEI);
      return;
    }
  }

  const std::string acesso = semBrancos(TextoEdit(C.Acesso));
  // Every refusal empties the access edit and returns the focus to it. An empty message refuses
  // silently, as for an access already listed; imeiTambem false keeps the typed IMEI for the next
  // try.
  auto recusar = [&C](const std::string& mensagem, bool imeiTambem) {
    if (!mensagem.empty()) AvisarAssistente(mensagem);
    limpar(C.Acesso);
    if (imeiTambem) limpar(C.IMEI);
    FocarSeVisivel(C.Acesso);
  };
  if (acesso.size() < 10)
    return recusar(gloCaptionMsisdn + " " + TextoSQL(acesso) + " é inválido. Deve conter no mínimo 10 digitos.", true);
  std::vector<std::string> linhas = LinhasLista(C.Lista);
  if (AcessoListado(linhas, acesso)) return recusar({}, false);
  if (!ValidarDDD(acesso, gloListaDDD))
    return recusar("DDD não permitido pela operadora!\r\nDDDs disponíveis: |" + gloListaDDD, false);
  if (!ApararUnicode(gloMensagemMsisdn).empty()) AvisarAssistente(gloMensagemMsisdn);
  if (VerificarConexao()) return;
  if (existe("SELECT ace_acesso FROM tab_acessos WHERE ace_acesso = " + TextoSQL(acesso))) {
    if (!PerguntarOperador(
            gloCaptionMsisdn + " " + TextoSQL(acesso) + " já cadastrado na base local, deseja prosseguir assim mesmo?",
            idPergunta))
      return recusar({}, true);
  }
  // Tested on the lines before the new one joins them, so a full list refuses the addition.
  if (LimiteAcessosAtingido(linhas, gloQuantidade))
    return recusar(MensagemLimiteAcessos(gloQuantidade, gloCaptionMsisdn, false), true);

  // The package row first: without one nothing changes.
  if (VerificarConexao()) return;
  const auto pacId = PacoteAbertoOuFinalizar();
  if (!pacId) {
    AvisarAssistente(kSemPacoteAberto);
    return;
  }
  const std::string imeiLinha = TextoEdit(C.IMEI);
  const std::string linha = imeiLinha.empty() ? acesso : acesso + "|" + imeiLinha;
  // An empty list reads as one empty line. Filling a last empty line instead of appending keeps a
  // blank line from staying above the new access.
  if (linhas.empty() || linhas.back().empty()) {
    if (linhas.empty()) linhas.emplace_back();
    linhas.back() = linha;
  } else {
    linhas.push_back(linha);
  }
  DefinirLinhasLista(C.Lista, linhas);
  // Inserts the new row only; the full rewrite of the package's rows belongs to ListaAcessosExit.
  AlterarOuFinalizar(insercao(*pacId, acesso, imei));
  limpar(C.Acesso);
  limpar(C.IMEI);
  FocarSeVisivel(C.Acesso);
}
