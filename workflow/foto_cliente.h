#pragma once
// The customer's photo: the only page of document 1 of the request, taken by the webcam into this
// station's page row of that document (page 1) and stored there enciphered like any other page.
#include <string>

// What the photo row says when the photo screen opens.
struct FotoCliente {
  bool Abandonado = false;         // the scan-server connection was lost: the wizard restarted
  std::string Resultado = "True";  // the read: "True" or the database layer's message
  bool Pedida = false;             // the request asks for the photo (its row is to be scanned)
  bool Capturada = false;          // the row already holds a picture
};

// Reads this station's photo row that is to be scanned.
FotoCliente LerFotoCliente();

// The photo's work file: ArquivoTrabalhoPagina with the extension the chosen options give
// document 1; a photo without an extension in the rules is a JPEG picture ("jpg").
std::string ArquivoFotoCliente();

enum class DesfechoFoto {
  Guardada,
  Abandonada,  // the scan-server connection was lost once the file was enciphered: the row is left
  Falhou,      // Mensagem says why
};

struct ResultadoFoto {
  DesfechoFoto Desfecho = DesfechoFoto::Falhou;
  std::string Mensagem;
};

// A captured photo: its plain work file Arquivo enciphered in place (ChaveDados) and stored in the
// photo row.
ResultadoFoto GuardarFotoCliente(const std::string& Arquivo);

// The stored photo written to Arquivo, enciphered as stored. Answers "True" or the message.
std::string RecuperarFotoCliente(const std::string& Arquivo);
