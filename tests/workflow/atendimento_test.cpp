// The capture session without a screen: the request's names are the session's own request, a
// captured page goes enciphered into its row, and the closing steps answer what became of the
// order (the protocol the service gave, a build that failed, a package kept for the resend, one
// the operator must redo), go back to the pages or cancel, on a station's own database and the
// archive stand-in over HTTPS.
#include "workflow/atendimento.h"

#include <gtest/gtest.h>

#include "foundation/untCriptografia.h"
#include "tests/support/https_test_service.h"
#include "tests/workflow/pacote_teste.h"
#include "tools/archive-service/package_reception.h"
#include "workflow/operador.h"
#include "workflow/paginas_organizacao.h"

namespace {

using namespace pacote_teste;

TEST(AtendimentoPedido, TheRequestsNamesAreTheSessionsRequest) {
  PedidoAtual& p = atendimentoAtual.Pedido;
  // Each name in its place: a name bound to the wrong member would read another requirement.
  EXPECT_EQ(&gloTipoPessoa, &p.TipoPessoa);
  EXPECT_EQ(&gloTipoOperacao, &p.TipoOperacao);
  EXPECT_EQ(&gloTipoCanal, &p.TipoCanal);
  EXPECT_EQ(&gloUsaIMEI, &p.UsaIMEI);
  EXPECT_EQ(&gloExigeAcesso, &p.ExigeAcesso);
  EXPECT_EQ(&gloExigeCpfCnpj, &p.ExigeCpfCnpj);
  EXPECT_EQ(&gloExigeCodPromocao, &p.ExigeCodPromocao);
  EXPECT_EQ(&gloExigeProtocolo, &p.ExigeProtocolo);
  EXPECT_EQ(&gloExigePdvDig, &p.ExigePdvDig);
  EXPECT_EQ(&gloExigePdvCom, &p.ExigePdvCom);
  EXPECT_EQ(&gloExigeRG, &p.ExigeRG);
  EXPECT_EQ(&gloEtapa, &p.Etapa);
  EXPECT_EQ(&gloAcoesMarketingExigidas, &p.AcoesMarketingExigidas);
  EXPECT_EQ(&gloQtdAcoesMarketingExigidas, &p.QtdAcoesMarketingExigidas);
  EXPECT_EQ(&gloExigeAcesso2, &p.ExigeAcesso2);
  EXPECT_EQ(&gloLabelCompAcesso, &p.LabelCompAcesso);
  EXPECT_EQ(&gloLabelCompAcesso2, &p.LabelCompAcesso2);
  EXPECT_EQ(&gloQtdMaxAcesso, &p.QtdMaxAcesso);
  EXPECT_EQ(&gloQuantidade, &p.Quantidade);
  // A fresh request says nothing of any requirement.
  gloExigeRG = 1;
  gloAcoesMarketingExigidas[0] = 7;
  atendimentoAtual.Pedido = {};
  EXPECT_EQ(gloExigeRG, -1);
  EXPECT_EQ(gloAcoesMarketingExigidas[0], -1);
}

class AtendimentoTeste : public PacoteTeste {
 public:
  void SetUp() override {
    PacoteTeste::SetUp();
    if (HasFatalFailure()) return;
    entrarComoDonoDoPacote();
    gloUrlDestinoPacote = servico.url("/recepcao");
    servico->addRule(recepcao.uploadRule());
    servico->addRule(recepcao.statusRule());
    criarPacote();
    acesso("11911110001", "350000000000001");
    marketing(7, 301, "PROMO-A");
    paginasPadrao();
  }
  void TearDown() override {
    globaisOperador = {};
    PacoteTeste::TearDown();
  }

  ResultadoConfirmacao confirmar() { return atendimentoAtual.Confirmar(nullptr, pacId, estacao); }

  int linhas(const std::string& sqlContagem) {
    engine::ResultSet rs = cru(sqlContagem);
    return rs.rows.empty() ? -1 : static_cast<int>(std::get<std::int64_t>(rs.rows[0][0]));
  }

