#pragma once
// A program standing in for zaltor-sane, for what the SANE test device cannot do: a device that
// is there or not (read once at the helper's start, as SANE looks its devices up once), and a
// page sent as a test writes it, byte for byte, with pauses (frames that do not fit their data,
// more data than a page carries, data that trickles in). Its feeder holds one page. It notes
// each of its starts.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imaging/sane_wire.h"
#include "platform/imaging/scan_frame.h"
#include "platform/imaging/scanner.h"
#include "tests/support/temp_dir.h"

namespace fake_sane {

namespace wire = imaging::sane_wire;

// One message as it goes over the socket: its length, then its bytes.
inline std::string Message(const std::string& bytes) {
  const auto size = static_cast<std::uint32_t>(bytes.size());
  std::string out(sizeof size, '\0');
  std::memcpy(out.data(), &size, sizeof size);
  return out + bytes;
}
inline std::string Data(const std::string& block) { return Message(wire::Writer(wire::kData).Text(block).Bytes()); }
inline std::string Data(std::size_t size, char fill = '\x80') { return Data(std::string(size, fill)); }
inline std::string FrameSize(int bytes) { return Message(wire::Writer(wire::kFrameSize).Int(bytes).Bytes()); }
inline std::string Frame(int format, int bytesPerLine, int pixelsPerLine, int depth) {
  return Message(wire::Writer(wire::kFrame).Int(format).Int(1).Int(bytesPerLine).Int(pixelsPerLine).Int(depth).Bytes());
}
inline std::string PageEnd(imaging::ScanStatus status = imaging::ScanStatus::Good, int dpi = 150) {
  return Message(wire::Writer(wire::kPageEnd).Int(int(status)).Int(dpi).Bytes());
}

// A part of the page: after `pauseMs`, `bytes` is sent, `times` over.
struct Step {
  std::string bytes;
  int times = 1;
  int pauseMs = 0;
};

class FakeSaneHelper {
 public:
  explicit FakeSaneHelper(const TempDir& dir)
      : program_(dir.file("fake-sane-helper")),
        present_(dir.file("device-present")),
        page_(dir.file("page-steps")),
        starts_(dir.file("helper-starts")) {
    writeFileBytes(program_, std::string(kProgram));
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    SetDevicePresent(true);
    SetPage({{Data(8) + Frame(imaging::kFrameGray, 8, 8, 8) + PageEnd()}});
  }

  // The options of a SANE source that starts this program, with the time limits given.
  imaging::SaneOptions Options(const imaging::SaneTimeLimits& limits = {}) const { return {program_, limits}; }
  // Whether the next helper started finds the device "fake:0".
  void SetDevicePresent(bool present) {
    if (present)
      writeFileBytes(present_, "");
    else
      std::filesystem::remove(present_);
  }
  // What every page read sends.
  void SetPage(const std::vector<Step>& steps) {
    std::string file;
    for (const Step& s : steps) {
      const std::uint32_t head[3] = {std::uint32_t(s.pauseMs), std::uint32_t(s.times), std::uint32_t(s.bytes.size())};
      file.append(reinterpret_cast<const char*>(head), sizeof head);
      file += s.bytes;
    }
    writeFileBytes(page_, file);
  }
  // How many helpers were started.
  std::size_t Starts() const { return std::filesystem::exists(starts_) ? readFileBytes(starts_).size() : 0; }

 private:
  static constexpr const char* kProgram = R"(#!/usr/bin/python3
import os, struct, sys, time
here = os.path.dirname(os.path.abspath(sys.argv[0]))
open(os.path.join(here, 'helper-starts'), 'a').write('x')
present = os.path.exists(os.path.join(here, 'device-present'))
def put(b):
    v = memoryview(b)
    while len(v):
        v = v[os.write(3, v):]
def send(b):
    put(struct.pack('=I', len(b)) + b)
def recv():
    h = b''
    while len(h) < 4:
        c = os.read(3, 4 - len(h))
        if not c:
            raise SystemExit(0)
        h += c
    n = struct.unpack('=I', h)[0]
    m = b''
    while len(m) < n:
        c = os.read(3, n - len(m))
        if not c:
            raise SystemExit(0)
        m += c
    return m
def page():
    steps = open(os.path.join(here, 'page-steps'), 'rb').read()
    at = 0
    while at < len(steps):
        pause, times, size = struct.unpack_from('=III', steps, at)
        at += 12
        block = steps[at:at + size]
        at += size
        for _ in range(times):
            if pause:
                time.sleep(pause / 1000.0)
            put(block)
feeder = False
fed = False
try:
    while True:
        m = recv()
        k = m[:1]
        if k == b'L':
            if present:
                name = b'fake:0'
                send(b'L' + struct.pack('=ii', 1, len(name)) + name + struct.pack('=ii', 0, 0))
            else:
                send(b'L' + struct.pack('=i', 0))
        elif k == b'O':
            send(b'O' + struct.pack('=i', 0 if present else 6))
        elif k == b'P':
            send(b'P' + struct.pack('=ii', 1, 0))
        elif k == b'R':
            send(b'R' + m[1:5])
        elif k == b'F':
            feeder = True
            send(b'F' + struct.pack('=ii', 1, 0))
        elif k == b'S' and fed:
            feeder = fed = False
            send(b'e' + struct.pack('=ii', 1, 150))
        elif k == b'S':
            fed = feeder
            page()
        elif k == b'C':
            send(b'C')
except OSError:
    pass
)";

  std::string program_;
  std::string present_;
  std::string page_;
  std::string starts_;
};

}  // namespace fake_sane
