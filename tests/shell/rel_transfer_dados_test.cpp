// The transfer report's search over a real station database whose rows are stored enciphered:
// which packages are listed for each filter, in which order, with which computed columns, and the
// messages of every refusal.
#include "shell/rel_transfer_dados.h"

#include "rel_transfer_fixture.h"

namespace {

using Ids = std::vector<std::int64_t>;

// Newest first goes by pac_data_dig, not by id: 5 is from 11 May, 1 from 10 May, 2 from 9 May, 6
// from 8 May, and 15 down to 10 from 6 to 1 April. Packages 3 and 4 carry the latest dates of all,
// so they would head the list if they were not left out.
TEST_F(RelTransferDados, EachFilterListsItsPackagesNewestFirst) {
  struct Caso {
    const char* nome;
    FiltroRelTransfer filtro;
    Ids esperados;
  };
  // Starts from an empty filter and applies one change, so each case names just the fields it
  // sets. The parameter hides the fixture's alterar, which runs SQL.
  auto com = [](auto alterar) {
    FiltroRelTransfer f;
    alterar(f);
    return f;
  };
  // Filters combine with AND: the access 2133335555 belongs to packages 2 and 6, both pending, and
  // the CPF then leaves only 2. Dates cover whole days: from 10/05/2011 takes package 1 at 09:00
  // but not package 2 at 23:59:59 the day before, while up to 09/05/2011 still includes that last
  // second. The user with quotes must be compared as plain text; read as SQL it would match rows.
  const Caso casos[] = {
      {"all", {}, {5, 1, 2, 6, 15, 14, 13, 12, 11, 10}},
      {"pending", com([](auto& f) { f.status = "Pendentes"; }), {2, 6}},
      {"sent", com([](auto& f) { f.status = "Enviados"; }), {5, 1, 15, 14, 13, 12, 11, 10}},
      {"operation H", com([](auto& f) { f.operacao = "Ativação"; }), {1}},
      {"operation M", com([](auto& f) { f.operacao = "Migração"; }), {2}},
      {"operation T (two items)", com([](auto& f) { f.operacao = "Transferência"; }), {15, 14, 13, 12, 11, 10}},
      {"operation P", com([](auto& f) { f.operacao = "Portabilidade"; }), {6}},
      {"operation with no package", com([](auto& f) { f.operacao = "Chip Avulso"; }), {}},
      {"cpf keeps its leading zero", com([](auto& f) { f.cpf = "01122233344"; }), {5, 1}},
      {"cnpj", com([](auto& f) { f.cnpj = "12345678000199"; }), {6}},
      {"user", com([](auto& f) { f.usuario = "bia"; }), {2}},
      {"user with a quote", com([](auto& f) { f.usuario = "a' OR 'x'='x"; }), {}},
      {"access of two packages", com([](auto& f) { f.acesso = "2133335555"; }), {2, 6}},
      {"access and status",
       com([](auto& f) { f.acesso = "2133335555", f.status = "Pendentes", f.cpf = "55566677788"; }),
       {2}},
      {"initial date from midnight", com([](auto& f) { f.dataIni = "10/05/2011"; }), {5, 1}},
      {"final date to its last second", com([](auto& f) { f.dataFim = "09/05/2011"; }), {2, 6, 15, 14, 13, 12, 11, 10}},
      {"one day", com([](auto& f) { f.dataIni = "09/05/2011", f.dataFim = "09/05/2011"; }), {2}},
      {"empty date forms",
       com([](auto& f) { f.dataIni = "  /  /    ", f.dataFim = "  -  -    "; }),
       {5, 1, 2, 6, 15, 14, 13, 12, 11, 10}},
  };
  for (const auto& c : casos) {
    // ids() must run before the checks below, because it also refills resultado and pedidos for
    // this filter.
    const Ids achados = ids(c.filtro);
    EXPECT_EQ(achados, c.esperados) << c.nome;
    if (c.esperados.empty()) {
      EXPECT_EQ(resultado, ResultadoBuscaRelTransfer::SemRegistros) << c.nome;
      // An ASSERT, since the next lines read pedidos[0]. A search that finds nothing shows one
      // message, and a search that lists packages shows none.
      ASSERT_EQ(pedidos.size(), 1u) << c.nome;
      EXPECT_EQ(pedidos[0].Mensagem, "Sem registros para o filtro informado.");
      EXPECT_EQ(pedidos[0].Caption, kCaptionRelTransfer);
    } else {
      EXPECT_EQ(resultado, ResultadoBuscaRelTransfer::Listou) << c.nome;
      EXPECT_TRUE(pedidos.empty()) << c.nome;
    }
  }
}

TEST_F(RelTransferDados, ComputedColumnsComeBackReadable) {
  // This search fills dados, which pacote() reads from; pacote() throws for an id that was not
  // listed.
  ASSERT_EQ(ids({}).size(), 10u);
  const auto& enviado = pacote(1);
  EXPECT_EQ(enviado.protocolo, "0001001");
  EXPECT_EQ(enviado.cpfcnpj, "01122233344");
  EXPECT_EQ(enviado.adicional, "Não");
  EXPECT_EQ(enviado.mensagem, "");
  EXPECT_EQ(enviado.dataDig.toString("dd/MM/yyyy HH:mm").toStdString(), "10/05/2011 09:00");
  EXPECT_EQ(enviado.dataEnv.toString("dd/MM/yyyy HH:mm").toStdString(), "10/05/2011 10:30");
  // Accesses stay as stored, for the report function to decipher.
  ASSERT_EQ(enviado.acessos.size(), 1u);
  EXPECT_NE(enviado.acessos[0].acesso, "1198887777");
  // The function name is matched without regard to case, as the two spellings show, and an unknown
  // name gives an empty text.
  EXPECT_EQ(fsrRelatorioUserFunction("cryptstring", {"False", enviado.acessos[0].acesso, ""}), "1198887777");
  EXPECT_EQ(fsrRelatorioUserFunction("CryptString", {"False", enviado.acessos[0].imei, ""}), "356789012345678");
  EXPECT_EQ(fsrRelatorioUserFunction("Outra", {"False", enviado.acessos[0].imei, ""}), "");

  const auto& pendente = pacote(2);
  // The row of package 2 holds no protocol, so this text is supplied by the search.
  EXPECT_EQ(pendente.protocolo, "PENDENTE");
  EXPECT_TRUE(pendente.pendente());
  EXPECT_FALSE(pendente.dataEnv.isValid());
  EXPECT_EQ(pendente.tentativas, 3);
  EXPECT_EQ(pendente.mensagem, "Falha de conexão");
  EXPECT_EQ(pendente.acessos.size(), 2u);

  // A sent package of type I or A shows its IMEI instead of the stored message.
  EXPECT_EQ(pacote(5).mensagem, "356789012345678");
  EXPECT_EQ(pacote(5).imei, "356789012345678");

  // Indexed by pac_adicional: package 10 + a was stored with the value a. Outcome 0 keeps the
  // stored "guardado", while 1 to 5 replace it with a fixed text, so package 13 shows the CPF
  // divergence. Outcome 0 still counts as an additional check and gives "Sim", unlike package 1,
  // whose row sets no outcome and gives "Não".
  const char* mensagens[] = {"guardado",
                             "Encontrado/Enviado",
                             "Erro Processando no Servidor",
                             "Divergência: CPF não Confere no Servidor",
                             "Divergência: MSISDN não Confere no Servidor",
                             "Divergência: Protocolo Não Confere no Servidor"};
  for (int a = 0; a <= 5; ++a) {
    EXPECT_EQ(pacote(10 + a).mensagem, mensagens[a]) << a;
    EXPECT_EQ(pacote(10 + a).adicional, "Sim") << a;
  }
  EXPECT_EQ(dados.parametros.status, "Todos");
  EXPECT_EQ(dados.parametros.dataInicial, "Todos");
  EXPECT_EQ(dados.parametros.servidor, "PC");
}

TEST_F(RelTransferDados, RefusalsShowTheirMessageAndRunNoQuery) {
  struct Caso {
    const char* nome;
    FiltroRelTransfer filtro;
    std::string caption, mensagem;
    CampoRelTransfer foco;
  };
  auto com = [](auto alterar) {
    FiltroRelTransfer f;
    alterar(f);
    return f;
  };
  // The dates fail in different ways: 31/02/2011 has the right form but is no calendar day, and
  // "10/05/20  " still has blanks in its year. Both give the same message. When two valid dates
  // are in the wrong order, the focus goes to the final one.
  const Caso casos[] = {
      {"unknown access", com([](auto& f) { f.acesso = "4133334444"; }), kCaptionRelTransfer, "MSISDN não cadastrado",
       CampoRelTransfer::Acesso},
      {"initial date not a day", com([](auto& f) { f.dataIni = "31/02/2011"; }), kCaptionRelTransfer,
       "\"Data Inicial\" Inválida! Formato: DD/MM/YYYY", CampoRelTransfer::DataIni},
      {"initial date incomplete", com([](auto& f) { f.dataIni = "10/05/20  "; }), kCaptionRelTransfer,
       "\"Data Inicial\" Inválida! Formato: DD/MM/YYYY", CampoRelTransfer::DataIni},
      {"final date not a day", com([](auto& f) { f.dataFim = "32/05/2011"; }), kCaptionRelTransfer,
       "\"Data Final\" Inválida! Formato: DD/MM/YYYY", CampoRelTransfer::DataFim},
      {"final before initial", com([](auto& f) { f.dataIni = "10/05/2011", f.dataFim = "09/05/2011"; }),
       kCaptionRelTransfer, "\"Data Final\" menor que a \"Data Inicial\"!", CampoRelTransfer::DataFim},
  };
  for (const auto& c : casos) {
    EXPECT_TRUE(ids(c.filtro).empty()) << c.nome;
    EXPECT_EQ(resultado, ResultadoBuscaRelTransfer::Recusada) << c.nome;
    EXPECT_EQ(ultimoFoco, c.foco) << c.nome;
    ASSERT_EQ(pedidos.size(), 1u) << c.nome;
    EXPECT_EQ(pedidos[0].Caption, c.caption) << c.nome;
    EXPECT_EQ(pedidos[0].Mensagem, c.mensagem) << c.nome;
  }
  // Report queries are named with the prefix "intQuery" (see NomeQueryRelTransfer), so its absence
  // from the log after all the cases shows that none of them reached the query.
  EXPECT_EQ(log().find("intQuery"), std::string::npos);
}

TEST(RelTransferListas, OperationListsAndCodesByClient) {
  EXPECT_EQ(ItensOperacaoRelTransfer("QUINDELAR"), (std::vector<std::string>{"Todos", "Cartão de Crédito"}));
  EXPECT_EQ(ItensOperacaoRelTransfer("TOVELA").size(), 5u);
  EXPECT_EQ(ItensOperacaoRelTransfer("PELUX").size(), 19u);
  // A client without a list of its own gets the default ten items.
  EXPECT_EQ(ItensOperacaoRelTransfer("OUTRO").size(), 10u);
  EXPECT_TRUE(LayoutReduzidoRelTransfer("TOVELA"));
  EXPECT_TRUE(LayoutReduzidoRelTransfer("QUINDELAR"));
  EXPECT_FALSE(LayoutReduzidoRelTransfer("PELUX"));
  for (const char* cliente : {"TOVELA", "QUINDELAR", "PELUX", "OUTRO"})
    for (const auto& item : ItensOperacaoRelTransfer(cliente))
      EXPECT_EQ(CodigoOperacaoRelTransfer(item).empty(), item == "Todos") << cliente << ": " << item;
  EXPECT_EQ(CodigoOperacaoRelTransfer("Cartão de Crédito"), "N");
  EXPECT_EQ(CodigoOperacaoRelTransfer("Inspeção On-Line"), "1");
  // Characters other than letters and digits are dropped from the server name: "PC-01.(sala)"
  // becomes "PC01sala".
  EXPECT_EQ(NomeQueryRelTransfer("PC-01.(sala)"), "intQueryPC01sala");
  // Incomplete means partly filled: a date with no digits at all counts as empty, not as
  // incomplete.
  EXPECT_TRUE(DataIncompletaRelTransfer("10/05/20  "));
  EXPECT_FALSE(DataIncompletaRelTransfer("  /  /    "));
  EXPECT_FALSE(DataIncompletaRelTransfer("10/05/2011"));
}

}  // namespace
