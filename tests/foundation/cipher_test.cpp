/*
 * Pins the text and file ciphers to known results, then checks their round trips, boundaries and
 * failures. One phrase, kPhrase, feeds nearly all of it: key and initial vector derive from the
 * phrase alone, so a given input enciphers the same way in every run and can be compared with
 * stored values. The text cipher returns base64, the file cipher rewrites the file in place at the
 * same length, and the line cipher applies the text cipher to each line. CryptFile reports its
 * outcome through a result string, whereas CryptFileLines throws. Disk work happens in a TempDir
 * that belongs to each test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/untCriptografia.h"
#include "tests/support/hex.h"
#include "tests/support/os/renomear_recusado.h"
#include "tests/support/temp_dir.h"

namespace {
const std::string kPhrase = "chave de teste";

// Puts the bytes on disk, ciphers that file in place and reads the same path back. The result is
// checked with EXPECT because the fatal ASSERT macros only compile in functions that return void.
std::string cryptFileBytes(bool encrypt, const TempDir& dir, const std::string& bytes) {
  const std::string path = dir.file("data.bin");
  writeFileBytes(path, bytes);
  std::string result;
  CryptFile(encrypt, path, dir.path().string() + "/", kPhrase, result);
  EXPECT_EQ(result, "True");
  return readFileBytes(path);
}

// The multiplier 131 is odd, so the low byte runs through all 256 values before it repeats: 7,
// 138, 13 and so on. Neighbouring blocks therefore differ, and a block written twice or in the
// wrong place would show.
std::string patternBytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}
}  // namespace

TEST(CipherKey, ReferenceKeyAndInitialVector) {
  // The key is 48 hex digits, 24 bytes: 20 that vary with the phrase and then four zeros. The
  // initial vector is 8 bytes, one cipher block.
  EXPECT_EQ(toHex(derivedKey(kPhrase)), "a403d3d1c01cd5de4ec1fb02df677ba9eb46482600000000");
  EXPECT_EQ(toHex(derivedIv(kPhrase)), "c73b49c35a236c12");
}

TEST(CipherKey, WholePhraseIsHashedAndThirdKeyEndsInZeros) {
  // The two phrases agree in their first 21 characters and differ only in the last one, so a
  // derivation that cut the phrase at 20 would give equal keys.
  const std::string a = "12345678901234567890-a", b = "12345678901234567890-b";
  EXPECT_NE(derivedKey(a), derivedKey(b));
  for (const auto& phrase : {a, b, std::string()})
    EXPECT_EQ(derivedKey(phrase).substr(20), std::string(4, '\0'));
}

TEST(CryptString, ReferenceValues) {
  // A, AB and ANA share a first letter, so their ciphertexts share the first byte, 0x70. The name
  // has 13 characters but 14 bytes in UTF-8, and its base64 holds 13 bytes: the text is enciphered
  // with one byte per character.
  const std::pair<std::string, std::string> cases[] = {
      {"A", "cA=="}, {"AB", "cJI="}, {"ANA", "cJ4c"}, {"José da Silva", "e3TSsf/NXtGthY6YfQ=="}, {"", ""}};
  for (const auto& [plain, cipher] : cases) {
    EXPECT_EQ(CryptString(true, plain, kPhrase), cipher) << plain;
    EXPECT_EQ(CryptString(false, cipher, kPhrase), plain) << cipher;
  }
}

TEST(CryptString, LengthsPaddingAndDeterminism) {
  for (std::size_t n = 1; n <= 10; ++n) {
    const std::string text(n, 'x');
    const std::string c = CryptString(true, text, kPhrase);
    // The cipher adds no padding of its own, so only base64 rounds the length up. With n = 4 the
    // size is 4 * (6 / 3) = 8 and the end is "=="; with n = 5 it is 8 and "="; with n = 6 it is 8
    // and no sign.
    EXPECT_EQ(c.size(), 4 * ((n + 2) / 3));
    EXPECT_EQ(c.ends_with("=="), n % 3 == 1);
    EXPECT_EQ(c.ends_with("="), n % 3 != 0);
    EXPECT_EQ(CryptString(true, text, kPhrase), c);
  }
}

TEST(CryptString, ChangeAtPositionOnlyAffectsLaterBytes) {
  const std::string a = "Rua das Flores, 123", b = "Rua das Flores, 124";
  const std::string ca = base64Decode(CryptString(true, a, kPhrase));
  const std::string cb = base64Decode(CryptString(true, b, kPhrase));
  // Both texts are 19 bytes long and differ only at index 18, so the 18 bytes before it must come
  // out identical.
  EXPECT_EQ(ca.substr(0, 18), cb.substr(0, 18));
  EXPECT_NE(ca[18], cb[18]);
}

TEST(CryptString, RoundTripsAccentsAndEveryByte) {
  EXPECT_EQ(CryptString(false, CryptString(true, "Atenção: não há € aqui", kPhrase), kPhrase),
            "Atenção: não há € aqui");
  // The string starts with a zero byte and is not valid UTF-8, so it goes through the byte
  // variant, and its length must come from size() and not from a terminator.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(CryptStringBytes(false, CryptStringBytes(true, all, "k"), "k"), all);
}

TEST(CryptString, MalformedInputNeverFails) {
  EXPECT_EQ(CryptString(false, "c", kPhrase), "");        // partial group ignored
  EXPECT_EQ(CryptString(false, "cA==xy", kPhrase), "A");  // trailing partial group ignored
  // A wrong phrase gives other text, not an error, since nothing in the ciphertext tells which
  // phrase made it. Only the presence of output is checked.
  EXPECT_EQ(CryptString(false, "cA==", "outra chave").size() > 0, true);
  EXPECT_NO_THROW(CryptString(false, "!!!!@@@@", kPhrase));
}

TEST(CryptFile, ReferenceFile) {
  TempDir dir;
  // Eleven bytes make one full 8-byte block and a tail of three, so this one value pins both
  // rules.
  EXPECT_EQ(toHex(cryptFileBytes(true, dir, "0123456789A")), "1b92dcf82b574c5c85f2a6");
  EXPECT_EQ(cryptFileBytes(false, dir, fromHex("1b92dcf82b574c5c85f2a6")), "0123456789A");
}

TEST(CryptFile, RoundTripKeepsSizeAcrossBlockAndChunkBoundaries) {
  TempDir dir;
  // The sizes sit on and beside the 8-byte block, 8192 bytes and 1 MiB, where a loop that reads in
  // pieces could drop or repeat bytes. Inequality is only asked from 8 bytes up, because an empty
  // file is equal to its own ciphertext.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 8191u, 8192u, 8193u, (1u << 20) - 3, (1u << 20) + 8, (3u << 20) + 5}) {
    const std::string plain = patternBytes(n);
    const std::string enc = cryptFileBytes(true, dir, plain);
    ASSERT_EQ(enc.size(), n);
    if (n >= 8) {
      EXPECT_NE(enc, plain);
    }
    EXPECT_EQ(cryptFileBytes(false, dir, enc), plain) << n;
  }
}

TEST(CryptFile, ShortFileUsesTheTailRuleAlone) {
  // Fewer than 8 bytes: XOR with the encryption of the initial vector, which is the same
  // keystream the text cipher's first byte uses.
  TempDir dir;
  const std::string enc = cryptFileBytes(true, dir, "A");
  EXPECT_EQ(enc, base64Decode("cA=="));
}

TEST(CryptFile, ChunkSizeDoesNotChangeTheBytes) {
  // The first 16 bytes of a long file encipher like a 16-byte file on its own.
  TempDir dir;
  const std::string plain = patternBytes(20000);
  const std::string whole = cryptFileBytes(true, dir, plain);
  // Both cuts, 16 and 8192, are multiples of 8. A cut inside a block would bring the tail rule
  // into the short file and the prefixes need not match.
  EXPECT_EQ(whole.substr(0, 16), cryptFileBytes(true, dir, plain.substr(0, 16)));
  EXPECT_EQ(whole.substr(0, 8192), cryptFileBytes(true, dir, plain.substr(0, 8192)));
}

TEST(CryptFile, Messages) {
  TempDir dir;
  std::string result;
  CryptFile(true, dir.file("missing.bin"), dir.path().string(), kPhrase, result);
  EXPECT_EQ(result, "Arquivo informado não existe!");

  // A folder passes the existence check and fails later, hence the general message. It stays in
  // place and is one of the two entries counted at the end, kept.bin being the other.
  std::filesystem::create_directory(dir.file("folder"));
  CryptFile(true, dir.file("folder"), dir.path().string(), kPhrase, result);
  EXPECT_EQ(result, "Erro ao criptografar o arquivo!");

  const std::string path = dir.file("kept.bin");
  writeFileBytes(path, "conteudo original");
  // The lambda tells the helper whether the call ended in the rename message. The original must
  // survive, so the enciphered bytes may not touch it before the rename succeeds.
  const int tentativas = TentativasComRenomearRecusado([&] {
    CryptFile(true, path, dir.path().string(), kPhrase, result);
    return result == "Não foi possível mover o arquivo!";
  });
  EXPECT_EQ(tentativas, 2);  // tried once more before giving up
  EXPECT_EQ(readFileBytes(path), "conteudo original");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(CryptFile, KeepsTheFileMode) {
  TempDir dir;
  const std::string path = dir.file("mode.bin");
  writeFileBytes(path, "0123456789");
  // The result replaces the file by a rename, so the mode has to be carried over to the new one.
  // 0640 is neither 0644, usual for new files, nor 0600, usual for temporary ones.
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  std::string result;
  CryptFile(true, path, "", kPhrase, result);
  ASSERT_EQ(result, "True");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

TEST(CryptFileLines, EnciphersEachLineAndWritesCrLf) {
  TempDir dir;
  const std::string path = dir.file("lines.txt");
  // The last line has no line end, yet both directions write one after every line, so a round trip
  // returns this content with a final CR LF added. The space after \xE9 also ends the hex escape.
  writeFileBytes(path, "A\r\nAB\nJos\xE9 da Silva");  // Windows-1252 on disk
  CryptFileLines(true, path, kPhrase);
  EXPECT_EQ(readFileBytes(path), "cA==\r\ncJI=\r\ne3TSsf/NXtGthY6YfQ==\r\n");
  CryptFileLines(false, path, kPhrase);
  EXPECT_EQ(readFileBytes(path), "A\r\nAB\r\nJos\xE9 da Silva\r\n");
}

TEST(CryptFileLines, EmptyFileBecomesOneEmptyLineAndMissingFileThrows) {
  TempDir dir;
  const std::string path = dir.file("empty.txt");
  writeFileBytes(path, "");
  CryptFileLines(true, path, kPhrase);
  EXPECT_EQ(readFileBytes(path), "\r\n");
  // There is no result string here, so a caller has to catch the exception to learn of the
  // failure.
  EXPECT_THROW(CryptFileLines(true, dir.file("none.txt"), kPhrase), std::ios_base::failure);
}

TEST(CryptFileLines, AFailedWriteOrRenameLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.file("lines.txt");
  // The plain file is 2 * 202 = 404 bytes. Enciphered, each line takes 4 * 67 = 268 characters
  // plus CR LF, 540 in all, so a limit of 300 lets the first line through and stops the second.
  const std::string original = std::string(200, 'x') + "\r\n" + std::string(200, 'y') + "\r\n";
  writeFileBytes(path, original);
  const auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.path()), {}); };

  // A full disk: no file of this process may grow past 300 bytes, so the enciphered lines
  // (longer than the plain ones) cannot all be written.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. While it is ignored, the write beyond the limit fails
  // with an error that the code under test can report, so this has to come before the limit is
  // lowered.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit goes down. An unprivileged process may raise it again up to the hard
  // limit, which makes the restore below possible.
  small.rlim_cur = 300;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(CryptFileLines(true, path, kPhrase), std::ios_base::failure);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(readFileBytes(path), original);
  EXPECT_EQ(entries(), 1);  // no temporary file left behind

  // The final rename fails.
  EXPECT_EQ(TentativasComRenomearRecusado([&] {
              try {
                // The exception is turned into the true or false that the counting helper expects.
                CryptFileLines(true, path, kPhrase);
              } catch (const std::ios_base::failure&) {
                return true;
              }
              return false;
            }),
            2);
  EXPECT_EQ(readFileBytes(path), original);
  EXPECT_EQ(entries(), 1);
}
