/*
 * Derives Triple DES key material from a phrase and applies it to single texts, to whole files and
 * to text files line by line. A CipherKey is built from the phrase bytes for each piece of work,
 * so no cipher state is kept between calls. Texts go through CryptStringBytes, which adds or
 * removes the Base64 layer and is shared by CryptString and CryptFileLines. CryptFile instead
 * streams the file through cipherFileInto and FileChainer. Both file operations write a temporary
 * file in the original's folder and rename it over the original as their last step.
 */
#include "foundation/untCriptografia.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/windows1252.h"
#include "platform/os/file_streams.h"

namespace {

using Block = std::array<unsigned char, 8>;

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Key material for one call: the three DES keys and the initial vector. Wiped when it goes.
struct CipherKey {
  std::array<unsigned char, 24> key{};
  Block iv{};

  // The phrase is hashed as the bytes given, so the same phrase in UTF-8 and in Windows-1252 gives
  // different keys once it has an accented letter. The callers that take UTF-8 phrases convert
  // them first.
  explicit CipherKey(std::string_view phraseBytes) {
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(phraseBytes.data()), phraseBytes.size(), digest.data());
    std::memcpy(key.data(), digest.data(), digest.size());  // the last four bytes stay zero
    OPENSSL_cleanse(digest.data(), digest.size());
    const Block zeros{};
    // The initial vector is a block of zeros enciphered with the key just set, so key must be
    // filled before this line: encryptBlock reads it through context().
    iv = encryptBlock(zeros);
  }
  ~CipherKey() {
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(iv.data(), iv.size());
  }
  // Copying is barred so that the destructor wipes the one place that holds the key; users take a
  // CipherKey by reference.
  CipherKey(const CipherKey&) = delete;
  CipherKey& operator=(const CipherKey&) = delete;

  CipherCtx context(const EVP_CIPHER* cipher, bool encrypt, const unsigned char* ivBytes) const {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), ivBytes, encrypt ? 1 : 0) != 1)
      throw std::runtime_error("cipher initialisation failed");
    // Without padding the output is exactly as long as the input. runCipher checks for that, and
    // it is what lets a file keep its size; with padding, deciphering would also hold back the
    // last block.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
  }

  // Enciphers one block on its own, with no chaining and therefore no initial vector. The
  // constructor uses it for iv and FileChainer for the mask of a short tail.
  Block encryptBlock(const Block& in) const {
    auto ctx = context(EVP_des_ede3_ecb(), true, nullptr);
    Block out{};
    int len = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), static_cast<int>(in.size())) != 1)
      throw std::runtime_error("cipher failed");
    return out;
  }
};

// Demands that all n bytes come out at once. In CBC mode this holds only when n is a multiple of
// 8, which FileChainer ensures; CFB-8 accepts any length. in and out may be the same buffer, as in
// CryptStringBytes.
void runCipher(EVP_CIPHER_CTX* ctx, const unsigned char* in, unsigned char* out, std::size_t n) {
  int len = 0;
  if (EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(n)) != 1 || static_cast<std::size_t>(len) != n)
    throw std::runtime_error("cipher failed");
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;  // the decoder never rejects input
}

// Streams a file through the block-chaining cipher: full blocks in bulk, the final partial
// block (if any) XORed with the encryption of the last chaining value.
class FileChainer {
 public:
  // Bulk data and tail start from the same initial vector: ctx_ chains internally, while chain_ is
  // a copy kept for the tail.
  FileChainer(const CipherKey& key, bool encrypt)
      : key_(key), encrypt_(encrypt), ctx_(key.context(EVP_des_ede3_cbc(), encrypt, key.iv.data())), chain_(key.iv) {}

  // Processes len bytes; len is a multiple of 8 except for the last call.
  void process(const unsigned char* in, unsigned char* out, std::size_t len) {
    // With len 21, full is 16 and tail is 5: bytes 0 to 15 go through the cipher, and bytes 16 to
    // 20 are XORed with the first five bytes of pad.
    const std::size_t full = len - len % 8;
    if (full > 0) {
      runCipher(ctx_.get(), in, out, full);
      // The chaining value is always the last ciphertext block.
      std::memcpy(chain_.data(), (encrypt_ ? out : in) + full - 8, 8);
    }
    if (const std::size_t tail = len - full; tail > 0) {
      // The mask is made by enciphering in both directions, because XOR with the same mask undoes
      // itself. chain_ is ciphertext either way, so both directions reach the same mask. A file
      // shorter than 8 bytes uses the initial vector here.
      const Block pad = key_.encryptBlock(chain_);
      for (std::size_t i = 0; i < tail; ++i) out[full + i] = in[full + i] ^ pad[i];
    }
  }

