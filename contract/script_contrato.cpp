/*
 * Writes a filled contract as a PL/SQL block and stores that script with a row of tab_contrato.
 * GerarScriptContrato drives it: ScriptContrato picks the writer for the kind, the writer collects
 * lines in an Escritor, and the lines are encoded and saved to a work file. Then the row is
 * inserted, found again by its id and given the file. Each step needs the one before it, so a
 * failure shows a message and ends the run. The customer's number is shared through
 * gloCpfCnpjContrato, which both the insert and the search use.
 */
#include "contract/script_contrato.h"

#include <QCheckBox>
#include <filesystem>

#include "contract/untContratoVexa.h"
#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "platform/os/file_streams.h"
#include "platform/ui/mask_edit.h"

namespace {

// Written without quotes so that it is the SQL null. Tipo1 also compares with it to learn that no
// box was ticked; a quoted caption can never equal it.
const std::string kNulo = "NULL";

// Reads controls by name and gathers the script's statements in call order; Final puts the block
// around them. It holds a reference to the form, which must outlive it.
class Escritor {
 public:
  explicit Escritor(const TfrmContratoVexa& Form) : f_(Form) {}

  std::string Texto(const char* Nome) const { return f_.Texto(QString::fromLatin1(Nome)).toStdString(); }
  std::string Q(const char* Nome) const { return TextoSQL(Texto(Nome)); }
  bool Marcada(const char* Nome) const {
    const QCheckBox* c = f_.Caixa(QString::fromLatin1(Nome));
    return c && c->isChecked();
  }
  // Dereferences the box without a test, so the name must exist. The callers ask Marcada first,
  // which is false for a missing box.
  std::string Legenda(const char* Nome) const { return f_.Caixa(QString::fromLatin1(Nome))->text().toStdString(); }
  // The caption of the first ticked box, quoted; NULL when none.
  std::string PrimeiraMarcada(std::initializer_list<const char*> Nomes) const {
    for (const char* n : Nomes) {
      if (Marcada(n)) return TextoSQL(Legenda(n));
    }
    return kNulo;
  }
  // A mask edit that holds nothing but its literals.
  bool MascaraVazia(const char* Nome) const {
    const ui::MaskEdit* m = f_.Mascara(QString::fromLatin1(Nome));
    // A missing edit counts as empty, so Tipo0 writes no device row for it.
    return !m || m->maskedText().trimmed() == ui::EditMask(m->editMask()).text().trimmed();
  }

  void Linha(std::string l) { linhas_.push_back(std::move(l)); }
  // SQL%ROWCOUNT refers to the latest SQL statement, so this line has to come directly after the
  // insert it counts.
  void Contagem() { Linha("  nTotal := nTotal + SQL%ROWCOUNT;"); }
  // An insert: the first line, then columns and values with Recuo blanks before ", ".
  void Insercao(const std::string& Inicio, int Recuo, const std::string& Valores, int RecuoValores,
                const std::vector<std::pair<std::string, std::string>>& Colunas, const std::string& Fim) {
    // Inicio brings the opening parenthesis and the first column, Valores the same for the values,
    // so each pair adds a line starting with ", ". The last column closes with ")" and the last
    // value with Fim. Colunas must not be empty, or neither parenthesis would be closed.
    const std::string espaco(Recuo, ' ');
    Linha(Inicio);
    for (std::size_t i = 0; i < Colunas.size(); ++i)
      Linha(espaco + ", " + Colunas[i].first + (i + 1 == Colunas.size() ? ")" : ""));
    Linha(std::string(RecuoValores, ' ') + Valores);
    // Walks the pairs in the same order as the first loop, which keeps each value under its
    // column.
    for (std::size_t i = 0; i < Colunas.size(); ++i)
      Linha(espaco + ", " + Colunas[i].second + (i + 1 == Colunas.size() ? Fim : ""));
  }
  void Cliente(const std::vector<std::pair<std::string, std::string>>& Colunas, int Impresso) {
    // Copied because the contract kind is appended as the last column.
    auto colunas = Colunas;
    colunas.emplace_back("tip_contrato_impresso", std::to_string(Impresso));
    Insercao("  INSERT INTO dossia.imp_cliente(prk_cliente", 32, "VALUES (dossia.imp_seq_cliente.nextval", 26, colunas,
             ")");
    // Continues the insert, which is why Cliente passes ")" without a semicolon as its ending. The
    // new key lands in nCliente, which the service, device and assignor inserts refer to, so the
    // customer has to be written before them.
    Linha("  RETURNING prk_cliente INTO nCliente;");
    Contagem();
  }
  // Valor goes into the statement as it is, so it must already be an SQL literal, as Q and
  // TextoSQL give it.
  void Servico(const std::string& Valor) {
    Linha("  INSERT INTO dossia.imp_servico_prestado(frk_cliente, des_servico_prestado, des_valor_prestado)");
    Linha(std::string(35, ' ') + "VALUES (nCliente, " + Valor + ", NULL);");
    Contagem();
  }
  std::vector<std::string> Final() {
    // The block commits and returns its row count in :retorno; an exception rolls everything back
    // and returns 0. For kind 0, one customer, two services and one device give 4.
    std::vector<std::string> r = {"DECLARE", "  nCliente dossia.imp_cliente.prk_cliente%TYPE;",
                                  "  nTotal INTEGER := 0;", "BEGIN"};
    r.insert(r.end(), linhas_.begin(), linhas_.end());
    for (const char* l : {"  COMMIT;", "  :retorno := nTotal;", "  EXCEPTION WHEN OTHERS THEN", "  BEGIN",
                          "    ROLLBACK;", "    :retorno := 0;", "  END;", "END;"})
      r.emplace_back(l);
    return r;
  }

