// Finding and ending processes by program file, and files held open by other processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "foundation/untFuncoesWindows.h"
#include "foundation/untProcessos.h"
#include "platform/os/proc_table.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A copy of the child program under a file name no other test uses.
std::string copyChild(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  const fs::path target = folder / name;
  fs::copy_file(ZALTOR_TEST_CHILD, target, fs::copy_options::overwrite_existing);
  return target.string();
}

// The pid separates test programs running at the same time and the counter separates calls within
// one, as in zchild_4321_0 and then zself_4321_1. A bare name matches in any folder, so a shared
// name would let one test end another's children.
std::string uniqueName(const char* stem) {
  static std::atomic<int> counter{0};
  return std::string(stem) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// False both for a child that exited by itself and for one still running, whose status is empty.
bool killedBySignal(const std::optional<int>& status) { return status && WIFSIGNALED(*status); }

}  // namespace

TEST(ArquivoLivre, FileHeldForWritingByAnotherProcessIsNotFree) {
  TempDir dir;
  const std::string file = dir.file("pagina.tif");
  writeFileBytes(file, "dados");

  ChildProcess writer({ZALTOR_TEST_CHILD, "hold-write", file});
  // Waits for the child's line, so that the check does not run before the child has had time to
  // open the file.
  ASSERT_EQ(writer.readLine(), "ready");
  EXPECT_FALSE(ArquivoLivre(file));
  EXPECT_TRUE(fs::exists(file));  // the test leaves the name alone

  writer.closeStdin();
  // Waits until the writer has ended, since its descriptor may stay open until then.
  ASSERT_TRUE(writer.waitExit());
  EXPECT_TRUE(ArquivoLivre(file));
}

TEST(ArquivoLivre, ReadersDoNotHoldAFile) {
  TempDir dir;
  const std::string file = dir.file("pagina.tif");
  writeFileBytes(file, "dados");
  ChildProcess reader({ZALTOR_TEST_CHILD, "hold-read", file});
  ASSERT_EQ(reader.readLine(), "ready");
  EXPECT_TRUE(ArquivoLivre(file));
}

// No second process here: a write descriptor of the caller's own makes the file not free, and
// closing it frees the file again.
TEST(ArquivoLivre, ThisProcessWritingCountsToo) {
  TempDir dir;
  const std::string file = dir.file("pagina.tif");
  writeFileBytes(file, "x");
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(ArquivoLivre(file));
  ::close(fd);
  EXPECT_TRUE(ArquivoLivre(file));
}