 private:
  // Held by reference, so the CipherKey must outlive the chainer.
  const CipherKey& key_;
  bool encrypt_;
  CipherCtx ctx_;
  Block chain_;
};

// write may accept only part of the data, so the loop moves on by what was taken until nothing is
// left. A call interrupted by a signal is repeated.
bool writeAll(int fd, const unsigned char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Reads up to n bytes, fewer only at the end of the file; -1 on error.
ssize_t readFull(int fd, unsigned char* data, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, data + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// Enciphers src into the open descriptor dst; false on any read, write or cipher failure.
bool cipherFileInto(int src, int dst, const CipherKey& key, bool encrypt) {
  constexpr std::size_t kChunk = 1 << 20;  // a multiple of 8: only the last read may be short
  std::vector<unsigned char> in(kChunk), out(kChunk);
  FileChainer chainer(key, encrypt);
  for (;;) {
    // readFull fills the whole chunk unless the file ends. A plain read could return a short count
    // in mid-file, and process would then treat those bytes as the tail.
    const ssize_t n = readFull(src, in.data(), kChunk);
    if (n < 0) return false;
    if (n == 0) break;
    chainer.process(in.data(), out.data(), static_cast<std::size_t>(n));
    if (!writeAll(dst, out.data(), static_cast<std::size_t>(n))) return false;
    // A short chunk is the end of the file. A file of an exact multiple of the chunk size ends at
    // the n == 0 test instead, as does an empty file, whose result is empty too.
    if (static_cast<std::size_t>(n) < kChunk) break;
  }
  return true;
}

}  // namespace

std::string derivedKey(std::string_view phraseBytes) {
  const CipherKey key(phraseBytes);
  return {reinterpret_cast<const char*>(key.key.data()), key.key.size()};
}

std::string derivedIv(std::string_view phraseBytes) {
  const CipherKey key(phraseBytes);
  return {reinterpret_cast<const char*>(key.iv.data()), key.iv.size()};
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Every started group of three bytes takes four characters: 5 bytes give 4 * (7 / 3) = 8.
  out.reserve(4 * ((bytes.size() + 2) / 3));
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits. The single byte 0x41 gives v = 0x410000, whose first
    // two 6-bit values are 16 and 16, hence "QQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t g = 0; g + 4 <= text.size(); g += 4) {
    unsigned v = 0;
    int chars = 0;
    // chars counts the characters before '=' or the end of the group. n characters give n - 1
    // bytes, so "QQ==" yields one byte, 0x41, and a lone character yields none. Decoding then goes
    // on with the next group.
    for (int k = 0; k < 4 && text[g + k] != '='; ++k, ++chars) v |= base64Value(text[g + k]) << (18 - 6 * k);
    if (chars >= 2) out += static_cast<char>((v >> 16) & 0xFF);
    if (chars >= 3) out += static_cast<char>((v >> 8) & 0xFF);
    if (chars >= 4) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

// Any exception from the cipher becomes an empty result, which the caller cannot tell from the
// result of empty input.
std::string CryptStringBytes(bool encrypt, std::string_view bytes, std::string_view phraseBytes) {
  try {
    const CipherKey key(phraseBytes);
    std::string data = encrypt ? std::string(bytes) : base64Decode(bytes);
    if (!data.empty()) {
      // CFB-8 works byte by byte, so data of any length is transformed in place without a tail
      // rule.
      auto ctx = key.context(EVP_des_ede3_cfb8(), encrypt, key.iv.data());
      auto* p = reinterpret_cast<unsigned char*>(data.data());
      runCipher(ctx.get(), p, p, data.size());
    }
    return encrypt ? base64Encode(data) : data;
  } catch (const std::exception&) {
    return {};
  }
}

std::string CryptString(bool pfType, const std::string& pfString, const std::string& pfFrase) {
  const std::string phrase = utf8ToWindows1252(pfFrase);
  // Only the plain text changes character set. The Base64 side is ASCII, so pfString goes in
  // unconverted when deciphering.
  if (pfType) return CryptStringBytes(true, utf8ToWindows1252(pfString), phrase);
  return windows1252ToUtf8(CryptStringBytes(false, pfString, phrase));
}

void CryptFile(bool Criptografar, const std::string& Arquivo, const std::string& /*DiretorioTemp*/,
               const std::string& Frase, std::string& Resultado) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(Arquivo, ec)) {
    Resultado = "Arquivo informado não existe!";
    return;
  }
  // The result goes to a private file beside the original and is renamed over it at the end, so
  // the file under its own name is always either the whole old content or the whole new one.
  std::string tempName = (fs::path(Arquivo).parent_path() / ".cryptfile.XXXXXX").string();
  if (fs::path(Arquivo).parent_path().empty()) tempName = ".cryptfile.XXXXXX";
  int src = -1, dst = -1;
  bool ok = false;
  try {
    src = ::open(Arquivo.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Only a regular file is processed; a folder or a device ends in the general error message.
    if (src >= 0 && ::fstat(src, &st) == 0 && S_ISREG(st.st_mode)) {
      dst = ::mkostemp(tempName.data(), O_CLOEXEC);
      if (dst >= 0) {
        const CipherKey key(utf8ToWindows1252(Frase));
        // The order matters: the copy takes the original's permissions, receives the content and
        // is flushed to disk before the rename below can give it the original's name.
        ok = ::fchmod(dst, st.st_mode & 07777) == 0 && cipherFileInto(src, dst, key, Criptografar) && ::fsync(dst) == 0;
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (src >= 0) ::close(src);
  // close can report a write error that came late, so its failure also discards the copy.
  if (dst >= 0 && ::close(dst) != 0) ok = false;
  if (!ok) {
    if (dst >= 0) ::unlink(tempName.c_str());
    Resultado = "Erro ao criptografar o arquivo!";
    return;
  }
  if (std::rename(tempName.c_str(), Arquivo.c_str()) != 0 && std::rename(tempName.c_str(), Arquivo.c_str()) != 0) {
    ::unlink(tempName.c_str());
    Resultado = "Não foi possível mover o arquivo!";
    return;
  }
  Resultado = "True";
}

void CryptFileLines(bool Tipo, const std::string& Arquivo, const std::string& Frase) {
  namespace fs = std::filesystem;
  const std::string phrase = utf8ToWindows1252(Frase);
  os::InputFile in(Arquivo);
  if (!in) throw std::ios_base::failure("Não foi possível abrir o arquivo " + Arquivo);
  std::string text;
  std::string line;
  // The body runs at least once, so an empty file becomes a single CR LF. Peeking for the end
  // keeps a final line break from adding an extra empty line: "a\nb\n" gives two lines.
  do {
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each line is a separate call starting from the same initial vector, so a line can be
    // deciphered without the ones before it.
    text += CryptStringBytes(Tipo, line, phrase);
    text += "\r\n";
  } while (in && in.peek() != std::char_traits<char>::eof());
  // Checked before anything is written, so a read error cannot replace the file with a part of its
  // lines.
  if (in.bad()) throw std::ios_base::failure("Erro de leitura em " + Arquivo);
  in.close();

  // As in CryptFile: the new lines go to a private file beside the original, which is renamed
  // over it only when it is complete, so a full disk leaves the old file as it was.
  struct stat st {};
  if (::stat(Arquivo.c_str(), &st) != 0) throw std::ios_base::failure("Não foi possível abrir o arquivo " + Arquivo);
  std::string tempName = (fs::path(Arquivo).parent_path() / ".cryptfile.XXXXXX").string();
  if (fs::path(Arquivo).parent_path().empty()) tempName = ".cryptfile.XXXXXX";
  const int dst = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (dst < 0) throw std::ios_base::failure("Não foi possível gravar o arquivo " + Arquivo);
  bool ok = ::fchmod(dst, st.st_mode & 07777) == 0 &&
            writeAll(dst, reinterpret_cast<const unsigned char*>(text.data()), text.size()) && ::fsync(dst) == 0;
  if (::close(dst) != 0) ok = false;
  if (!ok) {
    ::unlink(tempName.c_str());
    throw std::ios_base::failure("Erro de gravação em " + Arquivo);
  }
  if (std::rename(tempName.c_str(), Arquivo.c_str()) != 0 && std::rename(tempName.c_str(), Arquivo.c_str()) != 0) {
    ::unlink(tempName.c_str());
    throw std::ios_base::failure("Não foi possível mover o arquivo " + Arquivo);
  }
}