 private:
  const TfrmContratoVexa& f_;
  std::vector<std::string> linhas_;
};

// Despite the parameter's name, callers also pass the CNPJ flag: the value is kept when the flag
// holds, otherwise the column gets NULL.
std::string SeCpf(bool cpf, const std::string& valor) { return cpf ? valor : kNulo; }

void Tipo0(Escritor& e, std::string& CpfCnpj) {
  // The length decides which document counts, and a CPF of 11 characters wins over a CNPJ. The two
  // flags are never both true, so taText4 goes either to num_rg or to des_inscricao_estadual.
  const bool cpf = e.Texto("a1Text3").size() == 11;
  const bool cnpj = !cpf && e.Texto("a2Text3").size() == 14;
  CpfCnpj = cpf ? e.Texto("a1Text3") : (cnpj ? e.Texto("a2Text3") : std::string());
  std::string vencimento = kNulo;
  for (int n = 24; n <= 30; ++n) {
    const std::string nome = "taCheck_Box" + std::to_string(n);
    if (e.Marcada(nome.c_str())) {
      std::string legenda = e.Legenda(nome.c_str());
      // The due date is written as a bare number: the caption "dia 10" becomes 10. Only a leading
      // "dia " is cut off, any other caption is taken whole, and the first ticked box ends the
      // search.
      if (legenda.rfind("dia ", 0) == 0) legenda = legenda.substr(4);
      vencimento = legenda;
      break;
    }
  }
  e.Linha("  /** Aba de informações do Cliente*/");
  e.Cliente({{"nom_cliente", e.Q("taText1")},
             {"des_sexo", e.PrimeiraMarcada({"taCheck_Box1", "taCheck_Box2"})},
             {"num_cpfcnpj", CpfCnpj.empty() ? kNulo : TextoSQL(CpfCnpj)},
             {"num_rg", SeCpf(cpf, e.Q("taText4"))},
             {"des_orgao_expedidor", SeCpf(cpf, e.Q("taText5"))},
             {"des_data_nascimento", SeCpf(cpf, e.Q("taText2"))},
             {"des_inscricao_estadual", SeCpf(cnpj, e.Q("taText4"))},
             {"nom_representante_legal", SeCpf(cnpj, e.Q("taText7"))},
             {"des_cnae", e.Q("taText6")},
             {"nom_procurador", e.Q("taText8")},
             {"des_endereco", TextoSQL(e.Texto("taText9") + ", " + e.Texto("edtEnderecoNumero"))},
             {"des_bairro", e.Q("taText10")},
             {"des_cidade", e.Q("taText11")},
             {"des_uf", e.Q("taText12")},
             {"des_estado_civil", e.Q("taText14")},
             {"des_telefone_fixo", e.Q("taText15")},
             {"nom_contato", e.Q("taText16")},
             {"des_nacionalidade", e.Q("taText17")},
             {"num_vencimento_fatura", vencimento},
             {"nom_ponto_venda", e.Q("taText82")},
             {"nom_vendedor", e.Q("taText84")},
             {"cod_ponto_venda", e.Q("taText83")},
             {"des_cep", e.Q("taText13")},
             {"des_divulgacao_lista", e.Marcada("taCheck_Box34") ? "'SIM'" : "'NÃO'"},
             {"des_receber_sms_vexa", e.Marcada("taCheck_Box32") ? "'SIM'" : "'NÃO'"},
             {"des_forma_fatura", e.Marcada("taCheck_Box22") ? e.Q("taText81") : "'Via Postal'"},
             {"des_conta", e.PrimeiraMarcada({"taCheck_Box37", "taCheck_Box38"})}},
            1);
  e.Linha("  /** Aba de Serviços prestados */");
  for (int n = 3; n <= 13; ++n) {
    const std::string nome = "taCheck_Box" + std::to_string(n);
    if (!e.Marcada(nome.c_str())) continue;
    // Each ticked box gives a row of its own. Box 12 stands for another service, so the text typed
    // in taText18 is stored instead of the caption.
    e.Servico(n == 12 ? e.Q("taText18") : TextoSQL(e.Legenda(nome.c_str())));
  }
  // These lines form a single comment inside the script, opened by the first and closed by the
  // last, so they have to stay together.
  for (const char* l :
       {"  /** Aba de Estação Móvel", "    * Tipo de Linha:", "            1 - Linha 1;", "            2 - Linha 2;",
        "            3 - Linha 3;", "            4 - Linha 4;", "            5 - Linha 5;", "  **/"})
    e.Linha(l);
  // The grid's controls of each line, in the order of the device columns ("Tecnologia" is not
  // written).
  static const int linhas[5][11] = {{21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 76},
                                    {32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 77},
                                    {43, 44, 45, 46, 47, 48, 50, 51, 52, 53, 78},
                                    {54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 79},
                                    {65, 66, 67, 68, 69, 70, 72, 73, 74, 75, 80}};
  // Parallel to the columns of linhas: in the first row, index 3 pairs taText24 with
  // des_plano_servico. The skipped numbers, 27 in that row, are the controls that are not written.
  // Both tables must change together.
  static const char* const colunas[11] = {"cod_acesso",
                                          "des_marca",
                                          "des_nota_fiscal",
                                          "des_plano_servico",
                                          "des_pacote_vantagem1",
                                          "des_pacote_vantagem2",
                                          "des_numero_homologacao",
                                          "des_titular_dependente",
                                          "des_aquisicao",
                                          "des_beneficio_estacao",
                                          "des_beneficio_servico"};
  for (int k = 0; k < 5; ++k) {
    const std::string acesso = "taText" + std::to_string(linhas[k][0]);
    if (e.MascaraVazia(acesso.c_str())) continue;
    std::vector<std::pair<std::string, std::string>> valores = {{"tip_linha", std::to_string(k + 1)}};
    for (int c = 0; c < 11; ++c) {
      const std::string nome = "taText" + std::to_string(linhas[k][c]);
      valores.emplace_back(colunas[c], e.Q(nome.c_str()));
    }
    e.Insercao("  INSERT INTO dossia.imp_aparelho(frk_cliente", 33, "VALUES (nCliente", 27, valores, ");");
    e.Contagem();
  }
}

void Tipo1(Escritor& e, std::string& CpfCnpj) {
  // The first edit wins if it is filled, with no test of length. The third edit of this group,
  // p3Text2, goes to num_rg instead.
  CpfCnpj = !e.Texto("p1Text2").empty() ? e.Texto("p1Text2") : e.Texto("p2Text2");
  std::string doadora = e.PrimeiraMarcada({"tpCheck_Box30", "tpCheck_Box31", "tpCheck_Box32"});
  // Box 33 stands for an operator not listed, so its name comes from the text edit, and only when
  // none of the three captions was chosen.
  if (doadora == kNulo && e.Marcada("tpCheck_Box33")) doadora = e.Q("tpText7");
  e.Linha("  /** Aba de informações do Cliente*/");
  e.Cliente({{"nom_cliente", e.Q("tpText1")},
             {"num_cpfcnpj", CpfCnpj.empty() ? kNulo : TextoSQL(CpfCnpj)},
             {"num_rg", e.Q("p3Text2")},
             {"des_endereco", e.Q("tpText3")},
             {"des_cidade", e.Q("tpText4")},
             {"des_uf", e.Q("tpText5")},
             {"cod_acesso_portado", e.Q("tpText6")},
             {"des_operadora_doadora", doadora},
             {"des_numero_portabilidade", e.Q("tpText8")},
             {"des_data_migracao", e.Q("tpText9")},
             {"des_habilitacao_imediata", e.PrimeiraMarcada({"tpCheck_Box34", "tpCheck_Box35"})}},
            2);
}

void Tipo2(Escritor& e, std::string& CpfCnpj) {
  // The assignee becomes the customer here. The test is for filled edits, not for length as in
  // kind 0, and the CPF has precedence.
  const bool cpf = !e.Texto("t1Text7").empty();
  const bool cnpj = !cpf && !e.Texto("t2Text7").empty();
  CpfCnpj = cpf ? e.Texto("t1Text7") : (cnpj ? e.Texto("t2Text7") : std::string());
  e.Linha("  /** Aba de informações do Cessionário*/");
  e.Cliente({{"des_profissao", e.Q("ttText15")},
             {"des_grau_instrucao", e.Q("ttText18")},
             {"nom_cliente", e.Q("ttText6")},
             {"des_sexo", e.PrimeiraMarcada({"ttCheck_Box13", "ttCheck_Box14"})},
             {"num_cpfcnpj", CpfCnpj.empty() ? kNulo : TextoSQL(CpfCnpj)},
             {"num_rg", SeCpf(cpf, e.Q("ttText8"))},
             {"des_orgao_expedidor", SeCpf(cpf, e.Q("ttText9"))},
             {"des_inscricao_estadual", SeCpf(cnpj, e.Q("ttText8"))},
             {"nom_procurador", SeCpf(cpf, e.Q("ttText10"))},
             {"nom_representante_legal", SeCpf(cnpj, e.Q("ttText10"))},
             {"des_cep", e.Q("ttText14")},
             {"des_endereco", TextoSQL(e.Texto("ttText11") + ", " + e.Texto("edtNumero"))},
             {"des_bairro", e.Q("ttText12")},
             {"des_cidade", e.Q("ttText13")},
             {"des_data_nascimento", e.Q("ttText17")},
             {"des_estado_civil", e.Q("ttText19")},
             {"des_nacionalidade", e.Q("ttText16")},
             {"des_telefone_fixo", e.Q("ttText20")},
             {"nom_ponto_venda", e.Q("ttText24")},
             {"nom_vendedor", e.Q("ttText26")},
             {"cod_ponto_venda", e.Q("ttText25")}},
            3);
  // The assignor has flags of its own, as one party may have a CPF and the other a CNPJ. They
  // decide whether ttText2 and ttText4 go to the CPF columns or the CNPJ columns.
  const bool cpfCedente = !e.Texto("t1Text3").empty();
  const bool cnpjCedente = !cpfCedente && !e.Texto("t2Text3").empty();
  // Kept in a local variable: CpfCnpj must go on holding the assignee's number, under which the
  // contract row is stored.
  const std::string cedente = cpfCedente ? e.Texto("t1Text3") : (cnpjCedente ? e.Texto("t2Text3") : std::string());
  e.Linha("  /** Aba de informações do Cedente*/");
  e.Insercao("  INSERT INTO dossia.imp_cliente_cedente(frk_cliente", 32, "VALUES (nCliente", 26,
             {{"nom_cliente_cedente", e.Q("ttText1")},
              {"num_cpfcnpj", cedente.empty() ? kNulo : TextoSQL(cedente)},
              {"nom_procurador", SeCpf(cpfCedente, e.Q("ttText2"))},
              {"nom_representante_legal", SeCpf(cnpjCedente, e.Q("ttText2"))},
              {"num_rg", SeCpf(cpfCedente, e.Q("ttText4"))},
              {"des_inscricao_estadual", SeCpf(cnpjCedente, e.Q("ttText4"))},
              {"des_telefone_contato", e.Q("ttText5")},
              {"cod_acesso_principal", e.Q("ttText21")},
              {"des_numero_conta", e.Q("ttText22")},
              {"des_marca", e.Q("ttText23")}},
             ");");
}

void MostrarFalha(TfrmContratoVexa& Form, const std::string& Mensagem) {
  // Receives the dialog's answer, which is not needed as OK is the only button.
  std::string r;
  MostraDialogo(&Form, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, r);
}

}  // namespace

