// The operating system seam: everything the run needs from the platform.
// One implementation per system: platform-posix.cc, platform-win32.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/digest.h"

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

/// Once at start-up, before anything else is opened: opens each standard
/// stream (0 to 2) that is closed on the null device, so no file the run
/// opens takes its number; makes a failed write to a closed pipe an error
/// result instead of a fatal signal; puts standard output into binary mode
/// where the system has a text mode, so each byte is written as given.
void InitProcess();

/// True when standard input was closed when the process started (it
/// reads as empty since InitProcess).
bool InWasClosed();

/// The descriptors this process may hold open at once, or 0 for no limit
/// worth counting.
unsigned DescriptorLimit();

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
inline constexpr int FAILED_NOT_FOUND = -5;    ///< no such file (the system's own text)
/// A link (on Windows also a junction or another reparse point) stands
/// where a folder or a file of a tree goes: nothing is written through it.
inline constexpr int FAILED_LINK = -6;

/// How a message names what stands in the way for FAILED_LINK.
#ifdef _WIN32
inline constexpr std::string_view LINK_IN_THE_WAY = "is a link or junction";
#else
inline constexpr std::string_view LINK_IN_THE_WAY = "is a symbolic link";
#endif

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

/// A folder of a published tree, opened from the tree's own folder (the
/// root, which may itself be a link: the user named it) one component at a
/// time, none of them a link: what is made in it lands in that folder even
/// when a link takes a folder's place while the run goes. On POSIX systems
/// it holds the folder's descriptor (openat with O_NOFOLLOW on each
/// component); on Windows it holds every component open, checked for
/// reparse points and shared for reading and writing only, so none can be
/// renamed or replaced while it is open.
class TreeFolder {
 public:
  TreeFolder() = default;
  ~TreeFolder();
  TreeFolder(const TreeFolder&) = delete;
  TreeFolder& operator=(const TreeFolder&) = delete;

  /// Opens folder `relative` ('/'-separated, empty for the root itself)
  /// below `root`; with `make`, each missing component is made. False on
  /// failure: error() tells why (FAILED_LINK for a link) and failedPath()
  /// names the component.
  bool Open(const std::string& root, std::string_view relative, bool make);

  /// Opens folder `relative` below the open folder `from` (the root or any
  /// folder below it) without opening `from` or anything above it again:
  /// a walk down a deep tree costs one open a folder.
  bool Open(const TreeFolder& from, std::string_view relative, bool make);

  void Close();

  /// The folder as messages name it, ending in a separator unless empty
  /// (the current directory as root).
  const std::string& path() const { return path_; }
  /// The last Open made the folder itself (not only folders above it).
  bool made() const { return made_; }
  int error() const { return error_; }
  const std::string& failedPath() const { return failedPath_; }
  /// The system's handle of the folder, for the seam's own calls.
  std::intptr_t handle() const { return handle_; }

 private:
  // Opens `relative` below the folder held now (handle_ and path_).
  bool OpenBelow(std::string_view relative, bool make);

#ifdef _WIN32
  struct Held;                        // a component held open, and the one above it held as long
  std::shared_ptr<const Held> held_;  // the folder itself; empty at the root
#endif
  std::intptr_t handle_ = -1;
  std::string root_;  // as Open was given it
  std::string path_;
  std::string failedPath_;
  int error_ = 0;
  bool made_ = false;
};

/// What stands at a name in a folder, a link not followed.
enum class EntryKind { NONE, FILE, DIRECTORY, LINK, OTHER };

/// What stands at `name` in `folder`.
EntryKind KindIn(const TreeFolder& folder, const std::string& name);

/// Reads the file `name` of `folder` (never through a link) and hands its
/// bytes to `consume` block by block. False, with `error` set, when it
/// cannot be opened or read.
bool ReadFileIn(const TreeFolder& folder, const std::string& name,
                const std::function<void(std::string_view)>& consume, int& error);

