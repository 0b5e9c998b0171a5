// The program with faults injected: what the fault sweep runs (tests only).
//
// JAVAPAGE_FAULT chooses the fault: "read:N", "write:N", "allocation:N",
// "rename:N" or "open:N" makes the Nth read (of a source, or of the uses a
// linked tree put on disk), write of output
// (standard output or a page file), allocation, rename of a page or open
// of a file or folder fail (an open as when descriptors run out); unset,
// the run only counts. After the run, the file named by
// JAVAPAGE_FAULT_REPORT (when set) receives the counts of the run as
// "reads=R writes=W allocations=A renames=N opens=O".
// JAVAPAGE_STALL="END:BYTES" makes the reads of a source whose path ends
// in END stall, once BYTES of it are read, until an interrupt comes.
// JAVAPAGE_SWAP="rename:N:DIR:TARGET" (POSIX systems) moves folder DIR to
// DIR.moved and puts a symbolic link to TARGET in its place just before
// the Nth rename of a page: a link that appears while the run goes.
// The same with a FILE for DIR: a source that becomes a link.
// JAVAPAGE_HOLD="rename:N:FILE" holds FILE locked (flock) from the start
// of the run until just before the Nth rename: another process's hold.
// JAVAPAGE_MAKE="rename:N:DIR" makes the empty folder DIR just before the
// Nth rename, unless it stands: a folder that another run makes while this
// one goes.
// JAVAPAGE_NO_REPLACE_FLAG=1: the system lacks RENAME_NOREPLACE, as FAT
// through FUSE does.
// JAVAPAGE_USES_WINDOW=N holds the places of at most N uses at once (or one
// type's) while the uses pages are written: a small tree in many windows.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#ifdef _WIN32
#include <malloc.h>
#endif
#include <cstring>
#include <new>
#include <string>

#include "driver/run.h"
#include "platform/fault_injection.h"
#include "tree/uses.h"

using javapage::platform::FaultInjector;
using javapage::platform::FaultPoint;

namespace {

void* Allocate(std::size_t size) {
  if (FaultInjector::Hit(FaultPoint::ALLOCATION)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (FaultInjector::Hit(FaultPoint::ALLOCATION)) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size == 0 ? 1 : size) + align - 1;
#ifdef _WIN32
  return _aligned_malloc(rounded - rounded % align, align);  // the runtime has no aligned_alloc
#else
  return std::aligned_alloc(align, rounded - rounded % align);
#endif
}

void FreeAligned(void* p) {
#ifdef _WIN32
  _aligned_free(p);
#else
  std::free(p);
#endif
}

template <typename... Args>
void* OrThrow(void* (*allocate)(std::size_t, Args...), std::size_t size, Args... args) {
  if (void* p = allocate(size, args...)) return p;
  throw std::bad_alloc();
}

bool ParseFault(const char* text, FaultPoint& point, unsigned long long& failAt) {
  static constexpr struct {
    const char* name;
    FaultPoint point;
  } KINDS[] = {{"read:", FaultPoint::READ},
               {"write:", FaultPoint::WRITE},
               {"allocation:", FaultPoint::ALLOCATION},
               {"rename:", FaultPoint::RENAME},
               {"open:", FaultPoint::OPEN}};
  for (const auto& kind : KINDS) {
    const std::size_t size = std::strlen(kind.name);
    if (std::strncmp(text, kind.name, size) != 0) continue;
    char* end = nullptr;
    failAt = std::strtoull(text + size, &end, 10);
    point = kind.point;
    return end != text + size && *end == '\0' && failAt > 0;
  }
  return false;
}

#ifndef _WIN32
std::string swapFolder, swapTarget;

void SwapFolderForLink() {
  if (std::rename(swapFolder.c_str(), (swapFolder + ".moved").c_str()) != 0 ||
      symlink(swapTarget.c_str(), swapFolder.c_str()) != 0) {
    std::perror("JAVAPAGE_SWAP");
    std::_Exit(66);
  }
}

// "rename:N:DIR:TARGET": false when it does not read so.
bool ParseSwap(const char* text, unsigned long long& at) {
  const std::string swap = text;
  if (swap.rfind("rename:", 0) != 0) return false;
  const std::size_t folder = swap.find(':', 7), target = swap.find(':', folder + 1);
  if (folder == std::string::npos || target == std::string::npos) return false;
  at = std::strtoull(swap.c_str() + 7, nullptr, 10);
  swapFolder = swap.substr(folder + 1, target - folder - 1);
  swapTarget = swap.substr(target + 1);
  return at > 0 && !swapFolder.empty() && !swapTarget.empty();
}

int heldFile = -1;

void ReleaseHold() {
  close(heldFile);
  heldFile = -1;
}

// "rename:N:FILE": false when it does not read so or FILE cannot be held.
bool ParseHold(const char* text, unsigned long long& at) {
  const std::string hold = text;
  if (hold.rfind("rename:", 0) != 0) return false;
  const std::size_t file = hold.find(':', 7);
  if (file == std::string::npos) return false;
  at = std::strtoull(hold.c_str() + 7, nullptr, 10);
  heldFile = open(hold.c_str() + file + 1, O_RDONLY | O_CLOEXEC);
  return at > 0 && heldFile >= 0 && flock(heldFile, LOCK_EX | LOCK_NB) == 0;
}

std::string madeFolder;

// Once the run has made it itself, there is nothing to make.
void MakeFolder() {
  if (mkdir(madeFolder.c_str(), 0777) != 0 && errno != EEXIST) {
    std::perror("JAVAPAGE_MAKE");
    std::_Exit(66);
  }
}

// "rename:N:DIR": false when it does not read so.
bool ParseMake(const char* text, unsigned long long& at) {
  const std::string make = text;
  if (make.rfind("rename:", 0) != 0) return false;
  const std::size_t folder = make.find(':', 7);
  if (folder == std::string::npos) return false;
  at = std::strtoull(make.c_str() + 7, nullptr, 10);
  madeFolder = make.substr(folder + 1);
  return at > 0 && !madeFolder.empty();
}
#endif

}  // namespace

