// A stand-in for the stream player control, for tests only.
//
// RecordingPlayerClass registers an automation object under
// kRecordingPlayerClsid with COM for the test process (CoRegisterClassObject,
// nothing in the registry) while it lives. Every control it makes appends
// each call to one shared log: the dispatch id and its arguments in order,
// as "115 'C:\x\logo.html'", "105 1" or "100"; and "destroyed" when the
// control's last reference goes. The state query 105 answers as the test
// sets: selector 1 answers 1 from a control's (readyAfterPolls + 1)th query
// on (never when readyAfterPolls is negative), selector 2 answers busyAnswer.
//
// Threads: the thread that made it, with COM initialised, as the host's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/testing/test_class.h"

namespace kavrel {

// {1A5B4511-E91E-4D3E-B922-CEFE31A0DCE0}
extern const CLSID kRecordingPlayerClsid;

struct RecordingPlayerLog {
  std::vector<std::string> calls;
  int alive = 0;  // controls not yet destroyed
  int created = 0;
  int readyAfterPolls = 0;
  std::int32_t busyAnswer = 0;

  // The calls other than state queries, in order.
  std::vector<std::string> WithoutQueries() const;
  // How many state queries with selector 1 were made.
  int ReadyQueries() const;
};

class RecordingPlayerClass {
 public:
  // Registers the class; `log` must outlive every control made.
  explicit RecordingPlayerClass(RecordingPlayerLog& log);
  ~RecordingPlayerClass();
  RecordingPlayerClass(const RecordingPlayerClass&) = delete;
  RecordingPlayerClass& operator=(const RecordingPlayerClass&) = delete;

  bool Registered() const { return class_.Registered(); }

 private:
  ScopedTestClass class_;
};

}  // namespace kavrel
