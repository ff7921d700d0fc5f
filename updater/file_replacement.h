// The replacement of installed files by downloaded ones, all or nothing, and
// its recovery after a crash.
//
// Before the first installed file is touched, the replacement writes a
// journal (update folder + "replace.journal") naming every destination and
// flushes it to the disk. It then stages every download beside its
// destination (destination + "_new": a rename on the same volume, otherwise
// a copy flushed to the disk), and then, one destination at a time, renames
// the existing file to its "_bak" backup and the staged file into place (so
// no two installed files are ever missing at once). Only when all of
// them are in place does it mark the journal committed; it then records the
// new version in update.ini, deletes the backups (one still in use is listed
// under [deletefilepath] for the next start) and deletes the journal.
//
// Any failure before the commit rolls every destination back to its old
// file (or to no file, where there was none) and records nothing. A crash at
// any moment leaves the journal behind; RecoverReplacement, run at the next
// start of the updater and of the client before anything else, finishes a
// committed journal forward and rolls any other back, so the installation
// is always wholly the old or wholly the new version.
//
// The journal is claimed by the process writing it; a recovery in another
// process that finds it claimed leaves it alone. Any thread; the calls of
// one installation must not overlap within one process.
#pragma once

#include <functional>
#include <vector>

#include "common/platform/text.h"

namespace kavrel {

// One file to put in place.
struct Replacement {
  Text download;     // where the new file is now
  Text destination;  // where it must end up
};

struct ReplacementSetup {
  Text programFolder;  // holds update.ini and the update folder
  Text version;        // recorded as [version] softwareversion on success
  // Tests only: runs before and after every step that touches a file.
  std::function<void()> onStep;
  // Tests only: stage every download by copying, as if it lay on another
  // volume.
  bool stageByCopy = false;
};

// Puts every download in place. True when all are in place and the version
// is recorded; false when nothing changed (every destination has its old
// file back) or, after a failed roll-back, when the journal stays for the
// next start to finish.
bool ReplaceInstalledFiles(const std::vector<Replacement>& files, const ReplacementSetup& setup);

enum class RecoveryResult {
  kNothingToDo,  // no journal
  kFinished,     // a committed replacement was completed
  kRolledBack,   // an unfinished replacement was undone
  kBusy,         // another process is replacing right now
  kFailed,       // a file could not be restored; the journal stays
};

// Completes or undoes a replacement that a crash interrupted.
RecoveryResult RecoverReplacement(const Text& programFolder);

// The journal's path for a program folder.
Text ReplacementJournalPath(const Text& programFolder);

}  // namespace kavrel