// Every allocation of the program goes through here, so each can be made to
// fail. Memory comes from malloc and returns to free in every form.
void* operator new(std::size_t size) { return OrThrow(Allocate, size); }
void* operator new[](std::size_t size) { return OrThrow(Allocate, size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  return OrThrow(AllocateAligned, size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return OrThrow(AllocateAligned, size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  FreeAligned(p);
}

int main(int argc, char** argv) {
  FaultPoint point = FaultPoint::READ;
  unsigned long long failAt = 0;
  if (const char* fault = std::getenv("JAVAPAGE_FAULT");
      fault && !ParseFault(fault, point, failAt)) {
    std::fprintf(stderr, "JAVAPAGE_FAULT: expected read:N, write:N, allocation:N or rename:N\n");
    return 64;
  }

  if (const char* stall = std::getenv("JAVAPAGE_STALL")) {
    const char* colon = std::strrchr(stall, ':');
    if (!colon || colon == stall) {
      std::fprintf(stderr, "JAVAPAGE_STALL: expected END:BYTES\n");
      return 64;
    }
    static std::string pathEnd(stall, colon);
    FaultInjector::StallReads(pathEnd.c_str(), std::strtoull(colon + 1, nullptr, 10));
  }
#ifndef _WIN32
  if (const char* swap = std::getenv("JAVAPAGE_SWAP")) {
    unsigned long long at = 0;
    if (!ParseSwap(swap, at)) {
      std::fprintf(stderr, "JAVAPAGE_SWAP: expected rename:N:DIR:TARGET\n");
      return 64;
    }
    FaultInjector::Then(FaultPoint::RENAME, at, SwapFolderForLink);
  }
  if (const char* hold = std::getenv("JAVAPAGE_HOLD")) {
    unsigned long long at = 0;
    if (!ParseHold(hold, at)) {
      std::fprintf(stderr, "JAVAPAGE_HOLD: expected rename:N:FILE, a file to hold\n");
      return 64;
    }
    FaultInjector::Then(FaultPoint::RENAME, at, ReleaseHold);
  }
  if (const char* make = std::getenv("JAVAPAGE_MAKE")) {
    unsigned long long at = 0;
    if (!ParseMake(make, at)) {
      std::fprintf(stderr, "JAVAPAGE_MAKE: expected rename:N:DIR\n");
      return 64;
    }
    FaultInjector::Then(FaultPoint::RENAME, at, MakeFolder);
  }
#endif
  if (std::getenv("JAVAPAGE_NO_REPLACE_FLAG")) FaultInjector::LackNoReplace();
  if (const char* window = std::getenv("JAVAPAGE_USES_WINDOW"))
    javapage::UsesIndex::windowPlaces = std::strtoull(window, nullptr, 10);
  FaultInjector::Arm(point, failAt);
  const int status = javapage::Run(argc, argv);
  FaultInjector::Disarm();

  if (const char* report = std::getenv("JAVAPAGE_FAULT_REPORT")) {
    std::FILE* file = std::fopen(report, "w");
    if (!file) return 65;
    std::fprintf(file, "reads=%llu writes=%llu allocations=%llu renames=%llu opens=%llu\n",
                 static_cast<unsigned long long>(FaultInjector::Events(FaultPoint::READ)),
                 static_cast<unsigned long long>(FaultInjector::Events(FaultPoint::WRITE)),
                 static_cast<unsigned long long>(FaultInjector::Events(FaultPoint::ALLOCATION)),
                 static_cast<unsigned long long>(FaultInjector::Events(FaultPoint::RENAME)),
                 static_cast<unsigned long long>(FaultInjector::Events(FaultPoint::OPEN)));
    std::fclose(file);
  }
  return status;
}
