/*
 * Runs the package search behind the transfer report and shapes its rows. BuscarRelTransfer turns
 * a typed access number into package ids, lets MontarConsultaRelTransfer check the dates and write
 * the SQL, runs that query, then joins accesses to packages in memory by pac_id. Access numbers
 * and IMEIs of the accesses stay enciphered in the result; DecifrarRelTransfer opens them one at a
 * time when they are shown. Database name, session, log file and data key come from program
 * globals.
 */
#include "shell/rel_transfer_dados.h"

#include <QDate>
#include <cctype>
#include <map>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "foundation/texto.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"
#include "shell/globais.h"

std::vector<std::string> ItensOperacaoRelTransfer(const std::string& cliente) {
  // Clients are compared exactly, so one not named here gets the general list at the end. The item
  // texts are also the keys of CodigoOperacaoRelTransfer: a text changed only here would lose its
  // code, and choosing it would then list every operation.
  if (cliente == "TOVELA")
    return {"Todos", "Abertura de crédito cartão Tovela", "Abertura de crédito cartão Tovela Dravelo",
            "Empréstimo Pessoal", "RH - processo de admissão"};
  if (cliente == "QUINDELAR") return {"Todos", "Cartão de Crédito"};
  if (cliente == "PELUX")
    return {"Todos",
            "Análise de Fraude",
            "Ativação",
            "Ativação Pré-Pago",
            "Correção de Irregularidades",
            "Inclusão de Dependentes",
            "Inspeção On-Line",
            "Migração",
            "Migração Pré-Pago",
            "Portabilidade",
            "Portabilidade/Trade-In",
            "Portabilidade Pré-Pago",
            "Rescisão/Desbloqueio Pré-Pago",
            "Trade-In",
            "Troca de Regionais",
            "Troca de Regionais Pré-Pago",
            "Troca de Titularidade",
            "Troca de Titularidade Pré-Pago",
            "Upgrade de Aparelho"};
  return {"Todos",    "Ação Funcionários", "Ativação",      "Chip Avulso",   "Correção de Irregularidades",
          "Migração", "Retenção",          "Transferência", "Portabilidade", "Análise de Crédito"};
}

std::string CodigoOperacaoRelTransfer(const std::string& item) {
  // One map serves all the lists, so items of different clients share a code: "H" is both
  // "Abertura de crédito cartão Tovela" and "Ativação". Within one client's list no code repeats;
  // keep it so when adding an item, or two choices would find the same packages.
  static const std::map<std::string, std::string> codigos = {
      {"Abertura de crédito cartão Tovela", "H"},
      {"Abertura de crédito cartão Tovela Dravelo", "T"},
      {"Empréstimo Pessoal", "E"},
      {"RH - processo de admissão", "X"},
      {"Ação Funcionários", "K"},
      {"Ativação", "H"},
      {"Ativação Pré-Pago", "HP"},
      {"Trade-In", "E"},
      {"Migração", "M"},
      {"Migração Pré-Pago", "MP"},
      {"Troca de Titularidade", "T"},
      {"Transferência", "T"},
      {"Retenção", "Y"},
      {"Portabilidade", "P"},
      {"Portabilidade Pré-Pago", "PP"},
      {"Troca de Titularidade Pré-Pago", "TP"},
      {"Upgrade de Aparelho", "U"},
      {"Upgrade de Aparelho Pré-Pago", "UP"},
      {"Troca de Regionais", "B"},
      {"Troca de Regionais Pré-Pago", "BP"},
      {"Inclusão de Dependentes", "D"},
      {"Inspeção On-Line", "1"},
      {"Correção de Irregularidades", "C"},
      {"Chip Avulso", "G"},
      {"Análise de Fraude", "V"},
      {"Análise de Crédito", "V"},
      {"Rescisão/Desbloqueio Pré-Pago", "RP"},
      {"Cartão de Crédito", "N"},
      {"Portabilidade/Trade-In", "F"},
  };
  const auto it = codigos.find(item);
  return it == codigos.end() ? std::string() : it->second;
}

bool LayoutReduzidoRelTransfer(const std::string& cliente) { return cliente == "TOVELA" || cliente == "QUINDELAR"; }

// Blanks and underscores are kept: "PC-01.loja" gives "intQueryPC01loja".
std::string NomeQueryRelTransfer(const std::string& computador) {
  static const std::string removidos = "-(){[]#*%$@!?<>.,:;";
  std::string nome = "intQuery";
  for (char c : computador)
    if (removidos.find(c) == std::string::npos) nome += c;
  return nome;
}

