/*
 * Acts out a parallel port in memory: the test sets the status bits and failures in a shared
 * state, and the port's calls read that state and record into it.
 */
#include "fake_port.h"

namespace lpt {

void FakePortState::SetPin(int pin, bool high) {
  uint8_t bit = 0;
  bool bitSet = high;
  switch (pin) {
    case 10:
      bit = kStatusAcknowledge;
      break;
    case 13:
      bit = kStatusSelect;
      break;
    case 11:
      bit = kStatusBusy;
      // This line is inverted: pin 11 high clears kStatusBusy, low sets it.
      bitSet = !high;
      break;
    default:
      return;
  }
  status = bitSet ? uint8_t(status | bit) : uint8_t(status & ~bit);
}

bool FakePort::Open(int mode, std::string* error) {
  // Recorded before the failure check, so refused modes are listed too.
  state_->openModes.push_back(mode);
  if (state_->failingModes.count(mode)) {
    *error = "port cannot be opened in mode " + std::to_string(mode);
    return false;
  }
  state_->open = true;
  return true;
}

bool FakePort::ReadStatus(uint8_t* status, std::string* error) {
  if (!state_->open || state_->readFails) {
    *error = "status cannot be read";
    return false;
  }
  *status = state_->status;
  return true;
}

bool FakePort::WriteData(uint8_t data, std::string* error) {
  if (!state_->open || state_->writeFails) {
    *error = "data cannot be written";
    return false;
  }
  state_->writes.push_back(data);
  return true;
}

}  // namespace lpt
