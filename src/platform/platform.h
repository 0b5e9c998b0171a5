// The operating system seam: everything the run needs from the platform.
// One implementation per system: platform-posix.cc, platform-win32.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace javapage::platform {

/// Once at start-up: makes a failed write to a closed pipe an error result
/// instead of a fatal signal, and puts standard output into binary mode
/// where the system has a text mode, so each byte is written as given.
void InitProcess();

/// Returns the name under which the directory stores `path`, without its
/// directory part: the entry as typed when it exists, else the single
/// entry of the parent directory that matches with ASCII letter case
/// ignored, else the last component as typed.
std::string StoredName(const std::string& path);

/// The source file, open for reading and held exclusively (no other
/// process may hold it at the same time) until it is closed or destroyed.
class Source {
 public:
  Source() = default;
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  /// Opens an existing file read-only, never creating one. Fails for a
  /// path that does not exist, is a directory, holds `*` or `?`, is held
  /// by another process or may not be read.
  bool Open(const std::string& path);

  /// Reads up to `capacity` bytes into `buffer`: the count read, 0 at the
  /// end of the file, -1 on a read error.
  std::ptrdiff_t Read(char* buffer, std::size_t capacity);

  void Close();

 private:
  std::intptr_t handle_ = -1;
};

/// Writes `data` to standard output, all of it, in as few calls as the
/// system allows (one, unless it accepts only part). False on failure.
bool WriteOut(std::string_view data);

/// Writes `data` to standard error; failures are ignored.
void WriteErr(std::string_view data);

}  // namespace javapage::platform
