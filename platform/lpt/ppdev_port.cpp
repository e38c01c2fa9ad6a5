/*
 * Gives access to a parallel port's registers by ioctl calls on its device node. The port must be
 * opened, which also claims it, before status reads or data writes succeed; the destructor
 * releases the claim and closes the node.
 */
#include "platform/lpt/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lpt {

namespace {

std::string falha(const std::string& path, const char* passo) {
  return path + ": " + passo + ": " + std::strerror(errno);
}

}  // namespace

PpdevPort::PpdevPort(std::string devicePath) : path_(std::move(devicePath)) {}

PpdevPort::~PpdevPort() {
  if (fd_ >= 0) {
    ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
  }
}

bool PpdevPort::Open(int mode, std::string* error) {
  if (fd_ >= 0) return true;
  const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = falha(path_, "open");
    return false;
  }
  // Mode 1 asks for the port alone; mode 2 shares it with other drivers of the port.
  if (mode == 1 && ::ioctl(fd, PPEXCL) != 0) {
    *error = falha(path_, "exclusive claim");
    ::close(fd);
    return false;
  }
  // The exclusive request above has to precede the claim, which is what it applies to. On failure
  // the message is built before the close, which could change errno.
  if (::ioctl(fd, PPCLAIM) != 0) {
    *error = falha(path_, "claim");
    ::close(fd);
    return false;
  }
  // Stored only once claimed, so an open port is always a claimed one and the destructor never
  // releases a claim that was not obtained.
  fd_ = fd;
  return true;
}

bool PpdevPort::ReadStatus(uint8_t* status, std::string* error) {
  if (fd_ < 0) {
    *error = path_ + ": port not open";
    return false;
  }
  unsigned char valor = 0;
  if (::ioctl(fd_, PPRSTATUS, &valor) != 0) {
    *error = falha(path_, "read status");
    return false;
  }
  *status = valor;
  return true;
}

bool PpdevPort::WriteData(uint8_t data, std::string* error) {
  if (fd_ < 0) {
    *error = path_ + ": port not open";
    return false;
  }
  unsigned char valor = data;
  if (::ioctl(fd_, PPWDATA, &valor) != 0) {
    *error = falha(path_, "write data");
    return false;
  }
  return true;
}

}  // namespace lpt
