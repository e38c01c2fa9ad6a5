// The messages between the scanner layer and its SANE helper: a page's data block sent straight
// from the helper's memory reads back as the message the writer builds, also when the socket
// takes it in small pieces.
#include "platform/imaging/sane_wire.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace wire = imaging::sane_wire;

namespace {

struct Pair {
  int ends[2] = {-1, -1};
  Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
  ~Pair() {
    for (int fd : ends)
      if (fd >= 0) ::close(fd);
  }
};

std::string Pattern(std::size_t size) {
  std::string block(size, '\0');
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
  return block;
}

}  // namespace

TEST(SaneWire, DataBlocksArriveAsTheWriterLaysThemOutWhateverTheSocketTakesAtOnce) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70000}, std::size_t{8u << 20}}) {
    SCOPED_TRACE(size);
    Pair pair;
    // A small send buffer: a big block goes out in many partial writes.
    const int small = 4096;
    ::setsockopt(pair.ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string block = Pattern(size);
    std::string first, second;
    std::thread reader([&] {
      EXPECT_EQ(wire::Receive(pair.ends[1], first, 5000), wire::Received::Message);
      EXPECT_EQ(wire::Receive(pair.ends[1], second, 5000), wire::Received::Message);
    });
    EXPECT_TRUE(wire::SendData(pair.ends[0], block.data(), block.size()));
    EXPECT_TRUE(wire::Send(pair.ends[0], wire::Writer(wire::kFrame).Int(7).Bytes()));
    reader.join();
    EXPECT_EQ(first, wire::Writer(wire::kData).Text(block).Bytes());
    wire::Reader r(first);
    EXPECT_EQ(r.MessageKind(), wire::kData);
    std::string page = "kept";
    r.AppendText(page);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(page, "kept" + block);
    wire::Reader frame(second);
    EXPECT_EQ(frame.MessageKind(), wire::kFrame);
    EXPECT_EQ(frame.Int(), 7);
  }
}

TEST(SaneWire, ATruncatedBlockIsRefusedAndAGoneReaderFailsTheSend) {
  std::string cut = wire::Writer(wire::kData).Text("abcdef").Bytes();
  cut.pop_back();
  wire::Reader r(cut);
  std::string page;
  r.AppendText(page);
  EXPECT_FALSE(r.Ok());
  EXPECT_TRUE(page.empty());

  Pair pair;
  ::close(pair.ends[1]);
  pair.ends[1] = -1;
  const std::string block = Pattern(1 << 20);
  // No SIGPIPE ends the test: the send answers false.
  EXPECT_FALSE(wire::SendData(pair.ends[0], block.data(), block.size()));
  EXPECT_FALSE(wire::Send(pair.ends[0], wire::Writer(wire::kClose).Bytes()));
}
