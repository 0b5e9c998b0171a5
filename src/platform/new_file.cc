// NewFile and the run's registry of temporary files, the same on every
// system; the file calls themselves are in the system's own seam.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/system_calls.h"

namespace javapage::platform {
namespace {

namespace calls = system_calls;

// Temporary names are unique in the process by the counter and among
// processes by the process id.
std::atomic<unsigned long> tempCounter{0};

// ".javapage-<process id>-": asked of the system once, not per file.
const std::string& TempPrefix() {
  static const std::string prefix = ".javapage-" + std::to_string(calls::ProcessId()) + "-";
  return prefix;
}

// True when `name` is one Create gives, ".javapage-<id>-<n>.tmp"; `id`
// is then the process id in it.
bool TempFileOf(std::string_view name, unsigned long& id) {
  constexpr std::string_view START = ".javapage-", END = ".tmp";
  if (!name.starts_with(START) || !name.ends_with(END)) return false;
  name = name.substr(START.size(), name.size() - START.size() - END.size());
  const std::size_t dash = name.find('-');
  if (dash == name.npos || dash + 1 == name.size()) return false;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, id);
  return ec == std::errc() && end == name.data() + dash &&
         std::all_of(name.begin() + dash + 1, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The temporary files not yet committed or discarded, for a run that must
// end at once. Making, putting in place and removing a file pass the gate
// together (workers do not wait for each other); the end passes it alone,
// so it comes wholly before or after each of them. The set is split in
// shards, each with its own lock, so that workers making and putting files
// in place at once seldom wait for each other.
struct TempFiles {
  struct alignas(64) Shard {
    std::mutex lock;
    std::unordered_set<std::string> paths;
  };
  static constexpr std::size_t SHARDS = 64;

  Shard& ShardOf(const std::string& path) {
    return shards[std::hash<std::string>{}(path) % SHARDS];
  }

  void Add(const std::string& path) {
    Shard& shard = ShardOf(path);
    const std::lock_guard<std::mutex> hold(shard.lock);
    shard.paths.insert(path);
  }

  bool Holds(const std::string& path) {
    Shard& shard = ShardOf(path);
    const std::lock_guard<std::mutex> hold(shard.lock);
    return shard.paths.count(path) > 0;
  }

  // False when `path` was not there.
  bool Forget(const std::string& path) {
    Shard& shard = ShardOf(path);
    const std::lock_guard<std::mutex> hold(shard.lock);
    return shard.paths.erase(path) > 0;
  }

  void AddFolder(StagedFolder* folder) {
    const std::lock_guard<std::mutex> hold(foldersLock);
    folders.insert(folder);
  }

  void ForgetFolder(StagedFolder* folder) {
    const std::lock_guard<std::mutex> hold(foldersLock);
    folders.erase(folder);
  }

  bool HoldsFolder(const std::string& path) {
    const std::lock_guard<std::mutex> hold(foldersLock);
    return std::any_of(folders.begin(), folders.end(),
                       [&path](const StagedFolder* f) { return f->tempPath() == path; });
  }

  std::shared_mutex gate;
  std::array<Shard, SHARDS> shards;
  std::mutex foldersLock;
  std::unordered_set<StagedFolder*> folders;  // staged, not yet committed
  bool closed = false;
};

TempFiles& Temps() {
  static TempFiles* temps = new TempFiles;  // never destroyed: threads may outlive main
  return *temps;
}

// The folder part of `path`, with its last separator.
std::string FolderOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !IsPathSeparator(path[end - 1])) --end;
  return path.substr(0, std::max(end, RootLength(path)));
}

// Renames the closed temporary file `temp` over `final` and forgets it,
// unless the run's temporary files were removed already.
// In `folder` when it is given, `temp` and `final` being names there, and
// `tempPath` the temporary file's path in the registry.
bool PutInPlace(const TreeFolder* folder, const std::string& temp, const std::string& final,
                const std::string& tempPath, int& error) {
  TempFiles& temps = Temps();
  const std::shared_lock<std::shared_mutex> pass(temps.gate);
  if (temps.closed) {
    error = calls::RUN_ENDED;  // the file is gone already
    return false;
  }
  if (!(folder ? calls::RenameOverIn(*folder, temp, final, error)
               : calls::RenameOver(temp, final, error)))
    return false;
  temps.Forget(tempPath);
  return true;
}

}  // namespace

