// Choosing a device, a scan mode and a feeder source from what a device offers, and the resolution
// fallback.
#include "platform/imaging/scanner_rules.h"

#include <gtest/gtest.h>

#include "tests/support/imaging/fake_scanner.h"

using namespace imaging;

// The order of the list decides several rows: "TEST:1" stands before "test:10", so "test:1" gives
// index 2 although index 3 matches its letter case too. "test:100" finds nothing, since a device
// name shorter than the wanted one is no match.
TEST(ScannerRules, DeviceByNameRule) {
  const std::vector<std::string> names = {"acme:libusb:001:004", "test:0", "TEST:1", "test:10"};
  struct Case {
    std::string wanted;
    std::optional<size_t> index;
  } cases[] = {
      {"test:1", 2},   // no exact match: the first whose cut name equals ignoring case
      {"test:10", 3},  // exact match
      {"Test", 1},     // a prefix in other letter case: the first such device wins
      {"ACME", 0},
      {"test:2", std::nullopt},
      {"", 0},  // an empty name is a prefix of every name
      {"test:100", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectDevice(names, c.wanted), c.index) << c.wanted;
}

TEST(ScannerRules, ModesByCapability) {
  using Modes = std::vector<std::string>;
  EXPECT_EQ(MatchMode(Modes{"Lineart", "Gray", "Color"}, PixelType::BlackAndWhite), "Lineart");
  // Modes are recognised by names that differ from device to device, so the same list is asked for
  // each of the three kinds and has to give a different entry each time.
  EXPECT_EQ(MatchMode(Modes{"Black & White", "Grayscale", "24bit Color"}, PixelType::BlackAndWhite), "Black & White");
  EXPECT_EQ(MatchMode(Modes{"Black & White", "Grayscale", "24bit Color"}, PixelType::Gray), "Grayscale");
  EXPECT_EQ(MatchMode(Modes{"Black & White", "Grayscale", "24bit Color"}, PixelType::Color), "24bit Color");
  // "Halftone" comes first in the list but is passed over for "Binary".
  EXPECT_EQ(MatchMode(Modes{"Halftone", "Binary", "Gray"}, PixelType::BlackAndWhite), "Binary");
  // A kind the device does not offer gives no mode at all, not the nearest one.
  EXPECT_EQ(MatchMode(Modes{"Gray", "Color"}, PixelType::BlackAndWhite), std::nullopt);
  EXPECT_EQ(MatchMode(Modes{"Gray"}, PixelType::Color), std::nullopt);
}

TEST(ScannerRules, FeederSourceByCapability) {
  using Sources = std::vector<std::string>;
  struct Case {
    Sources sources;
    bool duplex;
    std::optional<std::string> source;
    // Tells what the chosen source does, not what was asked: the second row asks for duplex, gets
    // the plain feeder and expects false.
    bool isDuplex;
  } cases[] = {
      {{"Flatbed", "Automatic Document Feeder"}, false, "Automatic Document Feeder", false},
      {{"Flatbed", "Automatic Document Feeder"}, true, "Automatic Document Feeder", false},
      {{"Flatbed", "ADF Front", "ADF Back", "ADF Duplex"}, true, "ADF Duplex", true},
      {{"Flatbed", "ADF Front", "ADF Back", "ADF Duplex"}, false, "ADF Front", false},
      {{"Flatbed", "ADF", "Duplex"}, true, "Duplex", true},
      {{"Flatbed", "Document Feeder"}, false, "Document Feeder", false},
      {{"Flatbed", "Transparency Adapter"}, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Starts as true so that the rows expecting false, the one without a feeder source included,
    // pass only if the call writes the value.
    bool isDuplex = true;
    EXPECT_EQ(MatchFeederSource(c.sources, c.duplex, &isDuplex), c.source);
    EXPECT_EQ(isDuplex, c.isDuplex);
  }
}

TEST(ScannerRules, ResolutionFallback) {
  struct Case {
    const char* what;
    std::function<int(int)> accept;
    int requested;
    // Every resolution asked of the device, in order. A device capped at 300 answers 300 to 400
    // and to 350, and the steps of 50 end at 300, where answer and request agree.
    std::vector<int> requests;
    int result;
  } cases[] = {
      {"accepts up to 300, asked 400", [](int d) { return std::min(d, 300); }, 400, {400, 350, 300}, 300},
      {"accepts nothing below 310", [](int d) { return std::max(d, 310); }, 300, {300, 250, 200, 150, 100}, 310},
      {"100 not accepted is not lowered", [](int) { return 75; }, 100, {100}, 75},
      {"below 100 not lowered", [](int) { return 75; }, 80, {80}, 75},
      {"accepted at once", [](int d) { return d; }, 600, {600}, 600},
  };
  for (auto& c : cases) {
    // A new state for each row keeps the recorded requests of one row out of the next; the test
    // holds on to it to read them after the call.
    auto state = std::make_shared<FakeScannerState>();
    state->acceptResolution = c.accept;
    FakeScannerSource source(state);
    ScanStatus status;
    auto device = source.Open("Fake Scanner", &status);
    ASSERT_TRUE(device);
    EXPECT_EQ(NegotiateResolution(*device, c.requested), c.result) << c.what;
    // The result alone would not show the steps: the device that answers 310 to everything gives
    // 310 after one request as after five.
    EXPECT_EQ(state->resolutionRequests, c.requests) << c.what;
  }
}

TEST(ScannerRules, BatchKeepsEveryPageBeforeAFailure) {
  struct Case {
    // Counted from 1, with 0 for no failure: failing at page 7 leaves 6 pages, and the failure
    // status beside a 0 has no effect.
    int failAt;
    ScanStatus failure;
    int feeder;
    int refuseAt;  // the page the handler cannot keep (0: none)
    ScanStatus status;
    int pages;
  } cases[] = {
      {0, ScanStatus::Jammed, 10, 0, ScanStatus::Good, 10},
      {7, ScanStatus::Jammed, 10, 0, ScanStatus::Jammed, 6},
      {3, ScanStatus::CoverOpen, 10, 0, ScanStatus::CoverOpen, 2},
      {0, ScanStatus::Jammed, 0, 0, ScanStatus::NoDocuments, 0},
      {0, ScanStatus::Jammed, 10, 4, ScanStatus::Cancelled, 4},
  };
  for (const auto& c : cases) {
    auto state = std::make_shared<FakeScannerState>();
    state->failAtPage = c.failAt;
    state->failure = c.failure;
    state->feederPages = c.feeder;
    FakeScannerSource source(state);
    ScanStatus status;
    auto device = source.Open("Fake Scanner", &status);
    bool duplex;
    ASSERT_TRUE(device->UseFeeder(false, &duplex));
    std::vector<int> seen;
    const BatchResult r = ScanBatch(*device, [&](ScannedPage& p) {
      // The red value of the first pixel serves as the page's number, which the last loop expects
      // to run from 1 without gaps.
      seen.push_back(qRed(p.image.pixel(0, 0)));
      // The current page is already in the list, so a refusal at 4 comes on the fourth page, which
      // still counts; 0 never equals the size and refuses nothing.
      return int(seen.size()) != c.refuseAt;
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_EQ(r.stoppedByHandler, c.refuseAt > 0);
    EXPECT_EQ(state->pagesRead, c.refuseAt > 0 ? c.refuseAt : state->pagesRead) << "no page is read after a refusal";
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the list.
    ASSERT_EQ(int(seen.size()), c.pages);
    for (int i = 0; i < c.pages; ++i) EXPECT_EQ(seen[i], i + 1);
  }
}
