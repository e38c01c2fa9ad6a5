#pragma once
// Loads one of the system's companion libraries (zlt01.so, zlt02.so) for a single use and frees it
// again when the object goes out of scope. A library is only ever loaded by absolute path from one
// folder, the program folder unless the caller hands in another, never through the system's search
// path.
//
// Every companion library exports its functions as extern "C". Memory a library hands out (texts,
// pictures) belongs to the caller, who frees it with the library's exported
// `void LiberarMemoria(void*)`. Texts are wide (wchar_t), null-terminated.
#include <optional>
#include <string>

// The folder companion libraries are loaded from: the folder of the running executable.
std::string PastaBibliotecasCompanheiras();

// Name of the free function every companion library exports.
inline constexpr const char* kExportLiberarMemoria = "LiberarMemoria";

class BibliotecaCompanheira {
 public:
  enum class Estado {
    Carregada,
    ArquivoAusente,  // no such file in the folder
    FalhaCarga,      // the file exists but the loader refused it
  };

  // Loads <pasta>/<nomeArquivo>; pasta is the program folder unless another is handed in.
  explicit BibliotecaCompanheira(const std::string& nomeArquivo,
                                 const std::string& pasta = PastaBibliotecasCompanheiras());
  ~BibliotecaCompanheira();
  BibliotecaCompanheira(const BibliotecaCompanheira&) = delete;
  BibliotecaCompanheira& operator=(const BibliotecaCompanheira&) = delete;

  bool carregada() const { return handle_ != nullptr; }
  Estado estado() const { return estado_; }
  const std::string& caminho() const { return caminho_; }
  // Why the library or the last symbol could not be had; empty while all went well.
  const std::string& erro() const { return erro_; }

  // Address of an export, or nullptr when the library is not loaded or lacks it (erro() says which).
  void* simbolo(const char* nome) const;

  template <typename Funcao>
  Funcao* funcao(const char* nome) const {
    return reinterpret_cast<Funcao*>(simbolo(nome));
  }

  // Frees memory the library handed out; does nothing for nullptr.
  void liberar(void* memoria) const;

  // Calls an export without arguments that answers a wide text, and gives the text as UTF-8.
  // Nothing when the library, the export or its free function is missing, or the answer is null.
  std::optional<std::string> textoLargo(const char* nomeExport) const;

 private:
  void* handle_ = nullptr;
  Estado estado_ = Estado::ArquivoAusente;
  std::string caminho_;
  mutable std::string erro_;
};
