#include "Allegro5Workers.hpp"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Entry {
  const void* owner;
  std::function<void()> end_worker;
};

// Never freed: exit handlers and static destructors may reach it in any order.
std::mutex& ListMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::vector<Entry>& List() {
  static std::vector<Entry>* list = new std::vector<Entry>();
  return *list;
}

bool exit_hook_registered = false;

void EndAllAtExit() { Allegro5Workers::EndAll(); }

}  // namespace

void Allegro5Workers::Enlist(const void* owner, std::function<void()> end_worker) {
  if (!owner || !end_worker) return;
  std::lock_guard<std::mutex> lock(ListMutex());
  if (!exit_hook_registered) {
    exit_hook_registered = true;
    std::atexit(&EndAllAtExit);
  }
  for (Entry& entry : List()) {
    if (entry.owner == owner) {
      entry.end_worker = std::move(end_worker);
      return;
    }
  }
  List().push_back(Entry{owner, std::move(end_worker)});
}

void Allegro5Workers::Discharge(const void* owner) {
  std::lock_guard<std::mutex> lock(ListMutex());
  std::vector<Entry>& list = List();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->owner == owner) {
      list.erase(it);
      return;
    }
  }
}

void Allegro5Workers::EndAll() {
  std::vector<Entry> taken;
  {
    std::lock_guard<std::mutex> lock(ListMutex());
    taken.swap(List());
  }
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) it->end_worker();
}

size_t Allegro5Workers::Count() {
  std::lock_guard<std::mutex> lock(ListMutex());
  return List().size();
}

bool Allegro5Workers::Enlisted(const void* owner) {
  std::lock_guard<std::mutex> lock(ListMutex());
  for (const Entry& entry : List()) {
    if (entry.owner == owner) return true;
  }
  return false;
}
