// archive-service: the archive stand-in as a program, for the demo run and for tests that want it
// in a process of its own.
//
//   archive-service --tls-dir DIR [--port N] [--script FILE] [--record FILE] [--files DIR]
//                   [--data-key PHRASE]
//
// With --data-key the reception service checks each uploaded package (unzip, MD5, the index lines
// deciphered with that key phrase) and answers it, and the status query (code 5) tells whether a
// package arrived; the reply script still answers everything else.
// Protocol numbers start at 1000 and, with --record, go on after the highest number the record
// file holds.
// Makes a fresh test authority and server certificate in DIR at every start (the station trusts
// DIR/ca.pem), listens on 127.0.0.1, prints its address ("https://127.0.0.1:<port>") as the first
// line on standard output and serves until SIGINT or SIGTERM.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/archive-service/archive_service.h"
#include "tools/archive-service/package_reception.h"
#include "tools/archive-service/test_certificates.h"

namespace {

int usage() {
  std::cerr << "usage: archive-service --tls-dir DIR [--port N] [--script FILE] [--record FILE] [--files DIR] "
               "[--data-key PHRASE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tlsDir, scriptFile, dataKey;
  bool checkPackages = false;
  archive_service::ServiceConfig config;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (option == "--tls-dir") {
      tlsDir = value;
    } else if (option == "--port") {
      try {
        config.port = std::stoi(value);
      } catch (const std::exception&) {
        return usage();
      }
    } else if (option == "--script") {
      scriptFile = value;
    } else if (option == "--record") {
      config.recordFile = value;
    } else if (option == "--files") {
      config.filesFolder = value;
    } else if (option == "--data-key") {
      dataKey = value;
      checkPackages = true;
    } else {
      return usage();
    }
  }
  if (tlsDir.empty() || config.port < 0 || config.port > 65535) return usage();

  // Signals are taken by sigwait below; block them before any thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    ::mkdir(tlsDir.c_str(), 0700);
    auto certificates = archive_service::generateTestCertificates(tlsDir, 365);
    config.certificateFile = certificates.certificateFile;
    config.keyFile = certificates.keyFile;
    // Protocol numbers go on from the highest one of the record, so a service started again on
    // the same record never gives a number twice.
    config.firstProtocol = std::max(1000L, archive_service::highestRecordedProtocol(config.recordFile) + 1);
    archive_service::ArchiveService service(config);
    if (!scriptFile.empty()) service.setScript(archive_service::ReplyScript::load(scriptFile));
    archive_service::PackageReception reception({dataKey, ""}, [&service] { return service.takeProtocol(); });
    if (checkPackages) {
      service.addRule(reception.uploadRule());
      service.addRule(reception.statusRule());
    }
    service.start();
    std::cout << service.url() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
  } catch (const std::exception& e) {
    std::cerr << "archive-service: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
