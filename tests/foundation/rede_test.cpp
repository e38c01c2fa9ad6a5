// Network answers on loopback: port probes (open, refused, full backlog), names and addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "foundation/untIpFunctions.h"
#include "foundation/untNetworkManeger.h"
#include "tests/support/loopback_names.h"

using Clock = std::chrono::steady_clock;

namespace {

// A TCP socket bound to a free loopback port; listening with the given backlog when asked.
class LoopbackSocket {
 public:
  // A negative backlog leaves the socket bound but not listening. On failure port() stays 0, which
  // the tests check before they use it.
  explicit LoopbackSocket(int backlog = -1) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port was left at zero, so bind picks a free port and getsockname has to read back which
    // one.
    socklen_t size = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    port_ = ntohs(a.sin_port);
    if (backlog >= 0 && ::listen(fd_, backlog) != 0) port_ = 0;
  }
  // The clients stay open until here, because closing them earlier could free room in the queue.
  ~LoopbackSocket() {
    for (int c : clients_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }

  // Connects clients nobody accepts until one no longer completes: the listener's queue is full.
  bool fillBacklog() {
    for (int i = 0; i < 64; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      clients_.push_back(c);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      // A non-blocking connect seldom ends at once; otherwise poll waits up to 200 ms for the
      // socket to become writable. A result of 0 means no answer came, so the queue is full. The
      // 64 tries keep the loop finite.
      if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 200) == 0) return true;
    }
    return false;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

long long millisecondsSince(Clock::time_point begin) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
}

}  // namespace

TEST(TestarPortaTCP, ListeningPortAnswersTrue) {
  LoopbackSocket listener(8);
  ASSERT_NE(listener.port(), 0);
  EXPECT_TRUE(TestarPortaTCP("127.0.0.1", listener.port(), 1000));
}

TEST(TestarPortaTCP, RefusedPortAnswersFalseWithoutWaiting) {
  LoopbackSocket bound;  // bound but not listening: connections are refused
  ASSERT_NE(bound.port(), 0);
  const auto begin = Clock::now();
  EXPECT_FALSE(TestarPortaTCP("127.0.0.1", bound.port(), 5000));
  // Far below the 5000 ms allowed, so the refusal itself ended the probe, not the time limit.
  EXPECT_LT(millisecondsSince(begin), 2000);
}

TEST(TestarPortaTCP, FullBacklogTimesOut) {
  LoopbackSocket listener(0);
  ASSERT_NE(listener.port(), 0);
  ASSERT_TRUE(listener.fillBacklog());
  const auto begin = Clock::now();
  EXPECT_FALSE(TestarPortaTCP("127.0.0.1", listener.port(), 300));
  const auto waited = millisecondsSince(begin);
  // The lower bound leaves 50 ms of slack under the 300 ms limit; the upper one shows that the
  // probe's own limit ended the wait.
  EXPECT_GE(waited, 250);
  EXPECT_LT(waited, 3000);
}

TEST(TestarPortaTCP, NamesAndBadPortsAreNotTried) {
  LoopbackSocket listener(8);
  // The port does listen, so a false answer comes from the name and not from a closed port.
  EXPECT_FALSE(TestarPortaTCP("localhost", listener.port(), 1000));
  EXPECT_FALSE(TestarPortaTCP("", listener.port(), 1000));
  EXPECT_FALSE(TestarPortaTCP("127.0.0.1", 0, 1000));
  // Above 65535; cut to 16 bits it would become 4464, a valid port.
  EXPECT_FALSE(TestarPortaTCP("127.0.0.1", 70000, 1000));
}

TEST(ObterIPHost, NamesAndAddressesResolveFailuresAnswerMinusOne) {
  std::string result;
  if (localhostResolves()) {
    ObterIPHost("localhost", result);
    EXPECT_EQ(result, "127.0.0.1");
  }
  ObterIPHost("127.0.0.1", result);
  EXPECT_EQ(result, "127.0.0.1");
  // result still holds the address from the call before, so "-1" shows that a failure overwrites
  // it.
  ObterIPHost("", result);
  EXPECT_EQ(result, "-1");
}

TEST(ObterDominioIP, DomainIsTheNameAfterItsFirstDot) {
  // Only the first dot counts. A name without one comes back whole, and one ending in its first
  // dot gives an empty domain.
  EXPECT_EQ(DominioDoNome("pc01.corp.example"), "corp.example");
  EXPECT_EQ(DominioDoNome("localhost"), "localhost");
  EXPECT_EQ(DominioDoNome("pc01."), "");
  EXPECT_EQ(DominioDoNome(""), "");

  // Filled beforehand, so the last check proves that a failed lookup empties the result rather
  // than leaving it alone.
  std::string result = "antes";
  if (localhostResolves()) {
    ObterDominioIP("127.0.0.1", result);  // loopback has a name wherever /etc/hosts names it
    EXPECT_FALSE(result.empty());
  }
  ObterDominioIP("nao e endereco", result);
  EXPECT_EQ(result, "");
}

TEST(ListarEnderecosIP, AddressMaskPairsInAddressOrderWithLoopback) {
  const auto lines = ListarEnderecosIP();
  ASSERT_FALSE(lines.empty());
  // Each address is followed by its mask, so an odd count would make the loop read past the end.
  ASSERT_EQ(lines.size() % 2, 0u);
  bool loopback = false;
  uint32_t previous = 0;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    in_addr address{}, mask{};
    ASSERT_EQ(::inet_pton(AF_INET, lines[i].c_str(), &address), 1) << lines[i];
    ASSERT_EQ(::inet_pton(AF_INET, lines[i + 1].c_str(), &mask), 1) << lines[i + 1];
    EXPECT_GE(ntohl(address.s_addr), previous);
    previous = ntohl(address.s_addr);
    loopback = loopback || (lines[i] == "127.0.0.1" && lines[i + 1] == "255.0.0.0");
  }
  EXPECT_TRUE(loopback);
}