// Returns the script's lines and, through CpfCnpj, the number that identifies the customer. The
// number is set even for kinds whose script is empty, because the row in tab_contrato is written
// for them too.
std::vector<std::string> ScriptContrato(const TfrmContratoVexa& Form, std::string& CpfCnpj) {
  Escritor e(Form);
  // Cleared first so that a value left by the caller cannot pass for this contract's number.
  CpfCnpj.clear();
  switch (Form.Tipo()) {
    case 0:
      Tipo0(e, CpfCnpj);
      return e.Final();
    case 1:
      Tipo1(e, CpfCnpj);
      return e.Final();
    case 2:
      Tipo2(e, CpfCnpj);
      return e.Final();
    case 3:
      // The fixed-line terms have no script of their own; their row records the customer.
      CpfCnpj = !e.Texto("f1Text3").empty() ? e.Texto("f1Text3") : e.Texto("f2Text3");
      return {};
    default:
      // For the transfer kind the assignee's number is taken, as in Tipo2.
      CpfCnpj = !e.Texto("n1Text7").empty() ? e.Texto("n1Text7") : e.Texto("n2Text7");
      return {};
  }
}

std::string BytesScriptContrato(const std::vector<std::string>& Linhas) {
  std::string r;
  // Each line, the last one included, ends in CR LF. The conversion changes the byte count: the
  // "Ã" of 'NÃO' takes two bytes in UTF-8 and one in Windows-1252. No lines give an empty string,
  // and so an empty file.
  for (const std::string& l : Linhas) r += utf8ToWindows1252(l) + "\r\n";
  return r;
}

