#pragma once
// The verify button of the index-data screen: asks the query service about the typed data before
// the screen may be validated. Three cases, by the current request: the irregular documents of an
// additional submission ("C", "CP"), the point-of-sale list of an operation "G", and the on-line
// inspection of any other operation in inspection mode.
#include <string>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

struct ControlesVerificar {
  QLineEdit* Acesso = nullptr;                // 3
  QLineEdit* CpfCnpj = nullptr;               // 6
  QLineEdit* Protocolo = nullptr;             // 10
  QAbstractButton* Verificar = nullptr;       // 11
  QPlainTextEdit* Lista = nullptr;            // 13
  QLabel* Mensagem = nullptr;                 // 16
  QLineEdit* Agente = nullptr;                // 18
  QComboBox* ListaPDV = nullptr;              // 20
  QAbstractButton* StatusInspecao = nullptr;  // 23
};

void VerificarClick(const ControlesVerificar& Controles);
