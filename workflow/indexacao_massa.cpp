/*
 * Handles packages indexed in bulk, those with pac_status -2, from the list to the files that go
 * into the archive. LerListaMassa opens the list in the shared query gloDBQuery5, and the
 * functions that count, move and read the current package work on that cursor, so they see an
 * empty list until it has run. ExtrairPacote unpacks a stored package into its mass folder,
 * MontarPacoteIndexado writes the index files into a given folder and returns the ordered file
 * list, and the remaining functions merge the required fields and compute the screen's layout.
 */
#include "workflow/indexacao_massa.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "database/untBancoDadosDBISAM.h"
#include "foundation/descompactar_zip.h"
#include "foundation/dialog_layout.h"
#include "foundation/janelas.h"
#include "foundation/rotinas.h"
#include "foundation/texto.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/documento_historico.h"
#include "workflow/montar_pacote.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/parametros.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace fs = std::filesystem;

namespace {

bool terminaCom(const std::string& texto, const std::string& fim) {
  return texto.size() >= fim.size() && texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

// An empty folder name stays empty instead of becoming "/", the root; MontarPacoteIndexado relies
// on this when it tests for an empty folder.
std::string comBarra(std::string pasta) {
  if (!pasta.empty() && pasta.back() != '/') pasta += '/';
  return pasta;
}

}  // namespace

std::vector<std::string> ArquivosPastaPacote(const std::string& Pasta) {
  std::vector<std::string> nomes;
  std::error_code ec;
  // The error codes replace exceptions: a folder that cannot be opened gives an empty list, and an
  // error midway ends the walk with the names found so far.
  for (fs::directory_iterator it(Pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    std::error_code ecTipo;
    if (!it->is_regular_file(ecTipo)) continue;
    const std::string nome = it->path().filename().string();
    const std::string baixa = MinusculasAscii(nome);
    // MontarPacoteIndexado adds arquivos.dat itself, so listing one left by an earlier build would
    // enter it twice. Archives are skipped so that a package never contains one.
    if (baixa == "arquivos.dat" || terminaCom(baixa, ".zlt")) continue;
    nomes.push_back(nome);
  }
  // Case is ignored first, so "01b.JPG" comes before "02A.jpg"; names that differ only in case
  // fall back to a byte comparison, which keeps the order independent of the directory's own.
  std::sort(nomes.begin(), nomes.end(), [](const std::string& a, const std::string& b) {
    const std::string la = MinusculasAscii(a), lb = MinusculasAscii(b);
    return la != lb ? la < lb : a < b;
  });
  const std::string pasta = comBarra(Pasta);
  for (std::string& n : nomes) n = pasta + n;
  return nomes;
}

std::vector<std::string> ImagensPastaPacote(const std::string& Pasta) {
  std::vector<std::string> imagens;
  for (const std::string& a : ArquivosPastaPacote(Pasta))
    if (terminaCom(MinusculasAscii(fs::path(a).filename().string()), ".jpg")) imagens.push_back(a);
  return imagens;
}

// "03abc.jpg" gives "03"; a name shorter than two characters comes back whole.
std::string CodigoDocumentoMassa(const std::string& NomeArquivo) { return NomeArquivo.substr(0, 2); }

// Success is told by the return value, not by Resultado, which then holds the image codes:
// "01a.jpg" and "03b.jpg" give "01|03|". On failure Resultado is the message, which is also
// logged.
bool MontarPacoteIndexado(QObject* Owner, const std::string& Pasta, std::vector<std::string>& Arquivos,
                          const std::string& PacId, bool Descriptografar, bool Criptografar, std::string& Resultado) {
  Arquivos.clear();
  const std::string pasta = comBarra(Pasta);
  const bool cifrar = !gloProcessamentoOnline;
  auto falhar = [&](const std::string& mensagem) {
    Resultado = mensagem;
    SalvarLog("MontarPacoteIndexado", gloArquivoLog, mensagem + " Pacote: " + PacId);
    return false;
  };
  try {
    // The number goes into statements: digits only.
    if (!SomenteDigitos(PacId)) return falhar("Número de pacote inválido: <<" + PacId + ">>.");
    std::error_code ec;
    if (pasta.empty() || !fs::is_directory(pasta, ec)) return falhar("Pasta do pacote não encontrada: " + pasta);

    // The three data files are written before the folder is listed, because that listing is what
    // puts them into Arquivos. This one has no lines.
    if (!EscreverArquivoIndice(pasta + "acaomarketing.dat", {}, cifrar, ChaveDados))
      return falhar("Faltando o arquivo <<acaomarketing.dat>>");

    auto q = CriarQueryDB("qryPacoteIndexado" + PacId);
    std::string r;
    if (VerificarConexao()) return falhar("A conexão com o servidor foi restabelecida; o pacote não foi montado.");
    ConsultarDB(Owner, " SELECT * FROM tab_acessos WHERE pac_id = " + PacId + " ORDER BY ace_id", gloArquivoLog,
                gloNomeDB, ChaveDados, q.get(), r);
    if (r != "True") return falhar("Erro consultando " + gloCaptionMsisdn + ". " + r);
    std::vector<std::string> acessos;
    std::string primeiroAcesso;
    for (q->first(); !q->eof(); q->next()) {
      const std::string acesso = q->fieldByName("ace_acesso").asString();
      if (acesso.empty()) continue;
      // Rows come in ace_id order, so this keeps the lowest-numbered row with a non-empty access;
      // data.dat carries it as its fifth value, empty when there is none.
      if (primeiroAcesso.empty()) primeiroAcesso = acesso;
      acessos.push_back(acesso + "|" + q->fieldByName("ace_imei").asString());
    }
    if (!EscreverArquivoIndice(pasta + "acessos.dat", acessos, cifrar, ChaveDados))
      return falhar("Faltando o arquivo <<acessos.dat>>");

    if (VerificarConexao()) return falhar("A conexão com o servidor foi restabelecida; o pacote não foi montado.");
    ConsultarDB(Owner, " SELECT * FROM tab_pacotes WHERE pac_id = " + PacId, gloArquivoLog, gloNomeDB, ChaveDados,
                q.get(), r);
    if (r != "True") return falhar(r);
    if (q->isEmpty()) return falhar("Registro do pacote não encontrado.");
    q->first();
    auto col = [&q](const char* nome) { return q->fieldByName(nome).asString(); };
    // Taken once, so that the date and the time below belong to the same instant even around
    // midnight.
    const QDateTime momento = MomentoPacote();
    const std::vector<std::string> dados = {
        col("pac_cpfcnpj"),
        col("pac_usuario"),
        "\"CONFERENCIA\"",
        "M:1",
        primeiroAcesso,
        "\"CONTRATO\"",
        col("pac_tipo"),
        ValorOuPalavra(col("pac_pdv"), "OFFLINE"),
        momento.toString("dd/MM/yyyy").toStdString(),
        momento.toString("HH:mm:ss").toStdString(),
        "\"CANAL\"",
        "\"IMEI\"",
        "\"RG\"",
        ValorOuPalavra(col("pac_selecao"), "SELECAO"),
        "\"IMEIACESSO\"",
        ValorOuPalavra(col("pac_codigo_auxiliar"), "CODAUXILIAR"),
        ValorOuPalavra(col("pac_tipo_infpdv"), "TIPOINFPDV"),
    };
    if (!EscreverArquivoIndice(pasta + "data.dat", dados, cifrar, ChaveDados))
      return falhar("Faltando o arquivo <<data.dat>>");
    Janelas().PosicionarBarraProgresso(20);

    // The archive list and arquivos.dat follow one order, the one the strip shows.
    std::vector<std::string> linhasImagens;
    std::string codigos;
    for (const std::string& arquivo : ArquivosPastaPacote(pasta)) {
      const std::string nome = fs::path(arquivo).filename().string();
      if (terminaCom(MinusculasAscii(nome), ".jpg")) {
        const std::string codigo = CodigoDocumentoMassa(nome);
        std::string ri;
        IncluirImagem(Owner, arquivo, codigo, ChaveDados, linhasImagens, Descriptografar, Criptografar, ri);
        if (ri != "True") SalvarLog("MontarPacoteIndexado", gloArquivoLog, ri + " Arquivo: " + arquivo);
        codigos += codigo + "|";
      }
      Janelas().AvancarBarraProgresso();
      Arquivos.push_back(arquivo);
    }
    // Written last, since its lines are gathered in the loop above, and without encipherment
    // whatever cifrar says.
    if (!EscreverArquivoIndice(pasta + "arquivos.dat", linhasImagens, false, ""))
      return falhar("Não conseguiu salvar os dados da Imagens da digitalização.");
    Arquivos.push_back(pasta + "arquivos.dat");
    Resultado = codigos;
    return true;
  } catch (const std::exception& e) {
    // Leaves no half-filled list behind when an exception cuts the build short.
    Arquivos.clear();
    return falhar(e.what());
  }
}

std::string ExtrairPacote(const std::string& PacId) {
  auto falhar = [&](const std::string& mensagem) {
    SalvarLog("ExtrairPacote", gloArquivoLog, mensagem + " Pacote: " + PacId);
    return mensagem;
  };
  if (!SomenteDigitos(PacId)) return falhar("Número de pacote inválido: <<" + PacId + ">>.");
  const std::string pasta = PastaPacote(PacId);
  // The folder name ends in a slash, so parent_path only strips it: "x/123/" becomes "x/123", a
  // name the rename below can create.
  const fs::path destino = fs::path(pasta).parent_path();
  std::error_code ec;
  // An existing folder counts as already unpacked and is left untouched, with whatever was changed
  // in it.
  if (fs::is_directory(destino, ec)) return "True";

  // A private staging folder beside the mass folder; only a complete unpack becomes the mass folder.
  std::string modelo = gloDiretorioTemp + "extraindo-" + PacId + "-XXXXXX";
  // mkdtemp replaces the six X's inside modelo itself, so from here on modelo holds the real
  // folder name.
  if (!mkdtemp(modelo.data())) return falhar("Não foi possível criar a pasta temporária do pacote.");
  const std::string preparo = modelo + "/";
  const std::string conteudo = preparo + "conteudo";
  auto limpar = [&] {
    std::error_code e;
    fs::remove_all(preparo, e);
  };
  std::string r;
  RecuperarArquivoDB(nullptr, gloArquivoLog, PacId + ".zip", gloNomeDB, "tab_pacotes", "pac_id = " + PacId,
                     "pac_arquivo", preparo, ChaveDados, r);
  if (r != "True") {
    limpar();
    return falhar("Erro recuperando o arquivo do pacote: " + r);
  }
  try {
    DescompactarZIP(preparo + PacId + ".zip", conteudo);
  } catch (const std::exception& e) {
    limpar();
    return falhar("Erro descompactando o pacote: " + std::string(e.what()));
  }
  // The unpacked tree gets its final name in one step; the cleanup then removes only what stayed
  // in the staging folder, such as the zip.
  fs::rename(conteudo, destino, ec);
  limpar();
  // limpar uses its own error code, so ec still holds the rename's. A failed rename is accepted
  // when the folder is there after all, as when another run put it in place meanwhile.
  if (ec && !fs::is_directory(destino)) return falhar("Erro descompactando o pacote: " + ec.message());
  return "True";
}

// The last chosen option that speaks wins: values other than 0 and 1 and empty labels leave the
// earlier answer, so 1, -1, 0 ends as 0 and 1, -1 as 1. The reset to -1 keeps an earlier request's
// answers out.
void MesclarRequisitosIndexacaoMassa() {
  gloExigeAcesso = -1;
  gloExigeCpfCnpj = -1;
  gloExigeAcesso2 = -1;
  gloLabelCompAcesso.clear();
  gloLabelCompAcesso2.clear();
  auto exigencia = [](int& destino, int valor) {
    if (valor == 0 || valor == 1) destino = valor;
  };
  ParaCadaOpcaoEscolhida([&exigencia](const TTela&, const TGrupo&, const TOpcao& o) {
    exigencia(gloExigeAcesso, o.ExigeAcesso);
    exigencia(gloExigeCpfCnpj, o.ExigeCpfCnpj);
    exigencia(gloExigeAcesso2, o.ExigeAcesso2);
    if (!o.LabelCompAcesso.empty()) gloLabelCompAcesso = o.LabelCompAcesso;
    if (!o.LabelCompAcesso2.empty()) gloLabelCompAcesso2 = o.LabelCompAcesso2;
  });
}

std::string LerListaMassa() {
  if (!gloDBQuery5) gloDBQuery5 = CriarQueryDB("gloDBQuery5");
  std::string r;
  ConsultarDB(nullptr, "SELECT pac_id FROM tab_pacotes WHERE pac_status = -2 ORDER BY pac_id", gloArquivoLog, gloNomeDB,
              ChaveDados, gloDBQuery5.get(), r);
  if (r != "True") {
    SalvarLog("LerListaMassa", gloArquivoLog, r);
    // Closing the query makes the count 0, so the functions below answer as for an empty list.
    gloDBQuery5->close();
  }
  return r;
}

int QuantidadeListaMassa() { return gloDBQuery5 && gloDBQuery5->active() ? gloDBQuery5->recordCount() : 0; }

int LinhaListaMassa() {
  if (QuantidadeListaMassa() == 0) return 0;
  return gloDBQuery5->recNo();
}

// Linha counts from 1: for 3 the loop steps twice from the first row. Beyond the end it stops on
// the last row, and 0 or less stays on the first.
void IrParaLinhaMassa(int Linha) {
  if (QuantidadeListaMassa() == 0) return;
  gloDBQuery5->first();
  for (int i = 1; i < Linha && gloDBQuery5->recNo() < gloDBQuery5->recordCount(); ++i) gloDBQuery5->next();
}

std::string PacoteAtualMassa() {
  if (LinhaListaMassa() == 0) return {};
  return gloDBQuery5->fieldByName("pac_id").asString();
}

std::string TextoStatusMassa() {
  return gloStatusIndexacao + " - " + std::to_string(LinhaListaMassa()) + " de " +
         std::to_string(QuantidadeListaMassa());
}

LayoutIndexacaoMassa CalcularLayoutIndexacaoMassa(const EntradaLayoutIndexacaoMassa& e) {
  LayoutIndexacaoMassa l;
  auto& c = l.Controles;
  // Created at left 10; a control never placed keeps top 0.
  c[0] = {10, 0, e.LarguraRotuloAcesso, e.AlturaRotulo};
  c[1] = {10, 0, 110, e.AlturaEdit};
  c[2] = {10, 0, e.LarguraRotuloCpf, e.AlturaRotulo};
  c[3] = {10, 0, 110, e.AlturaEdit};
  int topo = 5;
  // With a label of 13 and an edit of 21, the first pair stands at 5 and 19 and leaves topo at 41;
  // the second stands at 41 and 55 and leaves 77. A pair that is not required takes no room.
  auto empilhar = [&](int rotulo, int edit, int ordem) {
    c[rotulo].Top = topo;
    topo += c[rotulo].Height + 1;
    c[edit].Top = topo;
    topo += c[edit].Height + 1;
    l.Visivel[rotulo] = l.Visivel[edit] = true;
    l.OrdemTab[edit] = ordem;
  };
  if (e.ExigeAcesso == 1) empilhar(0, 1, 0);
  if (e.ExigeCpfCnpj == 1) empilhar(2, 3, 1);

  Retangulo& faixa = c[4];
  faixa = {10, topo - 1, 110, 0};
  // The bottom margin equals label 0's top. With both pairs above and a panel of 400, the strip
  // runs from 76 for 319, ending at 395; without the access pair that top is 0, and the strip
  // reaches the panel's bottom.
  faixa.Height = e.AlturaPainel - c[0].Top - faixa.Top;
  const int topoBotoes = c[0].Top;
  c[6] = {faixa.Left + faixa.Width + 11, topoBotoes, e.LarguraBotao, e.AlturaBotao};
  c[7] = {c[6].Left + c[6].Width + 1, topoBotoes, e.LarguraBotao, e.AlturaBotao};
  // 1.4 times a normal button, so 75 gives 105, or the caption's width if that is larger.
  const int larguraExcluir = std::max(DividirArredondandoParaPar(e.LarguraBotao * 14, 10), e.LarguraTextoExcluir);
  c[8] = {e.LarguraPainel - 21 - larguraExcluir, topoBotoes, larguraExcluir, e.AlturaBotao};
  Retangulo& grande = c[5];
  grande.Left = faixa.Left + faixa.Width + 1;
  grande.Top = c[6].Top + c[6].Height + 1;
  // Takes the room right of the strip up to a margin of 10: in a panel of 760 it starts at 121 and
  // is 629 wide.
  grande.Width = e.LarguraPainel - 10 - grande.Left;
  grande.Height = e.AlturaPainel - c[6].Top - grande.Top;
  for (int i : {4, 5, 6, 7, 8}) l.Visivel[i] = true;
  // These numbers are fixed, so a field that is not required leaves a gap at 0 or 1 without
  // changing the order. The large area comes last, after the buttons.
  l.OrdemTab[4] = 2;
  l.OrdemTab[6] = 3;
  l.OrdemTab[7] = 4;
  l.OrdemTab[8] = 5;
  l.OrdemTab[5] = 6;
  return l;
}
