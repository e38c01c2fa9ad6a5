// The FTP server's text rules and its folder: names, data addresses, the account check, listing
// lines, partial uploads and moves across file systems.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ftp/connection_room.h"
#include "platform/ftp/ftp_commands.h"
#include "platform/ftp/ftp_folder.h"
#include "tests/support/temp_dir.h"

namespace {

// The port is given in host order and stored in network order. The address must be a valid dotted
// one, otherwise it stays 0.0.0.0.
sockaddr_in ipv4(const char* address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address, &a.sin_addr);
  a.sin_port = htons(port);
  return a;
}

// Lets one comparison check address and port together, with a readable text when it fails.
std::string text(const sockaddr_in& a) {
  char buffer[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &a.sin_addr, buffer, sizeof buffer);
  return std::string(buffer) + ":" + std::to_string(ntohs(a.sin_port));
}

TEST(FtpRules, CommandLineSplitsVerbAndKeepsTheArgumentWhole) {
  const ftp::Command c = ftp::parseCommand("stor nome com espaço.jpg");
  EXPECT_EQ(c.verb, "STOR");
  EXPECT_EQ(c.argument, "nome com espaço.jpg");
  EXPECT_EQ(ftp::parseCommand("Pasv").verb, "PASV");
  EXPECT_EQ(ftp::parseCommand("Pasv").argument, "");
}

TEST(FtpRules, OnlyPlainNamesOfTheFolderAreAccepted) {
  // Dots are refused only when they are the whole name: "a..b" and a leading dot are fine.
  for (const std::string name : {"pagina.jpg", "PAGINA 01.TIF", "a..b", ".oculto", "ação.pdf"})
    EXPECT_TRUE(ftp::isPlainName(name)) << name;
  // Both kinds of slash are refused wherever they stand, and so are control characters. The
  // elements are std::string because "a\0b" needs its length to keep the zero byte.
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../x", "sub/x", "/x", "/", "sub\\x", "..\\x", "x/", ".upload-0123",
                                std::string("a\0b", 3), "a\tb", "a\x7f"})
    EXPECT_FALSE(ftp::isPlainName(name)) << name;
}

TEST(FtpRules, ActiveAddressesAreParsedAndOnlyTheClientsOwnHighPortsAllowed) {
  // The last two numbers are the high and low byte of the port: 195 * 256 + 80 = 50000.
  const auto port = ftp::parsePortArgument("127,0,0,1,195,80");
  ASSERT_TRUE(port);
  EXPECT_EQ(text(*port), "127.0.0.1:50000");
  const auto eprt = ftp::parseEprtArgument("|1|127.0.0.1|50001|");
  ASSERT_TRUE(eprt);
  EXPECT_EQ(text(*eprt), "127.0.0.1:50001");
  // One number too few, one too many, one above 255, letters, a negative one and nothing at all.
  for (const char* bad : {"127,0,0,1,195", "127,0,0,1,195,80,1", "256,0,0,1,1,1", "a,b,c,d,e,f", "127,0,0,1,-1,5", ""})
    EXPECT_FALSE(ftp::parsePortArgument(bad)) << bad;
  // Another address family, a port above 65535, a host name instead of an address, a missing first
  // delimiter and empty fields.
  for (const char* bad : {"|2|::1|5000|", "|1|127.0.0.1|70000|", "|1|localhost|5000|", "1|127.0.0.1|5000|", "||"})
    EXPECT_FALSE(ftp::parseEprtArgument(bad)) << bad;

  const sockaddr_in client = ipv4("192.168.0.20", 40000);
  EXPECT_TRUE(ftp::isAllowedActiveTarget(ipv4("192.168.0.20", 50000), client));
  // 1024 is the lowest port a client may name. The client's own port, 40000 here, plays no part;
  // its address must match.
  EXPECT_TRUE(ftp::isAllowedActiveTarget(ipv4("192.168.0.20", 1024), client));
  EXPECT_FALSE(ftp::isAllowedActiveTarget(ipv4("192.168.0.21", 50000), client));  // a third party
  EXPECT_FALSE(ftp::isAllowedActiveTarget(ipv4("192.168.0.20", 25), client));     // a privileged port
}

