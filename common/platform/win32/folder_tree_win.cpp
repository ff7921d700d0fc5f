/*
 * Deletes a folder tree depth first. Read-only flags are cleared on the way, junctions and folder
 * links are removed without being entered, and entries already gone count as deleted. A failure
 * does not stop the walk; it only makes the final result false. Also lists a folder's direct
 * subfolders by name.
 */
#include <windows.h>

#include "common/platform/files.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {
namespace {

bool IsDotName(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Must be called right after the failing call, before anything else can change the last error.
bool Gone() {
  const DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

bool DeleteTree(const Text& path) {
  const DWORD attributes = GetFileAttributesW(AsWide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return Gone();
  // DeleteFileW and RemoveDirectoryW fail on read-only entries, so the flag goes first.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(AsWide(path), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(AsWide(path)) != 0 || Gone();
  bool ok = true;
  // A junction or folder link is removed itself, never entered.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW(AsWide(path + u"\\*"), &data));
    if (find) {
      do {
        if (IsDotName(data.cFileName)) continue;
        if (!DeleteTree(path + u"\\" + FromWide(data.cFileName))) ok = false;
      } while (FindNextFileW(find.Get(), &data));
    }
  }
  // Removal is tried even after a child failed. It then fails on the non-empty folder.
  return (RemoveDirectoryW(AsWide(path)) != 0 || Gone()) && ok;
}

}  // namespace

std::vector<Text> ListSubfolders(const Text& folder) {
  std::vector<Text> names;
  WIN32_FIND_DATAW data;
  FindHandle find(FindFirstFileW(AsWide(folder + u"\\*"), &data));
  if (!find) return names;
  do {
    // Names only, not full paths. Links to folders carry the directory flag and are listed too.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDotName(data.cFileName))
      names.push_back(FromWide(data.cFileName));
  } while (FindNextFileW(find.Get(), &data));
  return names;
}

bool DeleteFolderTree(const Text& folder) {
  // Trailing separators are stripped so that `path + "\\*"` has no doubled separator. For example,
  // "C:\\tmp\\x\\" becomes "C:\\tmp\\x".
  if (folder.empty()) return false;
  Text path = folder;
  while (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  return DeleteTree(path);
}

}  // namespace kavrel
