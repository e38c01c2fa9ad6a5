/*
 * Turns one package row into an archive by running a fixed list of steps over a shared
 * MontagemPacote. The first steps query the database and write index files into the package's work
 * folder; the page step also gathers the page files and their document codes. The last two zip the
 * collected files and mark the row as built. A step answers with a Passo, and MontarPacote stops
 * at the first one that failed or was abandoned. Later steps read what earlier ones left in the
 * struct, so their order matters.
 */
#include "workflow/montar_pacote.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/janelas.h"
#include "foundation/relogio.h"
#include "foundation/texto.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/engine/query.h"
#include "platform/os/file_streams.h"
#include "platform/os/process_end.h"
#include "workflow/atendimento.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/parametros.h"
#include "workflow/untZaltorFuncoes.h"

namespace fs = std::filesystem;

namespace {

QDateTime agora() { return MomentoPacote(); }

// For these operation types tab_acessos is not read, and acessos.dat is written with no lines.
bool tipoSemAcessos() { return gloTipoOperacao == "C" || gloTipoOperacao == "CP" || gloTipoOperacao == "G"; }

// The 17 lines of data.dat from the row in Query; Erro gets the message of the first failure.
std::vector<std::string> linhasDados(const engine::Query& q, std::size_t qtdAcessos, const std::string& ultimoAcesso,
                                     const std::string& ultimoImei, const QDateTime& momento, std::string& Erro) {
  auto col = [&q](const char* nome) { return q.fieldByName(nome).asString(); };
  std::vector<std::string> l;
  // For "F" the data lines carry the last access and its IMEI; for other values they carry a count
  // and a fixed word.
  const bool pessoaFisica = MaiusculasAscii(gloTipoPessoa) == "F";

  std::string cpf = col("pac_cpfcnpj");
  if (gloExigeCpfCnpj == 0) {
    // The bare word goes in even when the row has a number, so the line keeps its position in the
    // file.
    cpf = "NULL";
  } else if (cpf.empty() && gloTipoOperacao != "G") {
    // Type "G" may pass with an empty number, which then becomes an empty line. The caller has to
    // test Erro, since the empty vector alone says nothing.
    Erro = "Registro sem CPF/CNPJ cadastrado.";
    return {};
  }
  l.push_back(cpf);
  const std::string usuario = col("pac_usuario");
  if (usuario.empty()) {
    Erro = "Registro sem usuário cadastrado.";
    return {};
  }
  l.push_back(usuario);
  l.push_back("\"CONFERENCIA\"");
  l.push_back("M:" + std::to_string(gloQuantidade));
  // With 3 accesses and a person type other than "F", this line is "3 " followed by
  // gloCaptionMsisdn.
  l.push_back(pessoaFisica ? ultimoAcesso : std::to_string(qtdAcessos) + " " + gloCaptionMsisdn);
  l.push_back("\"CONTRATO\"");
  const std::string tipo = col("pac_tipo");
  if (tipo.empty()) {
    Erro = "Registro sem Tipo de Operação cadastrado.";
    return {};
  }
  l.push_back(tipo);
  l.push_back(ValorOuPalavra(col("pac_pdv"), "OFFLINE"));
  // Date and time come from the same momento, so the two lines cannot fall on different sides of
  // midnight.
  l.push_back(momento.toString("dd/MM/yyyy").toStdString());
  l.push_back(momento.toString("HH:mm:ss").toStdString());
  l.push_back("\"CANAL\"");
  l.push_back(ValorOuPalavra(col("pac_imei"), "IMEI"));
  l.push_back(ValorOuPalavra(col("pac_rg"), "RG"));
  l.push_back(ValorOuPalavra(col("pac_selecao"), "SELECAO"));
  // ultimoImei belongs to the same row as ultimoAcesso above; the quoted word stands in when that
  // row had no IMEI.
  l.push_back(pessoaFisica && !ultimoImei.empty() ? ultimoImei : "\"IMEIACESSO\"");
  l.push_back(ValorOuPalavra(col("pac_codigo_auxiliar"), "CODAUXILIAR"));
  l.push_back(ValorOuPalavra(col("pac_tipo_infpdv"), "TIPOINFPDV"));
  return l;
}

const std::string kTextoMontando = "\r\n\r\nMontando pacote para envio. Aguarde...";

// A package being built: its row, its owner quoted for SQL, its work folder, whether its index
// lines are enciphered, the query its steps share, and what one step leaves to the next.
struct MontagemPacote {
  QObject* Owner;
  std::string PacId;
  std::string Dono;
  std::string Pasta;
  bool Cifrar;
  // One query object serves the steps in turn: a new consultation replaces the previous rows, so a
  // step must finish reading before the next one asks.
  std::unique_ptr<engine::Query> Consulta;
  // The accesses: how many, the last line and its IMEI (for data.dat).
  std::size_t QtdAcessos = 0;
  // Set by acessos and read by dados; both stay empty when no access was found.
  std::string UltimoAcesso{};
  std::string UltimoImei{};
  // The members of the archive and the document codes of its pages.
  std::vector<std::string> Arquivos{};
  std::string Codigos{};
};

// How a step ended: the build goes on, fails with a message, or is abandoned because the
// scan-server connection was lost meanwhile (the wizard was restarted; the caller's result stays).
struct Passo {
  // Tested before Falha: an abandoned step carries no message, and without this flag it would look
  // like a success.
  bool Abandonado = false;
  std::string Falha;
};
const Passo kSegue{};
Passo falha(std::string Mensagem) { return {false, std::move(Mensagem)}; }

// A query of a step, after the connection check; "True" or the layer's message.
std::string consultar(MontagemPacote& M, const std::string& Sql, bool& Abandonado) {
  // A true answer means the connection had been lost and the wizard restarted, so no statement is
  // sent. The "True" returned then is no query result, and callers must look at Abandonado first.
  Abandonado = VerificarConexao();
  if (Abandonado) return "True";
  std::string r;
  ConsultarDB(M.Owner, Sql, gloArquivoLog, gloNomeDB, ChaveDados, M.Consulta.get(), r);
  return r;
}

// Writes one "|"-joined line per marketing action. A package without actions still gets the file,
// because arquivo refuses to zip when an index file is absent.
Passo acoesMarketing(MontagemPacote& M) {
  bool abandonado = false;
  const std::string r = consultar(M, " SELECT * FROM tab_acao_marketing WHERE amk_pacote = " + M.PacId, abandonado);
  if (abandonado) return {true, {}};
  if (r != "True") return falha("Erro consultando ação de marketing.");
  engine::Query& q = *M.Consulta;
  std::vector<std::string> linhas;
  for (q.first(); !q.eof(); q.next())
    linhas.push_back(q.fieldByName("amk_consulta_oracle").asString() + "|" + q.fieldByName("amk_codigo").asString() +
                     "|" + q.fieldByName("amk_codigo_promocional").asString());
  if (!EscreverArquivoIndice(M.Pasta + "acaomarketing.dat", linhas, M.Cifrar, ChaveDados))
    return falha("Faltando o arquivo <<acaomarketing.dat>>");
  return kSegue;
}

// Writes acessos.dat and leaves the count, last access and last IMEI for data.dat, which is why it
// has to run before dados.
Passo acessos(MontagemPacote& M) {
  std::vector<std::string> linhas;
  if (!tipoSemAcessos()) {
    bool abandonado = false;
    const std::string r =
        consultar(M, " SELECT * FROM tab_acessos WHERE pac_id = " + M.PacId + " ORDER BY ace_id", abandonado);
    if (abandonado) return {true, {}};
    if (r != "True") return falha("Erro consultando " + gloCaptionMsisdn + ".");
    engine::Query& q = *M.Consulta;
    for (q.first(); !q.eof(); q.next()) {
      const std::string acesso = q.fieldByName("ace_acesso").asString();
      // Rows without an access are neither written nor counted, and they do not replace the last
      // access: rows "A", "", "B" give a count of 2 and "B" as the last.
      if (acesso.empty()) continue;
      M.UltimoAcesso = acesso;
      M.UltimoImei = q.fieldByName("ace_imei").asString();
      linhas.push_back(acesso + "|" + M.UltimoImei);
    }
  }
  // Counts the lines written, not the rows read.
  M.QtdAcessos = linhas.size();
  if (!EscreverArquivoIndice(M.Pasta + "acessos.dat", linhas, M.Cifrar, ChaveDados))
    return falha("Faltando o arquivo <<acessos.dat>>");
  return kSegue;
}

// Reads the package row, filtered by both number and owner so that another station's row is not
// picked up, and writes data.dat from it and from what acessos stored.
Passo dados(MontagemPacote& M) {
  bool abandonado = false;
  const std::string r = consultar(M,
                                  "SELECT pac_tipo, pac_usuario, pac_pdv, pac_cpfcnpj, pac_rg, pac_imei, pac_selecao, "
                                  "pac_codigo_auxiliar, pac_tipo_infpdv FROM tab_pacotes WHERE pac_id = " +
                                      M.PacId + " AND pac_owner = " + M.Dono,
                                  abandonado);
  if (abandonado) return {true, {}};
  if (r != "True") return falha(r);
  if (M.Consulta->isEmpty()) return falha("Registro sem dados do usuário.");
  M.Consulta->first();
  std::string erro;
  const std::vector<std::string> linhas =
      linhasDados(*M.Consulta, M.QtdAcessos, M.UltimoAcesso, M.UltimoImei, agora(), erro);
  if (!erro.empty()) return falha(erro);
  if (!EscreverArquivoIndice(M.Pasta + "data.dat", linhas, M.Cifrar, ChaveDados))
    return falha("Faltando o arquivo <<data.dat>>");
  return kSegue;
}

// The pages, in the order the operator organised them, each from its work file.
Passo paginas(MontagemPacote& M) {
  bool abandonado = false;
  const std::string r = consultar(M,
                                  "SELECT doc_codigo, dod_pagina, dod_owner, dod_extencao FROM "
                                  "tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL AND dod_owner = " +
                                      M.Dono + " ORDER BY dod_ordem, dod_pagina",
                                  abandonado);
  if (abandonado) return {true, {}};
  if (r != "True") return falha("Erro na Consulta a(s) Imagen(s) digitalizadas.");
  if (M.Consulta->isEmpty()) return falha("Registro sem imagem(s) digitalizada(s).");
  std::vector<std::string> linhasImagens;
  engine::Query& q = *M.Consulta;
  for (q.first(); !q.eof(); q.next()) {
    const IdPagina pagina = IdPaginaDaLinha(q);
    const std::string codigo = std::to_string(pagina.Documento);
    const std::string arquivo = M.Pasta + NomeArquivoPagina(pagina, q.fieldByName("dod_extencao").asString());
    std::error_code ec;
    // The page files must already lie in the work folder under the name derived from their row;
    // the build does not create them.
    if (!fs::is_regular_file(arquivo, ec)) return falha("Não conseguiu criar o Arquivo no caminho Indicado");
    std::string ri;
    // The two true arguments have the page deciphered in place so its dimensions can be read, then
    // enciphered again unless processing is online. It must happen before zipping, since the
    // archive takes the same file.
    IncluirImagem(M.Owner, arquivo, codigo, ChaveDados, linhasImagens, true, true, ri);
    if (ri != "True") return falha("Não conseguiu ler os dados da Imagem.");
    // One code per page, repeats included: two pages of document 12 and one of 15 give "12|12|15".
    M.Codigos += (M.Codigos.empty() ? "" : "|") + codigo;
    M.Arquivos.push_back(arquivo);
  }
  // IncluirImagem has already enciphered these lines where that is required, so they are written
  // with Cifrar false; passing M.Cifrar would encipher them twice.
  if (linhasImagens.empty() || !EscreverArquivoIndice(M.Pasta + "arquivos.dat", linhasImagens, false, ""))
    return falha("Não conseguiu salvar os dados da Imagens da digitalização.");
  return kSegue;
}

// The archive pac_id + ".zlt": the pages and the four index files.
Passo arquivo(MontagemPacote& M) {
  // The index files are appended after the pages already in M.Arquivos. Checking each one here
  // names the absent file in the message instead of leaving it to a general zip error.
  for (const char* indice : {"data.dat", "acaomarketing.dat", "acessos.dat", "arquivos.dat"}) {
    std::error_code ec;
    if (!fs::is_regular_file(M.Pasta + indice, ec)) return falha("Faltando o arquivo <<" + std::string(indice) + ">>");
    M.Arquivos.push_back(M.Pasta + indice);
  }
  std::string r;
  MontaZIP(M.Owner, M.PacId + ".zlt", M.Arquivos, M.Pasta, r);
  if (r != "True") return falha(r);
  return kSegue;
}

// The row: status 2, the build time, the document codes and the archive's MD5.
Passo linhaMontada(MontagemPacote& M) {
  // Taken from the finished archive, so nothing may alter that file after arquivo has run.
  const std::string md5 = Md5Arquivo(M.Pasta + M.PacId + ".zlt");
  // This step changes data without going through consultar, so it makes the connection check
  // itself.
  if (VerificarConexao()) return {true, {}};
  std::string r;
  // Runs last so that status 2 is set only after the archive was built and tested; any earlier
  // failure leaves the row's status as it was.
  AlterarDB(M.Owner, 3, gloNomeDB, gloArquivoLog, ChaveDados,
            "UPDATE tab_pacotes SET pac_status = 2, pac_data_dig = " +
                TextoSQL(agora().toString("yyyy-MM-dd HH:mm:ss").toStdString()) +
                ", pac_arquivos = " + TextoSQL(M.Codigos) + ", pac_md5 = " + TextoSQL(md5) +
                " WHERE pac_id = " + M.PacId + " AND pac_owner = " + M.Dono,
            r);
  if (r != "True") return falha("Problemas na Atualização dos dados na tabela de pacotes.");
  return kSegue;
}

// The steps in order, each with the progress bar's position once it is done (0: unchanged).
const std::pair<Passo (*)(MontagemPacote&), int> kPassosMontagem[] = {
    {acoesMarketing, 0}, {acessos, 5}, {dados, 15}, {paginas, 25}, {arquivo, 75}, {linhaMontada, 98}};

// A failed build: Resultado says why, the work folder goes and the progress window closes.
void falhar(const std::string& PacId, const std::string& Mensagem, std::string& Resultado) {
  // Resultado is set before the folder is deleted, and the deletion's own answer is ignored, so
  // the caller sees the original reason.
  Resultado = Mensagem;
  ExcluirPastaPacote(PacId);
  Janelas().FecharProgresso();
}

}  // namespace

