/*
 * Lets callers with the same password share one derivation: the first leaves a shared future in
 * the map, and the rest wait on it.
 */
#include "platform/engine/derivation_cache.h"

#include <openssl/evp.h>

#include "platform/engine/engine_error.h"

namespace engine {

namespace {

std::string digestOf(const std::string& password) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(password.data(), password.size(), out, &size, EVP_sha256(), nullptr) != 1)
    throw EngineError(kConfigurationError, "Cannot digest a password");
  return std::string(reinterpret_cast<char*>(out), size);
}

}  // namespace

std::string DerivationCache::get(const std::string& password, const std::function<std::string()>& derive) {
  const std::string key = digestOf(password);
  std::promise<std::string> promise;
  std::shared_future<std::string> result;
  bool mine = false;
  {
    std::lock_guard lock(mutex_);
    auto it = results_.find(key);
    if (it == results_.end()) {
      result = promise.get_future().share();
      results_.emplace(key, result);
      mine = true;
    } else {
      result = it->second;
    }
  }
  // The derivation runs without the mutex, so a slow one does not hold up other passwords.
  if (mine) {
    try {
      promise.set_value(derive());
    } catch (...) {
      {
        // The entry goes before the exception is published: those already waiting get the error,
        // while a later call starts afresh.
        std::lock_guard lock(mutex_);
        results_.erase(key);
      }
      promise.set_exception(std::current_exception());
    }
  }
  return result.get();
}

}  // namespace engine
