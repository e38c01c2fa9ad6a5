/*
 * Tests a phone number's prefix against listed codes.
 */
#include "workflow/validar_ddd.h"

bool ValidarDDD(const std::string& numero, const std::string& listaDDD) {
  if (listaDDD.empty()) return true;
  const std::string ddd = numero.substr(0, 2);
  // Without this, find would match an empty prefix anywhere.
  if (ddd.empty()) return false;
  return listaDDD.find(ddd) != std::string::npos;
}
