#pragma once
// The parallel port through the Linux ppdev driver (/dev/parport0 and the like).
#include <string>

#include "platform/lpt/port.h"

namespace lpt {

class PpdevPort : public Port {
 public:
  explicit PpdevPort(std::string devicePath);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  bool Open(int mode, std::string* error) override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool ReadStatus(uint8_t* status, std::string* error) override;
  bool WriteData(uint8_t data, std::string* error) override;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace lpt
