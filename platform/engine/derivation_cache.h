#pragma once
// Slow derivations from a password (a connection key, a stored password hash), worked out once
// per password in this process. Whoever asks for the same password later, or while it is being
// worked out, gets the same result without deriving it again. A derivation that fails is not
// kept. The passwords are not kept either: the entries are found by a digest of them.
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>

namespace engine {

class DerivationCache {
 public:
  // The result for `password`, from `derive` when there is none yet. Throws what derive throws.
  std::string get(const std::string& password, const std::function<std::string()>& derive);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_future<std::string>> results_;  // by SHA-256 of the password
};

}  // namespace engine
