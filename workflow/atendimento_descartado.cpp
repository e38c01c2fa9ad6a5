/*
 * Collects what a station's unfinished customer holds and reports its loss in two texts.
 * LerAtendimentoAberto copies the data from three tables into an AtendimentoAberto; it has to run
 * before the rows are deleted, because both texts are built from that copy alone.
 * AvisarAtendimentoDescartado then sends one text to the log and the other to the operator. The
 * operator's text shows the CPF/CNPJ, RG and access lines, while the log's text says just that
 * they were given.
 */
#include "workflow/atendimento_descartado.h"

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"

namespace {

// Runs the query; false (logged under Operacao) when it failed.
bool consultar(const std::string& sql, engine::Query& q, const std::string& Operacao) {
  std::string r;
  ConsultarDB(nullptr, sql, gloArquivoLog, gloNomeDB, ChaveDados, &q, r);
  if (r != "True") SalvarLog(Operacao, gloArquivoLog, r);
  return r == "True";
}

// The separator goes in once texto holds something: {"12", "15"} with ", " gives "12, 15", and an
// empty vector gives "".
std::string juntar(const std::vector<std::string>& partes, const std::string& separador) {
  std::string texto;
  for (const std::string& p : partes) texto += (texto.empty() ? "" : separador) + p;
  return texto;
}

}  // namespace

AtendimentoAberto LerAtendimentoAberto(const std::string& Dono, const std::string& Operacao) {
  AtendimentoAberto a;
  const std::string dono = TextoSQL(Dono);
  auto q = CriarQueryDB("qryAtendimentoAberto");
  if (consultar("SELECT pac_id, pac_cpfcnpj, pac_rg FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + dono, *q,
                Operacao)) {
    // The ids are collected first because the loop over a.Pacotes runs its own queries on the same
    // q.
    for (q->first(); !q->eof(); q->next()) {
      a.Pacotes.push_back(q->fieldByName("pac_id").asLargeInt());
      // The first non-empty value wins, so the CPF/CNPJ and the RG may come from different package
      // rows.
      if (a.CpfCnpj.empty()) a.CpfCnpj = q->fieldByName("pac_cpfcnpj").asString();
      if (a.Rg.empty()) a.Rg = q->fieldByName("pac_rg").asString();
    }
  }
  for (std::int64_t id : a.Pacotes) {
    // A failed read skips this package's lines and goes on with the next package.
    if (!consultar("SELECT ace_acesso FROM tab_acessos WHERE pac_id = " + std::to_string(id), *q, Operacao)) continue;
    for (q->first(); !q->eof(); q->next())
      if (const std::string linha = q->fieldByName("ace_acesso").asString(); !linha.empty()) a.Linhas.push_back(linha);
  }
  // Counted by station and not by package, so Paginas can be above 0 while Pacotes is empty.
  if (consultar("SELECT COUNT(*) AS paginas FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL AND "
                "dod_owner = " +
                    dono,
                *q, Operacao) &&
      !q->isEmpty()) {
    q->first();
    a.Paginas = q->fieldByName("paginas").asInteger();
  }
  return a;
}

std::string TextoAtendimentoDescartado(const std::string& Motivo, const AtendimentoAberto& Atendimento) {
  std::string texto = Motivo + "\r\nO atendimento em andamento foi descartado e deve ser feito novamente.";
  if (!Atendimento.CpfCnpj.empty()) texto += "\r\nCPF/CNPJ: " + Atendimento.CpfCnpj;
  if (!Atendimento.Rg.empty()) texto += "\r\nRG: " + Atendimento.Rg;
  if (!Atendimento.Linhas.empty()) texto += "\r\nLinha(s): " + juntar(Atendimento.Linhas, ", ");
  if (Atendimento.Paginas > 0) texto += "\r\nPáginas digitalizadas: " + std::to_string(Atendimento.Paginas);
  return texto;
}

// Package 12 with an RG, two lines and three pages gives "Atendimento em andamento descartado
// (pacote 12): RG informado, 2 linha(s), 3 página(s) digitalizada(s)."
std::string RegistroAtendimentoDescartado(const AtendimentoAberto& Atendimento) {
  std::vector<std::string> pacotes;
  for (std::int64_t id : Atendimento.Pacotes) pacotes.push_back(std::to_string(id));
  std::vector<std::string> partes;
  if (!Atendimento.CpfCnpj.empty()) partes.push_back("CPF/CNPJ informado");
  if (!Atendimento.Rg.empty()) partes.push_back("RG informado");
  if (!Atendimento.Linhas.empty()) partes.push_back(std::to_string(Atendimento.Linhas.size()) + " linha(s)");
  if (Atendimento.Paginas > 0) partes.push_back(std::to_string(Atendimento.Paginas) + " página(s) digitalizada(s)");
  return "Atendimento em andamento descartado" + (pacotes.empty() ? "" : " (pacote " + juntar(pacotes, ", ") + ")") +
         ": " + (partes.empty() ? "nenhum dado informado" : juntar(partes, ", ")) + ".";
}

void AvisarAtendimentoDescartado(const std::string& Operacao, const std::string& Motivo,
                                 const AtendimentoAberto& Atendimento) {
  // Motivo enters the log word for word, so it must not carry the customer's data. The log comes
  // before the dialog, whose answer is not used.
  SalvarLog(Operacao, gloArquivoLog, Motivo + " " + RegistroAtendimentoDescartado(Atendimento));
  std::string resposta;
  MostraDialogo(nullptr, kCaptionAtencao, TextoAtendimentoDescartado(Motivo, Atendimento), {bdOk}, idInformacao,
                resposta);
}
