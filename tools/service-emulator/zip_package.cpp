/*
 * Packs every regular file under a folder, searched recursively, into a zip archive and returns
 * the archive's bytes. The paths are sorted first, so the same folder gives the same entry order.
 * Each entry is named by its path relative to the folder, with forward slashes, compressed with
 * deflate, and dated from the file's last write time in local time. minizip writes to a temporary
 * file, which is read back whole and then removed. On any failure `error` is set, false is
 * returned and `archive` is left untouched.
 */
#include "tools/service-emulator/zip_package.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kavrel::emulator {
namespace fs = std::filesystem;
namespace {

// The archive is written to a temporary file, since minizip's writer works
// on files; the file is removed again before returning.
class TempFile {
 public:
  // mkstemp replaces the XXXXXX with a unique suffix and creates the file. Only the name is kept
  // and the descriptor is closed; an empty path signals that creation failed.
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/kavrel-package-XXXXXX";
    int fd = mkstemp(path_.data());
    if (fd < 0) {
      path_.clear();
    } else {
      close(fd);
    }
  }
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Moves the file time onto the system clock using the gap between the two clocks' current times.
// If last_write_time fails, the current time is used instead.
tm_zip ZipTime(const fs::path& file) {
  tm_zip t{};
  std::error_code ec;
  auto written = fs::last_write_time(file, ec);
  std::time_t seconds = std::time(nullptr);
  if (!ec) {
    auto sys = std::chrono::time_point_cast<std::chrono::seconds>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    seconds = std::chrono::system_clock::to_time_t(sys);
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  t.tm_sec = local.tm_sec;
  t.tm_min = local.tm_min;
  t.tm_hour = local.tm_hour;
  t.tm_mday = local.tm_mday;
  t.tm_mon = local.tm_mon;
  // std::tm counts years from 1900, while tm_zip here holds the full year; the month stays
  // zero-based in both.
  t.tm_year = local.tm_year + 1900;
  return t;
}

}  // namespace

bool BuildZipPackage(const std::string& folder, std::string* archive, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = "no such folder: " + folder;
    return false;
  }
  std::vector<fs::path> files;
  // Incrementing with an error code ends the walk at the first listing error, and the check below
  // reports it.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) {
    *error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  std::sort(files.begin(), files.end());

  TempFile temp;
  if (temp.path().empty()) {
    *error = "cannot create a temporary file";
    return false;
  }
  zipFile zip = zipOpen64(temp.path().c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    *error = "cannot write the archive";
    return false;
  }
  bool ok = true;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    std::string bytes = data.str();
    std::string name = fs::relative(file, folder, ec).generic_string();
    zip_fileinfo info{};
    info.tmz_date = ZipTime(file);
    // `in` is checked after the whole file has been read, so a failed read rejects the entry, as
    // does a failed relative path.
    if (!in || ec ||
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
      *error = "cannot add " + file.string();
      ok = false;
      break;
    }
    // An empty file gets an entry with no write call.
    if (!bytes.empty() &&
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK) {
      *error = "cannot write " + file.string();
      ok = false;
    }
    // An opened entry is always closed, even after a failed write, before the archive itself is
    // closed.
    if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    if (!ok) break;
  }
  // A closing failure is reported only when no earlier error was recorded, so the first reason is
  // the one kept.
  if (zipClose(zip, nullptr) != ZIP_OK && ok) {
    *error = "cannot finish the archive";
    ok = false;
  }
  if (!ok) return false;
  std::ifstream in(temp.path(), std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  *archive = data.str();
  return true;
}

}  // namespace kavrel::emulator
