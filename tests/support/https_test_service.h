#pragma once
// The archive stand-in for a test: a throw-away certificate authority in a private folder, the
// service on a free loopback port, and the system's HTTPS client told to trust that authority for
// as long as the object lives. Tests that include this link zaltor_archive_service.
#include <memory>
#include <string>

#include "platform/web/web_client.h"
#include "tests/support/temp_dir.h"
#include "tools/archive-service/archive_service.h"
#include "tools/archive-service/test_certificates.h"

class HttpsTestService {
 public:
  // filesFolder: the folder GET /arquivos/<name> serves from (update downloads); empty: none.
  explicit HttpsTestService(const std::string& filesFolder = "")
      : certificates_(archive_service::generateTestCertificates(dir_.path().string())) {
    archive_service::ServiceConfig config;
    config.filesFolder = filesFolder;
    config.certificateFile = certificates_.certificateFile;
    config.keyFile = certificates_.keyFile;
    service_ = std::make_unique<archive_service::ArchiveService>(config);
    service_->start();
    web::setExtraCaFile(certificates_.caFile);
  }
  ~HttpsTestService() {
    service_->stop();
    web::setExtraCaFile("");
  }
  HttpsTestService(const HttpsTestService&) = delete;
  HttpsTestService& operator=(const HttpsTestService&) = delete;

  archive_service::ArchiveService& service() { return *service_; }
  archive_service::ArchiveService* operator->() { return service_.get(); }
  std::string url(const std::string& path) const { return service_->url(path); }
  const archive_service::TestCertificates& certificates() const { return certificates_; }
  // A private folder for the test's own files; removed with the service.
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  archive_service::TestCertificates certificates_;
  std::unique_ptr<archive_service::ArchiveService> service_;
};
