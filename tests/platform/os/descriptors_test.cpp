// The program's descriptors stay its own: the programs it starts get their standard input, output
// and error and nothing else, whoever opened the rest and however; the file streams it reads and
// writes with are closed at a program's start; and the product's sources open no descriptor
// without close-on-exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/file_streams.h"
#include "platform/os/subprocess.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool closedOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// The descriptor of this process open on that file, or -1.
int descriptorOn(const fs::path& file) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target == fs::canonical(file)) return std::stoi(e.path().filename().string());
  }
  return -1;
}

// A shell line that says whether descriptor fd reached the shell.
std::string reports(int fd) {
  return "if [ -e /proc/self/fd/" + std::to_string(fd) + " ]; then echo kept; else echo closed; fi";
}

TEST(Descriptors, AStartedProgramKeepsNoneOfThisProgramsDescriptors) {
  TempDir dir;
  // As a library would open it: no close-on-exec.
  const int leaky = ::open(dir.file("aberto").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(leaky, 3);
  ASSERT_FALSE(closedOnExec(leaky));

  const auto r = os::runCommand({"sh", "-c", reports(leaky)}, 10s);
  EXPECT_EQ(r.output, "closed\n");

  ASSERT_TRUE(os::startDetached({"sh", "-c",
                                 reports(leaky) + " > '" + dir.file("detached") + ".tmp'; mv '" + dir.file("detached") +
                                     ".tmp' '" + dir.file("detached") + "'"}));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(dir.file("detached")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(readFileBytes(dir.file("detached")), "closed\n");
  ::close(leaky);
}

TEST(Descriptors, FileStreamsReadAndWriteLikeTheStandardOnesAndCloseAtAProgramsStart) {
  TempDir dir;
  {
    os::OutputFile out(dir.file("dados.bin"));
    ASSERT_TRUE(out);
    const int fd = descriptorOn(dir.file("dados.bin"));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(closedOnExec(fd));
    out << "linha 1\r\n" << std::string("\0\xff", 2);
    out.close();
    EXPECT_TRUE(out);
    EXPECT_EQ(descriptorOn(dir.file("dados.bin")), -1);
  }
  EXPECT_EQ(readFileBytes(dir.file("dados.bin")), std::string("linha 1\r\n\0\xff", 11));
  {
    os::OutputFile shorter(dir.file("dados.bin"));  // an existing file is emptied first
    shorter << "x";
  }
  EXPECT_EQ(readFileBytes(dir.file("dados.bin")), "x");

  os::InputFile in(dir.file("dados.bin"));
  ASSERT_TRUE(in);
  const int fd = descriptorOn(dir.file("dados.bin"));
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(closedOnExec(fd));
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(all, "x");

  errno = 0;
  os::InputFile missing(dir.file("nao-existe"));
  EXPECT_FALSE(missing);
  EXPECT_EQ(errno, ENOENT);
  os::OutputFile nowhere(dir.file("nao-existe/arquivo"));
  EXPECT_FALSE(nowhere);
  nowhere.close();
  EXPECT_FALSE(nowhere);
}

// The product's folders (tests, benchmarks and build tools aside).
const char* const kProductFolders[] = {"app",      "contract", "database", "foundation", "images/zlt02.cpp", "login",
                                       "platform", "service",  "shell",    "updater",    "workflow"};

struct Finding {
  std::string where;
  std::string what;
};

// A call that makes a descriptor: the system's calls are written "::name(" in this tree. `flag`
// is what the call's statement must hold; without one the call is never right.
struct Rule {
  std::regex call;
  std::optional<std::regex> flag;
  const char* what;
};

std::regex systemCall(const std::string& names) { return std::regex(R"((^|[^\w:])::()" + names + R"()\s*\()"); }

std::vector<Finding> descriptorsWithoutCloseOnExec(const fs::path& root) {
  const Rule rules[] = {
      {std::regex(R"(std::(i|o)?fstream\b)"), std::nullopt, "a standard file stream (os::InputFile, os::OutputFile)"},
      {std::regex(R"(\bfopen(64)?\s*\()"), std::regex(R"("[rwa]\+?b?\+?e)"), "fopen without \"e\""},
      {systemCall("mkstemps?"), std::nullopt, "mkstemp (mkostemp with O_CLOEXEC)"},
      {systemCall("open|openat|open64|creat"), std::regex("O_CLOEXEC|O_PATH"), "open without O_CLOEXEC"},
      {systemCall("socket|socketpair|accept4"), std::regex("SOCK_CLOEXEC"), "a socket without SOCK_CLOEXEC"},
      {systemCall("accept"), std::nullopt, "accept (accept4 with SOCK_CLOEXEC)"},
      {systemCall("pipe"), std::nullopt, "pipe (pipe2 with O_CLOEXEC)"},
      {systemCall("pipe2"), std::regex("O_CLOEXEC"), "pipe2 without O_CLOEXEC"},
      {systemCall("dup|dup2|dup3"), std::nullopt, "dup (fcntl with F_DUPFD_CLOEXEC)"},
      {systemCall("eventfd|epoll_create1?|inotify_init1?|timerfd_create|signalfd|memfd_create"), std::regex("_CLOEXEC"),
       "a descriptor without close-on-exec"},
  };
  const std::regex constant(R"(constexpr\s+int\s+(\w+)\s*=\s*([^;]*);)");
  std::vector<Finding> found;
  for (const char* folder : kProductFolders) {
    std::vector<fs::path> files;
    if (fs::is_regular_file(root / folder)) {
      files.push_back(root / folder);
    } else {
      for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
        const auto ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".c")) files.push_back(e.path());
      }
    }
    for (const auto& file : files) {
      std::ifstream in(file);
      std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      text = std::regex_replace(text, std::regex(R"(//[^\n]*)"), "");  // comments open nothing
      // Flags given by a named constant of the file count as written at the call.
      std::vector<std::pair<std::string, std::string>> constants;
      for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m)
        constants.emplace_back((*m)[1], (*m)[2]);
      for (const auto& rule : rules) {
        for (std::sregex_iterator m(text.begin(), text.end(), rule.call), end; m != end; ++m) {
          const auto at = static_cast<std::size_t>(m->position());
          const std::size_t stop = text.find(';', at);
          std::string statement = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
          for (const auto& [name, value] : constants)
            if (statement.find(name) != std::string::npos) statement += " " + value;
          if (!rule.flag || !std::regex_search(statement, *rule.flag))
            found.push_back({fs::relative(file, root).string(), std::string(rule.what) + ": " + statement});
        }
      }
    }
  }
  return found;
}

TEST(Descriptors, TheProductOpensNoDescriptorWithoutCloseOnExec) {
  const auto found = descriptorsWithoutCloseOnExec(std::getenv("ZALTOR_SOURCE_DIR"));
  for (const auto& f : found) ADD_FAILURE() << f.where << ": " << f.what;
}

}  // namespace
