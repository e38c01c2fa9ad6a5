#pragma once
// A parallel port for tests: the test sets the input pins (or the raw status byte), every data
// write is recorded, and opening can be made to fail per mode.
#include <set>
#include <vector>

#include "platform/lpt/port.h"

namespace lpt {

struct FakePortState {
  // Status byte as the port presents it. The default: box attached (pin 13 low), no button
  // pressed (pin 10 high, pin 11 high).
  uint8_t status = kStatusAcknowledge;
  std::set<int> failingModes;  // opening in these modes fails
  bool readFails = false;
  bool writeFails = false;
  bool open = false;
  std::vector<int> openModes;   // every mode tried, in order
  std::vector<uint8_t> writes;  // every data byte written, in order

  // Sets the electrical level of input pin 10, 11 or 13 (pin 11 through the port's inversion).
  void SetPin(int pin, bool high);
};

// The backend; the state stays with the test, so it outlives the port component.
class FakePort : public Port {
 public:
  explicit FakePort(FakePortState* state) : state_(state) {}
  bool Open(int mode, std::string* error) override;
  bool IsOpen() const override { return state_->open; }
  bool ReadStatus(uint8_t* status, std::string* error) override;
  bool WriteData(uint8_t data, std::string* error) override;

 private:
  FakePortState* state_;
};

}  // namespace lpt
