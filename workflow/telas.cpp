/*
 * Loads the wizard's rules from the database into the tree gloTelas. CarregarTelas runs seven
 * queries: the rule version, the screens, and one for each nested level, each level in its own
 * shared query so that all six result sets are open together. MontarTelas then walks the screens
 * and, for each parent, filters the child result sets by its code and copies the rows into nested
 * vectors. The tree is built aside and moved into gloTelas only when complete. ConsultarDB reports
 * success by the text "True", and any other text is passed on as the error message.
 */
#include "workflow/telas.h"

#include <QCoreApplication>
#include <filesystem>
#include <utility>

#include "database/manutencao_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/janelas.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untProcessos.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"
#include "platform/os/process_end.h"

const char* const kSqlRegraTelas = "SELECT reg_versao, reg_release, reg_build, reg_tela_ini FROM tab_regra";
const char* const kSqlTelas = "SELECT * FROM tab_telas ORDER BY tel_codigo";
// The vectors are filled in row order, so this ORDER BY decides the order, and thus the indexes,
// of the options in a group. An option linked to several groups has one row for each and is copied
// into each.
const char* const kSqlOpcoesTelas =
    "SELECT tab_opcoes.opc_codigo, tab_opcoes.opc_titulo, tab_opcoes.opc_tipo_operacao, tab_opcoes.opc_tipo_pessoa,"
    " tab_opcoes.opc_tipo_canal, tab_opcoes.opc_qtd_max_acesso, tab_opcoes.opc_exige_acesso,"
    " tab_opcoes.opc_exige_cpfcnpj, tab_opcoes.opc_exige_codpromocao, tab_opcoes.opc_tipo_mix,"
    " tab_opcoes.opc_exige_protocolo, tab_opcoes.opc_exige_pdv_dig, tab_opcoes.opc_exige_pdv_com,"
    " tab_opcoes.opc_exige_rg, tab_opcoes.opc_etapa, tab_opcoes.opc_exige_acao_marketing,"
    " tab_opcoes.opc_exige_acesso2, tab_opcoes.opc_label_comp_acesso, tab_opcoes.opc_label_comp_acesso2,"
    " tab_grupo_opcao.opc_ordem, tab_grupo_opcao.gru_codigo"
    " FROM tab_grupo_opcao INNER JOIN tab_opcoes ON tab_opcoes.opc_codigo = tab_grupo_opcao.opc_codigo"
    " ORDER BY tab_grupo_opcao.gru_codigo, tab_grupo_opcao.opc_ordem, tab_opcoes.opc_codigo";
// The scan settings come from the link table, so one document can carry different settings for
// different options. The last column, opc_codigo, is there only as the filter key.
const char* const kSqlDocumentosTelas =
    "SELECT tab_documentos.doc_codigo, tab_documentos.doc_titulo, tab_documentos.doc_maximopagina,"
    " tab_opcao_documento.opd_acao, tab_opcao_documento.opd_resolucaodpi, tab_opcao_documento.opd_tipo,"
    " tab_opcao_documento.opd_extencao, tab_opcao_documento.opd_qualidadejpeg, tab_opcao_documento.opd_compressao,"
    " tab_opcao_documento.opd_obrigatoriedade, tab_opcao_documento.opd_areautil_sensibilidade,"
    " tab_opcao_documento.opd_areautil_intensidader, tab_opcao_documento.opd_areautil_intensidadeg,"
    " tab_opcao_documento.opd_areautil_intensidadeb, tab_opcao_documento.opc_codigo"
    " FROM tab_opcao_documento INNER JOIN tab_documentos ON tab_documentos.doc_codigo = tab_opcao_documento.doc_codigo"
    " ORDER BY tab_documentos.doc_codigo";
const char* const kSqlAcoesOpcao = "SELECT * FROM tab_opcao_acao ORDER BY opa_codigo";
const char* const kSqlAcoesGrupo =
    "SELECT gra_codigo, gru_codigo, aco_codigo, gra_tela_destino FROM tab_grupo_acao ORDER BY gra_codigo";

