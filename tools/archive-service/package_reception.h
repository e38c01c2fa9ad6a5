#pragma once
// The reception service's check of an uploaded package, and the status query (code 5) that tells
// whether a package arrived. Install both as reply rules:
//
//   PackageReception reception({.dataKey = "..."});
//   service.addRule(reception.uploadRule());
//   service.addRule(reception.statusRule());
//
// An upload ("recepcao" with a "file" part and no "cod" field) is unzipped and checked: the MD5
// against field "smd5" ("md5erro"), the operator's password when one is set ("errosenha"), the
// four index files (after the images in their fixed order, or, in a mass package, every member in
// name order ignoring case with arquivos.dat last), the lines of data.dat and arquivos.dat deciphered with the
// installation's data key unless "proc_online" is "1", and every image against its arquivos.dat lines ("erroZB" when
// something does not fit). A sound package is answered "recebido@enviook" + protocol + "|" + date
// + "|" + time. A test that wants another answer adds a rule of its own before these.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/archive-service/archive_service.h"

namespace archive_service {

struct ReceptionOptions {
  std::string dataKey;   // the key phrase the station enciphers the index lines with
  std::string password;  // empty: any password is accepted
};

struct ReceivedPackage {
  std::string protocol;
  std::string receivedAt;  // DD/MM/YYYY HH:MM:SS
  std::string fileName;
  std::string md5;
  std::vector<std::string> entries;  // in archive order
  // The index files' lines, deciphered (UTF-8).
  std::vector<std::string> data, accesses, marketing, files;
  int receptions = 1;  // a package sent again (same MD5) is counted, not stored twice
};

class PackageReception {
 public:
  // takeProtocol: where the protocol numbers come from (ArchiveService::takeProtocol); empty:
  // numbers of its own from 1000.
  explicit PackageReception(ReceptionOptions options, std::function<long()> takeProtocol = {});

  ReplyRule uploadRule();
  // "consulta" with cod=5: "ok:" + protocol + "|" + date and time when a package of that usuario,
  // cpfcnpj and tiposervico (data.dat lines 2, 1 and 7) arrived, else "nao recebido".
  ReplyRule statusRule();

  std::vector<ReceivedPackage> packages() const;

  // The check of one upload: the reply body ("recebido@enviook..." or an error word).
  std::string check(const ReceivedRequest& request);

 private:
  ReceptionOptions options_;
  std::function<long()> takeProtocol_;
  mutable std::mutex mutex_;
  std::vector<ReceivedPackage> packages_;
  long nextProtocol_ = 1000;
};

// The MD5 of the bytes as 32 lower-case hex digits.
std::string md5Hex(const std::string& bytes);

// The local date and time as the service writes them: DD/MM/YYYY HH:MM:SS.
std::string localTimeText();

}  // namespace archive_service
