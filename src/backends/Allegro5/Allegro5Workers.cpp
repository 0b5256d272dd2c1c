#include "Allegro5Workers.hpp"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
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

// The actions under way, each with the thread running it, under the list's mutex:
// an owner freed on another thread meanwhile waits until its action has run.
struct Running {
  const void* owner;
  std::thread::id thread;
};

std::vector<Running>& RunningList() {
  static std::vector<Running>* running = new std::vector<Running>();
  return *running;
}

std::condition_variable& ActionEnded() {
  static std::condition_variable* ended = new std::condition_variable();
  return *ended;
}

bool RunsElsewhere(const void* owner) {
  for (const Running& action : RunningList()) {
    if (action.owner == owner && action.thread != std::this_thread::get_id()) return true;
  }
  return false;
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
  std::unique_lock<std::mutex> lock(ListMutex());
  // An owner whose action runs on this thread is discharging itself from inside it.
  ActionEnded().wait(lock, [owner] { return !RunsElsewhere(owner); });
  std::vector<Entry>& list = List();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->owner == owner) {
      list.erase(it);
      return;
    }
  }
}

void Allegro5Workers::EndAll() {
  // One action at a time, the newest first, each taken from the list only when its
  // turn comes: an action (or what it sets off, a listener that frees a timer, a
  // shutdown) may discharge owners further down, whose actions then must not run.
  for (;;) {
    Entry entry;
    {
      std::lock_guard<std::mutex> lock(ListMutex());
      if (List().empty()) return;
      entry = std::move(List().back());
      List().pop_back();
      RunningList().push_back(Running{entry.owner, std::this_thread::get_id()});
    }
    struct Ended {
      const void* owner;
      ~Ended() {
        {
          std::lock_guard<std::mutex> lock(ListMutex());
          std::vector<Running>& running = RunningList();
          for (auto it = running.begin(); it != running.end(); ++it) {
            if (it->owner == owner && it->thread == std::this_thread::get_id()) {
              running.erase(it);
              break;
            }
          }
        }
        ActionEnded().notify_all();
      }
    } ended{entry.owner};
    entry.end_worker();
  }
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
