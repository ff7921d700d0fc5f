#include "updater/file_replacement.h"

#include <string>
#include <string_view>

#include "common/platform/ascii.h"
#include "common/platform/files.h"
#include "common/platform/profile_file.h"
#include "common/text/format.h"
#include "updater/durable_files.h"
#include "updater/path_folders.h"
#include "updater/update_config.h"

namespace kavrel {
namespace {

constexpr char kJournalHeader[] = "kavrel replacement journal 1";
constexpr char kCommitLine[] = "commit";
constexpr char16_t kBackupSuffix[] = u"_bak";
constexpr char16_t kStagedSuffix[] = u"_new";
// Keys of [deletefilepath] looked at before a backup is listed again.
constexpr int kPendingKeysScanned = 1000;

// One destination as the journal knows it.
struct Entry {
  Text destination;
  Text download;
  bool hadOld = false;      // the destination held a file, backed up to "_bak"
  bool keepBackup = false;  // a stale backup was in the way: the new one stays
  Text Backup() const { return destination + kBackupSuffix; }
  Text Staged() const { return destination + kStagedSuffix; }
};

struct Journal {
  Text version;
  std::vector<Entry> entries;
  bool committed = false;
};

// Values are written as UTF-8 with '%', tab and line ends escaped, so a
// value is always one field of one line.
std::string Escape(TextView value) {
  std::string out;
  for (char c : TextToUtf8(value)) {
    if (c == '%')
      out += "%25";
    else if (c == '\t')
      out += "%09";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\r')
      out += "%0D";
    else
      out += c;
  }
  return out;
}

bool Unescape(std::string_view field, Text& value) {
  std::string bytes;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      bytes += field[i];
      continue;
    }
    const std::string_view code = field.substr(i + 1, 2);
    if (code == "25")
      bytes += '%';
    else if (code == "09")
      bytes += '\t';
    else if (code == "0A")
      bytes += '\n';
    else if (code == "0D")
      bytes += '\r';
    else
      return false;
    i += 2;
  }
  value = Utf8ToText(bytes);
  return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The journal as first written: everything but the commit line. Its last
// line says how many entries precede it, so a journal cut short by a crash
// is recognised.
std::string Encode(const Journal& journal) {
  std::string out = std::string(kJournalHeader) + "\nversion\t" + Escape(journal.version) + "\n";
  for (const Entry& e : journal.entries)
    out += std::string("file\t") + (e.hadOld ? "o" : "-") + (e.keepBackup ? "k" : "-") + "\t" +
           Escape(e.destination) + "\t" + Escape(e.download) + "\n";
  return out + "end\t" + std::to_string(journal.entries.size()) + "\n";
}

// False when the text is not a whole journal.
bool Decode(const std::string& text, Journal& journal) {
  journal = Journal();
  std::vector<std::string_view> lines = Split(text, '\n');
  if (lines.size() < 3 || lines[0] != kJournalHeader) return false;
  size_t i = 1;
  std::vector<std::string_view> fields = Split(lines[i++], '\t');
  if (fields.size() != 2 || fields[0] != "version" || !Unescape(fields[1], journal.version))
    return false;
  for (; i < lines.size(); ++i) {
    fields = Split(lines[i], '\t');
    if (fields[0] != "file") break;
    Entry e;
    if (fields.size() != 4 || fields[1].size() != 2 || !Unescape(fields[2], e.destination) ||
        !Unescape(fields[3], e.download) || e.destination.empty())
      return false;
    e.hadOld = fields[1][0] == 'o';
    e.keepBackup = fields[1][1] == 'k';
    journal.entries.push_back(std::move(e));
  }
  if (i >= lines.size() || fields.size() != 2 || fields[0] != "end" ||
      fields[1] != std::to_string(journal.entries.size()))
    return false;
  ++i;
  // What follows the end line: nothing, or the commit line. A commit line
  // cut short by a crash is no commit.
  journal.committed = i < lines.size() && lines[i] == kCommitLine;
  return true;
}

Text SettingsPathOf(const Text& programFolder) {
  return programFolder + Text(1, PathSeparator()) + u"update.ini";
}

// Lists a backup under the first free [deletefilepath] key, unless an earlier
// attempt listed it already.
void RecordPendingDelete(const Text& settings, const Text& path) {
  for (int n = 0; n < kPendingKeysScanned; ++n) {
    const Text key = Format(u"file%d", n);
    const Text listed = GetProfileText(settings, kDeleteSection, key, Text());
    if (listed == path) return;
    if (listed.empty()) {
      SetProfileText(settings, kDeleteSection, key, path);
      return;
    }
  }
}

class Run {
 public:
  Run(const ReplacementSetup& setup, JournalFile& file, Journal& journal)
      : setup_(setup), file_(file), journal_(journal) {}

  void Step() const {
    if (setup_.onStep) setup_.onStep();
  }

  // Takes the new file out of a destination: back to its staged name (and
  // from there to its download) where possible, else deleted.
  static bool MoveAside(const Entry& e) {
    if (!FileExists(e.Staged()) && RenameOnVolume(e.destination, e.Staged())) return true;
    return DeleteFileAt(e.destination);
  }

