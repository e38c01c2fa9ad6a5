#pragma once
// Error numbers of the server and its remote sessions, beside the engine's own (engine_error.h).
// A link that breaks after it was made is always the engine's kLostConnection (11276).

namespace engine::server {

inline constexpr int kCannotConnect = 21101;      // no connection could be made (address, port or key)
inline constexpr int kLoginRefused = 21102;       // user name, password or rights refused by the server
inline constexpr int kProtocolError = 21103;      // a peer sent something that is not the protocol
inline constexpr int kServerStartFailed = 21104;  // a listening port could not be opened
inline constexpr int kServerFailure = 21105;      // the server failed a request for a reason of its own
inline constexpr int kNotEncrypted = 21106;       // an unencrypted remote session was asked for
inline constexpr int kRequestTooLarge = 21107;    // a request beyond the server's size or parameter limit
inline constexpr int kServerPortInUse = 21108;    // another program listens on a port the server needs

}  // namespace engine::server
