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
#include <cstdio>

#include "platform/fault_injection.h"
#include "platform/platform.h"

namespace javapage::platform {
namespace {

// The most a single ReadFile or WriteFile call takes.
constexpr std::size_t MAX_TRANSFER = 1u << 30;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool WriteAll(DWORD which, std::string_view data) {
  const HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  while (!data.empty()) {
    const DWORD size = static_cast<DWORD>(std::min(data.size(), MAX_TRANSFER));
    DWORD wrote = 0;
    if (!WriteFile(out, data.data(), size, &wrote, nullptr) || wrote == 0) return false;
    data.remove_prefix(wrote);
  }
  return true;
}

}  // namespace

void InitProcess() {
  // A path on an absent drive fails quietly instead of asking for a disk.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The writes go to the handles directly; the runtime's streams are put in
  // binary mode as well, so nothing in the process doubles a CR.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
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

bool Source::Open(const std::string& path) {
  Close();
  // Share mode 0: the open fails while another process holds the file, and
  // no other process can open it while the run holds it.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

std::ptrdiff_t Source::Read(char* buffer, std::size_t capacity) {
  if (FaultInjector::Hit(FaultPoint::READ)) return -1;
  const DWORD size = static_cast<DWORD>(std::min(capacity, MAX_TRANSFER));
  DWORD got = 0;
  if (ReadFile(AsHandle(handle_), buffer, size, &got, nullptr)) return got;
  // A pipe whose writer has closed reports its end this way.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

void Source::Close() {
  if (AsHandle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(AsHandle(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

bool WriteOut(std::string_view data) {
  if (FaultInjector::Hit(FaultPoint::WRITE)) return false;
  return WriteAll(STD_OUTPUT_HANDLE, data);
}

void WriteErr(std::string_view data) { WriteAll(STD_ERROR_HANDLE, data); }

}  // namespace javapage::platform
