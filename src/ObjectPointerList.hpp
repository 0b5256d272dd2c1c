#ifndef KAVEL_OBJECT_POINTER_LIST_HPP
#define KAVEL_OBJECT_POINTER_LIST_HPP

#include <algorithm>
#include <cstddef>
#include <vector>

// An owning list of object pointers: no null, no pointer twice, members deleted
// newest first so that an object made later (which may depend on an earlier one)
// goes before the objects it was made from.
template <class T>
class ObjectPointerList {
 public:
  explicit ObjectPointerList(bool delete_when_done = true) : delete_when_done(delete_when_done) {}
  ~ObjectPointerList() {
    if (delete_when_done) FreeAll();
  }
  ObjectPointerList(const ObjectPointerList&) = delete;
  ObjectPointerList& operator=(const ObjectPointerList&) = delete;

  T* Add(T* p) {
    if (!p) return nullptr;
    if (!Contains(p)) owned_pointers.push_back(p);
    return p;
  }

  void Free(T* p) {
    if (!p) return;
    auto it = std::find(owned_pointers.begin(), owned_pointers.end(), p);
    if (it == owned_pointers.end()) return;
    // Out of the list before the delete: a destructor that reaches back into its
    // owner must not find itself here.
    owned_pointers.erase(it);
    delete p;
  }

  void FreeAll() {
    while (!owned_pointers.empty()) {
      T* p = owned_pointers.back();
      owned_pointers.pop_back();
      delete p;
    }
  }

  bool Contains(const T* p) const {
    return std::find(owned_pointers.begin(), owned_pointers.end(), p) != owned_pointers.end();
  }
  std::size_t Size() const { return owned_pointers.size(); }
  bool Empty() const { return owned_pointers.empty(); }
  const std::vector<T*>& Pointers() const { return owned_pointers; }
  bool DeleteWhenDone() const { return delete_when_done; }
  void SetDeleteWhenDone(bool value) { delete_when_done = value; }

 private:
  std::vector<T*> owned_pointers;
  bool delete_when_done;
};

#endif
