#pragma once
// The waiting mass packages (status -2, built by the mass scan) and their indexing: the package's
// folder unpacked from its stored archive, the folder's files in one fixed order, and the writer
// of a mass package's members (data.dat, acessos.dat, acaomarketing.dat, arquivos.dat) that both
// the mass scan and the mass indexing use.
#include <string>
#include <vector>

#include "workflow/layout_assistente.h"

class QObject;

// What a step of the mass scan or the mass indexing on one package did: Feito, or the failure's
// message, which ends the program.
struct PassoMassa {
  bool Feito = false;
  std::string Mensagem;
};

// The files of a package folder in name order, ignoring case (the file system lists a folder in
// no fixed order): regular files only, never a package archive (".zlt") nor arquivos.dat, which
// the members' writer always puts last.
std::vector<std::string> ArquivosPastaPacote(const std::string& Pasta);

// The page images of a package folder (".jpg", any case), in the order of ArquivosPastaPacote: the
// thumbnail strip shows them in this order and arquivos.dat lists them in this order.
std::vector<std::string> ImagensPastaPacote(const std::string& Pasta);

// The document code of a mass page file: the first two characters of its name ("7-" for the first
// page of document 7, "12" for document 12), as the archive expects it.
std::string CodigoDocumentoMassa(const std::string& NomeArquivo);

// Writes the members of the package PacId into Pasta: an empty acaomarketing.dat; acessos.dat
// with one "access|IMEI" line per access row with a number; data.dat's 17 lines from the package
// row; arquivos.dat with the five lines of every image (IncluirImagem with the two flags). The
// index lines are enciphered under ChaveDados unless par_processamento_online is on.
// Arquivos gets the archive list: every file of the folder in ArquivosPastaPacote's order, then
// arquivos.dat once. On success Resultado is the images' document codes, each followed by "|",
// and the answer is true; otherwise Resultado is the message (logged) and the answer false.
// An image that IncluirImagem cannot read is logged and left out of arquivos.dat (it stays in the
// archive list, as scanned).
bool MontarPacoteIndexado(QObject* Owner, const std::string& Pasta, std::vector<std::string>& Arquivos,
                          const std::string& PacId, bool Descriptografar, bool Criptografar, std::string& Resultado);

// The package's mass folder, gloDiretorioTemp + PacId + "/", filled from the row's stored archive
// when it does not exist yet (an existing folder is used as it is). The archive is saved and
// unpacked into a private staging folder that is renamed into place only when everything came out,
// so a damaged archive or an unsafe entry name leaves no folder at all and the next call tries
// again; the row is never changed. Answers "True" or the message (also logged).
std::string ExtrairPacote(const std::string& PacId);

// ---- The mass-indexing screen's own requirement merge: gloExigeAcesso, gloExigeCpfCnpj and
// gloExigeAcesso2 reset to -1 and the two access labels cleared, then every option chosen and
// visible in the history from its first entry to gloTopo, in order: a requirement of 0 or 1
// replaces the merged value, a label that is not empty replaces the merged label.
void MesclarRequisitosIndexacaoMassa();

// ---- The mass list: gloDBQuery5 with the pac_id of every waiting package (status -2), in number
// order; its current row is the package shown.
// Reads the list again; answers "True" or the layer's message.
std::string LerListaMassa();
int QuantidadeListaMassa();
// The current row's number, from 1; 0 when the list is empty or not read.
int LinhaListaMassa();
// Moves to row Linha (from 1), or to the last row when the list is shorter.
void IrParaLinhaMassa(int Linha);
// The current row's pac_id; empty when there is none.
std::string PacoteAtualMassa();
// gloStatusIndexacao + " - " + row number + " de " + row count.
std::string TextoStatusMassa();

// ---- Layout of the INDMASSA panel, as plain numbers. The nine controls in creation order: 0 the
// phone label, 1 the phone edit, 2 the CPF label, 3 the CPF edit, 4 the thumbnail strip, 5 the large
// view, 6 "&Girar &90º", 7 "G&irar 180º", 8 "&Excluir Imagem".
struct EntradaLayoutIndexacaoMassa {
  int LarguraPainel = 0;
  int AlturaPainel = 0;
  int ExigeAcesso = -1;
  int ExigeCpfCnpj = -1;
  int AlturaRotulo = 13;
  int LarguraRotuloAcesso = 0;
  int LarguraRotuloCpf = 0;
  int AlturaEdit = 21;
  int LarguraBotao = 75;  // the buttons' default size
  int AlturaBotao = 25;
  // The width "&Excluir Imagem" needs for its picture and caption; the button is never narrower.
  int LarguraTextoExcluir = 0;
};
struct LayoutIndexacaoMassa {
  static constexpr int kControles = 9;
  Retangulo Controles[kControles];
  bool Visivel[kControles] = {};
  // Tab order of each control, -1 for none (a hidden edit).
  int OrdemTab[kControles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};
// The phone pair and the CPF pair stacked from top 5 when required (each control 1 pixel below the
// one before), the strip from 1 pixel above that running top at left 10 down to the panel's height
// less the phone label's top, the buttons at the phone label's top (11 pixels right of the strip,
// 1 pixel right of the first, and 21 pixels from the right edge, 1.4 times the default width), the
// large view 1 pixel below the first button and right of the strip, to 10 pixels from the right
// edge, down to the panel's height less the first button's top.
LayoutIndexacaoMassa CalcularLayoutIndexacaoMassa(const EntradaLayoutIndexacaoMassa& e);