  HttpsTestService servico;
  archive_service::PackageReception recepcao{{"frase dos dados de teste", "senha-do-operador"}};
};

TEST_F(AtendimentoTeste, ConfirmedTheOrderAnswersTheProtocolTheServiceGave) {
  const ResultadoConfirmacao r = confirmar();
  EXPECT_EQ(r.Desfecho, DesfechoConfirmacao::Enviado);
  ASSERT_EQ(recepcao.packages().size(), 1u);
  EXPECT_FALSE(r.Protocolo.empty());
  EXPECT_EQ(r.Protocolo, recepcao.packages()[0].protocol);
  EXPECT_EQ(coluna("pac_protocolo"), r.Protocolo);
  EXPECT_EQ(coluna("pac_status"), "3");
}

// What became of an order that was not sent, one case per outcome.
TEST_F(AtendimentoTeste, AnOrderNotSentSaysWhatBecameOfIt) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    DesfechoConfirmacao desfecho;
    std::string mensagem;
    std::string status;
  };
  const std::vector<Caso> casos = {
      // No page to pack: the row stays open, the operator may go back to the pages.
      {"sem paginas", [this] { sql("DELETE FROM tab_documentos_digitalizados"); }, DesfechoConfirmacao::MontagemFalhou,
       "Registro sem imagem(s) digitalizada(s).", "-1"},
      // The service cannot be reached: kept for the resend.
      {"servico fora", [] { gloUrlDestinoPacote = "https://127.0.0.1:1/recepcao"; },
       DesfechoConfirmacao::AguardaReenvio, "", "2"},
      // Refused outright: set aside, the operator starts again.
      {"senha recusada", [] { gloSenha = "senha-errada"; }, DesfechoConfirmacao::Refazer, "Senha Inválida!", "2"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sql("DELETE FROM tab_pacotes");
    sql("DELETE FROM tab_documentos_digitalizados");
    paginas.clear();
    criarPacote();
    paginasPadrao();
    gloUrlDestinoPacote = servico.url("/recepcao");
    gloSenha = "senha-do-operador";
    c.preparar();
    const ResultadoConfirmacao r = confirmar();
    EXPECT_EQ(r.Desfecho, c.desfecho);
    EXPECT_TRUE(r.Protocolo.empty());
    if (!c.mensagem.empty()) {
      EXPECT_EQ(r.Mensagem, c.mensagem);
    }
    EXPECT_EQ(coluna("pac_status"), c.status);
  }
  EXPECT_TRUE(recepcao.packages().empty());
}

TEST_F(AtendimentoTeste, BackToThePagesClearsTheScanMarkOfTheCapturedOnesOnly) {
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_digitalizar) VALUES (30, 1, " +
      TextoSQL(estacao) + ", True)");
  sql("UPDATE tab_documentos_digitalizados SET dod_digitalizar = True");
  atendimentoAtual.VoltarParaPaginas(nullptr);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_digitalizar = 0"), 3);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_digitalizar = 1"), 1);
}

TEST_F(AtendimentoTeste, CancelledTheOpenPackageGoesWithItsLinesAndActionsAndThePagesStay) {
  EXPECT_TRUE(atendimentoAtual.Cancelar(nullptr));
  EXPECT_EQ(coluna("pac_status"), "<sem linha>");
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_acessos"), 0);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_acao_marketing"), 0);
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados"), 3);
}

TEST_F(AtendimentoTeste, ARecordedPageIsStoredEncipheredInItsRow) {
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao) VALUES (30, 1, " +
      TextoSQL(estacao) + ", 'jpg')");
  const IdPagina pagina{30, 1, estacao};
  const std::string arquivo = ArquivoTrabalhoPagina(pagina, "JPG");
  EXPECT_EQ(arquivo, gloDiretorioTemp + "30-1.jpg");
  const std::string imagem = jpegRuido(40, 30, 9);
  writeFileBytes(arquivo, imagem);
  const ResultadoPagina r = atendimentoAtual.RegistrarPagina(pagina, arquivo);
  ASSERT_TRUE(r.Feito) << r.Mensagem;
  // The work file stays enciphered; the row holds the same bytes.
  const std::string cifrado = readFileBytes(arquivo);
  EXPECT_NE(cifrado, imagem);
  const std::string copia = dir.file("copia/30-1.jpg");
  fs::create_directories(dir.file("copia"));
  std::string recuperado;
  RecuperarPagina(pagina, copia, recuperado);
  ASSERT_EQ(recuperado, "True");
  EXPECT_EQ(readFileBytes(copia), cifrado);
  std::string decifrado;
  CryptFile(false, copia, dir.file("copia") + "/", ChaveDados, decifrado);
  ASSERT_EQ(decifrado, "True");
  EXPECT_EQ(readFileBytes(copia), imagem);

  // A page whose work file is gone: the failure's message, and the row keeps no image.
  const IdPagina outra{30, 2, estacao};
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao) VALUES (30, 2, " +
      TextoSQL(estacao) + ", 'jpg')");
  const ResultadoPagina falha = atendimentoAtual.RegistrarPagina(outra, gloDiretorioTemp + "30-2.jpg");
  EXPECT_FALSE(falha.Feito);
  EXPECT_FALSE(falha.Mensagem.empty());
  EXPECT_EQ(linhas("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE doc_codigo = 30 AND dod_arquivo IS NULL"),
            1);
}

