#pragma once
// The system's cipher: Triple DES keyed by the SHA-1 digest of a key phrase. Texts use 8-bit
// cipher feedback and Base64; files use cipher-block chaining with a short-tail rule, so a file
// keeps its size. Stored data depends on these exact bytes.
#include <string>
#include <string_view>

// Key phrases and the work folder, set once at start-up before anything else runs.
inline std::string ChaveBase;
inline std::string ChaveDados;
inline std::string gloDiretorioTemp;

// pfType true: Base64 ciphertext of pfString under pfFrase; false: the deciphered text.
// Texts and phrases are UTF-8 and go through Windows-1252 on the way in and out.
// Never fails: bad input deciphers to meaningless text.
std::string CryptString(bool pfType, const std::string& pfString, const std::string& pfFrase);

// The same on raw bytes, for callers whose text is already Windows-1252 (file lines).
std::string CryptStringBytes(bool encrypt, std::string_view bytes, std::string_view phraseBytes);

// Enciphers (true) or deciphers (false) the file in place; Resultado gets "True" or a message.
void CryptFile(bool Criptografar, const std::string& Arquivo, const std::string& DiretorioTemp,
               const std::string& Frase, std::string& Resultado);

// Replaces every line of the text file by its CryptString result; lines end in CR LF afterwards.
// Throws std::ios_base::failure when the file cannot be read or written; the file is replaced
// whole by a rename, so a failure leaves it as it was.
void CryptFileLines(bool Tipo, const std::string& Arquivo, const std::string& Frase);

// Base64 as the cipher writes it (standard alphabet, padding, no line breaks) and reads it
// (groups of four; a trailing partial group is ignored; '=' ends a group; never rejects input).
std::string base64Encode(std::string_view bytes);
std::string base64Decode(std::string_view text);

// The 24-byte Triple DES key and the 8-byte initial vector a phrase gives.
std::string derivedKey(std::string_view phraseBytes);
std::string derivedIv(std::string_view phraseBytes);