QDateTime MomentoPacote() { return colaboradores::Relogio->DataHora(); }

bool EscreverArquivoIndice(const std::string& Arquivo, const std::vector<std::string>& Linhas, bool Cifrar,
                           const std::string& Chave) {
  std::string bytes;
  for (const std::string& l : Linhas) {
    // The line end is added after enciphering, so it stays outside the enciphered text. Plain
    // lines "a" and "b" give the six bytes a CR LF b CR LF.
    bytes += Cifrar ? CryptString(true, l, Chave) : utf8ToWindows1252(l);
    bytes += "\r\n";
  }
  os::OutputFile out(Arquivo);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is tested after closing, so an error that shows up only then also counts as a
  // failure.
  return static_cast<bool>(out);
}

void MontarPacote(QObject* Owner, const std::string& PacId, const std::string& NomeEstacao, std::string& Resultado) {
  Janelas().MostrarProgresso(Owner, kTextoMontando);
  // Lets the progress window paint before the steps occupy this thread.
  QCoreApplication::processEvents();
  try {
    // The number goes into statements and paths: digits only.
    const std::string pasta = PastaPacote(PacId);
    if (pasta.empty() || !SomenteDigitos(PacId)) return falhar(PacId, "Registro sem dados do usuário.", Resultado);
    // The values follow the member order of MontagemPacote. Online processing turns Cifrar off,
    // and the package number makes the query's name distinct.
    MontagemPacote m{
        Owner, PacId, TextoSQL(NomeEstacao), pasta, !gloProcessamentoOnline, CriarQueryDB("qryMontarPacote" + PacId)};
    for (const auto& [passo, progresso] : kPassosMontagem) {
      const Passo feito = passo(m);
      // Neither Resultado nor the work folder is touched here: the wizard has restarted, and this
      // is not a failed build.
      if (feito.Abandonado) {
        Janelas().FecharProgresso();
        return;
      }
      if (!feito.Falha.empty()) return falhar(PacId, feito.Falha, Resultado);
      if (progresso > 0) Janelas().AtualizarProgresso(kTextoMontando, progresso);
    }
    Resultado = "True";
    Janelas().FecharProgresso();
  } catch (const os::ProcessEndRequested&) {
    // The request to end the program must travel on to its own handler, so it is rethrown rather
    // than reported as a failed build; the work folder stays.
    Janelas().FecharProgresso();
    throw;
  } catch (const std::exception& e) {
    // Anything else thrown by a step ends as an ordinary failure, with the exception's text as
    // Resultado.
    SalvarLog("MontarPacote", gloArquivoLog, e.what());
    falhar(PacId, e.what(), Resultado);
  }
}
