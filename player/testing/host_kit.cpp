/*
 * Test helpers that pump window messages for a time or until a condition holds, and measure this
 * process's threads, handles and committed memory. Under Wine, MeasureProcess also reads the
 * status file of the Linux process behind this one, which HostProcessFolder finds once and caches.
 */
#include "player/testing/host_kit.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavrel::player::testing {

// Dispatches messages for at least ms milliseconds, sleeping 5 ms between batches so that an empty
// queue doesn't spin. Unsigned subtraction keeps the elapsed time right when the tick counter
// wraps.
void Pump(DWORD ms) {
  const DWORD start = ::GetTickCount();
  do {
    // A frame timer whose work outlasts its period never leaves the queue
    // empty, so the time is checked between messages too.
    MSG msg;
    while (::GetTickCount() - start < ms && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  } while (::GetTickCount() - start < ms);
}

// Checks done before each 20 ms pump, so it returns true at once if the condition already holds,
// and false once ms have passed.
bool PumpUntil(DWORD ms, const std::function<bool()>& done) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start >= ms) return false;
    Pump(20);
  }
  return true;
}

// Widens each char by value, which is correct only for ASCII input.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Counts the threads in a system-wide snapshot that belong to this process; returns -1 if the
// snapshot fails.
int CountThreads() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

// Probes each handle value from 4 to 0xFFFC in steps of 4 and counts those GetHandleInformation
// accepts; handles above that range go uncounted.
int CountHandles() {
  int count = 0;
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

namespace {

// Under Wine the host's file system is drive Z:. Files are opened by the
// wineserver, so /proc/self would be the server's: the Linux process behind
// this one is found once by its command line, which starts with the Unix
// path of this program.
std::string HostProcessFolder() {
  // Computed once; the result is empty when the Wine export is missing or no process matches.
  static const std::string folder = [] {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const FARPROC proc =
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(proc));
    wchar_t program[MAX_PATH] = {};
    if (!toUnix || !::GetModuleFileNameW(nullptr, program, MAX_PATH)) return std::string();
    char* unixProgram = toUnix(program);
    if (!unixProgram) return std::string();
    const std::string wanted(unixProgram);
    ::HeapFree(::GetProcessHeap(), 0, unixProgram);
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA("Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE) return std::string();
    std::string found;
    do {
      // Only entries starting with a digit from 1 to 9 are process ids.
      if (entry.cFileName[0] < '1' || entry.cFileName[0] > '9') continue;
      const std::string candidate = std::string("Z:\\proc\\") + entry.cFileName;
      if (FILE* cmdline = std::fopen((candidate + "\\cmdline").c_str(), "rb")) {
        char first[MAX_PATH * 2] = {};
        // One byte is left for the terminator. The comparison stops at the first NUL, which in
        // cmdline ends the program path, so only the path is matched.
        const size_t n = std::fread(first, 1, sizeof first - 1, cmdline);
        std::fclose(cmdline);
        if (n > 0 && wanted == first) found = candidate;
      }
    } while (found.empty() && ::FindNextFileA(search, &entry));
    ::FindClose(search);
    return found;
  }();
  return folder;
}

}  // namespace

ProcessFigures MeasureProcess() {
  ProcessFigures figures;
  figures.threads = CountThreads();
  figures.handles = CountHandles();
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
    figures.committedMb = counters.PagefileUsage / (1024.0 * 1024.0);
  const std::string host = HostProcessFolder();
  if (FILE* status = host.empty() ? nullptr : std::fopen((host + "\\status").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Threads:", 8) == 0) figures.hostThreads = std::atoi(line + 8);
      // VmSize is given in kB, so dividing by 1024 gives MiB.
      if (std::strncmp(line, "VmSize:", 7) == 0)
        figures.addressSpaceMb = std::atof(line + 7) / 1024.0;  // kB
    }
    std::fclose(status);
  }
  return figures;
}

}  // namespace kavrel::player::testing