NewFile::~NewFile() { Discard(); }

bool NewFile::Create(const std::string& finalPath) {
  Discard();
  folder_ = nullptr;
  finalPath_ = finalPath;
  return CreateTemporary(FolderOf(finalPath));
}

bool NewFile::Create(const TreeFolder& folder, std::string_view name) {
  Discard();
  folder_ = &folder;
  finalName_ = name;
  finalPath_ = folder.path() + finalName_;
  return CreateTemporary(folder.path());
}

bool NewFile::Fill(const TreeFolder& folder, std::string_view name) {
  Discard();
  folder_ = &folder;
  finalName_ = name;
  finalPath_ = folder.path() + finalName_;
  digest_.Reset();
  size_ = 0;
  unnamed_ = taken_ = false;
  TempFiles& temps = Temps();
  const std::shared_lock<std::shared_mutex> pass(temps.gate);
  if (temps.closed) {
    error_ = calls::RUN_ENDED;
    return false;
  }
  std::intptr_t handle = calls::NO_HANDLE;
  if (!calls::OpenExistingIn(folder, finalName_, handle, error_)) return false;
  handle_ = handle;
  filling_ = true;
  return true;
}

bool NewFile::CreateTemporary(const std::string& folderPath) {
  digest_.Reset();
  size_ = 0;
  unnamed_ = taken_ = false;
  TempFiles& temps = Temps();
  if (folder_) {
    // No name yet: one entry made in the folder, by the commit, and none
    // left behind by a run that is killed.
    const std::shared_lock<std::shared_mutex> pass(temps.gate);
    if (temps.closed) {
      error_ = calls::RUN_ENDED;
      return false;
    }
    std::intptr_t handle = calls::NO_HANDLE;
    if (calls::CreateUnnamedIn(*folder_, handle, error_)) {
      handle_ = handle;
      unnamed_ = true;
      return true;
    }
  }
  for (;;) {
    std::string name = TempPrefix() + std::to_string(tempCounter.fetch_add(1)) + ".tmp";
    std::string path = folderPath + name;
    const std::shared_lock<std::shared_mutex> pass(temps.gate);
    if (temps.closed) {
      error_ = calls::RUN_ENDED;
      return false;
    }
    std::intptr_t handle = calls::NO_HANDLE;
    bool exists = false;
    const bool created = folder_ ? calls::CreateExclusiveIn(*folder_, name, handle, error_, exists)
                                 : calls::CreateExclusive(path, handle, error_, exists);
    if (created) {
      try {
        temps.Add(path);
      } catch (...) {  // out of memory: no file may stay behind
        int ignored = 0;
        calls::Close(handle, ignored);
        if (folder_) {
          calls::RemoveIn(*folder_, name);
        } else {
          calls::Remove(path);
        }
        throw;
      }
      handle_ = handle;
      tempPath_ = std::move(path);
      tempName_ = std::move(name);
      return true;
    }
    if (!exists) return false;
  }
}

bool NewFile::Write(std::string_view data) {
  if (FaultInjector::Hit(FaultPoint::WRITE)) {
    error_ = calls::INJECTED_FAULT;
    return false;
  }
  if (!calls::WriteAll(handle_, data, error_)) return false;
  digest_.Add(data);
  size_ += data.size();
  return true;
}

NewFile::Placed NewFile::CommitIfFree() {
  if (!unnamed_ || taken_ || handle_ == calls::NO_HANDLE) return Placed::NOT_YET;
  if (FaultInjector::Hit(FaultPoint::RENAME)) {
    error_ = calls::INJECTED_FAULT;
    Discard();
    return Placed::FAILED;
  }
  bool exists = false;
  {
    TempFiles& temps = Temps();
    const std::shared_lock<std::shared_mutex> pass(temps.gate);
    if (temps.closed) {
      error_ = calls::RUN_ENDED;
    } else if (calls::LinkUnnamedIn(*folder_, handle_, finalName_, error_, exists)) {
      const std::intptr_t handle = handle_;
      handle_ = calls::NO_HANDLE;
      if (calls::Close(handle, error_)) return Placed::DONE;
      calls::RemoveIn(*folder_, finalName_);  // the name was free: this file had it
      return Placed::FAILED;
    }
  }
  if (exists) {
    taken_ = true;
    return Placed::NOT_YET;
  }
  Discard();
  return Placed::FAILED;
}

