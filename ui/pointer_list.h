// Lists of registered pointers (notification sinks, option groups, ActiveX
// placeholders, message filters, the live paint managers): each pointer at
// most once, in the order it was added. Handlers walk a copy of such a list
// and ask Contains before each call, since a handler may unregister others.
#pragma once

#include <algorithm>
#include <vector>

namespace kavrel {

template <typename T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Appends `item`; false for null or a pointer already listed.
template <typename T>
bool AddOnce(std::vector<T*>& list, T* item) {
  if (!item || Contains(list, item)) return false;
  list.push_back(item);
  return true;
}

// False when `item` was not listed.
template <typename T>
bool RemoveOnce(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace kavrel
