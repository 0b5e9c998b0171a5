// The few system calls that the code both systems share (new_file.cc,
// error_text.cc) is made of; one implementation per system, beside the rest
// of its seam.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace javapage::platform::system_calls {

/// An open file's handle; NO_HANDLE is none (-1, INVALID_HANDLE_VALUE on
/// Windows).
inline constexpr std::intptr_t NO_HANDLE = -1;

/// The reason an injected fault gives, and the reason a file fails with
/// once the run's temporary files were removed.
extern const int INJECTED_FAULT;
extern const int RUN_ENDED;

/// Creates `path` for writing, never opening a file that exists: false,
/// with `error` set, on failure; `exists` then tells whether the name was
/// taken. The file may be removed while it is open.
bool CreateExclusive(const std::string& path, std::intptr_t& handle, int& error, bool& exists);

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