// The scanning screen reads its pages from the session: which ones keep it from being passed
// over, the list in the operator's order, each row's page with its scan settings, and a captured
// page's work file written back from its row.
TEST_F(AtendimentoTeste, TheScanningScreensPagesComeFromTheSession) {
  const std::vector<std::pair<int, std::string>> documentos{{10, "RG"}, {20, "Contrato"}, {40, "Comprovante"}};
  for (const auto& [codigo, titulo] : documentos)
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (" + std::to_string(codigo) + ", " +
        TextoSQL(titulo) + ")");
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_ordem, "
      "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg) VALUES (40, 1, " +
      TextoSQL(estacao) + ", 'JPG', 3, True, 300, 2, 85)");
  const auto lista = [this](bool comCapturadas) {
    auto q = CriarQueryDB("qryTesteLista");
    atendimentoAtual.ListarPaginas(*q, estacao, comCapturadas, "Teste");
    std::vector<std::string> nomes;
    for (q->first(); !q->eof(); q->next()) {
      const PaginaCaptura p = PaginaCapturaDaLinha(*q);
      EXPECT_EQ(p.Id.Dono, estacao);
      nomes.push_back(NomeArquivoPagina(p.Id, q->fieldByName("dod_extencao").asString()));
    }
    return nomes;
  };

  // Only the page still to scan keeps the screen; the captured ones are listed on the own screen.
  EXPECT_TRUE(atendimentoAtual.TemPaginasPendentes(estacao, false));
  EXPECT_EQ(lista(false), std::vector<std::string>{"40-1.jpg"});
  EXPECT_EQ(lista(true), (std::vector<std::string>{"10-1.jpg", "20-1.jpg", "20-2.jpg", "40-1.jpg"}));

  // The row's page as a capture takes it: its work file and its settings, an empty one as 0.
  auto q = CriarQueryDB("qryTestePagina");
  atendimentoAtual.ListarPaginas(*q, estacao, false, "Teste");
  q->first();
  const PaginaCaptura nova = PaginaCapturaDaLinha(*q);
  EXPECT_EQ(nova.Id.Documento, 40);
  EXPECT_EQ(nova.Id.Pagina, 1);
  EXPECT_EQ(nova.Arquivo, gloDiretorioTemp + "40-1.jpg");
  EXPECT_EQ(nova.Resolucao, 300);
  EXPECT_EQ(nova.Tipo, 2);
  EXPECT_EQ(nova.QualidadeJpeg, 85);
  EXPECT_EQ(nova.Compressao, 0);

  // Captured, and "&Voltar" cleared its mark: it keeps the own screen only.
  sql("UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE doc_codigo = 40");
  EXPECT_FALSE(atendimentoAtual.TemPaginasPendentes(estacao, false));
  EXPECT_FALSE(atendimentoAtual.TemPaginasPendentes(estacao, true));
  sql("UPDATE tab_documentos_digitalizados SET dod_digitalizar = False WHERE doc_codigo = 10");
  EXPECT_FALSE(atendimentoAtual.TemPaginasPendentes(estacao, false));
  EXPECT_TRUE(atendimentoAtual.TemPaginasPendentes(estacao, true));

  // A captured page comes back into its work file as stored; a page without a row does not.
  atendimentoAtual.ListarPaginas(*q, estacao, true, "Teste");
  q->first();
  const PaginaCaptura capturada = PaginaCapturaDaLinha(*q);
  ASSERT_EQ(capturada.Arquivo, gloDiretorioTemp + "10-1.jpg");
  const ResultadoPagina r = atendimentoAtual.RecuperarPagina(capturada);
  ASSERT_TRUE(r.Feito) << r.Mensagem;
  EXPECT_EQ(readFileBytes(capturada.Arquivo), readFileBytes(pasta() + "10-1.jpg"));
  PaginaCaptura semLinha = capturada;
  semLinha.Id.Documento = 99;
  semLinha.Arquivo = gloDiretorioTemp + "99-1.jpg";
  const ResultadoPagina falha = atendimentoAtual.RecuperarPagina(semLinha);
  EXPECT_FALSE(falha.Feito);
  EXPECT_FALSE(falha.Mensagem.empty());
}

TEST_F(AtendimentoTeste, TheOrganisationFormsPagesAreTheOpenPackagesStoredPagesInOrder) {
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (10, 'RG')");
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (20, 'Contrato')");
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (40, 'Comprovante')");
  // Still to scan: no stored image, so nothing to organise.
  sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_ordem) "
      "VALUES (40, 1, " + TextoSQL(estacao) + ", 'JPG', 0)");

  const PaginasParaOrganizar lidas = LerPaginasParaOrganizar(estacao);
  ASSERT_TRUE(lidas.Lidas()) << lidas.Resultado;
  EXPECT_FALSE(lidas.SemPaginas());
  EXPECT_EQ(lidas.PacId, pacId);
  EXPECT_EQ(lidas.PacOwner, estacao);
  std::vector<std::string> vistas;
  for (const PaginaParaOrganizar& p : lidas.Paginas) {
    EXPECT_EQ(p.Id.Dono, estacao);
    vistas.push_back(p.Titulo + " " + NomeArquivoPagina(p.Id, p.Extensao));
  }
  // In dod_ordem order, the extension in lower case.
  EXPECT_EQ(vistas, (std::vector<std::string>{"RG 10-1.jpg", "Contrato 20-1.jpg", "Contrato 20-2.jpg"}));

  // Without an open package there is nothing to organise.
  sql("UPDATE tab_pacotes SET pac_status = 0 WHERE pac_id = " + pacId);
  EXPECT_TRUE(LerPaginasParaOrganizar(estacao).SemPaginas());
}

}  // namespace
