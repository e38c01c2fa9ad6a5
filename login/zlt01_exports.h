#pragma once
// The binary interface of the login library zlt01.so, shared by the library and the main program,
// which loads it by absolute path from the program folder and looks the exports up with dlsym.
//
// Texts are wide (wchar_t), null-terminated, like those of every companion library. Every text the
// library answers is heap memory that belongs to the caller, who frees it with the library's
// LiberarMemoria. A null argument counts as empty.
extern "C" {

// Checks an operator's user name and password. Owner is the caller's main window (a QWidget*, or
// null); nothing is shown, so the library does not use it. Domain is par_dominio_ca and URL is
// par_url_ca. The answer is "ok:" + code + "|" + code + "|" on success, any other text a message
// for the operator (empty when neither domain nor URL is given).
typedef wchar_t* (*Zlt01UsuarioValido)(void* Owner, const wchar_t* User, const wchar_t* Password, const wchar_t* Domain,
                                       const wchar_t* URL);
// The library's identity text (zlt01_identity.h).
typedef wchar_t* (*Zlt01ChaveKervado)(void);
// Frees a text the library answered; does nothing for null.
typedef void (*Zlt01LiberarMemoria)(void* memoria);

}  // extern "C"

inline constexpr const char* kArquivoZlt01 = "zlt01.so";
inline constexpr const char* kExportUsuarioValido = "UsuarioValido";
inline constexpr const char* kExportChaveKervado = "ChaveKervado";
inline constexpr const char* kExportLiberarMemoriaZlt01 = "LiberarMemoria";
