// Acting inside a modal window from a test: the test's thread is blocked in
// the window's message loop, so what the viewer does there runs from a
// thread timer that loop dispatches. For tests only; the window's thread.
#pragma once

#include <functional>

namespace kavrel {

// Runs `step` once from whichever message loop of this thread runs next
// (about 10 ms from now). The step must stay alive until it has run; a
// later call replaces a step that has not run yet.
void RunFromNextLoop(std::function<void()>* step);

}  // namespace kavrel