TEST(FtpRules, PassiveRepliesCarryAddressAndPort) {
  // The reverse of the PORT form: 50000 / 256 = 195, remainder 80. The extended reply carries the
  // port alone.
  EXPECT_EQ(ftp::passiveReply(ipv4("192.168.10.5", 50000)), "227 Entering Passive Mode (192,168,10,5,195,80).");
  EXPECT_EQ(ftp::extendedPassiveReply(50000), "229 Entering Extended Passive Mode (|||50000|)");
}

TEST(FtpRules, AccountIgnoresTheLetterCaseOfNameAndPassword) {
  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  };
  // Letter case is ignored but length is not: one character less or more than the password is
  // refused.
  for (const Case& c :
       {Case{"zaltor", "S3nha!", true}, Case{"ZALTOR", "S3nha!", true}, Case{"zaltor", "s3nha!", true},
        Case{"ZaLtOr", "S3NHA!", true}, Case{"zaltor", "S3nha", false}, Case{"zaltor", "S3nha!!", false},
        Case{"outro", "S3nha!", false}, Case{"anonymous", "", false}, Case{"", "", false}})
    EXPECT_EQ(ftp::accountMatches(c.user, c.password, "Zaltor", "S3nha!"), c.accepted) << c.user << "/" << c.password;
  // No configured account accepts nobody, not even empty texts.
  EXPECT_FALSE(ftp::accountMatches("", "", "", ""));
  // A matching name is not enough when the configured password is empty.
  EXPECT_FALSE(ftp::accountMatches("zaltor", "", "zaltor", ""));
}

TEST(FtpRules, ListLinesInTheUsualLongForm) {
  // Fixes the time zone so that the expected hours hold on any machine. The setting stays in force
  // for the rest of the test process.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t now = 1797500000;  // 2026-12-17
  // `now` is 09:33 UTC, so an hour earlier reads 08:33.
  EXPECT_EQ(ftp::listLine("p.jpg", false, 1234, now - 3600, now),
            "-rw-r--r-- 1 owner group         1234 Dec 17 08:33 p.jpg");
  // 400 days back falls on 12 November 2025. An entry that old shows its year in place of the
  // time, padded to the same five columns.
  EXPECT_EQ(ftp::listLine("velho", true, 4096, now - 400LL * 86400, now),
            "drwxr-xr-x 1 owner group         4096 Nov 12  2025 velho");
}

TEST(FtpRules, TheCurrentFolderIsOnlyRemembered) {
  EXPECT_EQ(ftp::changedFolder("/", "scans"), "/scans");
  // A closing slash is dropped, so later names can be joined with a single one.
  EXPECT_EQ(ftp::changedFolder("/scans", "dia/"), "/scans/dia");
  EXPECT_EQ(ftp::changedFolder("/scans", "/outra"), "/outra");
  EXPECT_EQ(ftp::parentFolder("/scans/dia"), "/scans");
  EXPECT_EQ(ftp::parentFolder("/scans"), "/");
  // A quote inside the path is doubled, which lets the reader tell it from the closing one.
  EXPECT_EQ(ftp::quotedPath("/a\"b"), "\"/a\"\"b\"");
}

