// A Windows program the Windows-only tests start beside javapage.exe, for
// what only another Windows process can do to it.
//
//   wine_helper hold SHARE PATH UNTIL
//                                 opens PATH for reading, sharing it with no
//                                 one (SHARE "none") or everyone ("all"),
//                                 writes "held", keeps it open until a file
//                                 UNTIL exists
//   wine_helper pipe NAME BYTES [UNTIL]
//                                 serves \\.\pipe\NAME: writes "ready", sends
//                                 BYTES to the one client, writes "sent" once
//                                 it has read them, then (once a file UNTIL
//                                 exists, if given) disconnects it, so the
//                                 client's next read fails
//   wine_helper stall EXE PATH    runs EXE PATH with its output unread, tries
//                                 to open PATH while EXE is still writing and
//                                 again after it ended; writes what happened
//   wine_helper pid [hold]        writes its own process id; with "hold",
//                                 stays until it is killed
//
// Exit status 0 when the step itself worked, 2 otherwise.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void WaitFor(const char* path) {
  while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) Sleep(10);
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int Hold(const std::string& share, const char* path, const char* until) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, share == "all" ? SHARE_ALL : 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  Say("held");
  WaitFor(until);
  CloseHandle(file);
  return 0;
}

int ServePipe(const char* name, const char* bytes, const char* until) {
  const std::string path = std::string("\\\\.\\pipe\\") + name;
  const HANDLE pipe = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 2;
  Say("ready");
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 2;
  DWORD wrote = 0;
  const DWORD size = static_cast<DWORD>(std::strlen(bytes));
  if (!WriteFile(pipe, bytes, size, &wrote, nullptr) || wrote != size) return 2;
  FlushFileBuffers(pipe);  // returns once the client has read everything
  Say("sent");
  if (until) WaitFor(until);
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  return 0;
}

// What an open with every kind of sharing allowed meets.
const char* TryOpen(const char* path) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return "opened";
  }
  return GetLastError() == ERROR_SHARING_VIOLATION ? "sharing violation" : "other error";
}

int Stall(const char* exe, const char* path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 4096)) return 2;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string commandLine = std::string("\"") + exe + "\" \"" + path + "\"";
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(exe, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child))
    return 2;
  CloseHandle(writeEnd);

  // Output waiting in the pipe means the run has opened the source; with
  // the pipe unread, a long page keeps it from ending.
  DWORD waiting = 0;
  while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0) Sleep(10);
  const bool running = WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT;
  std::printf("while running: %s\n", running ? TryOpen(path) : "ended too soon");

  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  std::printf("status %lu\nafter: %s\n", status, TryOpen(path));
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(readEnd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string step = argc > 1 ? argv[1] : "";
  if (step == "hold" && argc == 5) return Hold(argv[2], argv[3], argv[4]);
  if (step == "pipe" && (argc == 4 || argc == 5))
    return ServePipe(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (step == "stall" && argc == 4) return Stall(argv[2], argv[3]);
  if (step == "pid" && (argc == 2 || (argc == 3 && std::strcmp(argv[2], "hold") == 0))) {
    std::printf("%lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    if (argc == 3) Sleep(INFINITE);
    return 0;
  }
  std::fputs(
      "usage: wine_helper hold none|all PATH UNTIL | pipe NAME BYTES [UNTIL] | stall EXE PATH"
      " | pid [hold]\n",
      stderr);
  return 2;
}