// A missing path and a folder both count as not free. A read-only file is free, and the call also
// gives it the owner's write bit: mode 0444 goes in and S_IWUSR is set afterwards.
TEST(ArquivoLivre, MissingFileAndReadOnlyFile) {
  TempDir dir;
  EXPECT_FALSE(ArquivoLivre(dir.file("nada.tif")));
  EXPECT_FALSE(ArquivoLivre(dir.path().string()));

  const std::string file = dir.file("somente-leitura.tif");
  writeFileBytes(file, "x");
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(ArquivoLivre(file));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST(Processos, FullPathMatchesOnlyThatFolderBareNameMatchesBoth) {
  TempDir dir;
  const std::string name = uniqueName("zchild");
  const std::string first = copyChild(dir.path() / "a", name);
  const std::string second = copyChild(dir.path() / "b", name);
  ChildProcess a({first, "wait"}), b({second, "wait"});
  ASSERT_EQ(a.readLine(), "ready");
  ASSERT_EQ(b.readLine(), "ready");

  pid_t found = 0;
  ASSERT_TRUE(ProcessoExiste(first, found));
  EXPECT_EQ(found, a.pid());
  // A bare name is matched without regard to letter case, so ZCHILD_4321_0 finds zchild_4321_0.
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(ProcessoExiste(upper, found));
  EXPECT_FALSE(ProcessoExiste((dir.path() / "c" / name).string(), found));
  EXPECT_FALSE(ProcessoExiste((dir.path() / "A" / name).string(), found)) << "a folder in another case is another";

  EXPECT_TRUE(FinalizarProcesso(first));
  EXPECT_TRUE(killedBySignal(a.waitExit()));
  // The status is stored only once waitpid has reaped the child, so an empty result after 200 ms
  // means it is still running.
  EXPECT_FALSE(b.waitExit(std::chrono::milliseconds(200)));  // the same name in another folder lives on
  ASSERT_TRUE(ProcessoExiste(name, found));
  EXPECT_EQ(found, b.pid());

  EXPECT_TRUE(FinalizarProcesso(name));
  // Reaps b before the next lookup, so that the ended child is no longer in the process table.
  EXPECT_TRUE(killedBySignal(b.waitExit()));
  EXPECT_FALSE(ProcessoExiste(name, found));
  EXPECT_FALSE(FinalizarProcesso(name));
  EXPECT_FALSE(FinalizarProcesso(""));
}

// The child that makes the call runs from the same file as the sibling, so its own process matches
// the name too. It must leave by a normal exit with code 0 while the sibling dies by a signal; the
// bystander has another file name and stays.
TEST(Processos, OwnNameEndsTheOtherCopiesThenItselfWithCodeZero) {
  TempDir dir;
  const std::string name = uniqueName("zself");
  const std::string program = copyChild(dir.path(), name);
  const std::string other = copyChild(dir.path() / "outro", uniqueName("zother"));
  ChildProcess sibling({program, "wait"}), bystander({other, "wait"});
  ASSERT_EQ(sibling.readLine(), "ready");
  ASSERT_EQ(bystander.readLine(), "ready");

  ChildProcess ender({program, "end-own-name"});
  const auto status = ender.waitExit();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(killedBySignal(sibling.waitExit()));
  EXPECT_FALSE(bystander.waitExit(std::chrono::milliseconds(200)));
}

// Ending the program ends the copies of this installation only: a process started from the same
// program file (also one whose file an update replaced meanwhile), never a program of the same
// file name in another folder.
TEST(Processos, ProgramEndEndsOnlyThisInstallationsCopies) {
  TempDir dir;
  const std::string name = uniqueName("Zaltor");
  const std::string program = copyChild(dir.path() / "instalacao", name);
  const std::string elsewhere = copyChild(dir.path() / "outra", name);
  ChildProcess sibling({program, "wait"}), other({elsewhere, "wait"});
  ASSERT_EQ(sibling.readLine(), "ready");
  ASSERT_EQ(other.readLine(), "ready");
  // An update puts a new file in the program's place while the sibling runs.
  const std::string novo = copyChild(dir.path() / "instalacao", name + ".novo");
  // The rename swaps the directory entry while the sibling keeps running the old file, whose /proc
  // exe link then ends in " (deleted)". The ender starts from the new file at the same path, so a
  // plain comparison of the two links would miss the sibling.
  fs::rename(novo, program);

  ChildProcess ender({program, "end-program"});
  const auto status = ender.waitExit();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(killedBySignal(sibling.waitExit()));
  EXPECT_FALSE(other.waitExit(std::chrono::milliseconds(200))) << "the same name in another folder lives on";
}

TEST(Processos, UnderTheTestSeamOwnNameThrowsAndEndsNothing) {
  TempDir dir;
  const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
  // A process of this test program's file name, which must survive.
  ChildProcess twin({copyChild(dir.path(), self), "wait"});
  ASSERT_EQ(twin.readLine(), "ready");

  // With the seam in place the request to end arrives as an exception, so the test program lives
  // on to check the exit code and the twin.
  os::ScopedEndThrows seam;
  try {
    FinalizarProcesso(self);
    FAIL() << "FinalizarProcesso returned";
  } catch (const os::ProcessEndRequested& e) {
    EXPECT_EQ(e.exitCode(), 0);
  }
  EXPECT_FALSE(twin.waitExit(std::chrono::milliseconds(200)));
}

TEST(ProcTable, ListsThisProcessWithItsProgram) {
  const auto all = os::listProcesses();
  const auto self = fs::read_symlink("/proc/self/exe").string();
  bool found = false;
  // All three must hold in one entry: pid, full program path and effective user.
  for (const auto& p : all) found = found || (p.pid == ::getpid() && p.executable == self && p.uid == ::geteuid());
  EXPECT_TRUE(found);
}