void GerarScriptContrato(TfrmContratoVexa& Form) {
  std::string cpfCnpj;
  const std::vector<std::string> linhas = ScriptContrato(Form, cpfCnpj);
  gloCpfCnpjContrato = cpfCnpj;
  // The name is appended without a separator, so DiretorioTemp has to end with one.
  const std::string arquivo = Form.DiretorioTemp + "contrato.sql";
  {
    // The inner block limits the stream's life, so the file is complete and closed before
    // InserirArquivoDB is given its path.
    os::OutputFile saida(arquivo);
    const std::string bytes = BytesScriptContrato(linhas);
    saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    saida.close();
    // Tested after close because buffered bytes may be written only then; a test right after write
    // could miss a full disk.
    if (!saida) {
      SalvarLog("GerarScriptContrato", gloArquivoLog, "Não foi possível gravar " + arquivo);
      MostrarFalha(Form, "Não foi possível gravar o script do contrato.");
      return;
    }
  }
  // The form counts kinds from 0 and the table from 1, so kind 0 is stored as 1. The search below
  // uses the same value.
  const std::string tipo = std::to_string(Form.Tipo() + 1);
  std::string r;
  ReconectarServidorDB();
  AlterarDB(nullptr, 3, gloNomeDB, gloArquivoLog, Form.Chave,
            "INSERT INTO tab_contrato(con_tipo,con_cpfcnpj) VALUES(" + tipo + "," + TextoSQL(gloCpfCnpjContrato) + ")",
            r);
  // The database routines report through r: "True" is success, and anything else is shown to the
  // user as the message.
  if (r != "True") return MostrarFalha(Form, r);
  // The row just inserted is the newest one of this customer and kind still without its file.
  std::unique_ptr<engine::Query> propria;
  // Uses the shared query when there is one. Otherwise propria owns a new one until the function
  // returns, and q is only a plain pointer to whichever is used.
  engine::Query* q = gloDBQuery.get();
  if (!q) {
    propria = CriarQueryDB("vipDBQueryContrato");
    q = propria.get();
  }
  ReconectarServidorDB();
  ConsultarDB(nullptr,
              "SELECT con_id FROM tab_contrato WHERE con_arquivo IS NULL AND con_cpfcnpj = " +
                  TextoSQL(gloCpfCnpjContrato) + " AND con_tipo = " + tipo + " ORDER BY con_id DESC",
              gloArquivoLog, gloNomeDB, Form.Chave, q, r);
  if (r != "True") return MostrarFalha(Form, r);
  // Tested before the field is read, since without a row there is no con_id to take.
  if (q->isEmpty()) return MostrarFalha(Form, "Registro do contrato não encontrado.");
  q->first();
  const std::string id = std::to_string(q->fieldByName("con_id").asLargeInt());
  ReconectarServidorDB();
  // Attaches the script to the row found above, so it can only run once the id is known.
  InserirArquivoDB(nullptr, gloNomeDB, "tab_contrato", "con_id = " + id, "con_arquivo", arquivo, gloArquivoLog,
                   Form.Chave, r);
  if (r != "True") return MostrarFalha(Form, r);
  // Stored: the customer's script does not stay behind in the clear in the work folder.
  std::error_code ec;
  // With an error_code the call does not throw; a file that cannot be removed does not undo the
  // stored contract.
  std::filesystem::remove(arquivo, ec);
}