// Groups with a NULL connection type load in both states; the others load only when their type
// matches the current one. tel_codigo is selected so that MontarTelas can filter by screen.
std::string SqlGruposTelas(bool InspecaoOnline) {
  return std::string(
             "SELECT tab_grupos.gru_codigo, tab_grupos.gru_titulo, tab_grupos.gru_quadrante, tab_grupos.gru_tipo,"
             " tab_grupos.gru_tipo_conexao, tab_grupos.gru_label_consulta_oracle, tab_grupos.gru_consulta_oracle,"
             " tab_tela_grupo.tel_codigo"
             " FROM tab_tela_grupo INNER JOIN tab_grupos ON tab_grupos.gru_codigo = tab_tela_grupo.gru_codigo"
             " WHERE (tab_grupos.gru_tipo_conexao IS NULL OR tab_grupos.gru_tipo_conexao = '") +
         (InspecaoOnline ? "ON" : "OFF") +
         "') ORDER BY tab_tela_grupo.tel_codigo, tab_grupos.gru_quadrante, tab_grupos.gru_codigo";
}

namespace {

const std::string kErroInesperadoTelas = "CarregarTelas - Erro Inesperado.";
const std::string kSemTelas = "Não existem telas cadastradas.";

// A client station whose scan server went away recovers (or ends) before the next query.
void reconectar() { ReconectarServidorDB(); }

// The rule version cannot be read: nothing of the wizard can work, so the program ends.
[[noreturn]] void finalizarSemRegras(QObject* Owner, const std::string& mensagem) {
  // The progress window is closed before the message is shown.
  Janelas().FecharProgresso();
  std::string ignorada;
  MostraDialogo(Janelas().ComoWidget(Owner), kCaptionAtencao, mensagem, {bdOk}, idInformacao, ignorada);
  FinalizarProgramaProprio();
}

// A requirement column: NULL is "not said" (-1).
int exigencia(const engine::Query& q, const char* coluna) {
  const engine::Field f = q.fieldByName(coluna);
  // Keeps "not said" apart from a stored 0, which comes back as 0.
  return f.isNull() ? -1 : f.asInteger();
}

int inteiro(const engine::Query& q, const char* coluna) { return q.fieldByName(coluna).asInteger(); }
std::string texto(const engine::Query& q, const char* coluna) { return q.fieldByName(coluna).asString(); }

// The lines of a memo as a string list reads them: CR LF, LF or CR end a line, and a break at
// the very end adds no empty line.
std::vector<std::string> linhasMemo(const std::string& memo) {
  std::vector<std::string> linhas;
  std::string atual;
  for (std::size_t i = 0; i < memo.size(); ++i) {
    const char c = memo[i];
    if (c == '\r' || c == '\n') {
      // Pushed even when empty, so blank lines inside the memo survive: "a", CR LF, CR LF, "b", LF
      // gives "a", "" and "b".
      linhas.push_back(std::move(atual));
      // A moved-from string has an unspecified value, so it is emptied before it is used again.
      atual.clear();
      // Skips the LF of a CR LF pair, which would otherwise count as a second line end.
      if (c == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') ++i;
    } else {
      atual += c;
    }
  }
  // Text after the last break is still a line; with nothing after it, no line is added.
  if (!atual.empty()) linhas.push_back(std::move(atual));
  return linhas;
}

// Reads the row the query stands on and leaves the cursor alone; paraCada does the moving.
TDocumento lerDocumento(const engine::Query& q) {
  TDocumento d;
  d.Codigo = inteiro(q, "doc_codigo");
  d.Titulo = texto(q, "doc_titulo");
  d.MaximoPagina = inteiro(q, "doc_maximopagina");
  d.Pro.Acao = inteiro(q, "opd_acao");
  d.Pro.ResolucaoDpi = inteiro(q, "opd_resolucaodpi");
  d.Pro.Tipo = inteiro(q, "opd_tipo");
  d.Pro.Extensao = texto(q, "opd_extencao");
  d.Pro.QualidadeJpeg = inteiro(q, "opd_qualidadejpeg");
  d.Pro.Compressao = inteiro(q, "opd_compressao");
  d.Pro.Obrigatorio = q.fieldByName("opd_obrigatoriedade").asBoolean();
  d.Pro.Sensibilidade = inteiro(q, "opd_areautil_sensibilidade");
  d.Pro.IntensidadeR = inteiro(q, "opd_areautil_intensidader");
  d.Pro.IntensidadeG = inteiro(q, "opd_areautil_intensidadeg");
  d.Pro.IntensidadeB = inteiro(q, "opd_areautil_intensidadeb");
  return d;
}

TOpcao lerOpcao(const engine::Query& q) {
  TOpcao o;
  o.Codigo = inteiro(q, "opc_codigo");
  o.Titulo = texto(q, "opc_titulo");
  // These two flags come from no column: every option starts visible and unselected.
  o.Visivel = true;
  o.Selecionada = false;
  o.TipoOperacao = texto(q, "opc_tipo_operacao");
  o.TipoPessoa = texto(q, "opc_tipo_pessoa");
  o.TipoCanal = texto(q, "opc_tipo_canal");
  o.QtdMaxAcesso = inteiro(q, "opc_qtd_max_acesso");
  o.ExigeAcesso = exigencia(q, "opc_exige_acesso");
  o.ExigeCpfCnpj = exigencia(q, "opc_exige_cpfcnpj");
  o.ExigeCodPromocao = exigencia(q, "opc_exige_codpromocao");
  o.TipoMix = texto(q, "opc_tipo_mix");
  o.ExigeProtocolo = exigencia(q, "opc_exige_protocolo");
  o.ExigePdvDig = exigencia(q, "opc_exige_pdv_dig");
  o.ExigePdvCom = exigencia(q, "opc_exige_pdv_com");
  o.ExigeRG = exigencia(q, "opc_exige_rg");
  // Read like a requirement, so a NULL stage is -1 and not 0.
  o.Etapa = exigencia(q, "opc_etapa");
  o.ExigeAcaoMarketing = exigencia(q, "opc_exige_acao_marketing");
  o.ExigeAcesso2 = exigencia(q, "opc_exige_acesso2");
  o.LabelCompAcesso = texto(q, "opc_label_comp_acesso");
  o.LabelCompAcesso2 = texto(q, "opc_label_comp_acesso2");
  return o;
}

// Filters a result by its parent's code and calls ler for every row that passes.
template <typename Ler>
void paraCada(engine::Query& q, const char* coluna, int codigo, Ler&& ler) {
  // Builds a condition such as "gru_codigo = 12". It replaces the filter of the previous call and
  // stays set after the loop, so whoever owns the queries must clear it at the end.
  q.setFilter(std::string(coluna) + " = " + std::to_string(codigo));
  // The previous parent's pass left the cursor at the end, hence the return to the first row.
  for (q.first(); !q.eof(); q.next()) ler(q);
}

}  // namespace

std::string RotuloCargaTelas(bool Reinicializando, int Posicao) {
  const std::string p = std::to_string(Posicao) + "% Concluído.";
  if (Reinicializando) return "\r\nStatus de conexão alterado.\r\nReinicializando regras. Aguarde...\r\n\r\n" + p;
  return "\r\n\r\nInicializando regras. Aguarde...\r\n\r\n" + p;
}

int LocalizarTela(int Codigo) {
  for (std::size_t i = 0; i < gloTelas.size(); ++i)
    if (gloTelas[i].Codigo == Codigo) return static_cast<int>(i);
  return -1;
}

// Each nested level is one pass of paraCada over an already open result set, so the number of
// database queries does not grow with the number of screens. A parent without matching rows simply
// gets an empty vector. The filters are still set on return, and also when an exception leaves the
// function.
std::vector<TTela> MontarTelas(const ConsultasTelas& c, const std::string& Versao, const std::string& Chave,
                               const std::function<void(int)>& AoMontarTela) {
  std::vector<TTela> telas;
  telas.reserve(static_cast<std::size_t>(c.Telas.recordCount()));
  int i = 0;
  for (c.Telas.first(); !c.Telas.eof(); c.Telas.next(), ++i) {
    // Called before the new screen is added and its row is read, so work done in the callback
    // never meets a half-built screen.
    if (AoMontarTela) AoMontarTela(i);
    TTela& tela = telas.emplace_back();
    tela.Codigo = inteiro(c.Telas, "tel_codigo");
    tela.Titulo = texto(c.Telas, "tel_titulo");
    tela.Versao = Versao;
    tela.Link = texto(c.Telas, "tel_linkzlt");
    // Every instruction line is enciphered on its own.
    for (const std::string& linha : linhasMemo(texto(c.Telas, "tel_instrucoes")))
      tela.Instrucoes.push_back(CryptString(false, linha, Chave));

    // The position in this vector is the screen's index in gloTelas once the tree is moved there:
    // the actions of the third screen get Tela = 2.
    const int t = static_cast<int>(telas.size()) - 1;
    paraCada(c.Grupos, "tel_codigo", tela.Codigo, [&](const engine::Query& g) {
      TGrupo& grupo = tela.Grupos.emplace_back();
      grupo.Codigo = inteiro(g, "gru_codigo");
      grupo.Titulo = texto(g, "gru_titulo");
      grupo.Quadrante = inteiro(g, "gru_quadrante");
      grupo.Tipo = texto(g, "gru_tipo");
      grupo.TipoConexao = texto(g, "gru_tipo_conexao");
      grupo.LabelConsulta = texto(g, "gru_label_consulta_oracle");
      grupo.Consulta = inteiro(g, "gru_consulta_oracle");
    });

    // The options are read only after all groups of the screen are in place. From here tela.Grupos
    // no longer grows, so the reference to the current group stays valid while its options and
    // actions are added.
    for (std::size_t gi = 0; gi < tela.Grupos.size(); ++gi) {
      TGrupo& grupo = tela.Grupos[gi];
      paraCada(c.Opcoes, "gru_codigo", grupo.Codigo,
               [&](const engine::Query& o) { grupo.Opcoes.push_back(lerOpcao(o)); });

      for (std::size_t oi = 0; oi < grupo.Opcoes.size(); ++oi) {
        // Valid for the same reason: the group's option list is complete before this loop begins.
        TOpcao& opcao = grupo.Opcoes[oi];
        paraCada(c.Documentos, "opc_codigo", opcao.Codigo,
                 [&](const engine::Query& d) { opcao.Documentos.push_back(lerDocumento(d)); });
        paraCada(c.AcoesOpcao, "opc_codigo", opcao.Codigo, [&](const engine::Query& a) {
          TAcao& acao = opcao.Acoes.emplace_back();
          acao.Acao = inteiro(a, "opa_acao");
          // The owner is stored as three positions and not as pointers, so inserting, removing or
          // reordering screens, groups or options after the load would make the actions point
          // elsewhere.
          acao.Tela = t;
          acao.Grupo = static_cast<int>(gi);
          acao.Opcao = static_cast<int>(oi);
          acao.Pro.TelaDestino = inteiro(a, "opa_tela_destino");
          acao.Pro.Mensagem = texto(a, "opa_menssagem");
          acao.Pro.CodigoOpcao = inteiro(a, "opa_codigo_opcao");
        });
      }

      paraCada(c.AcoesGrupo, "gru_codigo", grupo.Codigo, [&](const engine::Query& a) {
        TAcao& acao = grupo.Acoes.emplace_back();
        acao.Acao = inteiro(a, "aco_codigo");
        acao.Tela = t;
        acao.Grupo = static_cast<int>(gi);
        // 0 is also the index of a group's first option, so this field alone does not tell a group
        // action from an option action.
        acao.Opcao = 0;
        acao.Pro.TelaDestino = inteiro(a, "gra_tela_destino");
      });
    }
  }
  return telas;
}

void CarregarTelas(QObject* Owner, const std::string& ArquivoLog, const std::string& DatabaseName,
                   std::string& Resultado, const ContextoCargaTelas& Contexto) {
  // The load walks the shared queries while the progress window lets events run: timer items wait.
  const PercursoConsultas percurso;
  // Set first, so that a path which leaves without giving its own text reports a failure.
  Resultado = kErroInesperadoTelas;
  auto progresso = [&](int posicao) {
    Janelas().AtualizarProgresso(RotuloCargaTelas(Contexto.Reinicializando, posicao), posicao);
  };

  std::string resposta;
  reconectar();
  ConsultarDB(Owner, kSqlRegraTelas, ArquivoLog, DatabaseName, ChaveDados, gloDBQuery.get(), resposta);
  // Does not return, so the fields below are read only after a successful query.
  if (resposta != "True") finalizarSemRegras(Owner, resposta);
  int posicao = 26;
  progresso(posicao);
  // Taken now because gloDBQuery is used again for the screens. The parts are joined without
  // separators: 2, 1 and 37 give "2137".
  gloVersaoRegra = gloDBQuery->fieldByName("reg_versao").asString() +
                   gloDBQuery->fieldByName("reg_release").asString() + gloDBQuery->fieldByName("reg_build").asString();
  gloTelaInicial = gloDBQuery->fieldByName("reg_tela_ini").asInteger();

  reconectar();
  ConsultarDB(Owner, kSqlTelas, ArquivoLog, DatabaseName, ChaveDados, gloDBQuery.get(), resposta);
  if (resposta != "True") {
    Resultado = resposta;
    return;
  }
  // A rule base without screens is treated as a failure, so an existing tree is not replaced by an
  // empty one.
  if (gloDBQuery->isEmpty()) {
    Resultado = kSemTelas;
    return;
  }

  // The five queries of the nested levels, each read once and filtered per parent below. The
  // group query follows the screen query without a check of its own.
  struct Passo {
    std::string sql;
    engine::Query* query;
    bool reconectarAntes;
  };
  // gloDBQuery is absent from this list because it must keep the screen rows open until
  // MontarTelas has walked them.
  const Passo passos[] = {
      {SqlGruposTelas(Contexto.InspecaoOnline), gloDBQuery1.get(), false},
      {kSqlOpcoesTelas, gloDBQuery2.get(), true},
      {kSqlDocumentosTelas, gloDBQuery3.get(), true},
      {kSqlAcoesOpcao, gloDBQuery4.get(), true},
      {kSqlAcoesGrupo, gloDBQuery5.get(), true},
  };
  for (const Passo& passo : passos) {
    if (passo.reconectarAntes) reconectar();
    ConsultarDB(Owner, passo.sql, ArquivoLog, DatabaseName, ChaveDados, passo.query, resposta);
    // The first failing query ends the load with its own message; gloTelas has not been touched
    // yet.
    if (resposta != "True") {
      Resultado = resposta;
      return;
    }
  }
  const std::string versao = "V." + gloVersaoRegra + Contexto.Ambiente;

  // Gathers all six queries, as both the failure path and the normal end must remove the filters
  // left by MontarTelas.
  engine::Query* const todas[] = {gloDBQuery.get(),  gloDBQuery1.get(), gloDBQuery2.get(),
                                  gloDBQuery3.get(), gloDBQuery4.get(), gloDBQuery5.get()};
  try {
    // Filled by position, so the order must follow the fields of ConsultasTelas: screens, groups,
    // options, documents, option actions, group actions.
    const ConsultasTelas consultas{*gloDBQuery, *gloDBQuery1, *gloDBQuery2, *gloDBQuery3, *gloDBQuery4, *gloDBQuery5};
    std::vector<TTela> telas = MontarTelas(consultas, versao, ChaveDados, [&](int i) {
      // The bar rises by one on every third screen, starting with the first: from 26, ten screens
      // (i = 0 to 9) raise it at 0, 3, 6 and 9 and end at 30.
      if (i % 3 == 0) ++posicao;
      progresso(posicao);
      // Handles pending events between screens, so the window can repaint during a long load.
      QCoreApplication::processEvents();
      reconectar();
    });
    // Reached only when every screen was built, so a failure halfway leaves gloTelas as it was.
    gloTelas = std::move(telas);
  } catch (const engine::EngineError&) {
    // A row that cannot be read: the previous tree stays and the result keeps its first text.
    for (engine::Query* q : todas) q->setFilter({});
    return;
  }

  for (engine::Query* q : todas) {
    // The queries are shared, and a leftover filter could hide rows from their next user.
    q->setFilter({});
    q->close();
  }
  // Set last, after the tree is in place and the queries are closed.
  Resultado = "True";
}
