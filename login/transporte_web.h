#pragma once
// The hidden browser's transport over the system's HTTPS client (platform/web).
#include <memory>

#include "login/untAutenticacaoURL.h"

// A transport with its own cookie jar; certificate trust as set with web::setExtraCaFile.
std::unique_ptr<TransporteNavegador> CriarTransporteWeb();
