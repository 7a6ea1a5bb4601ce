// A list of plain pointers: the list owns its cells, never the objects.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class ObjArray : public std::vector<T*> {
 public:
  void Add(T* object) { this->push_back(object); }
  // Removes every cell holding the object; true when there was one.
  bool Remove(T* object) {
    auto end = std::remove(this->begin(), this->end(), object);
    bool found = end != this->end();
    this->erase(end, this->end());
    return found;
  }
  bool Contains(const T* object) const { return std::find(this->begin(), this->end(), object) != this->end(); }
};
