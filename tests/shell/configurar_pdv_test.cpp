// The point-of-sale look-up of the index-data screen against the archive stand-in: the request,
// the pairs of the reply, the default question and what is written to the operator's row and to
// the open package.
#include "shell/grupos/configurar_pdv.h"

#include <QLineEdit>

#include "tests/shell/indexacao_teste.h"

namespace {

using indexacao_teste::Indexacao;
using Linhas = std::vector<std::vector<std::string>>;

// Runs ConfigurarPDV on a typed code and checks the places its result lands: the three globals,
// the name field, the operator's row in tab_log_offline and package 7. Each test queues the
// server's reply with respostasScript and the dialog answers in respostas, makes the call, then
// reads the recorded dialogs in pedidos and the two tables. SetUp fills the globals and the
// operator's row with old values that differ from those in the replies, so a place left alone can
// be told from one that was written.
class ConfigurarPDVTeste : public Indexacao {
 protected:
  void SetUp() override {
    Indexacao::SetUp();
    gloValidaPDV = 9;
    gloUsuario = "maria";
    gloCodigoPDV = "P001";
    gloNomePDV = "Loja Antiga";
    gloTipoInfPDV = 1;
    sql("INSERT INTO tab_log_offline (off_usuario, off_codigo_pdv, off_nome_pdv, off_tipo_inf_pdv) "
        "VALUES ('maria', 'P001', 'Loja Antiga', 1)");
    criarPacote(7);
    // Typed in lower case on purpose: the request carries "ab12" as typed, while the code kept
    // afterwards is the "AB12" of the reply.
    codigo.setText("ab12");
  }

  Linhas logOffline() {
    return linhas("SELECT * FROM tab_log_offline WHERE off_usuario = 'maria'",
                  {"off_codigo_pdv", "off_nome_pdv", "off_tipo_inf_pdv"});
  }
  Linhas pacote() { return linhas("SELECT * FROM tab_pacotes WHERE pac_id = 7", {"pac_pdv", "pac_tipo_infpdv"}); }

  QLineEdit codigo;
  QLineEdit nome;
};

TEST_F(ConfigurarPDVTeste, DoisParesOSegundoValeESimGravaOPadrao) {
  // Both pairs are closed by a bar, so AB11 is passed over and the later AB12 is kept.
  respostasScript("consulta cod=9 ok:AB11|Loja Um|AB12|Loja Centro|\n");
  respostas = {"mrYes"};
  EXPECT_TRUE(ConfigurarPDV(&codigo, &nome));

  const auto r = consultas();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].body, std::string(indexacao_teste::kPrefixo) + "&cod=9&codUsuario=maria&codPDV=ab12");
  EXPECT_EQ(gloCodigoPDV, "AB12");
  EXPECT_EQ(gloNomePDV, "Loja Centro");
  EXPECT_EQ(gloTipoInfPDV, 0);
  EXPECT_EQ(nome.text().toStdString(), "Loja Centro");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Deseja configurar o PDV \"AB12 \u2013 Loja Centro\" como padrão?");
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  // Yes overwrites the seeded row: a second row for maria would also fail this comparison.
  EXPECT_EQ(logOffline(), (Linhas{{"AB12", "Loja Centro", "0"}}));
  EXPECT_EQ(pacote(), (Linhas{{"AB12", "0"}}));
}

TEST_F(ConfigurarPDVTeste, NaoMantemOPadraoMasGravaNoPacote) {
  respostasScript("consulta cod=9 ok:AB12|Loja Centro|\n");
  respostas = {"mrNo"};
  EXPECT_TRUE(ConfigurarPDV(&codigo, &nome));
  // No protects only the operator's default; the package below still takes the new code.
  EXPECT_EQ(logOffline(), (Linhas{{"P001", "Loja Antiga", "1"}}));
  EXPECT_EQ(pacote(), (Linhas{{"AB12", "0"}}));
}

TEST_F(ConfigurarPDVTeste, SemABarraFinalValeOUltimoParCompleto) {
  // "Loja Centro" has no closing bar, so the AB12 pair does not count and the result falls back to
  // AB11.
  respostasScript("consulta cod=9 ok:AB11|Loja Um|AB12|Loja Centro\n");
  respostas = {"mrNo"};
  EXPECT_TRUE(ConfigurarPDV(&codigo, &nome));
  EXPECT_EQ(gloCodigoPDV, "AB11");
  EXPECT_EQ(pacote(), (Linhas{{"AB11", "0"}}));
}

// An answer without a complete pair empties the operator's point of sale and records it empty
// on the package.
TEST_F(ConfigurarPDVTeste, SemParEsvaziaOPontoDeVenda) {
  // The first reply has no field at all; the second has a code but an unclosed name, which makes
  // no pair either.
  for (const char* resposta : {"ok:", "ok:AB12|Loja"}) {
    SCOPED_TRACE(resposta);
    // The previous pass emptied these values, so they are set again; otherwise the second reply
    // would pass without changing anything.
    gloCodigoPDV = "P001";
    gloNomePDV = "Loja Antiga";
    gloTipoInfPDV = 1;
    sql("UPDATE tab_pacotes SET pac_pdv = 'P001', pac_tipo_infpdv = 1 WHERE pac_id = 7");
    pedidos.clear();
    respostas = {"mrNo"};
    respostasScript(std::string("consulta cod=9 ") + resposta + "\n");
    nome.setText("Nome anterior");
    EXPECT_TRUE(ConfigurarPDV(&codigo, &nome));
    EXPECT_EQ(gloCodigoPDV, "");
    EXPECT_EQ(gloNomePDV, "");
    EXPECT_EQ(gloTipoInfPDV, 0);
    EXPECT_TRUE(nome.text().isEmpty());
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Mensagem, "Deseja configurar o PDV \" \u2013 \" como padrão?");
    EXPECT_EQ(logOffline(), (Linhas{{"P001", "Loja Antiga", "1"}}));
    EXPECT_EQ(pacote(), (Linhas{{"", "0"}}));
  }
}

TEST_F(ConfigurarPDVTeste, RecusaEServicoForaDoArSaoMostradas) {
  // A reply that does not start with "ok:" is shown to the operator word for word.
  respostasScript("consulta cod=9 PDV inexistente para o usuário.\n");
  nome.setText("Nome anterior");
  EXPECT_FALSE(ConfigurarPDV(&codigo, &nome));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "PDV inexistente para o usuário.");
  EXPECT_TRUE(nome.text().isEmpty());
  // The package was created with both columns null, so this shows that a refusal writes nothing
  // there.
  EXPECT_EQ(pacote(), (Linhas{{"NULL", "NULL"}}));

  gloUrlConsulta = "https://127.0.0.1:1/consulta?";
  EXPECT_FALSE(ConfigurarPDV(&codigo, &nome));
  // The list is not cleared between the two calls, so the connection message is the second entry.
  ASSERT_EQ(pedidos.size(), 2u);
  // rfind with position 0 tests for a prefix, leaving the rest of the message free.
  EXPECT_EQ(pedidos[1].Mensagem.rfind("A conexão com o servidor pode estar comprometida.", 0), 0u);
  EXPECT_EQ(gloCodigoPDV, "P001");
}

}  // namespace
