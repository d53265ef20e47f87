// An open descriptor that closes itself: one owner, moved and never copied.
#pragma once

#include <unistd.h>

#include <utility>

struct FileDescriptor {
  int Fd = -1;

  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : Fd(fd) {}
  // The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
  FileDescriptor(FileDescriptor&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    // Without this test, moving an object onto itself would close its descriptor and leave it at
    // -1.
    if (this != &other) {
      Reset();
      Fd = std::exchange(other.Fd, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(); }

  bool Open() const { return Fd >= 0; }
  void Reset() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }
};
