// Qt's own dialogs in the program's language, offscreen: the system's Brazilian Portuguese
// translations of Qt are installed and a file dialog shows its texts in Portuguese.
#include "shell/traducoes_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "tests/workflow/captura_tela.h"

namespace {

TEST(TraducoesQt, QtsOwnDialogsSpeakPortuguese) {
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancel");
  ASSERT_TRUE(CarregarTraducoesQt(*QCoreApplication::instance()));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancelar");

  QFileDialog dialogo(nullptr, QStringLiteral("Salvar planilha"));
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  dialogo.setNameFilter(QStringLiteral("Planilha (*.xlsx)"));
  dialogo.show();
  QStringList rotulos;  // "Procurar em:", "&Nome do arquivo:", "Arquivos do tipo:"
  for (const QLabel* l : dialogo.findChildren<QLabel*>()) rotulos << l->text();
  const auto* botoes = dialogo.findChild<QDialogButtonBox*>();
  ASSERT_NE(botoes, nullptr);
  EXPECT_EQ(botoes->button(QDialogButtonBox::Cancel)->text().toStdString(), "Cancelar");
  EXPECT_TRUE(rotulos.contains(QStringLiteral("&Nome do arquivo:"))) << rotulos.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(SalvarCapturaTela(&dialogo, "dialogo-arquivo-portugues").empty());
}

}  // namespace
