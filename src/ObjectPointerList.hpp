#ifndef KAVEL_OBJECT_POINTER_LIST_HPP
#define KAVEL_OBJECT_POINTER_LIST_HPP

#include <algorithm>
#include <vector>

// A list of object pointers in the order they were added, without null and
// without a pointer twice. An owning list deletes its members, newest first, when
// it is destroyed; a list made with delete_when_done false only keeps addresses.
template <typename T>
class ObjectPointerList {
 public:
  explicit ObjectPointerList(bool delete_when_done = true) : delete_when_done(delete_when_done) {}
  // Copies would delete the same members twice.
  ObjectPointerList(const ObjectPointerList&) = delete;
  ObjectPointerList& operator=(const ObjectPointerList&) = delete;
  ~ObjectPointerList() {
    if (delete_when_done) FreeAll();
  }

  T* Add(T* p) {
    if (!p) return nullptr;
    if (!Contains(p)) owned_pointers.push_back(p);
    return p;
  }

  // Deletes the member and forgets it; a pointer that is not a member is left alone.
  void Free(T* p) {
    if (!p) return;
    auto it = std::find(owned_pointers.begin(), owned_pointers.end(), p);
    if (it == owned_pointers.end()) return;
    owned_pointers.erase(it);
    delete p;
  }

  // Forgets the member without deleting it.
  void Remove(T* p) {
    auto it = std::find(owned_pointers.begin(), owned_pointers.end(), p);
    if (it != owned_pointers.end()) owned_pointers.erase(it);
  }

  // Each member leaves the list before it is deleted, so a destructor that looks
  // the list up again does not find itself.
  void FreeAll() {
    while (!owned_pointers.empty()) {
      T* p = owned_pointers.back();
      owned_pointers.pop_back();
      delete p;
    }
  }

  // Forgets every member without deleting any.
  void Clear() { owned_pointers.clear(); }

  bool Contains(const T* p) const {
    return p && std::find(owned_pointers.begin(), owned_pointers.end(), p) != owned_pointers.end();
  }
  size_t Size() const { return owned_pointers.size(); }
  bool Empty() const { return owned_pointers.empty(); }
  bool DeleteWhenDone() const { return delete_when_done; }
  const std::vector<T*>& Pointers() const { return owned_pointers; }
  typename std::vector<T*>::const_iterator begin() const { return owned_pointers.begin(); }
  typename std::vector<T*>::const_iterator end() const { return owned_pointers.end(); }

 private:
  std::vector<T*> owned_pointers;
  bool delete_when_done;
};

#endif
