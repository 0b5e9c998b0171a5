// The platform seam on Windows, with the Win32 calls themselves.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/system_calls.h"
#include "util/ascii.h"

namespace javapage::platform {
namespace {

// The most a single ReadFile or WriteFile call takes.
constexpr std::size_t MAX_TRANSFER = 1u << 30;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool WriteAll(HANDLE out, std::string_view data) {
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  while (!data.empty()) {
    const DWORD size = static_cast<DWORD>(std::min(data.size(), MAX_TRANSFER));
    DWORD wrote = 0;
    if (!WriteFile(out, data.data(), size, &wrote, nullptr) || wrote == 0) return false;
    data.remove_prefix(wrote);
  }
  return true;
}

// Reads into `buffer`: the count, 0 at the end, -1 with `error` set.
std::ptrdiff_t ReadSome(HANDLE in, char* buffer, std::size_t capacity, int& error) {
  const DWORD size = static_cast<DWORD>(std::min(capacity, MAX_TRANSFER));
  DWORD got = 0;
  if (ReadFile(in, buffer, size, &got, nullptr)) return got;
  error = static_cast<int>(GetLastError());
  // A pipe whose writer has closed reports its end this way.
  return error == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool IsLetter(char c) {
  const unsigned char small = FoldAsciiCase(static_cast<unsigned char>(c));
  return small >= 'a' && small <= 'z';
}

// A symbolic link or a junction (a reparse point that stands for another
// name), rather than a file the system stores in a special way.
bool IsLink(const WIN32_FIND_DATAA& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(found.dwReserved0);
}

std::atomic<bool> interrupted{false};

// How long the run has to end by itself after an interrupt.
constexpr DWORD INTERRUPT_GRACE_MS = 2000;

// Runs on a thread of its own that the system starts for each event. The
// run ends by itself once it next looks at Interrupted(); but Windows does
// not cut a blocked read short (a pipe that sends nothing), so after a
// moment this ends the process itself, as a second interrupt does at once.
// A console close would end it anyway once this returns, or after about
// five seconds.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (!interrupted.exchange(true)) Sleep(INTERRUPT_GRACE_MS);
  RemoveTemporaryFiles();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

namespace system_calls {

const int INJECTED_FAULT = ERROR_WRITE_FAULT;
const int RUN_ENDED = ERROR_OPERATION_ABORTED;
const int NOT_FOUND = ERROR_FILE_NOT_FOUND;

bool CreateExclusive(const std::string& path, std::intptr_t& handle, int& error, bool& exists) {
  // Shared for deletion only, so that a run that must end can remove it.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return false;
  }
  handle = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool WriteAll(std::intptr_t handle, std::string_view data, int& error) {
  if (platform::WriteAll(AsHandle(handle), data)) return true;
  error = static_cast<int>(GetLastError());
  return false;
}

bool Close(std::intptr_t handle, int& error) {
  if (handle != NO_HANDLE && CloseHandle(AsHandle(handle))) return true;
  error = handle == NO_HANDLE ? ERROR_INVALID_HANDLE : static_cast<int>(GetLastError());
  return false;
}

bool RenameOver(const std::string& from, const std::string& to, int& error) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  error = static_cast<int>(GetLastError());
  return false;
}

void Remove(const std::string& path) { DeleteFileA(path.c_str()); }

// The folder's components are held open (see TreeFolder), so its path
// still names it: the calls go by path.
bool CreateExclusiveIn(const TreeFolder& folder, const std::string& name, std::intptr_t& handle,
                       int& error, bool& exists) {
  return CreateExclusive(folder.path() + name, handle, error, exists);
}

}  // namespace system_calls

// Windows has no file without a name: scratch data stays with its caller.
ScratchFile::~ScratchFile() = default;
bool ScratchFile::Open(const TreeFolder&) { return false; }
bool ScratchFile::Append(std::string_view, std::uint64_t&) { return false; }
bool ScratchFile::ReadAt(std::uint64_t, char*, std::size_t, int& error) const {
  error = ERROR_NOT_SUPPORTED;
  return false;
}

namespace system_calls {

// A folder is put in place only by a rename that may replace one: no
// folder is staged, and its files are made one by one.
bool CanStageFolders() { return false; }

bool RenameFolderIn(const TreeFolder&, const std::string&, const std::string&, int& error,
                    bool& exists) {
  error = ERROR_NOT_SUPPORTED;
  exists = false;
  return false;
}

void RemoveFilesIn(const TreeFolder& folder) {
  // By name below its path: Windows stages no folder, so this is only
  // what a run elsewhere left.
  std::vector<std::string> names;
  int error = 0;
  VisitDirectory(
      folder.path(),
      [&names](const DirEntry& entry) {
        if (entry.kind != DirEntry::Kind::DIRECTORY) names.emplace_back(entry.name);
        return true;
      },
      error);
  for (const std::string& name : names) RemoveIn(folder, name);
}

bool OpenExistingIn(const TreeFolder&, const std::string&, std::intptr_t&, int& error) {
  error = ERROR_NOT_SUPPORTED;
  return false;
}

// Windows has no file without a name: NewFile makes a named one.
bool CreateUnnamedIn(const TreeFolder&, std::intptr_t&, int&) { return false; }

bool LinkUnnamedIn(const TreeFolder&, std::intptr_t, const std::string&, int& error, bool& exists) {
  error = ERROR_NOT_SUPPORTED;
  exists = false;
  return false;
}

bool RenameOverIn(const TreeFolder& folder, const std::string& from, const std::string& to,
                  int& error) {
  return RenameOver(folder.path() + from, folder.path() + to, error);
}

void RemoveIn(const TreeFolder& folder, const std::string& name) { Remove(folder.path() + name); }

std::string ErrorText(int code) {
  char buffer[512];
  DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                              static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  while (size > 0 && (buffer[size - 1] == '\n' || buffer[size - 1] == '\r')) --size;
  if (size == 0) return "error " + std::to_string(static_cast<DWORD>(code));
  return std::string(buffer, size);
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool ProcessRunning(unsigned long id) {
  if (id == 0 || id > MAXDWORD) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  // No such process; any other refusal (one of another user) is a live one.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace system_calls

void InitProcess() {
  // A path on an absent drive fails quietly instead of asking for a disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The writes go to the handles directly; the runtime's streams are put in
  // binary mode as well, so nothing in the process doubles a CR.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool InWasClosed() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  return in == nullptr || in == INVALID_HANDLE_VALUE;
}

// Handles are not counted against a small limit on Windows.
unsigned DescriptorLimit() { return 0; }

unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(process));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::max<unsigned>(info.dwNumberOfProcessors, 1);
}

std::size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':')
    return path.size() > 2 && IsPathSeparator(path[2]) ? 3 : 2;
  if (path.empty() || !IsPathSeparator(path[0])) return 0;
  if (path.size() < 2 || !IsPathSeparator(path[1])) return 1;
  // \\server\share\ (also \\?\C:\ and \\.\pipe\): through the second
  // separator after the leading pair, or all of it.
  std::size_t end = 2;
  for (int part = 0; part < 2 && end < path.size(); ++part) {
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    if (end < path.size()) ++end;
  }
  return end;
}

std::string CurrentDirectory() {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD size = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (size == 0) return {};
    const bool fits = size < buffer.size();
    buffer.resize(size);
    if (fits) return buffer;
  }
}

