#pragma once
// The updater "Atualiza": installs a new program or rules version that the main program found.
// The main program starts it with one argument (four enciphered fields: size in KB, version,
// download location, and on a client station the marker followed by the scan server's host) and
// ends. A client station copies the archive from its scan server's database; a server or
// stand-alone station downloads it over HTTPS and publishes it in its own database for its
// clients. The archive is then unpacked over the installation folder and the program, or the
// watchdog service, started again. Every failure shows its message and ends the updater without
// restarting anything.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The updater's one form: never shown, the owner of its dialogs and of the progress window.
class TfrmAtualiza : public QWidget {
 public:
  TfrmAtualiza();
};

// The four fields of the argument, deciphered.
struct ArgumentosAtualizacao {
  std::string Tamanho;        // archive size in KB, as sent
  std::string Versao;         // the new version number
  std::string Local;          // the download location
  std::string CampoServidor;  // empty, or the marker and the scan server's host
};

// Splits the argument at its first three "|" (each piece trimmed) and deciphers each field under
// Chave.
ArgumentosAtualizacao LerParametrosAtualizacao(const std::string& Argumento, const std::string& Chave);

// The marker of a client station's fourth field.
inline const std::string MarcaServidor = "§:";
// True (and Host set) when the field, upper-cased, holds the marker; the host follows it.
bool ModoCliente(const std::string& CampoServidor, std::string& Host);

// The size in KB; 0 when the text is not a whole number.
std::int64_t TamanhoKB(const std::string& Tamanho);

// The version field may go into a file name and a statement: decimal digits only.
bool VersaoValida(const std::string& Versao);

// The row of tab_atualizacao a location publishes to: 0 for "zaltor.upd", 1 for "regra.upd",
// -1 for any other (installed, not published). Case-sensitive.
int CodigoPacote(const std::string& Local);

// What the progress window shows after Bytes of a TamanhoKB archive: the message, "\r\r",
// "Bytes Transferidos: " and the counts, and the bar (0 to 100; 0 while the size is unknown).
struct ProgressoDownload {
  std::string Texto;
  int Posicao = 0;
};
ProgressoDownload CalcularProgresso(const std::string& Mensagem, std::uint64_t Bytes, std::int64_t TamanhoKB);

// The most bytes a download of an archive announced at TamanhoKB may bring: the announced size and
// as much again, and at least 64 MB more (a client station announces fixed sizes, not its
// archive's; an unknown size is 0).
std::uint64_t LimiteDownload(std::int64_t TamanhoKB);

// The download's progress text: "Fazendo download de "url", para "file". Aguarde...".
std::string MensagemDownload(const std::string& Endereco, const std::string& Arquivo);

// What a test changes about a run; the defaults are the real program's.
struct OpcoesAtualiza {
  // Ends every process of this user started from that program file (the installation's
  // "Zaltor"; a program of that name in another folder lives on).
  std::function<void(const std::string& Programa)> FinalizarPrograma;
  // Seconds without a byte after which a download fails.
  int EsperaDownloadSegundos = 60;
  // Seconds a whole download may take, however its bytes come.
  int PrazoDownloadSegundos = 3600;
  // How many one-second looks the watchdog service gets to stop.
  int EsperaServicoSegundos = 60;
};

// The whole update, as the form's creation runs it. Argumentos: the command line without the
// program. Every path ends the process (FinalizarProgramaProprio: the updater's own file).
[[noreturn]] void ExecutarAtualizacao(TfrmAtualiza* Form, const std::vector<std::string>& Argumentos,
                                      const OpcoesAtualiza& Opcoes = {});

// The program and the updater's own file names.
inline const std::string kProgramaZaltor = "Zaltor";