/// Removes the folder `name` of `folder` if it is empty (and no link);
/// false when it stays.
bool RemoveEmptyFolderIn(const TreeFolder& folder, const std::string& name);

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

  /// Creates the temporary file for `name` in `folder`, which must stay
  /// open until the file is committed or discarded: the file is made and
  /// put in place in that folder, whatever its path comes to name.
  bool Create(const TreeFolder& folder, std::string_view name);

  /// Writes all of `data`; false on failure.
  bool Write(std::string_view data);

  /// Closes the file and renames it over its final name; false on
  /// failure, the temporary file then removed. A file made in a folder
  /// with no name, where the system can, is given its final name when that
  /// is free, and else a temporary one that is renamed over it.
  bool Commit();

  /// What CommitIfFree did.
  enum class Placed {
    DONE,     ///< the file has its final name, which no file had
    NOT_YET,  ///< the name is taken, or a temporary file has it: Commit or Discard
    FAILED,   ///< as Commit's failure: the file is gone
  };

  /// Gives a file that has no name yet its final name in its folder when
  /// nothing has that name, so that a caller need look at what stands
  /// there only when something does.
  Placed CommitIfFree();

  /// Opens the empty file `name` that a StagedFolder made in `folder`,
  /// which must stay open, to write it in place: no name is made, so the
  /// folder's lock is not taken. Commit then only closes it; Discard
  /// removes it. False on failure.
  bool Fill(const TreeFolder& folder, std::string_view name);

  /// Closes and removes the temporary file, if any.
  void Discard();

  /// The reason of the last failure, as ErrorText takes it.
  int error() const { return error_; }

  /// The digest (util/digest.h) and the count of the bytes written since Create.
  std::uint64_t digest() const { return digest_.Value(); }
  std::uint64_t size() const { return size_; }

 private:
  bool CreateTemporary(const std::string& folderPath);
  bool CommitUnnamed();

  std::intptr_t handle_ = -1;
  bool unnamed_ = false;                // made with no name in folder_: no temporary name to remove
  bool filling_ = false;                // Fill: the file has its final name in folder_
  bool taken_ = false;                  // unnamed, and its final name was found taken
  const TreeFolder* folder_ = nullptr;  // Create in a folder: names below are in it
  std::string finalName_;
  std::string tempName_;
  std::uint64_t size_ = 0;
  Digest digest_;
  std::string finalPath_;
  std::string tempPath_;
  int error_ = 0;
};

/// A new folder made under a temporary name beside its final one and put
/// in place whole by Commit: a reader sees none of its files before all of
/// them are there, and an interrupt or a later run removes what a run left
/// of it. Its files' names can be made early and empty (MakeEmpty), while
/// the folder is idle, and written later with NewFile::Fill, which takes no
/// lock of the folder: the names of a folder of many files cost nothing at
/// the end of a run. Where the system cannot put a folder in place without
/// replacing one (Windows), Create fails and the caller makes its files
/// one by one.
class StagedFolder {
 public:
  StagedFolder() = default;
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  /// Makes the folder, for final name `name` in `parent` (which need not
  /// stay open: only the staged folder is held, and the parent opened again
  /// by its path to put it in place or remove it); false when it cannot.
  bool Create(const TreeFolder& parent, std::string_view name);

  /// The folder itself, where its files are made and filled.
  const TreeFolder& folder() const { return folder_; }

  /// Makes the empty file `name` in the folder; false when it cannot (a
  /// full disk, the run ended): the file is then made when it is written.
  bool MakeEmpty(const std::string& name);

  /// Gives the folder its final name when nothing has that name; false,
  /// with `error` set, when it cannot, and `exists` telling whether the
  /// name was taken meanwhile: the folder then stays for Discard.
  bool Commit(int& error, bool& exists);

  /// Removes the folder and its files, unless committed.
  void Discard();

  /// Its path while it has its temporary name; empty after Commit.
  const std::string& tempPath() const { return tempPath_; }

 private:
  friend void RemoveTemporaryFiles();
  void Remove();  // the folder and its files, with the gate held
  bool OpenParent(TreeFolder& parent) const;

  TreeFolder folder_;
  std::string parentPath_;  // opened again when it is needed
  std::string name_;        // final
  std::string tempName_;    // in the parent
  std::string tempPath_;    // in the registry of temporary files
};

/// A file of the run's own scratch data: it has no name, so nothing of it
/// stays once it is closed or the run ends however. Written at its end and
/// read back at any place, from any thread. Where the system makes no file
/// without a name (Windows), Open fails and the caller keeps its data.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  /// Makes the file in `folder` (which need not stay open); false when it cannot.
  bool Open(const TreeFolder& folder);

  /// Appends `data`, its place in `at`; false (and nothing kept) on failure.
  bool Append(std::string_view data, std::uint64_t& at);

  /// Reads `size` bytes from place `at` into `into`; false, with `error`
  /// set, on failure.
  bool ReadAt(std::uint64_t at, char* into, std::size_t size, int& error) const;

 private:
  std::intptr_t handle_ = -1;
  std::uint64_t size_ = 0;
  std::mutex appending_;  // one append at a time
};

/// Removes the temporary file of every NewFile not yet committed or
/// discarded, and every StagedFolder not committed, and makes every later
/// Create fail: for a run that must end
/// now. Safe from any thread while others write; a Commit in progress
/// completes first, so each final name holds an old or a new file, whole.
void RemoveTemporaryFiles();

/// Removes from folder `folder` the temporary files that NewFile and
/// StagedFolder made in runs that are no longer running (their process id names no live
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
/// in place with escape codes (on POSIX systems: a tty whose TERM is set
/// and not "dumb"; on Windows: a console, whose virtual terminal
/// processing this turns on).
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