bool VisitDirectory(const std::string& dir, const std::function<bool(const DirEntry&)>& visit,
                    int& error) {
  const bool endsInSeparator = !dir.empty() && (IsPathSeparator(dir.back()) || dir.back() == ':');
  const std::string pattern = dir + (endsInSeparator ? "*" : "\\*");
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty drive lists nothing, not even "." and "..".
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error = static_cast<int>(GetLastError());
    return false;
  }
  // Closed however the visit ends: it may run out of memory and throw.
  const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(search, FindClose);
  do {
    const char* name = found.cFileName;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    DirEntry entry{name, DirEntry::Kind::FILE};
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      entry.kind = IsLink(found) ? DirEntry::Kind::OTHER : DirEntry::Kind::DIRECTORY;
    } else if (IsLink(found)) {
      entry.link = true;
      // A link counts as a file when it leads to one.
      const std::string path = pattern.substr(0, pattern.size() - 1) + name;
      const DWORD target = GetFileAttributesA(path.c_str());
      const bool toFile =
          target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) == 0;
      entry.kind = toFile ? DirEntry::Kind::FILE : DirEntry::Kind::OTHER;
    }
    if (!visit(entry)) return true;
  } while (FindNextFileA(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

bool MakeDirectory(const std::string& path, int& error) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  error = static_cast<int>(GetLastError());
  return error == ERROR_ALREADY_EXISTS && IsDirectory(path);
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A component held open while any folder below it is: the chain from a
// folder up to the root's first component is shared by every folder opened
// from it, so opening a child costs one handle.
struct TreeFolder::Held {
  Held(HANDLE handle, std::shared_ptr<const Held> above)
      : handle(handle), above(std::move(above)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Frees the chain above in a loop, not by recursion: it may be thousands
  // of folders long and workers have small stacks.
  ~Held() {
    CloseHandle(handle);
    std::shared_ptr<const Held> next = std::move(above);
    while (next && next.use_count() == 1) {
      std::shared_ptr<const Held> after = std::move(const_cast<Held&>(*next).above);
      next = std::move(after);
    }
  }
  HANDLE handle;
  std::shared_ptr<const Held> above;
};

TreeFolder::~TreeFolder() { Close(); }

void TreeFolder::Close() {
  held_.reset();
  handle_ = system_calls::NO_HANDLE;
}

bool TreeFolder::Open(const std::string& root, std::string_view relative, bool make) {
  Close();
  root_ = root;
  made_ = false;
  error_ = 0;
  failedPath_.clear();
  path_ = root;
  if (!path_.empty() && !IsPathSeparator(path_.back()) && path_.back() != ':') path_ += '/';
  // The root is followed wherever it leads: the user named it.
  if (!root.empty()) {
    const DWORD attributes = GetFileAttributesA(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      error_ = attributes == INVALID_FILE_ATTRIBUTES ? static_cast<int>(GetLastError())
                                                     : ERROR_DIRECTORY;
      failedPath_ = root;
      return false;
    }
  }
  return OpenBelow(relative, make);
}

bool TreeFolder::Open(const TreeFolder& from, std::string_view relative, bool make) {
  if (&from == this) return OpenBelow(relative, make);
  Close();
  root_ = from.root_;
  path_ = from.path_;
  held_ = from.held_;
  return OpenBelow(relative, make);
}

bool TreeFolder::OpenBelow(std::string_view relative, bool make) {
  made_ = false;
  error_ = 0;
  failedPath_.clear();
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string name(relative.substr(0, slash));
    relative.remove_prefix(slash == relative.npos ? relative.size() : slash + 1);
    if (name.empty() || name == ".") continue;
    path_ += name;
    DWORD failure = 0;
    if (make) {
      made_ = CreateDirectoryA(path_.c_str(), nullptr) != 0;
      if (!made_ && GetLastError() != ERROR_ALREADY_EXISTS) failure = GetLastError();
    }
    // Held with reading and writing shared, not deletion: while open, the
    // folder can be neither renamed nor removed, nor a link put in its place.
    HANDLE folder = INVALID_HANDLE_VALUE;
    if (failure == 0) {
      folder = CreateFileA(path_.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (folder == INVALID_HANDLE_VALUE) failure = GetLastError();
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (failure == 0 && !GetFileInformationByHandle(folder, &info)) failure = GetLastError();
    if (failure == 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      failure = static_cast<DWORD>(FAILED_LINK);
    if (failure == 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      failure = ERROR_DIRECTORY;
    if (failure == 0) {
      held_ = std::make_shared<Held>(folder, std::move(held_));
      path_ += '/';
      continue;
    }
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    Close();
    error_ = static_cast<int>(failure);
    failedPath_ = path_;
    return false;
  }
  handle_ = held_ ? reinterpret_cast<std::intptr_t>(held_->handle) : 0;
  return true;
}

EntryKind KindIn(const TreeFolder& folder, const std::string& name) {
  const DWORD attributes = GetFileAttributesA((folder.path() + name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::NONE
                                                                          : EntryKind::OTHER;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::LINK;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::DIRECTORY : EntryKind::FILE;
}

bool ReadFileIn(const TreeFolder& folder, const std::string& name,
                const std::function<void(std::string_view)>& consume, int& error) {
  const HANDLE file =
      CreateFileA((folder.path() + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(file, CloseHandle);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    error = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FAILED_LINK
                                                                        : FAILED_DIRECTORY;
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    const std::ptrdiff_t got = ReadSome(file, buffer, sizeof buffer, error);
    if (got < 0) return false;
    if (got == 0) return true;
    consume(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

bool RemoveEmptyFolderIn(const TreeFolder& folder, const std::string& name) {
  const std::string path = folder.path() + name;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return false;
  return RemoveDirectoryA(path.c_str()) != 0;
}

PathKind KindOf(const std::string& path, int& error) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = static_cast<int>(GetLastError());
    return PathKind::MISSING;
  }
  // A device (NUL, COM1) is told by Source::Open, which asks the handle.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::DIRECTORY : PathKind::FILE;
}

bool RealPath(const std::string& path, std::string& resolved) {
  // Opened with every link and junction on the way followed; the handle
  // knows the final name.
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string buffer(MAX_PATH, '\0');
  DWORD size = 0;
  for (;;) {
    size = GetFinalPathNameByHandleA(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size < buffer.size()) break;
    buffer.resize(size + 1);
  }
  CloseHandle(file);
  if (size == 0) return false;
  buffer.resize(size);
  // "\\?\C:\x" is "C:\x"; "\\?\UNC\server\share" is "\\server\share".
  if (buffer.starts_with("\\\\?\\UNC\\")) {
    buffer.erase(2, 6);
  } else if (buffer.starts_with("\\\\?\\")) {
    buffer.erase(0, 4);
  }
  resolved = std::move(buffer);
  return true;
}

void WatchInterrupts() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool Interrupted() { return interrupted.load(std::memory_order_relaxed); }

void EndForInterrupt() { ExitProcess(STATUS_CONTROL_C_EXIT); }

bool ErrIsSmartTerminal() {
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
  constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif
  // The status line is redrawn with escape codes, which a console reads
  // only with virtual terminal processing on; one that cannot have it gets
  // plain lines.
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(err, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

unsigned ErrTerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::ptrdiff_t ReadIn(char* buffer, std::size_t capacity, int& error) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) {
    error = ERROR_INVALID_HANDLE;
    return -1;
  }
  return ReadSome(in, buffer, capacity, error);
}

std::string StoredName(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return found.cFileName;
  }
  // Nothing listed (a device name, say): the last component as typed.
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

Source::~Source() { Close(); }

bool Source::Open(const std::string& path, bool regularOnly) {
  Close();
  // Share mode 0: the open fails while another process holds the file, and
  // no other process can open it while the run holds it.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A directory cannot be opened this way at all.
    error_ = error == ERROR_SHARING_VIOLATION                    ? FAILED_HELD
             : error == ERROR_ACCESS_DENIED && IsDirectory(path) ? FAILED_DIRECTORY
                                                                 : static_cast<int>(error);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    error_ = FAILED_DIRECTORY;
    return false;
  }
  if (regularOnly && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error_ = FAILED_NOT_REGULAR;
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

std::ptrdiff_t Source::Read(char* buffer, std::size_t capacity) {
  if (FaultInjector::Hit(FaultPoint::READ)) {
    error_ = system_calls::INJECTED_FAULT;
    return -1;
  }
  return ReadSome(AsHandle(handle_), buffer, capacity, error_);
}

bool Source::ModifiedTime(std::int64_t& seconds) const {
  FILETIME written;
  if (!GetFileTime(AsHandle(handle_), nullptr, nullptr, &written)) return false;
  // 100-ns ticks since 1601-01-01; 11,644,473,600 s before 1970-01-01.
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
  constexpr std::int64_t TICKS_PER_SECOND = 10000000;
  constexpr std::int64_t EPOCH_GAP = 11644473600;
  seconds = ticks / TICKS_PER_SECOND - EPOCH_GAP;
  return true;
}

bool Source::Rewind() {
  const HANDLE file = AsHandle(handle_);
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER start;
  start.QuadPart = 0;
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

void Source::Close() {
  if (handle_ != system_calls::NO_HANDLE) CloseHandle(AsHandle(handle_));
  handle_ = system_calls::NO_HANDLE;
}

bool WriteOut(std::string_view data) {
  if (FaultInjector::Hit(FaultPoint::WRITE)) return false;
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), data);
}

void WriteErr(std::string_view data) { WriteAll(GetStdHandle(STD_ERROR_HANDLE), data); }

}  // namespace javapage::platform
