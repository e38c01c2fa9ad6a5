/*
 * Adapts the routine table's generic events to the typed functions of the index-data panel. An
 * event brings only its sender, so the handlers that need other controls find them by position
 * among the sender's siblings and pass them on together. The point-of-sale look-up has no sender
 * and starts from the current group instead.
 */
#include "shell/ligacoes_verificacao.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "foundation/rotinas.h"
#include "platform/ui/mask_edit.h"
#include "shell/acessos_indexador.h"
#include "shell/configurar_pdv.h"
#include "shell/verificar_indexador.h"
#include "workflow/acao_marketing.h"
#include "shell/grupo_indexador.h"
#include "workflow/servico_consulta.h"

namespace {

// Null when the control at Posicao is not a T, so a changed position in the panel shows up as a
// null pointer, not as a wrong cast.
template <class T>
T* irmao(QObject* Sender, int Posicao) {
  return qobject_cast<T*>(ComponenteIrmao(Sender, Posicao));
}

}  // namespace

void InstalarRotinasVerificacao(TabelaRotinas& R) {
  using namespace indexador;
  R.IncluirAcessoClick = [](QObject* Sender) {
    if (!Sender) return;
    // The button's Tag holds the position of the edit field it adds from, which lets one handler
    // serve several buttons. A button without the property reads as position 0.
    IncluirAcessoClick({irmao<QLineEdit>(Sender, Sender->property("Tag").toInt()), irmao<QLineEdit>(Sender, edtIMEI),
                        irmao<QPlainTextEdit>(Sender, memListaAcessos)});
  };
  R.ListaAcessosExit = [](QObject* Sender) { ListaAcessosExit(qobject_cast<QPlainTextEdit*>(Sender)); };
  R.ListaAcessosChange = [](QObject* Sender) { ListaAcessosChange(qobject_cast<QPlainTextEdit*>(Sender)); };
  // A paste is checked in the list's own insert path (TListaAcessos), whatever key or mouse
  // action asked for it; the key itself goes through.
  R.ListaAcessosKeyDown = [](QObject*, int&, int) {};
  // Key is passed by reference: setting it to 0 is how a refused character is reported back to the
  // caller.
  R.ListaAcessosKeyPress = [](QObject* Sender, char16_t& Key) {
    if (!ListaAcessosKeyPress(qobject_cast<QPlainTextEdit*>(Sender), QChar(Key))) Key = 0;
  };
  R.VerificarClick = [](QObject* Sender) {
    if (!Sender) return;
    VerificarClick({irmao<QLineEdit>(Sender, edtAcesso), irmao<QLineEdit>(Sender, edtCpfCnpj),
                    irmao<QLineEdit>(Sender, edtProtocolo), irmao<QAbstractButton>(Sender, btnVerificar),
                    irmao<QPlainTextEdit>(Sender, memListaAcessos), irmao<QLabel>(Sender, lblMensagem),
                    irmao<QLineEdit>(Sender, edtCodigoAgente), irmao<QComboBox>(Sender, cbxListaPDV),
                    irmao<QAbstractButton>(Sender, btnStatusInspecao)});
  };
  // With no group on screen both fields go in as null.
  R.ConfigurarPDV = [] {
    TGrupoIndexador* g = GrupoIndexadorAtual();
    return ConfigurarPDV(g ? g->Edit(edtCodPDV) : nullptr, g ? g->Edit(edtNomePDV) : nullptr);
  };
  // Codigo is written only when the answer is true. The index is checked before the cast, since a
  // negative one would turn into a huge size_t. A code such as "3000000000" is refused because it
  // would not fit in an int.
  R.CodigoAcaoMarketing = [](int Indice, int& Codigo) {
    if (Indice < 0 || Indice >= static_cast<int>(gloAcoesMarketing.size())) return false;
    const auto v = LerInteiro(gloAcoesMarketing[static_cast<std::size_t>(Indice)].Codigo);
    if (!v || *v < -2147483647LL || *v > 2147483647LL) return false;
    Codigo = static_cast<int>(*v);
    return true;
  };
}
