#pragma once
// The operator's login dialog, built in code: user name, password, OK and Cancel over a
// background picture. It checks nothing itself; the caller validates what was typed.
#include <QDialog>
#include <functional>
#include <string>

namespace ui {
class TLabeledEdit;
class TLMDButton;
}  // namespace ui

// The dialog window (built and shown by SolicitarLogin; tests look at it while it is open).
class TFormLogin : public QDialog {
 public:
  static constexpr int kLargura = 281;
  static constexpr int kAltura = 243;

  TFormLogin(QWidget* MainForm, const std::string& Caption);

  ui::TLabeledEdit* usuario() const { return usuario_; }
  ui::TLabeledEdit* senha() const { return senha_; }
  ui::TLMDButton* botaoOk() const { return ok_; }
  ui::TLMDButton* botaoCancelar() const { return cancelar_; }

 private:
  ui::TLabeledEdit* usuario_ = nullptr;
  ui::TLabeledEdit* senha_ = nullptr;
  ui::TLMDButton* ok_ = nullptr;
  ui::TLMDButton* cancelar_ = nullptr;
};

// Shows the login dialog modally. OK: discards the open package (DescartarPacote of the routine table), puts
// the typed user name and password into gloUsuario and gloSenha, Resultado "mrOk". Cancel:
// "mrCancel". Closed any other way: Resultado empty.
void SolicitarLogin(QWidget* MainForm, const std::string& Caption, std::string& Resultado);
