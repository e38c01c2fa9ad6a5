#pragma once
// The password kept for off-line logins. A station stores, per operator, a salted PBKDF2 hash of
// the password of the first on-line login instead of the password itself: the off-line check only
// has to recognise the password, never to recover it.
//
// Stored form: "pbkdf2-sha256$<iterations>$<salt, Base64>$<hash, Base64>".
#include <string>

// A new hash of Senha with a fresh random salt. Throws std::runtime_error when the system cannot
// give random bytes or the hash cannot be computed.
std::string GerarHashSenhaOffline(const std::string& Senha);

// True when Armazenado is a hash in the stored form and Senha gives the same hash. Anything else
// (empty text, another form, damaged fields) is false. The comparison takes the same time
// wherever the hashes differ.
bool ConferirSenhaOffline(const std::string& Senha, const std::string& Armazenado);
