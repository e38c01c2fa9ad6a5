#pragma once
// Controls of dialogs built in code, one at a time, and the two click handlers that close such a
// dialog with a modal result.
#include <string>

#include "platform/ui/code_button.h"

class BibliotecaCompanheira;
class QWidget;
class QObject;

// Kinds of control CriarControle adds.
enum TTipoControle : int {
  tcEditRotulado = 0,  // an edit with its caption as a label above it
  tcListaDominio = 1,  // a label and under it a list holding this computer's domain
  tcBotao = 2,         // a button with a glyph that closes its dialog
};

// Adds one control of kind Tipo to Form and answers it (the edit, the list or the button).
//  0: ui::TLabeledEdit with Caption as its label, at Left/Top, Width wide, its natural height; upper
//     case when Maiusculas; "#" for every typed character when Senha.
//  1: a label with Caption at Left/Top and under it a list-only drop-down of Width holding one
//     item, the domain of this computer's first address (upper case when Maiusculas).
//  2: a ui::TLMDButton with Caption and the glyph Glifo of the image library (none when missing) at
//     Left/Top, default size; the default button when Padrao; a click closes the dialog with OK
//     when BotaoOk, else with Cancel.
QWidget* CriarControle(QWidget* Form, int Tipo, const std::string& Caption, const std::string& Glifo, int Left, int Top,
                       int Width, bool Maiusculas, bool Senha, bool BotaoOk, bool Padrao);

// A ui::TLMDButton on Painel named Nome, with Caption and the glyph Glifo of the image library
// (none when missing), default size.
ui::TLMDButton* BotaoComGlifo(QWidget* Painel, const char* Nome, const char* Caption,
                              const BibliotecaCompanheira& Zlt02, const char* Glifo);

// Modal results the two handlers set (the numbers the answers "mrOk" and "mrCancel" stand for).
inline constexpr int kResultadoOk = 1;
inline constexpr int kResultadoCancelar = 2;

// When Sender is a ui::TLMDButton placed directly on a dialog window, closes that dialog with OK
// (BotaoOkClick) or Cancel (BotaoCancelarClick); anything else is left alone.
void BotaoOkClick(QObject* Sender);
void BotaoCancelarClick(QObject* Sender);