// An unnamed file whose final name is taken.
bool NewFile::CommitUnnamed() {
  TempFiles& temps = Temps();
  const std::intptr_t handle = handle_;
  bool named = false, exists = true;
  {
    const std::shared_lock<std::shared_mutex> pass(temps.gate);
    if (temps.closed) {
      error_ = calls::RUN_ENDED;
      exists = false;
    }
    // The file under a temporary name, renamed over its final one.
    while (exists && !named) {
      std::string name = TempPrefix() + std::to_string(tempCounter.fetch_add(1)) + ".tmp";
      std::string path = folder_->path() + name;
      temps.Add(path);
      named = calls::LinkUnnamedIn(*folder_, handle, name, error_, exists);
      if (named) {
        tempPath_ = std::move(path);
        tempName_ = std::move(name);
      } else {
        temps.Forget(path);
      }
    }
  }
  if (named) {
    handle_ = calls::NO_HANDLE;
    if (calls::Close(handle, error_) &&
        PutInPlace(folder_, tempName_, finalName_, tempPath_, error_)) {
      tempPath_.clear();
      return true;
    }
  }
  Discard();
  return false;
}

bool NewFile::Commit() {
  if (filling_) {
    const std::intptr_t handle = handle_;
    handle_ = calls::NO_HANDLE;
    if (calls::Close(handle, error_)) {
      filling_ = false;
      return true;
    }
    Discard();
    return false;
  }
  if (unnamed_ && handle_ != calls::NO_HANDLE) {
    if (taken_) return CommitUnnamed();
    switch (CommitIfFree()) {
      case Placed::DONE:
        return true;
      case Placed::FAILED:
        return false;
      case Placed::NOT_YET:
        return CommitUnnamed();
    }
  }
  const std::intptr_t handle = handle_;
  handle_ = calls::NO_HANDLE;
  if (calls::Close(handle, error_)) {
    if (FaultInjector::Hit(FaultPoint::RENAME)) {
      error_ = calls::INJECTED_FAULT;
    } else if (folder_ ? PutInPlace(folder_, tempName_, finalName_, tempPath_, error_)
                       : PutInPlace(nullptr, tempPath_, finalPath_, tempPath_, error_)) {
      tempPath_.clear();
      return true;
    }
  }
  Discard();
  return false;
}

void NewFile::Discard() {
  if (handle_ != calls::NO_HANDLE) {
    int ignored = 0;
    calls::Close(handle_, ignored);
  }
  handle_ = calls::NO_HANDLE;
  if (filling_) {
    // Its name is in a staged folder: no part of a file reaches the tree.
    filling_ = false;
    calls::RemoveIn(*folder_, finalName_);
  }
  if (tempPath_.empty()) return;
  TempFiles& temps = Temps();
  const std::shared_lock<std::shared_mutex> pass(temps.gate);
  if (temps.Forget(tempPath_)) {
    if (folder_) {
      calls::RemoveIn(*folder_, tempName_);
    } else {
      calls::Remove(tempPath_);
    }
  }
  tempPath_.clear();
}

StagedFolder::~StagedFolder() { Discard(); }

bool StagedFolder::Create(const TreeFolder& parent, std::string_view name) {
  Discard();
  if (!calls::CanStageFolders()) return false;
  name_ = name;
  TempFiles& temps = Temps();
  for (;;) {
    std::string temp = TempPrefix() + std::to_string(tempCounter.fetch_add(1)) + ".tmp";
    const std::shared_lock<std::shared_mutex> pass(temps.gate);
    if (temps.closed || !folder_.Open(parent, temp, true)) break;
    if (!folder_.made()) continue;  // an earlier life of this process id left one
    tempName_ = std::move(temp);
    parentPath_ = parent.path();
    tempPath_ = parentPath_ + tempName_;
    try {
      temps.AddFolder(this);
    } catch (...) {  // out of memory: no folder may stay behind
      Remove();
      throw;
    }
    return true;
  }
  folder_.Close();
  return false;
}

