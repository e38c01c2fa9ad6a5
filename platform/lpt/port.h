#pragma once
// The parallel port that the button box is wired to: a backend that opens the port device and
// reads and writes its registers (ppdev on a station, a fake in tests), and the port component
// the station holds, which keeps a copy of the data register so that setting one output line
// changes only its own bit.
#include <cstdint>
#include <memory>
#include <string>

namespace lpt {

// Register access of one parallel port.
class Port {
 public:
  virtual ~Port() = default;
  // Opens and claims the port. Mode 1 claims it for this process alone; mode 2 shares it with
  // other users of the port. False with a reason when the port cannot be opened that way.
  virtual bool Open(int mode, std::string* error) = 0;
  virtual bool IsOpen() const = 0;
  // The status register as the port presents it (bit 0x80 is the inverse of pin 11's level).
  virtual bool ReadStatus(uint8_t* status, std::string* error) = 0;
  // Puts a byte on the data lines (pins 2 to 9).
  virtual bool WriteData(uint8_t data, std::string* error) = 0;
};

// Status-register bits of the input pins.
inline constexpr uint8_t kStatusSelect = 0x10;       // pin 13
inline constexpr uint8_t kStatusAcknowledge = 0x40;  // pin 10
inline constexpr uint8_t kStatusBusy = 0x80;         // pin 11, inverted by the port

// The electrical level (true = high) of input pin 10, 11, 12, 13 or 15 for a status byte; false
// for any other pin number.
bool StatusPinHigh(uint8_t status, int pin);

// The data byte with bit `bit` (0 to 7) set to `on` and every other bit kept.
uint8_t WithDataBit(uint8_t data, int bit, bool on);

// The port component: a backend plus the copy of the data register.
class ParallelPort {
 public:
  explicit ParallelPort(std::unique_ptr<Port> port);

  bool Active() const { return port_->IsOpen(); }
  // Opens the backend in the given mode (see Port::Open).
  bool OpenDriver(int mode, std::string* error);
  // The level of an input pin; false with a reason when the status cannot be read.
  bool ReadPin(int pin, bool* high, std::string* error);
  // Sets data bit `bit` to `on` and writes the whole copy; the copy changes only when the write
  // worked.
  bool SetDataBit(int bit, bool on, std::string* error);
  // Sets several data bits at once (one write).
  bool SetDataBits(uint8_t mask, bool on, std::string* error);
  uint8_t DataCopy() const { return data_; }

 private:
  std::unique_ptr<Port> port_;
  uint8_t data_ = 0;
};

}  // namespace lpt
