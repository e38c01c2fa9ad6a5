#pragma once
// The login library's identity text. zlt01.so answers it through its export ChaveKervado, and the
// main program compares the answer with this same constant at start-up to recognise its own
// library. Change it only together with both sides (they are built from this one header).
inline constexpr const char* kIdentidadeZlt01 = "Zaltor.zlt01/Kervado:7f3c9a1e-2b64-4d8e-9c05-e1a4b7d2f690";
