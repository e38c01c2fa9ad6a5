#pragma once
// The rules tree: the wizard's screens, the groups on each screen, the options of each group, the
// documents an option asks for and the actions of options and groups, read from the rule tables
// once per initialisation. Every wizard routine walks it by index. After loading it only changes
// the two option flags Visivel and Selecionada.
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace engine {
class Query;
}

// True when Indice is a position of Lista (a screen, group or option number of the tree).
template <class Lista>
bool IndiceValido(int Indice, const Lista& L) {
  return Indice >= 0 && Indice < static_cast<int>(L.size());
}

// Scan settings of a document for the option that asks for it.
struct TProDocumento {
  int ResolucaoDpi = 0;
  int Tipo = 0;  // pixel type of the scan
  std::string Extensao;
  int QualidadeJpeg = 0;
  int Compressao = 0;
  bool Obrigatorio = false;
  int Acao = 0;  // 0 adds the document to the list, 1 removes it
  int Sensibilidade = 0;
  int IntensidadeR = 0;
  int IntensidadeG = 0;
  int IntensidadeB = 0;
};

struct TDocumento {
  int Codigo = 0;  // 1 is the customer photo
  std::string Titulo;
  int MaximoPagina = 0;
  TProDocumento Pro;
};

struct TProAcao {
  int TelaDestino = 0;  // screen code to move to; the contract kind for action 8
  std::string Mensagem;
  int CodigoOpcao = 0;  // option code that actions 2, 3, 4, 6 and 7 act on
};

// An action of an option or of a group; Tela, Grupo and Opcao are the indexes of its owner in
// gloTelas (Opcao 0 for a group action).
struct TAcao {
  int Acao = 0;
  int Tela = 0;
  int Grupo = 0;
  int Opcao = 0;
  TProAcao Pro;
};

struct TOpcao {
  int Codigo = 0;
  std::string Titulo;
  bool Visivel = true;
  bool Selecionada = false;
  std::string TipoOperacao;
  std::string TipoCanal;
  std::string TipoPessoa;
  int QtdMaxAcesso = 0;  // NULL reads as 0
  // Requirements: -1 when the column is NULL, else its value.
  int ExigeAcesso = -1;
  int ExigeCpfCnpj = -1;
  int ExigeCodPromocao = -1;
  std::string TipoMix;
  int ExigeProtocolo = -1;
  int ExigePdvDig = -1;
  int ExigePdvCom = -1;
  int ExigeRG = -1;
  int Etapa = -1;
  int ExigeAcaoMarketing = -1;
  int ExigeAcesso2 = -1;
  std::string LabelCompAcesso;
  std::string LabelCompAcesso2;
  std::vector<TDocumento> Documentos;
  std::vector<TAcao> Acoes;
};

struct TGrupo {
  int Codigo = 0;
  std::string Titulo;
  int Quadrante = 0;
  std::string Tipo;
  std::string TipoConexao;  // "ON", "OFF" or empty
  std::string LabelConsulta;
  int Consulta = 0;
  std::vector<TOpcao> Opcoes;
  std::vector<TAcao> Acoes;
};

// One wizard screen. Its controls belong to the main form's view (VisaoAssistente).
struct TTela {
  int Codigo = 0;
  std::string Titulo;
  std::string Versao;  // "V." + rule version + environment word
  std::vector<std::string> Instrucoes;
  std::string Link;
  std::vector<TGrupo> Grupos;
};

// The tree and the two values read with it.
inline std::vector<TTela> gloTelas;
inline int gloTelaInicial = 0;      // reg_tela_ini: code of the first screen
inline std::string gloVersaoRegra;  // reg_versao, reg_release and reg_build run together

// What the loader needs besides the database: the on-line state decides which connection
// groups load, the environment word ends every screen's version text.
struct ContextoCargaTelas {
  bool InspecaoOnline = false;
  bool Reinicializando = false;  // the connection state changed: the progress text says so
  std::string Ambiente;          // par_ambiente
};

// Loads the rules into gloTelas, gloTelaInicial and gloVersaoRegra with seven queries in all.
// Resultado is "True", "Não existem telas cadastradas." or the failing query's message; on any
// failure the previous tree stays as it was. The open progress window follows the load. A failed
// rule-version query shows its message and ends the program.
void CarregarTelas(QObject* Owner, const std::string& ArquivoLog, const std::string& DatabaseName,
                   std::string& Resultado, const ContextoCargaTelas& Contexto);

// The index in gloTelas of the first screen with that code; -1 when no screen has it.
int LocalizarTela(int Codigo);

// The progress label the loader writes at each step.
std::string RotuloCargaTelas(bool Reinicializando, int Posicao);

// The building step alone: the tree from the six open result sets (screens, groups, options,
// documents, option actions, group actions), filtering the last five by their parent's code.
// AoMontarTela runs before each screen with its index. Throws engine::EngineError.
struct ConsultasTelas {
  engine::Query& Telas;
  engine::Query& Grupos;
  engine::Query& Opcoes;
  engine::Query& Documentos;
  engine::Query& AcoesOpcao;
  engine::Query& AcoesGrupo;
};
std::vector<TTela> MontarTelas(const ConsultasTelas& Consultas, const std::string& Versao, const std::string& Chave,
                               const std::function<void(int indice)>& AoMontarTela = {});

// The queries of the loader, exposed for tests and for the screens that need the same rows.
std::string SqlGruposTelas(bool InspecaoOnline);
extern const char* const kSqlRegraTelas;
extern const char* const kSqlTelas;
extern const char* const kSqlOpcoesTelas;
extern const char* const kSqlDocumentosTelas;
extern const char* const kSqlAcoesOpcao;
extern const char* const kSqlAcoesGrupo;
