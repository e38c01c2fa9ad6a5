// CryptFile on a 16 MiB file against OpenSSL's own DES-EDE3-CBC over the same bytes, and
// CryptString on short texts.
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/untCriptografia.h"

namespace {

// Times file and text encryption with Google Benchmark, setting the file case beside a plain
// OpenSSL loop. Both file benchmarks take their input from benchFile, which writes it once and
// then hands out the same path, so they read identical bytes. The short-text benchmark runs alone
// first, then RatioReporter gets the two file benchmarks by their registered names.
constexpr std::size_t kFileSize = 16u << 20;

std::filesystem::path benchFile() {
  // The initialiser runs on the first call only, which the benchmarks make before their timing
  // loops, so writing the input is not measured. Leaving the lambda destroys the stream and so
  // flushes the file before it is read.
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "zaltor-bench-cryptfile.bin";
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::string block(1 << 16, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    // 256 blocks of 64 KiB give exactly 16 MiB.
    for (std::size_t done = 0; done < kFileSize; done += block.size()) out << block;
    return p;
  }();
  return path;
}

void BM_CryptFile(benchmark::State& state) {
  const std::string path = benchFile().string();
  std::string result;
  for (auto _ : state) {
    CryptFile(true, path, "", "chave de bancada", result);
    if (result != "True") state.SkipWithError(result.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// The reference: read the same file, run DES-EDE3-CBC over it in bulk and write the result.
void BM_OpenSslDesEde3Cbc(benchmark::State& state) {
  const std::string path = benchFile().string();
  const std::string outPath = path + ".ref";
  unsigned char key[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  unsigned char iv[8] = {};
  std::vector<unsigned char> in(1 << 20), out(1 << 20);
  for (auto _ : state) {
    std::ifstream src(path, std::ios::binary);
    std::ofstream dst(outPath, std::ios::binary | std::ios::trunc);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_des_ede3_cbc(), nullptr, key, iv);
    // Without padding no final call is needed: every full read is 1 MiB, a multiple of the
    // cipher's 8-byte block, so no bytes stay behind in the context.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    while (src.read(reinterpret_cast<char*>(in.data()), static_cast<std::streamsize>(in.size())) || src.gcount() > 0) {
      int len = 0;
      EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(src.gcount()));
      dst.write(reinterpret_cast<const char*>(out.data()), len);
    }
    // The stream's buffer must reach the system before the sync below, which works through a
    // second handle and cannot see bytes still held here.
    dst.flush();
    dst.close();
    // CryptFile syncs its result before renaming it; do the same for a fair comparison.
    if (FILE* f = std::fopen(outPath.c_str(), "rb+")) {
      fflush(f);
      fsync(fileno(f));
      std::fclose(f);
    }
    EVP_CIPHER_CTX_free(ctx);
  }
  std::filesystem::remove(outPath);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_CryptStringShort(benchmark::State& state) {
  const std::string text = "José da Silva";
  for (auto _ : state) benchmark::DoNotOptimize(CryptString(true, text, "chave de bancada"));
}

BENCHMARK(BM_CryptFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslDesEde3Cbc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CryptStringShort)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter, "BM_CryptStringShort");
  reporter.compareInterleaved("BM_CryptFile", "BM_OpenSslDesEde3Cbc", 1.05);
  // Comes after the last run, because benchFile would not write the file a second time.
  std::filesystem::remove(benchFile());
  benchmark::Shutdown();
  return 0;
}
