/*
 * POSIX versions of the durable file operations. Paths go to the system calls as UTF-8, and
 * descriptors are held in Fd so that early returns close them. A change counts as durable only
 * after an fsync of the file and then of the folder holding its name (FlushFolderOf), done after
 * each create, rename or unlink that must survive a crash. A JournalFile's claim is an exclusive
 * non-blocking flock on the descriptor kept in handle_. Create or OpenExisting must succeed before
 * Append, ReadAll or Remove, and Close drops the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "updater/durable_files.h"

namespace kavrel {
namespace {

std::string NativePath(const Text& path) { return TextToUtf8(path); }

// Owns a descriptor.
class Fd {
 public:
  // A negative value means no descriptor; release() hands the descriptor to the caller, so the
  // destructor no longer closes it.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// write may take fewer bytes than asked, so this loops until all are written. EINTR is retried,
// and a write of 0 bytes counts as failure so the loop cannot spin.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

// A rename is on the disk only once the folder holding the name is.
void FlushFolderOf(const std::string& path) {
  // Examples: "a/b.txt" gives "a", "/x" gives "/", and "x" gives ".".
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The folder flush is best effort: an open or fsync failure here does not change the caller's
  // answer.
  if (dir.ok()) fsync(dir.get());
}

}  // namespace

bool RenameOnVolume(const Text& from, const Text& to) {
  const std::string src = NativePath(from), dst = NativePath(to);
  struct stat st;
  // The source is checked first, so a missing source fails before any name is created. lstat does
  // not follow a symlink, so the link itself is what moves.
  if (src.empty() || dst.empty() || lstat(src.c_str(), &st) != 0) return false;
  // link() fails when the target exists, so the move never overwrites; it
  // also fails across file systems (EXDEV), which is what this call wants.
  if (link(src.c_str(), dst.c_str()) == 0) {
    // After link both names refer to the file, and unlinking the source completes the move. The
    // unlink's result does not change the answer.
    unlink(src.c_str());
    FlushFolderOf(dst);
    return true;
  }
  if (errno == EEXIST || errno == EXDEV) return false;
  // File systems without hard links: a checked rename.
  if (lstat(dst.c_str(), &st) == 0) return false;
  if (rename(src.c_str(), dst.c_str()) != 0) return false;
  FlushFolderOf(dst);
  return true;
}

bool CopyToDisk(const Text& from, const Text& to) {
  const std::string dst = NativePath(to);
  Fd in(open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return false;
  // O_EXCL fails when `to` exists. Returning here, before anything is written, keeps the unlink
  // below from ever touching a file this call did not create.
  Fd out(open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out.ok()) return false;
  std::vector<char> buffer(kCopyBlockBytes);
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out.get(), buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  if (ok) ok = fsync(out.get()) == 0;
  // The descriptor is released so it is closed once, and close's result is checked because write
  // errors can first appear at close.
  if (close(out.release()) != 0) ok = false;
  if (!ok) {
    // The partial copy is removed, so a failure leaves nothing at `to`.
    unlink(dst.c_str());
    return false;
  }
  FlushFolderOf(dst);
  return true;
}

bool FlushToDisk(const Text& path) {
  const std::string p = NativePath(path);
  Fd f(open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.ok() || fsync(f.get()) != 0) return false;
  FlushFolderOf(p);
  return true;
}

bool ReadFileHead(const Text& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  Fd f(open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  // Anything but a regular file (a folder, device or pipe) is refused.
  if (!f.ok() || fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The string is sized to the limit and filled in place, then trimmed to the bytes read. With
  // maxBytes 0 the answer is true and empty.
  bytes.resize(maxBytes);
  size_t got = 0;
  while (got < maxBytes) {
    const ssize_t n = read(f.get(), bytes.data() + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return true;
}

JournalFile::~JournalFile() { Close(); }

bool JournalFile::IsOpen() const { return handle_ >= 0; }

bool JournalFile::Create(const Text& path) {
  Close();
  const std::string target = NativePath(path);
  // Created and locked under a name of its own, then linked to the journal's
  // name, so no other process can see the journal unclaimed.
  const std::string claim = target + ".claim";
  // A claim name left by a crashed earlier Create would make O_EXCL fail, so it is removed first.
  unlink(claim.c_str());
  Fd f(open(claim.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!f.ok()) return false;
  // The lock is on the file, which the journal's name shares after link. link fails when the
  // journal exists, giving false.
  if (flock(f.get(), LOCK_EX | LOCK_NB) != 0 || link(claim.c_str(), target.c_str()) != 0) {
    unlink(claim.c_str());
    return false;
  }
  unlink(claim.c_str());
  // The journal's new name reaches the disk before anything is appended to it.
  FlushFolderOf(target);
  handle_ = f.release();
  path_ = path;
  return true;
}

JournalFile::Open JournalFile::OpenExisting(const Text& path) {
  Close();
  Fd f(open(NativePath(path).c_str(), O_RDWR | O_CLOEXEC));
  if (!f.ok()) return errno == ENOENT ? Open::kMissing : Open::kFailed;
  // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK, reported as kBusy.
  if (flock(f.get(), LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? Open::kBusy : Open::kFailed;
  handle_ = f.release();
  path_ = path;
  return Open::kOpened;
}

bool JournalFile::Append(const std::string& bytes) {
  if (!IsOpen()) return false;
  const int fd = static_cast<int>(handle_);
  // ReadAll leaves the offset anywhere, so without this seek an append could overwrite earlier
  // lines.
  if (lseek(fd, 0, SEEK_END) < 0) return false;
  return WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
}

bool JournalFile::ReadAll(std::string& bytes) {
  bytes.clear();
  if (!IsOpen()) return false;
  const int fd = static_cast<int>(handle_);
  // The read starts at the beginning, whatever an earlier Append left as the offset.
  if (lseek(fd, 0, SEEK_SET) < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

bool JournalFile::Remove() {
  if (!IsOpen()) return false;
  // Unlinked while still locked, so no other process claims it in between.
  const std::string p = NativePath(path_);
  // A name already gone (ENOENT) also counts as removed.
  const bool gone = unlink(p.c_str()) == 0 || errno == ENOENT;
  if (gone) FlushFolderOf(p);
  Close();
  return gone;
}

void JournalFile::Close() {
  // Closing the descriptor releases the flock.
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  path_.clear();
}

}  // namespace kavrel
