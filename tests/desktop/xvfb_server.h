// A private X server (Xvfb) for the desktop tests, so that their windows
// never appear on a person's own screen. It picks a free display number
// itself and is stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace telvane::test {

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts the server and waits until it takes connections; false with the
  // reason in `error` when it cannot be started.
  bool Start(std::string* error);
  void Stop();
  // ":N", once started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace telvane::test
