// ConsultarDB over 10,000 rows of 6 enciphered text columns (copy into "Memory" and deciphering
// included) against reading the same rows straight from SQLite and deciphering them.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/colaboradores_sistema.h"
#include "foundation/untCriptografia.h"

namespace {

// Fills a temporary database with enciphered text, then times two ways of getting all of it back
// in clear: ConsultarDB through the program's session, and direct SQLite calls followed by
// CryptString. The installers run before prepareDatabase opens the database, and the benchmarks
// depend on the folder and table it leaves behind. The second InicializaDB call precedes the
// removal of that folder.
constexpr int kRows = 10000;
constexpr int kColumns = 6;
// One key for writing the rows and for both readers; a different one on either side would not give
// the original texts back.
const std::string kChave = "chave de bancada";

std::string gFolder;

void prepareDatabase() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zaltor-bench-db-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  // The trailing slash matters: the reference benchmark appends the database's file name directly
  // to this string.
  gFolder = pattern + "/";
  std::string r;
  InicializaDB(nullptr, true, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), "", gFolder, "senha", "BANCADA",
               "zaltor", "senha", "zaltor", "", "sesBancada", "BANCADA", kChave, {}, r);
  if (r != "True") std::abort();
  gloDBSession->execute("zaltor",
                        "CREATE TABLE t (c1 VARCHAR(100), c2 VARCHAR(100), c3 VARCHAR(100), "
                        "c4 VARCHAR(100), c5 VARCHAR(100), c6 VARCHAR(100))");
  // All 10,000 rows go into a single INSERT, so the table is filled by one statement; building it
  // takes 60,000 CryptString calls, none of them timed.
  std::string insert = "INSERT INTO t VALUES ";
  for (int i = 0; i < kRows; ++i) {
    insert += i ? ",(" : "(";
    for (int c = 0; c < kColumns; ++c) {
      if (c) insert += ",";
      insert += "'" + CryptString(true, "Cliente " + std::to_string(i) + " campo " + std::to_string(c), kChave) + "'";
    }
    insert += ")";
  }
  gloDBSession->execute("zaltor", insert);
}

void BM_ConsultarDB(benchmark::State& state) {
  std::string r;
  for (auto _ : state) {
    ConsultarDB(nullptr, "SELECT * FROM t", "", "zaltor", kChave, gloDBQuery1.get(), r);
    // The row count is checked as well as the result text, so a query that succeeds with too few
    // rows does not pass as a fast one.
    if (r != "True" || gloDBQuery1->recordCount() != kRows) state.SkipWithError(r.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference: the same rows read with SQLite's own calls and deciphered field by field.
void BM_RawSqliteAndDecipher(benchmark::State& state) {
  // The connection is opened once, outside the timing; each iteration pays for preparing, stepping
  // and finalizing its statement.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((gFolder + "zaltor.1zt").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    state.SkipWithError("open failed");
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &st, nullptr);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      row.reserve(kColumns);
      for (int c = 0; c < kColumns; ++c) {
        // SQLite owns this text and may release it at the next step, so it is copied into a string
        // at once. The byte count is asked for after the text, as it then describes that same
        // UTF-8 form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        row.push_back(
            CryptString(false, std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, c))), kChave));
      }
      rows.push_back(std::move(row));
    }
    // An unfinalized statement would make sqlite3_close refuse to close the connection.
    sqlite3_finalize(st);
    if (rows.size() != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ConsultarDB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteAndDecipher)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InstalarColaboradoresSistema();
  InstalarPortasServidorDB();
  InstalarManutencaoDB();
  prepareDatabase();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_ConsultarDB", "BM_RawSqliteAndDecipher", 1.1);
  std::string r;
  InicializaDB(nullptr, true, 1, r);
  std::filesystem::remove_all(gFolder);
  benchmark::Shutdown();
  return 0;
}
