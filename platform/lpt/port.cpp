/*
 * Translates between pin numbers and register bits, and drives the output lines through a backend.
 * Because writes replace the whole data byte, a copy of the last one written supplies the bits
 * that are to stay.
 */
#include "platform/lpt/port.h"

namespace lpt {

bool StatusPinHigh(uint8_t status, int pin) {
  switch (pin) {
    case 15:
      return (status & 0x08) != 0;
    case 13:
      return (status & kStatusSelect) != 0;
    case 12:
      return (status & 0x20) != 0;
    case 10:
      return (status & kStatusAcknowledge) != 0;
    case 11:
      // The port inverts the Busy line: the bit reads set while the pin is low.
      return (status & kStatusBusy) == 0;
    default:
      return false;
  }
}

uint8_t WithDataBit(uint8_t data, int bit, bool on) {
  if (bit < 0 || bit > 7) return data;
  const uint8_t mask = uint8_t(1u << bit);
  return on ? uint8_t(data | mask) : uint8_t(data & ~mask);
}

ParallelPort::ParallelPort(std::unique_ptr<Port> port) : port_(std::move(port)) {}

bool ParallelPort::OpenDriver(int mode, std::string* error) {
  // An open port keeps the mode it was opened with; the mode passed here is then ignored.
  if (port_->IsOpen()) return true;
  return port_->Open(mode, error);
}

bool ParallelPort::ReadPin(int pin, bool* high, std::string* error) {
  uint8_t status = 0;
  if (!port_->ReadStatus(&status, error)) return false;
  *high = StatusPinHigh(status, pin);
  return true;
}

bool ParallelPort::SetDataBit(int bit, bool on, std::string* error) {
  if (bit < 0 || bit > 7) {
    *error = "no such data line";
    return false;
  }
  return SetDataBits(uint8_t(1u << bit), on, error);
}

bool ParallelPort::SetDataBits(uint8_t mask, bool on, std::string* error) {
  // From a copy of 0x05, mask 0x02 switched on writes 0x07. The copy starts at 0, so the first
  // write drives the unmasked lines low.
  const uint8_t novo = on ? uint8_t(data_ | mask) : uint8_t(data_ & ~mask);
  if (!port_->WriteData(novo, error)) return false;
  data_ = novo;
  return true;
}

}  // namespace lpt
