// The operating system seam: everything the run needs from the platform.
// One implementation per system: platform-posix.cc, platform-win32.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace javapage::platform {

/// True for a byte that separates the components of a path: '/', and on
/// Windows '\\' as well.
constexpr bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

/// True where the file system takes two names that differ only in ASCII
/// letter case for one name (Windows).
#ifdef _WIN32
inline constexpr bool NAMES_IGNORE_CASE = true;
#else
inline constexpr bool NAMES_IGNORE_CASE = false;
#endif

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
  /// path that does not exist, is a directory, is held by another process
  /// or may not be read; error() then tells why. With `regularOnly` it
  /// also fails, without waiting, for anything but a regular file (a FIFO,
  /// a device, a socket): FAILED_NOT_REGULAR.
  bool Open(const std::string& path, bool regularOnly = false);

  /// Reads up to `capacity` bytes into `buffer`: the count read, 0 at the
  /// end of the file, -1 on a read error (error() tells why), also when an
  /// interrupt (see WatchInterrupts) cuts a wait for data short.
  std::ptrdiff_t Read(char* buffer, std::size_t capacity);

  /// The open file's last modification in seconds since 1970-01-01 00:00
  /// UTC (rounded down); false when the system cannot tell.
  bool ModifiedTime(std::int64_t& seconds) const;

  /// Goes back to the first byte of a file on disk, for a second pass
  /// over it; false for a pipe or a device, which can be read once only.
  bool Rewind();

  void Close();

  /// The reason of the last failed Open or Read, as ErrorText takes it.
  int error() const { return error_; }

 private:
  std::intptr_t handle_ = -1;
  int error_ = 0;
  bool mayWait_ = true;  // a read may wait for data (not a regular file)
};

/// Codes of the failures the system has no code of its own for.
inline constexpr int FAILED_DIRECTORY = -2;    ///< a directory where a file is needed
inline constexpr int FAILED_HELD = -3;         ///< the file is held by another process
inline constexpr int FAILED_NOT_REGULAR = -4;  ///< a FIFO, device or socket where a file is needed

/// The system's text for a failure code (errno or GetLastError, or one of
/// the codes above), without a line end.
std::string ErrorText(int code);

/// The cores this process may run on, at least 1.
unsigned UsableCores();

/// The length of the start of `path` that makes it absolute or ties it to a
/// drive, 0 for a path relative to the current directory: on POSIX systems
/// the leading `/`; on Windows a drive with its separator (`C:\`), a bare
/// drive (`C:`, relative to that drive's current directory), a share
/// (`\\server\share\`) or a leading separator.
std::size_t RootLength(std::string_view path);

/// The current directory as an absolute path, as the system spells it
/// (on Windows with `\` and a drive); empty when it cannot be read.
std::string CurrentDirectory();

/// One entry of a directory listing.
struct DirEntry {
  enum class Kind {
    FILE,       ///< a regular file, or a symbolic link to one
    DIRECTORY,  ///< a directory itself, never a link to one
    OTHER,      ///< anything else: a link to a directory, a broken link, a device
  };
  std::string_view name;  ///< as the directory stores it
  Kind kind;
  bool link = false;  ///< a symbolic link (or a Windows reparse point that stands for a name)
};

/// Calls `visit` with each entry of directory `dir` ("." and ".." left
/// out) until it returns false, in the directory's own order. False, with
/// `error` set, when the directory cannot be listed.
bool VisitDirectory(const std::string& dir, const std::function<bool(const DirEntry&)>& visit,
                    int& error);

/// Makes directory `path` unless it is one already (its parent must
/// exist). False, with `error` set, when that fails or `path` is something
/// else.
bool MakeDirectory(const std::string& path, int& error);

/// True when `path` names a directory (following links).
bool IsDirectory(const std::string& path);

/// What a path names, following links.
enum class PathKind {
  MISSING,    ///< nothing, or it cannot be looked at: the error tells why
  FILE,       ///< a regular file
  DIRECTORY,  ///< a directory
  OTHER,      ///< a FIFO, a device, a socket
};

/// What `path` names; for MISSING, `error` tells why.
PathKind KindOf(const std::string& path, int& error);

/// The absolute path of what `path` names, with every link on the way
/// resolved and no "." or ".." left, in the system's own spelling; false
/// when it cannot be resolved (nothing there, a broken link).
bool RealPath(const std::string& path, std::string& resolved);

/// A file written under a temporary name in the folder of its final name
/// and put in place whole by Commit, replacing what had that name: a reader
/// sees the old file or the new one, never a part. Destroyed or discarded
/// before Commit, it removes its temporary file.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  /// Creates the temporary file for `finalPath`; false on failure.
  bool Create(const std::string& finalPath);

  /// Writes all of `data`; false on failure.
  bool Write(std::string_view data);

  /// Closes the file and renames it over its final name; false on
  /// failure, the temporary file then removed.
  bool Commit();

  /// Closes and removes the temporary file, if any.
  void Discard();

  /// The reason of the last failure, as ErrorText takes it.
  int error() const { return error_; }

 private:
  std::intptr_t handle_ = -1;
  std::string finalPath_;
  std::string tempPath_;
  int error_ = 0;
};

/// Removes the temporary file of every NewFile not yet committed or
/// discarded, and makes every later Create fail: for a run that must end
/// now. Safe from any thread while others write; a Commit in progress
/// completes first, so each final name holds an old or a new file, whole.
void RemoveTemporaryFiles();

/// Removes from folder `folder` the temporary files that NewFile made in
/// runs that are no longer running (their process id names no live
/// process), and those this process left from an earlier life of its id.
/// Files of live runs and of this run's NewFiles in progress stay.
void RemoveStaleTemporaryFiles(const std::string& folder);

/// From now on an interrupt (SIGINT, SIGTERM; Ctrl-C, Ctrl-Break or a
/// console close on Windows) only sets a flag that Interrupted() reads, so
/// the run can remove its temporary files (RemoveTemporaryFiles) and end
/// with EndForInterrupt, even while a worker is blocked. A second
/// interrupt ends the process at once.
void WatchInterrupts();

/// True once an interrupt has arrived since WatchInterrupts.
bool Interrupted();

/// Ends the process as the interrupt would have ended it (by the same
/// signal on POSIX systems; with the Ctrl-C status on Windows).
[[noreturn]] void EndForInterrupt();

/// True when standard error is a terminal that can redraw a status line
/// in place (on POSIX systems: a tty whose TERM is set and not "dumb").
bool ErrIsSmartTerminal();

/// The width of the terminal on standard error, or 0 when unknown.
unsigned ErrTerminalWidth();

/// Reads up to `capacity` bytes of standard input: the count, 0 at the
/// end, -1 on an error (`error` tells which, as ErrorText takes it), also
/// when an interrupt (see WatchInterrupts) cuts a wait for data short.
std::ptrdiff_t ReadIn(char* buffer, std::size_t capacity, int& error);

/// Writes `data` to standard output, all of it, in as few calls as the
/// system allows (one, unless it accepts only part). False on failure.
bool WriteOut(std::string_view data);

/// Writes `data` to standard error; failures are ignored.
void WriteErr(std::string_view data);

}  // namespace javapage::platform
