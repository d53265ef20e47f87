// Test support: a pseudo-terminal pair whose slave side the terminal
// back-end takes over, so that a test can send the bytes a terminal sends
// and read what the back-end writes.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/terminal.h"

class PseudoTerminal {
 public:
  explicit PseudoTerminal(int columns = 80, int rows = 25) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "cannot open a pseudo-terminal";
      return;
    }
    input_ = fdopen(dup(slave_), "r");
    output_ = fdopen(dup(slave_), "w");
  }
  ~PseudoTerminal() {
    RestoreTerminal();
    if (input_ != nullptr) std::fclose(input_);
    if (output_ != nullptr) std::fclose(output_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Start(const char* type) { return output_ != nullptr && StartTerminalOn(input_, output_, type); }

  // What a terminal sends when keys are typed.
  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the back-end has written since the last call, waiting up to
  // `milliseconds` for more after each piece.
  std::string Drain(int milliseconds = 20) const {
    std::string bytes;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, milliseconds) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }

  // A new size, announced the way the kernel does: SIGWINCH.
  void Resize(int columns, int rows) const {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    raise(SIGWINCH);
  }

  // The terminal goes away: reads on the slave side fail from now on.
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }

  termios Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};
