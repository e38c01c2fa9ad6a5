#include "platform/ui/mask_edit.h"

#include <QCoreApplication>
#include <QFocusEvent>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "platform/ui/edit_mask.h"

namespace {

void tecla(QWidget* w, int key, const QString& texto = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, texto);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, texto);
  QApplication::sendEvent(w, &release);
}

void digitar(QWidget* w, const QString& texto) {
  for (QChar c : texto) tecla(w, c.toUpper().unicode(), QString(c));
}

struct CasoMascara {
  const char* mascara;
  const char* digitado;  // typed one by one from the start
  const char* editText;  // as shown
  const char* text;      // as the form reads it
  bool completo;
};

TEST(EditMask, TypingFillsThePlacesAndTheTextFollowsTheMaskFields) {
  const CasoMascara casos[] = {
      // Literals kept (";1;"), a date with "!".
      {"!99/99/9999;1;_", "25122026", "25/12/2026", "25/12/2026", true},
      {"!99/99/9999;1;_", "2512", "25/12/____", "25/12/    ", true},
      // Literals dropped (";0;"): a CPF, a phone and a CEP.
      {"999.999.999-99;0;_", "12345678901", "123.456.789-01", "12345678901", true},
      {"999.999.999-99;0;_", "123", "123.___.___-__", "123", true},
      {"(99)9999-9999;0;_", "1133334444", "(11)3333-4444", "1133334444", true},
      {"99.999-999;0;_", "01310100", "01.310-100", "01310100", true},
      // "#" takes digits and signs; other characters are refused where they do not fit.
      {"##-##-####;1;_", "1x23", "12-3_-____", "12-3 -", true},
      {"##-##-####;1;_", "1-", "1--__-____", "1--  -", true},
      // Upper case from ">" on; "a" letters or digits only.
      {">aa999.99999;1;_", "ab12345678", "AB123.45678", "AB123.45678", true},
      {">aaaaaaaaaaaaaaa;1;_", "abc", "ABC____________", "ABC", true},
      {">cccccccccccccccccccc;1;_", "a-b", "A-B_________________", "A-B", true},
      // Required places: "0", "L".
      {"00-LL;1;_", "12a", "12-a_", "12-a", false},
      {"00-ll;0;*", "1", "1*-**", "1", false},
      // An escaped literal, and "_" as a blank in the mask.
      {"\\999_9;1;_", "12", "912 _", "912", true},
  };
  for (const auto& c : casos) {
    ui::EditMask m(QString::fromUtf8(c.mascara));
    int pos = 0;
    for (QChar ch : QString::fromUtf8(c.digitado)) {
      const int proxima = m.type(pos, ch);
      if (proxima >= 0) pos = proxima;
    }
    EXPECT_EQ(m.editText().toStdString(), c.editText) << c.mascara << " / " << c.digitado;
    EXPECT_EQ(m.text().toStdString(), c.text) << c.mascara << " / " << c.digitado;
    EXPECT_EQ(m.complete(), c.completo) << c.mascara << " / " << c.digitado;
  }
}

TEST(EditMask, SettingTheTextAndErasing) {
  ui::EditMask m(QStringLiteral("999.999.999-99;0;_"));
  m.setText(QStringLiteral("12345678901"));
  EXPECT_EQ(m.editText(), QStringLiteral("123.456.789-01"));
  m.setText(QStringLiteral("123.456.789-01"));  // with its literals
  EXPECT_EQ(m.text(), QStringLiteral("12345678901"));
  // Backspace after the "-" clears the digit before it; delete clears the place at the cursor.
  EXPECT_EQ(m.erasePrevious(12), 10);
  EXPECT_EQ(m.editText(), QStringLiteral("123.456.78_-01"));
  m.eraseAt(0);
  EXPECT_EQ(m.editText(), QStringLiteral("_23.456.78_-01"));
  EXPECT_EQ(m.text(), QStringLiteral(" 2345678 01"));
  // "!" trims the blanks in front instead of behind.
  ui::EditMask data(QStringLiteral("!99/99/9999;1;_"));
  EXPECT_EQ(data.text(), QStringLiteral("/  /    "));
  EXPECT_TRUE(data.valid());
  ui::EditMask obrigatoria(QStringLiteral("00/00;1;_"));
  EXPECT_TRUE(obrigatoria.valid());  // nothing typed
  obrigatoria.type(0, QLatin1Char('1'));
  EXPECT_FALSE(obrigatoria.valid());
}

TEST(MaskEdit, TheWidgetTakesKeysThroughTheMask) {
  ui::MaskEdit edit;
  edit.setEditMask(QStringLiteral("(99)9999-9999;0;_"));
  edit.show();
  edit.setFocus();
  digitar(&edit, QStringLiteral("11a3333"));
  EXPECT_EQ(edit.editText(), QStringLiteral("(11)3333-____"));
  EXPECT_EQ(edit.maskedText(), QStringLiteral("113333"));
  tecla(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.editText(), QStringLiteral("(11)333_-____"));
  edit.setMaskedText(QStringLiteral("1133334444"));
  EXPECT_EQ(edit.editText(), QStringLiteral("(11)3333-4444"));
  EXPECT_TRUE(edit.complete());
  // Without a mask it is a plain edit.
  ui::MaskEdit simples;
  digitar(&simples, QStringLiteral("livre 1"));
  EXPECT_EQ(simples.maskedText(), QStringLiteral("livre 1"));
}

TEST(MaskEdit, TypingReplacesTheSelectionAndLeavingSignalsAnExit) {
  ui::MaskEdit edit;
  edit.setEditMask(QStringLiteral("999.999.999-99;0;_"));
  edit.setSelectAllOnEntry(true);
  edit.setMaskedText(QStringLiteral("52998224725"));
  edit.show();
  edit.selectAll();
  digitar(&edit, QStringLiteral("1"));
  EXPECT_EQ(edit.maskedText(), QStringLiteral("1")) << "the selected text is replaced";
  EXPECT_EQ(edit.editText(), QStringLiteral("1__.___.___-__"));
  edit.setCursorPosition(0);
  edit.setSelection(0, 5);
  tecla(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.maskedText(), QString());

  int saidas = 0;
  QObject::connect(&edit, &ui::MaskEdit::exited, [&] { ++saidas; });
  QFocusEvent paraOutroControle(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&edit, &paraOutroControle);
  EXPECT_EQ(saidas, 1);
  // A dialog or a popup taking the focus is no exit.
  QFocusEvent paraDialogo(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(&edit, &paraDialogo);
  QFocusEvent paraPopup(QEvent::FocusOut, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(&edit, &paraPopup);
  EXPECT_EQ(saidas, 1);
}

TEST(MaskEdit, AChangeHandlerThatEmptiesTheEditKeepsItsCursor) {
  ui::MaskEdit edit;
  edit.setEditMask(QStringLiteral("99;0;_"));
  edit.show();
  QObject::connect(&edit, &QLineEdit::textChanged, [&] {
    if (edit.maskedText() == QStringLiteral("99")) edit.setMaskedText(QString());
  });
  digitar(&edit, QStringLiteral("99"));
  EXPECT_EQ(edit.maskedText(), QString());
  digitar(&edit, QStringLiteral("12"));
  EXPECT_EQ(edit.maskedText(), QStringLiteral("12")) << "typing starts again at the first place";
}

}  // namespace