bool StagedFolder::MakeEmpty(const std::string& name) {
  TempFiles& temps = Temps();
  const std::shared_lock<std::shared_mutex> pass(temps.gate);
  if (temps.closed || tempName_.empty()) return false;
  std::intptr_t handle = calls::NO_HANDLE;
  int error = 0;
  bool exists = false;
  if (!calls::CreateExclusiveIn(folder_, name, handle, error, exists)) return false;
  // An empty file loses nothing when its close fails: the name is made.
  calls::Close(handle, error);
  return true;
}

bool StagedFolder::Commit(int& error, bool& exists) {
  exists = false;
  TempFiles& temps = Temps();
  const std::shared_lock<std::shared_mutex> pass(temps.gate);
  if (temps.closed || tempName_.empty()) {
    error = calls::RUN_ENDED;  // the folder is gone already
    return false;
  }
  if (FaultInjector::Hit(FaultPoint::RENAME)) {
    error = calls::INJECTED_FAULT;
    return false;
  }
  // The parent opened again only now: a run that is short of descriptors
  // holds one for the staged folder, no more.
  TreeFolder parent;
  if (!OpenParent(parent)) {
    error = parent.error();
    return false;
  }
  if (!calls::RenameFolderIn(parent, tempName_, name_, error, exists)) return false;
  temps.ForgetFolder(this);
  tempName_.clear();
  tempPath_.clear();
  folder_.Close();
  return true;
}

void StagedFolder::Discard() {
  TempFiles& temps = Temps();
  const std::shared_lock<std::shared_mutex> pass(temps.gate);
  if (tempName_.empty()) return;  // committed, or removed with the run's temporary files
  temps.ForgetFolder(this);
  Remove();
}

bool StagedFolder::OpenParent(TreeFolder& parent) const {
  // An empty path is the current directory.
  return parent.Open(parentPath_.empty() ? std::string(".") : parentPath_, {}, false);
}

void StagedFolder::Remove() {
  calls::RemoveFilesIn(folder_);
  folder_.Close();
  TreeFolder parent;
  if (OpenParent(parent)) RemoveEmptyFolderIn(parent, tempName_);
  tempName_.clear();
  tempPath_.clear();
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  std::vector<std::string> stale, staleFolders;
  const unsigned long self = calls::ProcessId();
  const std::string prefix =
      folder.empty() || IsPathSeparator(folder.back()) ? folder : folder + '/';
  int error = 0;
  VisitDirectory(
      folder,
      [&](const DirEntry& entry) {
        unsigned long id = 0;
        if ((entry.kind == DirEntry::Kind::FILE || entry.kind == DirEntry::Kind::DIRECTORY) &&
            !entry.link && TempFileOf(entry.name, id) && (id == self || !calls::ProcessRunning(id)))
          (entry.kind == DirEntry::Kind::FILE ? stale : staleFolders)
              .push_back(prefix + std::string(entry.name));
        return true;
      },
      error);
  TempFiles& temps = Temps();
  const std::shared_lock<std::shared_mutex> pass(temps.gate);
  if (temps.closed) return;
  for (const std::string& path : stale) {
    // Of this process's own id, only what no NewFile of this run holds.
    if (!temps.Holds(path)) calls::Remove(path);
  }
  if (staleFolders.empty()) return;
  // A staged folder's files, never through a link that replaced it.
  TreeFolder parent;
  if (!parent.Open(folder, {}, false)) return;
  for (const std::string& path : staleFolders) {
    if (temps.HoldsFolder(path)) continue;
    const std::string name = path.substr(prefix.size());
    TreeFolder staged;
    if (!staged.Open(parent, name, false)) continue;
    calls::RemoveFilesIn(staged);
    staged.Close();
    RemoveEmptyFolderIn(parent, name);
  }
}

void RemoveTemporaryFiles() {
  TempFiles& temps = Temps();
  const std::unique_lock<std::shared_mutex> alone(temps.gate);
  temps.closed = true;
  for (StagedFolder* folder : temps.folders) folder->Remove();
  temps.folders.clear();
  for (TempFiles::Shard& shard : temps.shards) {
    for (const std::string& path : shard.paths) calls::Remove(path);
    shard.paths.clear();
  }
}

}  // namespace javapage::platform
