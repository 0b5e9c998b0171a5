// The few system calls that the code both systems share (new_file.cc,
// error_text.cc) is made of; one implementation per system, beside the rest
// of its seam.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace javapage::platform::system_calls {

/// An open file's handle; NO_HANDLE is none (-1, INVALID_HANDLE_VALUE on
/// Windows).
inline constexpr std::intptr_t NO_HANDLE = -1;

/// The reason an injected fault gives, and the reason a file fails with
/// once the run's temporary files were removed.
extern const int INJECTED_FAULT;
extern const int RUN_ENDED;
/// The system's own code for a file that does not exist.
extern const int NOT_FOUND;

/// Creates `path` for writing, never opening a file that exists: false,
/// with `error` set, on failure; `exists` then tells whether the name was
/// taken. The file may be removed while it is open.
bool CreateExclusive(const std::string& path, std::intptr_t& handle, int& error, bool& exists);

/// As CreateExclusive, for `name` in `folder`; a link of that name is
/// never opened.
bool CreateExclusiveIn(const TreeFolder& folder, const std::string& name, std::intptr_t& handle,
                       int& error, bool& exists);

/// Creates a file in `folder` that has no name yet, for writing, where the
/// system can (Linux's O_TMPFILE, on a file system that has it): false
/// where it cannot or fails, and then a named file is made instead. Such a
/// file is never seen half written and vanishes with the process.
bool CreateUnnamedIn(const TreeFolder& folder, std::intptr_t& handle, int& error);

/// Gives the open unnamed file `handle` the name `name` in `folder`, never
/// replacing what has that name: false, with `error` set, on failure;
/// `exists` then tells whether the name was taken.
bool LinkUnnamedIn(const TreeFolder& folder, std::intptr_t handle, const std::string& name,
                   int& error, bool& exists);

/// As RenameOver, for two names in `folder`.
bool RenameOverIn(const TreeFolder& folder, const std::string& from, const std::string& to,
                  int& error);

/// As Remove, for `name` in `folder`.
void RemoveIn(const TreeFolder& folder, const std::string& name);

/// Opens the file `name` of `folder` for writing, never through a link,
/// neither made nor cut short: false, with `error` set, on failure.
bool OpenExistingIn(const TreeFolder& folder, const std::string& name, std::intptr_t& handle,
                    int& error);

/// Whether RenameFolderIn can put a folder in place (not on Windows).
bool CanStageFolders();

/// Renames the folder `from` of `parent` to `to`, never replacing what has
/// that name: false, with `error` set, on failure; `exists` then tells
/// whether the name was taken.
bool RenameFolderIn(const TreeFolder& parent, const std::string& from, const std::string& to,
                    int& error, bool& exists);

/// Removes every entry of `folder` but its folders; failures are ignored.
void RemoveFilesIn(const TreeFolder& folder);

/// Writes all of `data` to `handle`; false, with `error` set, on failure.
bool WriteAll(std::intptr_t handle, std::string_view data, int& error);

/// Closes `handle`; false, with `error` set, when the system reports that
/// the data may not have been written.
bool Close(std::intptr_t handle, int& error);

/// Renames `from` to `to`, replacing a file named `to`; false, with
/// `error` set, on failure.
bool RenameOver(const std::string& from, const std::string& to, int& error);

/// Removes the file `path`; failures are ignored.
void Remove(const std::string& path);

/// This process's id, which keeps temporary names of processes apart.
unsigned long ProcessId();

/// False only when no process of id `id` runs now (one of another user
/// counts as running).
bool ProcessRunning(unsigned long id);

/// The system's own text for its failure code `code` (errno or
/// GetLastError), without a line end.
std::string ErrorText(int code);

}  // namespace javapage::platform::system_calls