bool DataVaziaRelTransfer(const std::string& texto) {
  const std::string t = ApararEspacos(texto);
  // Trimming takes the outer blanks of the mask, so "  /  /    " becomes "/  /" with its two inner
  // blanks. One typed digit, as in "1 /  /    ", is enough to make the field not empty.
  return t.empty() || t == "/  /" || t == "-  -" || t == ".  .";
}

bool DataIncompletaRelTransfer(const std::string& texto) {
  // An empty mask contains blanks as well, hence the second test. "01/0 /2024" is incomplete,
  // while "01/02" has no blank and is not caught here; DataISORelTransfer refuses it by its
  // length.
  return texto.find(' ') != std::string::npos && !DataVaziaRelTransfer(texto);
}

std::string DataISORelTransfer(const std::string& texto) {
  const std::string t = ApararEspacos(texto);
  // Length, separators and digits are checked before the conversion because std::stoi throws on
  // text that is not a number.
  if (t.size() != 10 || t[2] != '/' || t[5] != '/') return {};
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return {};
  const QDate d(std::stoi(t.substr(6, 4)), std::stoi(t.substr(3, 2)), std::stoi(t.substr(0, 2)));
  // The digit test lets "31/02/2024" through; only the calendar check turns it down.
  if (!d.isValid()) return {};
  return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

ConsultaRelTransfer MontarConsultaRelTransfer(const FiltroRelTransfer& f, const std::string& idsAcesso,
                                              const std::string& captionMsisdn) {
  // A refusal returns before any SQL is built, so the caller must test mensagem before using sql.
  ConsultaRelTransfer c;
  std::string dataIni, dataFim;
  if (!DataVaziaRelTransfer(f.dataIni)) {
    dataIni = DataISORelTransfer(f.dataIni);
    if (dataIni.empty()) {
      c.mensagem = "\"Data Inicial\" Inválida! Formato: DD/MM/YYYY";
      c.foco = CampoRelTransfer::DataIni;
      return c;
    }
  }
  if (!DataVaziaRelTransfer(f.dataFim)) {
    dataFim = DataISORelTransfer(f.dataFim);
    if (dataFim.empty()) {
      c.mensagem = "\"Data Final\" Inválida! Formato: DD/MM/YYYY";
      c.foco = CampoRelTransfer::DataFim;
      return c;
    }
    // Both dates are year-month-day text here, so comparing strings compares days: "2024-03-05" is
    // after "2024-02-28". Equal dates pass and mean a single day; with one end empty there is
    // nothing to compare.
    if (!dataIni.empty() && dataIni > dataFim) {
      c.mensagem = "\"Data Final\" menor que a \"Data Inicial\"!";
      c.foco = CampoRelTransfer::DataFim;
      return c;
    }
  }

  std::string sql =
      "SELECT pac_id, pac_cpfcnpj, pac_rg, pac_usuario, pac_tipo, pac_pdv, pac_data_dig, pac_md5, pac_arquivos, "
      "pac_data_env, "
      "CASE WHEN pac_protocolo IS NULL THEN 'PENDENTE' ELSE pac_protocolo END AS pac_protocolo, "
      "pac_tentativas, "
      "CASE WHEN pac_adicional IS NULL THEN "
      "(CASE WHEN pac_protocolo IS NOT NULL AND pac_tipo IN ('I', 'A') THEN pac_imei ELSE pac_ultimo_erro END) "
      "WHEN pac_adicional = 1 THEN 'Encontrado/Enviado' "
      "WHEN pac_adicional = 2 THEN 'Erro Processando no Servidor' "
      "WHEN pac_adicional = 3 THEN 'Divergência: CPF não Confere no Servidor' "
      "WHEN pac_adicional = 4 THEN " +
      TextoSQL("Divergência: " + captionMsisdn + " não Confere no Servidor") +
      " "
      "WHEN pac_adicional = 5 THEN 'Divergência: Protocolo Não Confere no Servidor' "
      "ELSE pac_ultimo_erro END AS pac_ultimo_erro, "
      "pac_versao, "
      "CASE WHEN pac_adicional IS NULL THEN 'Não' ELSE 'Sim' END AS pac_adicional, "
      "pac_ad_protocolo, pac_ad_acesso, pac_imei "
      "FROM tab_pacotes "
      // A package without a message yet is listed too: NULL is not "INVALIDO".
      "WHERE (pac_ultimo_erro IS NULL OR pac_ultimo_erro <> 'INVALIDO') AND pac_status <> -1";
  // The ids go in unquoted because BuscarRelTransfer builds the list from integers.
  if (!idsAcesso.empty()) sql += " AND pac_id IN (" + idsAcesso + ")";
  if (f.status == "Pendentes") sql += " AND pac_protocolo IS NULL";
  if (f.status == "Enviados") sql += " AND pac_protocolo IS NOT NULL";
  const std::string codigo = CodigoOperacaoRelTransfer(f.operacao);
  if (!codigo.empty()) sql += " AND pac_tipo = " + TextoSQL(codigo);
  if (!f.cpf.empty()) sql += " AND pac_cpfcnpj = " + TextoSQL(f.cpf);
  if (!f.usuario.empty()) sql += " AND pac_usuario = " + TextoSQL(f.usuario);
  if (!f.cnpj.empty()) sql += " AND pac_cpfcnpj = " + TextoSQL(f.cnpj);
  // The time parts make both end days count whole: 05/03/2024 in both fields searches from
  // "2024-03-05 00:00:00" to "2024-03-05 23:59:59".
  if (!dataIni.empty()) sql += " AND pac_data_dig >= " + TextoSQL(dataIni + " 00:00:00");
  if (!dataFim.empty()) sql += " AND pac_data_dig <= " + TextoSQL(dataFim + " 23:59:59");
  sql += " ORDER BY pac_data_dig DESC";
  c.sql = sql;
  return c;
}

namespace {

std::string textoParametro(const std::string& data) {
  return DataVaziaRelTransfer(data) ? "Todos" : ApararEspacos(data);
}

// The accesses of the listed packages, as stored, in their order of entry.
void lerAcessos(const std::string& filtro, std::map<std::int64_t, std::vector<AcessoRelTransfer>>& porPacote) {
  // Reads the table directly, row by row; an empty filter reads all of it. Rows are appended to
  // porPacote, so the map should come in empty. Exceptions are left to the callers, which word the
  // notice differently.
  engine::Table tabela(NomeSessaoAtualDB(), gloNomeDB, "tab_acessos");
  if (!filtro.empty()) tabela.setFilter(filtro);
  tabela.open();
  for (tabela.first(); !tabela.eof(); tabela.next())
    porPacote[tabela.fieldByName("pac_id").asLargeInt()].push_back(
        {tabela.fieldByName("ace_acesso").asString(), tabela.fieldByName("ace_imei").asString()});
  tabela.close();
}

}  // namespace

ResultadoBuscaRelTransfer BuscarRelTransfer(QWidget* owner, const FiltroRelTransfer& filtro, DadosRelTransfer& dados,
                                            CampoRelTransfer& foco) {
  // Both outputs are reset first, so a refused search never leaves rows or a focus from an earlier
  // one.
  dados = {};
  foco = CampoRelTransfer::Nenhum;

  // The access number is looked up as stored: enciphered under the data key.
  std::string idsAcesso;
  if (!filtro.acesso.empty()) {
    std::map<std::int64_t, std::vector<AcessoRelTransfer>> achados;
    try {
      // The equality can match only because CryptString gives the same text for the same number
      // and key. A failure here is shown in general words, with the detail kept for the log.
      lerAcessos("ace_acesso = " + TextoSQL(CryptString(true, filtro.acesso, ChaveDados)), achados);
    } catch (const std::exception& e) {
      SalvarLog("RelTransfer", gloArquivoLog, e.what());
      MostraAviso(owner, kCaptionAtencao, "Erro consultando " + gloCaptionMsisdn);
      foco = CampoRelTransfer::Acesso;
      return ResultadoBuscaRelTransfer::Recusada;
    }
    // The search has to stop here: MontarConsultaRelTransfer takes an empty id list as no
    // condition, so an unknown number would list every package.
    if (achados.empty()) {
      MostraAviso(owner, kCaptionRelTransfer, gloCaptionMsisdn + " não cadastrado");
      foco = CampoRelTransfer::Acesso;
      return ResultadoBuscaRelTransfer::Recusada;
    }
    // Map keys are unique and sorted, so a package holding the number twice is named once:
    // packages 40 and 12 give "12,40".
    for (const auto& [id, lista] : achados) {
      if (!idsAcesso.empty()) idsAcesso += ",";
      idsAcesso += std::to_string(id);
    }
  }

  const ConsultaRelTransfer consulta = MontarConsultaRelTransfer(filtro, idsAcesso, gloCaptionMsisdn);
  if (!consulta.mensagem.empty()) {
    MostraAviso(owner, kCaptionRelTransfer, consulta.mensagem);
    foco = consulta.foco;
    return ResultadoBuscaRelTransfer::Recusada;
  }

  const std::string computador = NomeComputador();
  ReconectarServidorDB();
  auto query = CriarQueryDB(NomeQueryRelTransfer(computador));
  std::string r;
  ConsultarDB(nullptr, consulta.sql, gloArquivoLog, gloNomeDB, ChaveDados, query.get(), r);
  // ConsultarDB reports through r: "True" is success, and anything else is the message for the
  // operator.
  if (r != "True") {
    MostraAviso(owner, kCaptionAtencao, r);
    return ResultadoBuscaRelTransfer::Recusada;
  }

  std::map<std::int64_t, std::vector<AcessoRelTransfer>> acessos;
  try {
    // The table is read once, unfiltered, instead of once per package. The earlier look-up cannot
    // be reused, since it holds only the typed number and a listed package must show its other
    // accesses too.
    lerAcessos({}, acessos);
  } catch (const std::exception& e) {
    SalvarLog("RelTransfer", gloArquivoLog, e.what());
    MostraAviso(owner, kCaptionAtencao, e.what());
    return ResultadoBuscaRelTransfer::Recusada;
  }

  dados.parametros = {gloServidorDB, filtro.status, textoParametro(filtro.dataIni), textoParametro(filtro.dataFim)};
  for (query->first(); !query->eof(); query->next()) {
    PacoteRelTransfer p;
    p.id = query->fieldByName("pac_id").asLargeInt();
    p.cpfcnpj = query->fieldByName("pac_cpfcnpj").asString();
    p.rg = query->fieldByName("pac_rg").asString();
    p.usuario = query->fieldByName("pac_usuario").asString();
    p.tipo = query->fieldByName("pac_tipo").asString();
    p.pdv = query->fieldByName("pac_pdv").asString();
    p.dataDig = query->fieldByName("pac_data_dig").asDateTime();
    p.md5 = query->fieldByName("pac_md5").asString();
    p.arquivos = query->fieldByName("pac_arquivos").asString();
    // A NULL date is skipped so that dataEnv stays invalid, the sign of a package not sent; the
    // spreadsheet then leaves that cell empty.
    if (!query->fieldByName("pac_data_env").isNull()) p.dataEnv = query->fieldByName("pac_data_env").asDateTime();
    p.protocolo = query->fieldByName("pac_protocolo").asString();
    p.tentativas = query->fieldByName("pac_tentativas").asInteger();
    p.mensagem = query->fieldByName("pac_ultimo_erro").asString();
    p.versao = query->fieldByName("pac_versao").asString();
    p.adicional = query->fieldByName("pac_adicional").asString();
    p.adProtocolo = query->fieldByName("pac_ad_protocolo").asLargeInt();
    p.adAcesso = query->fieldByName("pac_ad_acesso").asString();
    p.imei = query->fieldByName("pac_imei").asString();
    // A package without accesses is still listed, with an empty vector.
    if (auto it = acessos.find(p.id); it != acessos.end()) p.acessos = it->second;
    dados.pacotes.push_back(std::move(p));
  }
  query->close();

  if (dados.pacotes.empty()) {
    // Finding nothing is told apart from a refusal: the search ran and the parameters are filled,
    // but there are no rows and no field to focus.
    MostraAviso(owner, kCaptionRelTransfer, "Sem registros para o filtro informado.");
    return ResultadoBuscaRelTransfer::SemRegistros;
  }
  return ResultadoBuscaRelTransfer::Listou;
}

std::string fsrRelatorioUserFunction(const std::string& nome, const std::vector<std::string>& parametros) {
  // The size test protects the two indexes below; a third parameter is accepted and ignored.
  if (MinusculasAscii(nome) != "cryptstring" || parametros.size() < 2) return {};
  const std::string& direcao = parametros[0];
  // Only these three spellings encipher. Any other direction, "TRUE" included, deciphers.
  const bool cifrar = direcao == "True" || direcao == "true" || direcao == "1";
  return CryptString(cifrar, parametros[1], ChaveDados);
}

std::string DecifrarRelTransfer(const std::string& armazenado) {
  // An absent IMEI is stored empty, so it is answered here without a call to the cipher.
  if (armazenado.empty()) return {};
  return fsrRelatorioUserFunction("CryptString", {"False", armazenado, ""});
}
