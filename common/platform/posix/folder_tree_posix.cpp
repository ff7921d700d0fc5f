/*
 * Lists the subfolders of a folder and deletes a folder tree depth-first with POSIX directory
 * calls, skipping the "." and ".." entries.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/platform/files.h"

namespace kavrel {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool DeleteTree(const std::string& path) {
  struct stat st;
  // lstat keeps a symbolic link to a folder from being followed: the link is unlinked and its
  // target is left alone.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  bool ok = true;
  {
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir) return false;
    while (const dirent* e = readdir(dir.get())) {
      if (IsDotName(e->d_name)) continue;
      // A failed child does not stop the walk; the remaining entries are still removed and the
      // failure is reported at the end.
      if (!DeleteTree(path + "/" + e->d_name)) ok = false;
    }
  }
  // The directory stream is already closed by the inner scope when rmdir runs.
  return (rmdir(path.c_str()) == 0 || errno == ENOENT) && ok;
}

}  // namespace

std::vector<Text> ListSubfolders(const Text& folder) {
  std::vector<Text> names;
  const std::string base = TextToUtf8(folder);
  std::unique_ptr<DIR, DirCloser> dir(opendir(base.c_str()));
  if (!dir) return names;
  while (const dirent* e = readdir(dir.get())) {
    if (IsDotName(e->d_name)) continue;
    struct stat st;
    // stat follows links, so a link to a folder is listed as a subfolder.
    if (stat((base + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      names.push_back(Utf8ToText(e->d_name));
  }
  return names;
}

bool DeleteFolderTree(const Text& folder) {
  if (folder.empty()) return false;
  return DeleteTree(TextToUtf8(folder));
}

}  // namespace kavrel
