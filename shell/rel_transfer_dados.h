#pragma once
// The data side of the transfer report: the operation lists by client, the filter's checks, the
// package query with its computed columns, and the search that fills the report's rows (packages
// with their accesses as stored, enciphered, for the report function to decipher).
#include <QDateTime>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

inline const std::string kCaptionRelTransfer = "Relatório de Transferência";

// The operation list of a client: "Todos" first, then the client's items.
std::vector<std::string> ItensOperacaoRelTransfer(const std::string& cliente);
// The pac_tipo code of an operation item; empty for "Todos" (no condition) and unknown items.
std::string CodigoOperacaoRelTransfer(const std::string& item);
// Clients whose form hides the CNPJ and access rows.
bool LayoutReduzidoRelTransfer(const std::string& cliente);

// "intQuery" and the computer name without the characters a query name may not hold.
std::string NomeQueryRelTransfer(const std::string& computador);

// A date field left empty: blank, or only its separators ("  /  /    " and the like).
bool DataVaziaRelTransfer(const std::string& texto);
// A date field holding blanks between filled positions (the exit check's "incompleto").
bool DataIncompletaRelTransfer(const std::string& texto);
// "DD/MM/YYYY" of a real calendar day into "YYYY-MM-DD"; empty when it does not convert.
std::string DataISORelTransfer(const std::string& texto);

struct FiltroRelTransfer {
  std::string status = "Todos";  // "Todos", "Pendentes", "Enviados"
  std::string operacao = "Todos";
  std::string usuario;
  std::string cpf;      // digits only
  std::string cnpj;     // digits only
  std::string acesso;   // digits only
  std::string dataIni;  // as typed, "DD/MM/YYYY" or an empty form
  std::string dataFim;
};

enum class CampoRelTransfer { Nenhum, Acesso, DataIni, DataFim };

struct ConsultaRelTransfer {
  std::string sql;
  std::string mensagem;  // empty when the filter was accepted
  CampoRelTransfer foco = CampoRelTransfer::Nenhum;
};

// The package query of the filter; idsAcesso are the pac_id values of the typed access number,
// comma-separated (empty: no such condition). Texts go in quoted, so the database layer
// enciphers them like the stored ones; dates go in as year-month-day, which stay plain.
ConsultaRelTransfer MontarConsultaRelTransfer(const FiltroRelTransfer& filtro, const std::string& idsAcesso,
                                              const std::string& captionMsisdn);

struct AcessoRelTransfer {
  std::string acesso;  // as stored (enciphered)
  std::string imei;    // as stored (enciphered), empty when absent
};

struct PacoteRelTransfer {
  std::int64_t id = 0;
  std::string cpfcnpj, rg, usuario, tipo, pdv, md5, arquivos, protocolo, mensagem, versao, adicional, adAcesso, imei;
  QDateTime dataDig, dataEnv;  // dataEnv invalid when the package was not sent
  int tentativas = 0;
  std::int64_t adProtocolo = 0;
  std::vector<AcessoRelTransfer> acessos;
  bool pendente() const { return protocolo == "PENDENTE"; }
};

// The report's variables of category "Parametros".
struct ParametrosRelTransfer {
  std::string servidor, status, dataInicial, dataFinal;
};

struct DadosRelTransfer {
  std::vector<PacoteRelTransfer> pacotes;
  ParametrosRelTransfer parametros;
};

enum class ResultadoBuscaRelTransfer { Listou, SemRegistros, Recusada };

// Runs the search of the filter on the station's database (the scan server's on a client):
// the access look-up, the filter's checks, the package query and the accesses of the packages.
// Every refusal and failure is shown to the operator here; foco names the field to focus.
ResultadoBuscaRelTransfer BuscarRelTransfer(QWidget* owner, const FiltroRelTransfer& filtro, DadosRelTransfer& dados,
                                            CampoRelTransfer& foco);

// The report's function: "CryptString" (any case) with direction, value and an unused phrase
// answers CryptString of the value under ChaveDados; other names answer empty.
std::string fsrRelatorioUserFunction(const std::string& nome, const std::vector<std::string>& parametros);
// A stored value deciphered through that function; an empty value stays empty.
std::string DecifrarRelTransfer(const std::string& armazenado);
