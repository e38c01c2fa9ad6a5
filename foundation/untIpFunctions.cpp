/*
 * Builds the station's IPv4 table from the interface list that getifaddrs allocates. Each IPv4
 * entry becomes a row holding a sortable number and two texts; the rows are sorted, then flattened
 * into address and mask pairs. Failures leave as exceptions, so a returned list is never empty.
 */
#include "foundation/untIpFunctions.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

const char* const kFunction = "GetIpAddrTable";

std::string dotted(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return text;
}

}  // namespace

std::vector<std::string> ListarEnderecosIP() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    // Copied at once, because building the message strings below may change errno.
    const int error = errno;
    if (error == ENOSYS || error == EAFNOSUPPORT)
      throw EIpHlpError(50, std::string("Function ") + kFunction + " is not supported by the operating system.");
    if (error == EINVAL) throw EIpHlpError(87, std::string("Function ") + kFunction + ". Invalid parameter");
    throw std::system_error(error, std::generic_category(), kFunction);
  }
  struct Row {
    std::uint32_t order;
    std::string address, mask;
  };
  std::vector<Row> rows;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, which must be tested before its family
    // is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    rows.push_back(
        {ntohl(in->sin_addr.s_addr), dotted(i->ifa_addr), i->ifa_netmask ? dotted(i->ifa_netmask) : "0.0.0.0"});
  }
  ::freeifaddrs(list);
  if (rows.empty())
    throw EIpHlpError(232,
                      std::string("Function ") + kFunction + ". No adapter information exists for the local computer.");
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
  std::vector<std::string> lines;
  for (const auto& r : rows) {
    lines.push_back(r.address);
    lines.push_back(r.mask);
  }
  return lines;
}