// Names and texts from the network as they may stand in a log line: nothing that ends the line,
// starts a terminal escape or hides the rest; long texts cut without splitting a character.
TEST(FtpRules, NetworkTextInALogLineHasNoControlCharacters) {
  struct Case {
    std::string from;
    std::string shown;
  };
  // Each control character becomes one "?", so CR LF gives two, and the printable rest of an
  // escape sequence stays. The two bytes C2 9B are a single control character and give one "?",
  // while C2 A0 is not a control and passes. That literal is split because "\x9b2" would be read
  // as one longer hex escape.
  for (const Case& c :
       {Case{"pagina 01.jpg", "pagina 01.jpg"}, Case{"ação.pdf", "ação.pdf"}, Case{"a\rFORJADO", "a?FORJADO"},
        Case{"a\r\n[01/01/2030] - X=> y", "a??[01/01/2030] - X=> y"}, Case{"\x1b[2J\x1b]0;t\x07", "?[2J?]0;t?"},
        Case{std::string("a\0b", 3), "a?b"}, Case{"a\x7f", "a?"},
        Case{"csi\xc2\x9b"
             "2J",
             "csi?2J"},
        Case{"nbsp\xc2\xa0", "nbsp\xc2\xa0"}, Case{"\t", "?"}})
    EXPECT_EQ(ftp::logText(c.from), c.shown) << c.from;
  // The limit counts bytes of the text itself; the dots come on top of it.
  EXPECT_EQ(ftp::logText(std::string(200, 'x'), 10), "xxxxxxxxxx...");
  // The "ç" takes bytes 10 and 11, so a cut at 10 would halve it and the text ends after 9 bytes
  // instead.
  EXPECT_EQ(ftp::logText("abcdefghiçz", 10), "abcdefghi...");  // not half of the "ç"
  EXPECT_EQ(ftp::logText("abcdefghijç", 10), "abcdefghij...");
  // Exactly at the limit nothing is cut and no dots are added.
  EXPECT_EQ(ftp::logText("abcdefghij", 10), "abcdefghij");
}

// Who gives way to a newcomer: the rule that keeps a flood from one address from shutting out
// another.
TEST(FtpRoom, AnAddressNeverPushesOutOneThatHoldsFewerConnections) {
  using ftp::Occupant;
  // A fixed moment instead of the present one, so the outcome depends only on the offsets given
  // below.
  const auto t0 = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  const std::string a = "10.0.0.1", b = "10.0.0.2", c = "10.0.0.3", d = "10.0.0.4";
  auto waiting = [&](const std::string& address, int second) {
    return Occupant{address, Occupant::kWaiting, t0 + std::chrono::seconds(second)};
  };
  auto idle = [&](const std::string& address, int second) {
    return Occupant{address, Occupant::kIdle, t0 + std::chrono::seconds(second)};
  };
  std::vector<Occupant> idleA(8, idle(a, 0));
  idleA[5] = idle(a, -5);  // idle the longest
  std::vector<Occupant> busyA(8, Occupant{a, Occupant::kBusy, t0});
  // Seven idle sessions of `a` behind one of `b` that has been idle far longer: eight in all, with
  // the first of `a` at index 1.
  std::vector<Occupant> idleAAndScanner(7, idle(a, 0));
  idleAAndScanner.insert(idleAAndScanner.begin(), idle(b, -100));
  struct Case {
    const char* what;
    std::vector<Occupant> occupants;
    std::string newcomer;
    bool admit;
    // Index into `occupants` of the one that gives way, or nothing.
    std::optional<std::size_t> pushOut;
  };
  // In the third case `b` has waited longest but holds one connection, while `a` holds two, so the
  // older of those, index 1, goes. With equal shares `c` can only replace its own, index 2.
  for (const Case& k : std::vector<Case>{
           {"room left", {waiting(a, 0)}, b, true, std::nullopt},
           {"an address at its own limit of waiting ones gives up its oldest",
            {waiting(a, 2), waiting(b, 0), waiting(a, 1)},
            a,
            true,
            2},
           {"a third address takes the place of the one holding the most, not of the scanner's older one",
            {waiting(b, 0), waiting(a, 1), waiting(a, 2), waiting(c, 3)},
            d,
            true,
            1},
           {"equal shares: the newcomer's own address gives way",
            {waiting(b, 0), waiting(a, 1), waiting(c, 2), waiting(d, 3)},
            c,
            true,
            2},
           {"nothing of its own to give and nobody holds more: refused",
            {waiting(a, 0), waiting(b, 1), waiting(c, 2), waiting(d, 3)},
            "10.0.0.5",
            false,
            std::nullopt},
           {"eight idle sessions of one address: the longest idle gives way to another address", idleA, b, true, 5},
           {"the flood's own idle one goes, never the scanner's", idleAAndScanner, a, true, 1},
           {"sessions in a transfer never give way", busyA, b, false, std::nullopt},
       }) {
    // The cases rest on these limits: 8 connections in all, 4 waiting ones, and 2 waiting ones for
    // a single address.
    const ftp::Room room = ftp::makeRoom(k.occupants, k.newcomer, ftp::RoomLimits{8, 4, 2});
    EXPECT_EQ(room.admit, k.admit) << k.what;
    EXPECT_EQ(room.pushOut, k.pushOut) << k.what;
  }
}

