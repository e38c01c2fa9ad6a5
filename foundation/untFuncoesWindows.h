#pragma once
// The few operating-system facilities the rest of the system needs, under the names it calls them
// by: the system's version code and language, environment folders, autostart and internet
// shortcuts (desktop entry files), whether a file is free, the computer name, the version block of
// a program file, and deleting files and folders. None of them logs.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/colaborador.h"

class QWidget;

namespace os {
struct VersionBlock;
}

// The system's version code. The port always answers 9, the code of the newest system the callers
// know, so every branch takes the path of the service-capable systems.
std::uint8_t ObterVersaoWindows();

// The name of the system's default language in that language ("English", "português", ...), at
// most 100 characters. Taken from the system locale setting (/etc/locale.conf or
// /etc/default/locale), else from LANG; the C locale counts as English.
std::string ObterIdiomaSistema();
// The same for a locale name such as "pt_BR.UTF-8".
std::string NomeIdioma(const std::string& Localidade);

// The variable's value; empty when it is not set. TEMP, ALLUSERSPROFILE and PROGRAMFILES fall back
// to their Linux places when unset or empty: TEMP to $XDG_RUNTIME_DIR, else ~/.cache;
// ALLUSERSPROFILE to /var/lib; PROGRAMFILES to /opt.
void LerVariavelAmbiente(const std::string& Nome, std::string& Valor);

// Creates (Criar) or removes the autostart entry of a program for every user of the station: the
// first folder of $XDG_CONFIG_DIRS (else /etc/xdg) + "/autostart/" + the program's file name up to
// its first "." + ".desktop". Creating answers false when the entry already exists (it is left as
// it is) or cannot be written; removing answers true when a file was removed.
bool AtalhoInicializacao(const std::string& Programa, bool Criar);
// The entry's path for a program, as AtalhoInicializacao uses it.
std::string CaminhoAtalhoInicializacao(const std::string& Programa);

// True when the file exists and no process holds it open for writing, this process included (the
// station's own FTP server writes scanner pages). A file its owner may not write becomes writable.
bool ArquivoLivre(const std::string& Arquivo);

// This computer's name, as colaboradores::Computador gives it. Throws std::runtime_error when the
// system gives no name; Nome is then left as it was.
void ObterNomeComputador(std::string& Nome);
// The same name as an answer; throws as ObterNomeComputador does.
std::string NomeComputador();
// The same name, or an empty text when the system gives none.
std::string NomeComputadorOuVazio();

// The computer the station runs on, as far as its name goes.
class Computador {
 public:
  virtual ~Computador() = default;
  // The station's computer name; throws std::runtime_error when there is none.
  virtual std::string Nome() = 0;
};

// The system's answer: the name the settings give a second station on the same machine
// ([estacao] nome, estacao_local.h), else the short host name in upper case, at most 15
// characters.
class ComputadorSistema final : public Computador {
 public:
  std::string Nome() override;
};

namespace colaboradores {
inline Colaborador<::Computador> Computador{"Computador"};
}  // namespace colaboradores

// Appends the version lines of a file's version block to Linhas: the string values present (in
// the order CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
// OriginalFilename, ProductName, ProductVersion, Comments), then "Atributos: ..." when a flag is
// set, "Plataforma (OS): ..." and "Tipo de Arquivo: ...". False when the file has no block;
// otherwise true when Linhas holds any text.
bool LerVersaoArquivo(const std::string& Arquivo, std::vector<std::string>& Linhas);
// The lines of a block, as LerVersaoArquivo appends them.
void LinhasVersao(const os::VersionBlock& Bloco, std::vector<std::string>& Linhas);

// Deletes every file (not folder) whose name matches the mask's last part ("*" and "?", letter
// case ignored, "*.*" is every file) in the mask's folder. False at the first file that cannot be
// deleted; true when all were deleted and when nothing matched.
bool ExcluirArquivos(const std::string& Mascara);

// Writes (Criar) the internet shortcut file Arquivo, a desktop entry of type Link to URL with the
// icon Icone; an existing file is left unchanged. Not Criar: removes the file when it exists.
// Throws std::system_error when the file cannot be written.
void AtalhoInternet(const std::string& Arquivo, const std::string& Icone, const std::string& URL, bool Criar);

// True when the file system of Caminho has at least that many KB free (all its free bytes,
// divided by 1024). False when Caminho cannot be looked at.
bool VerificarEspacoDisco(const std::string& Caminho, std::int64_t TamanhoKB);
// The rule alone.
bool EspacoSuficiente(std::uint64_t BytesLivres, std::int64_t TamanhoKB);

// Deletes the folder with everything in it, silently; symbolic links inside are removed, never
// followed, and a link given as the folder (with or without a final "/") is removed itself. An
// empty path or the root folder is never deleted. Janela is not used.
void ExcluirPasta(QWidget* Janela, const std::string& Pasta);