  // Undoes everything of the journal, last entry first. True when every
  // destination has its old state back; the journal is then removed.
  bool RollBack() {
    bool restored = true;
    for (auto it = journal_.entries.rbegin(); it != journal_.entries.rend(); ++it) {
      const Entry& e = *it;
      if (e.hadOld) {
        // Without its backup the destination still holds the old file.
        if (FileExists(e.Backup())) {
          if (FileExists(e.destination) && !MoveAside(e)) restored = false;
          if (!RenameOnVolume(e.Backup(), e.destination)) restored = false;
        }
      } else if (FileExists(e.destination) && !MoveAside(e)) {
        restored = false;
      }
      // The download goes back where it was, so nothing is fetched twice.
      if (FileExists(e.Staged()) &&
          (e.download.empty() || FileExists(e.download) || !RenameOnVolume(e.Staged(), e.download)))
        DeleteFileAt(e.Staged());
    }
    if (restored)
      file_.Remove();
    else
      file_.Close();
    return restored;
  }

  // Completes a committed replacement; every step may have been done before.
  void Finish() {
    for (const Entry& e : journal_.entries)
      if (!FileExists(e.destination) && FileExists(e.Staged()))
        RenameOnVolume(e.Staged(), e.destination);
    const Text settings = SettingsPathOf(setup_.programFolder);
    Step();
    SetProfileText(settings, kVersionSection, kSoftwareVersionKey, journal_.version);
    Step();
    for (const Entry& e : journal_.entries) {
      if (!e.hadOld || e.keepBackup) continue;
      Step();
      // A backup still in use (a running program's executable) is deleted at
      // the next start.
      if (!DeleteFileAt(e.Backup())) RecordPendingDelete(settings, e.Backup());
      Step();
    }
    file_.Remove();
    Step();
  }

 private:
  const ReplacementSetup& setup_;
  JournalFile& file_;
  Journal& journal_;
};

}  // namespace

Text ReplacementJournalPath(const Text& programFolder) {
  const Text sep(1, PathSeparator());
  return programFolder + sep + u"update" + sep + u"replace.journal";
}

bool ReplaceInstalledFiles(const std::vector<Replacement>& files, const ReplacementSetup& setup) {
  // A journal left by an earlier crash is settled first.
  const RecoveryResult earlier = RecoverReplacement(setup.programFolder);
  if (earlier == RecoveryResult::kBusy || earlier == RecoveryResult::kFailed) return false;

  Journal journal;
  journal.version = setup.version;
  JournalFile file;
  Run run(setup, file, journal);

  // Checks and preparations that touch no installed file.
  for (const Replacement& f : files) {
    if (f.destination.empty() || !FileExists(f.download)) return false;
    for (const Entry& e : journal.entries)
      if (EqualsIgnoringAsciiCase(e.destination, f.destination)) return false;
    Entry e;
    e.destination = f.destination;
    e.download = f.download;
    e.hadOld = FileExists(f.destination);
    if (e.hadOld && FileExists(e.Backup())) {
      // A stale backup from an earlier update is in the way. The backup
      // made now is left on disk, as it always has been in this case.
      run.Step();
      if (!DeleteFileAt(e.Backup())) return false;
      run.Step();
      e.keepBackup = true;
    }
    if (FileExists(e.Staged()) && !DeleteFileAt(e.Staged())) return false;
    CreatePathFolders(f.destination);
    journal.entries.push_back(std::move(e));
  }

  const Text journalPath = ReplacementJournalPath(setup.programFolder);
  CreatePathFolders(journalPath);
  run.Step();
  if (!file.Create(journalPath)) return false;
  if (!file.Append(Encode(journal))) {
    file.Remove();
    return false;
  }
  run.Step();

  // Stage each download beside its destination, on the disk.
  for (const Entry& e : journal.entries) {
    run.Step();
    bool staged =
        !setup.stageByCopy && RenameOnVolume(e.download, e.Staged()) && FlushToDisk(e.Staged());
    if (!staged && !FileExists(e.Staged())) {
      staged = CopyToDisk(e.download, e.Staged());
      run.Step();
      if (staged) DeleteFileAt(e.download);
    }
    run.Step();
    if (!staged) return run.RollBack(), false;
  }
  // Swap the files one destination at a time: its old file to the backup,
  // the new one in. So at most one installed file is missing at any moment,
  // and after a crash one of the two programs, each of which runs the
  // recovery at its start, is still there to start.
  for (const Entry& e : journal.entries) {
    if (e.hadOld) {
      run.Step();
      const bool ok = RenameOnVolume(e.destination, e.Backup());
      run.Step();
      if (!ok) return run.RollBack(), false;
    }
    run.Step();
    const bool ok = RenameOnVolume(e.Staged(), e.destination);
    run.Step();
    if (!ok) return run.RollBack(), false;
  }
  // The point of no return: from here on a crash is finished forward.
  run.Step();
  if (!file.Append(std::string(kCommitLine) + "\n")) return run.RollBack(), false;
  journal.committed = true;
  run.Step();
  run.Finish();
  return true;
}

RecoveryResult RecoverReplacement(const Text& programFolder) {
  JournalFile file;
  switch (file.OpenExisting(ReplacementJournalPath(programFolder))) {
    case JournalFile::Open::kOpened: break;
    case JournalFile::Open::kMissing: return RecoveryResult::kNothingToDo;
    case JournalFile::Open::kBusy: return RecoveryResult::kBusy;
    case JournalFile::Open::kFailed: return RecoveryResult::kFailed;
  }
  std::string text;
  if (!file.ReadAll(text)) return RecoveryResult::kFailed;
  Journal journal;
  if (!Decode(text, journal)) {
    // Cut short while it was written: no file had been touched yet.
    file.Remove();
    return RecoveryResult::kRolledBack;
  }
  ReplacementSetup setup;
  setup.programFolder = programFolder;
  Run run(setup, file, journal);
  if (journal.committed) {
    run.Finish();
    return RecoveryResult::kFinished;
  }
  return run.RollBack() ? RecoveryResult::kRolledBack : RecoveryResult::kFailed;
}

}  // namespace kavrel
