/*
 * Hands both paths unchanged to zip::extractAll and lets its exceptions through.
 */
#include "foundation/descompactar_zip.h"

#include "platform/zip/zip_archive.h"

void DescompactarZIP(const std::string& Arquivo, const std::string& Pasta) { zip::extractAll(Arquivo, Pasta); }
