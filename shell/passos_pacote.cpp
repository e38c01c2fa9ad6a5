#include "shell/passos_pacote.h"

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/query.h"
#include "shell/finalizar_zaltor.h"
#include "shell/untZaltor.h"

std::string NomeEstacao() {
  std::string nome;
  ObterNomeComputador(nome);
  return nome;
}

std::unique_ptr<engine::Query> ConsultarOuFinalizar(QWidget* Janela, const std::string& SQL) {
  auto q = CriarQueryDB("qryIndexacao");
  std::string r;
  ConsultarDB(Janela, SQL, gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") FinalizarComMensagem(Janela, r);
  return q;
}

std::optional<std::string> LerPacoteAberto(QWidget* Janela) {
  auto q = ConsultarOuFinalizar(Janela, "SELECT pac_id FROM tab_pacotes WHERE pac_owner = " + TextoSQL(NomeEstacao()) +
                                            " AND pac_status = -1");
  q->first();
  if (q->eof()) return std::nullopt;
  return q->fieldByName("pac_id").asString();
}

void AlterarOuFinalizar(QWidget* Janela, const std::string& SQL) {
  std::string r;
  AlterarDB(Janela, 3, gloNomeDB, gloArquivoLog, ChaveDados, SQL, r);
  if (r != "True") FinalizarComMensagem(Janela, r);
}

bool AlterarRegistrando(QWidget* Janela, const std::string& SQL, const char* Operacao) {
  std::string r;
  AlterarDB(Janela, 3, gloNomeDB, gloArquivoLog, ChaveDados, SQL, r);
  if (r != "True") SalvarLog(Operacao, gloArquivoLog, r);
  return r == "True";
}

void AvisarOperador(const std::string& Mensagem) {
  std::string r;
  MostraDialogo(frmZaltorQZ, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, r);
}

bool PerguntarOperador(const std::string& Mensagem, int Icone) {
  std::string r;
  MostraDialogo(frmZaltorQZ, kCaptionAtencao, Mensagem, {bdSim, bdNao}, Icone, r);
  return r == "mrYes";
}
