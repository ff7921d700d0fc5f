// Fakes of the effect seams, for tests only: each records what it was asked
// and answers at once with what the test set up. FakeEffects bundles one of
// each as an Effects. Single-threaded, like the windows that use them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "common/platform/effects.h"

namespace kavrel {

class FakeProcessStarter final : public ProcessStarter {
 public:
  bool Start(const ProcessStart& start) override {
    started.push_back(start);
    return succeed;
  }
  std::vector<ProcessStart> started;
  bool succeed = true;
};

class FakeShell final : public Shell {
 public:
  // Answers from `results` in order, then `defaultResult`.
  std::intptr_t Open(const ShellOpenRequest& request) override {
    opened.push_back(request);
    if (results.empty()) return defaultResult;
    std::intptr_t r = results.front();
    results.pop_front();
    return r;
  }
  std::vector<ShellOpenRequest> opened;
  std::deque<std::intptr_t> results;
  std::intptr_t defaultResult = 42;
};

class FakeMessageBoxes final : public MessageBoxes {
 public:
  MessageAnswer Show(const MessageBoxRequest& request) override {
    shown.push_back(request);
    if (onShow) onShow(request);
    return answer;
  }
  std::vector<Text> Texts() const {
    std::vector<Text> texts;
    for (const MessageBoxRequest& r : shown) texts.push_back(r.text);
    return texts;
  }
  std::vector<MessageBoxRequest> shown;
  MessageAnswer answer = MessageAnswer::Ok;
  std::function<void(const MessageBoxRequest&)> onShow;  // runs while the box would be open
};

class FakeInstanceSeam final : public InstanceSeam {
 public:
  InstanceClaim Claim(const Text& markerName) override {
    claimed.push_back(markerName);
    return claim;
  }
  NativeWindow FindWindowWithProperty(const Text& name) override {
    auto it = windowsByProperty.find(name);
    return it == windowsByProperty.end() ? kNoWindow : it->second;
  }
  NativeWindow FindWindowWithCaption(const Text& caption) override {
    auto it = windowsByCaption.find(caption);
    return it == windowsByCaption.end() ? kNoWindow : it->second;
  }
  void BringForward(NativeWindow window) override { broughtForward.push_back(window); }

  InstanceClaim claim = InstanceClaim::First;
  std::vector<Text> claimed;
  std::map<Text, NativeWindow> windowsByProperty;
  std::map<Text, NativeWindow> windowsByCaption;
  std::vector<NativeWindow> broughtForward;
};

class FakeTrayIcon final : public TrayIconSeam {
 public:
  struct Call {
    TrayCommand command;
    TrayIconFields fields;
  };
  bool Notify(TrayCommand command, const TrayIconFields& fields) override {
    calls.push_back({command, fields});
    return accept;
  }
  // The calls with `command`, in order.
  std::vector<TrayIconFields> CallsOf(TrayCommand command) const {
    std::vector<TrayIconFields> out;
    for (const Call& c : calls)
      if (c.command == command) out.push_back(c.fields);
    return out;
  }
  std::vector<Call> calls;
  bool accept = true;
};

struct FakeEffects {
  FakeProcessStarter processes;
  FakeShell shell;
  FakeMessageBoxes messageBoxes;
  FakeInstanceSeam instances;
  FakeTrayIcon tray;
  Effects AsEffects() { return Effects{&processes, &shell, &messageBoxes, &instances, &tray}; }
};

}  // namespace kavrel