TEST(FtpFolder, AnUploadIsInvisibleUntilCompleteAndVanishesWhenAbandoned) {
  TempDir dir;
  const std::string root = dir.path().string();
  writeFileBytes(dir.file("antigo.jpg"), "antes");
  {
    // The block ends the upload object's life before the folder is looked at again.
    ftp::PartialUpload upload;
    std::string error;
    ASSERT_TRUE(upload.open(root, "novo.jpg", false, error)) << error;
    ASSERT_TRUE(upload.write("metade", 6, error));
    // The new file is already being written, yet only the old one is listed.
    EXPECT_EQ(ftp::completeFiles(root), std::vector<std::string>{"antigo.jpg"});
    ASSERT_TRUE(upload.commit(error)) << error;
  }
  EXPECT_EQ(ftp::completeFiles(root), (std::vector<std::string>{"antigo.jpg", "novo.jpg"}));
  EXPECT_EQ(readFileBytes(dir.file("novo.jpg")), "metade");
  {
    // Opened to append, then destroyed at the end of the block without a commit.
    ftp::PartialUpload append;
    std::string error;
    ASSERT_TRUE(append.open(root, "antigo.jpg", true, error)) << error;
    ASSERT_TRUE(append.write(" e depois", 9, error));
    EXPECT_EQ(readFileBytes(dir.file("antigo.jpg")), "antes");  // untouched until complete
    // Dropped without commit: the partial file goes, the old file stays as it was.
  }
  EXPECT_EQ(readFileBytes(dir.file("antigo.jpg")), "antes");
  // Counts the raw directory entries, because completeFiles would hide a partial file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

  writeFileBytes(dir.file(std::string(ftp::kPartialPrefix) + "resto"), "x");
  std::filesystem::create_directory(dir.file("pasta"));
  std::string error;
  std::vector<std::string> names;
  // The listing shows folders and completeFiles does not; both leave out the partial file.
  for (const ftp::Entry& e : ftp::listEntries(root, error)) names.push_back(e.name + (e.folder ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"antigo.jpg", "novo.jpg", "pasta/"}));
  EXPECT_EQ(ftp::completeFiles(root), (std::vector<std::string>{"antigo.jpg", "novo.jpg"}));
  ftp::removePartialUploads(root);
  EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(ftp::kPartialPrefix) + "resto")));
}

TEST(FtpFolder, MovesAcrossFileSystemsByCopyThenUnlink) {
  TempDir dir;
  // A writable array, since mkdtemp puts the final name in place of the X's.
  char pattern[] = "/dev/shm/zaltor-test-XXXXXX";
  struct stat a {
  }, b{};
  // mkdtemp comes last in the chain, so a skipped test leaves no folder behind. Different device
  // numbers mean that a plain rename cannot do the move.
  if (stat(dir.path().c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev || !mkdtemp(pattern))
    GTEST_SKIP() << "no second file system to move to";
  const std::string other = pattern;
  const std::string bytes(200000, 'p');
  writeFileBytes(dir.file("pagina.jpg"), bytes);
  // The target already exists and has to be replaced.
  writeFileBytes(other + "/destino.jpg", "velho");
  std::string error;
  const bool moved = ftp::moveFile(dir.file("pagina.jpg"), other + "/destino.jpg", error);
  // Results are collected and the second folder removed before anything is asserted: a failed
  // ASSERT leaves the test at once, and TempDir looks after the first folder only.
  const std::string copied = moved ? readFileBytes(other + "/destino.jpg") : "";
  const auto left = std::distance(std::filesystem::directory_iterator(other), {});
  std::filesystem::remove_all(other);
  ASSERT_TRUE(moved) << error;
  EXPECT_EQ(copied, bytes);
  EXPECT_EQ(left, 1);  // no partial copy left beside it
  EXPECT_FALSE(std::filesystem::exists(dir.file("pagina.jpg")));

  // Within one file system a missing source is an error, not a silent success.
  EXPECT_FALSE(ftp::moveFile(dir.file("nada.jpg"), dir.file("x.jpg"), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
