// The V4L2 camera source where no camera is attached: device folders without video nodes, nodes
// that are no camera, and starting or capturing from them.
#include "platform/imaging/v4l2_webcam.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.h"

namespace {

TEST(WebcamV4l2, PastaSemCamera) {
  TempDir dir;
  imaging::V4l2Webcam webcam(dir.path().string());
  EXPECT_TRUE(webcam.ListCameras().empty());
  std::string erro;
  EXPECT_FALSE(webcam.Start(
      0, [](const QImage&) {}, &erro));
  EXPECT_FALSE(erro.empty());
  webcam.Stop();

  imaging::V4l2Webcam semPasta(dir.file("nao-existe"));
  EXPECT_TRUE(semPasta.ListCameras().empty());
}

TEST(WebcamV4l2, NosQueNaoSaoCamera) {
  TempDir dir;
  writeFileBytes(dir.file("video0"), "not a device");
  ASSERT_EQ(::symlink("/dev/null", dir.file("video1").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("video10").c_str()), 0);
  writeFileBytes(dir.file("videox"), "");
  imaging::V4l2Webcam webcam(dir.path().string());
  EXPECT_TRUE(webcam.ListCameras().empty());
  std::string erro;
  EXPECT_FALSE(webcam.Start(
      0, [](const QImage&) {}, &erro));

  for (const std::string& no : {dir.file("video0"), std::string("/dev/null")}) {
    erro.clear();
    EXPECT_TRUE(imaging::CaptureFrame(no, 200, &erro).isNull());
    EXPECT_NE(erro.find("not a video capture device"), std::string::npos) << erro;
  }
  erro.clear();
  EXPECT_TRUE(imaging::CaptureFrame(dir.file("video7"), 200, &erro).isNull());
  EXPECT_NE(erro.find(dir.file("video7")), std::string::npos) << erro;
}

TEST(WebcamV4l2, SistemaSemCameras) {
  // This machine's kernel has no video devices: the system folder lists none either.
  bool temVideo = false;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev", ec))
    temVideo = temVideo || e.path().filename().string().rfind("video", 0) == 0;
  if (temVideo) GTEST_SKIP() << "video devices present";
  imaging::V4l2Webcam webcam;
  EXPECT_TRUE(webcam.ListCameras().empty());
  std::string erro;
  EXPECT_FALSE(webcam.Start(
      0, [](const QImage&) {}, &erro));
}

}  // namespace
