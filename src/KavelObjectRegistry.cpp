/*
 * Keeps one process-wide registry, built on first use, with a record per registered object in a
 * vector reached by eid minus base_eid, plus an address-to-eid map and a name-to-eid multimap.
 * Register hands out eids from a counter under the registry's own mutex, or renames an existing
 * record. Unregister keeps the record but marks it destroyed and drops its index entries, so eid
 * lookups still answer afterwards. Log lines are built under the mutex and written once it is
 * released.
 */
#include "KavelObjectRegistry.hpp"

#include "CXX11Mutex.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

#include <atomic>
#include <mutex>

namespace {
// The eid counter is process-wide and never lowered.
int eid_counter = 0;
std::atomic<KavelObjectRegistry*> registry_instance{nullptr};
// The registry while Create runs, seen only by the thread that makes it: the
// registration of the registry's own mutex, made inside Create, must find it,
// while other threads wait until it is complete.
thread_local KavelObjectRegistry* registry_in_making = nullptr;
std::mutex registry_making_mutex;
}  // namespace

KavelObjectRegistry& KavelObjectRegistry::Instance() {
  // Fast path once the registry is published; acquire pairs with the release store below, so a
  // reader sees the tables Create made.
  if (KavelObjectRegistry* registry = registry_instance.load(std::memory_order_acquire)) return *registry;
  // Only the thread inside Create sees this. The registry mutex's own registration comes back here
  // and must not wait on the making mutex that thread already holds.
  if (registry_in_making) return *registry_in_making;
  {
    std::lock_guard<std::mutex> lock(registry_making_mutex);
    // Checked again under the lock, because another thread may have finished making the registry
    // while this one waited.
    if (!registry_instance.load(std::memory_order_acquire)) {
      KavelObjectRegistry* registry = new KavelObjectRegistry();
      registry_in_making = registry;
      registry->Create();
      registry_in_making = nullptr;
      // Published only after Create returns, so no other thread reaches a registry without its
      // tables and mutex.
      registry_instance.store(registry, std::memory_order_release);
    }
  }
  return *registry_instance.load(std::memory_order_acquire);
}

void KavelObjectRegistry::Create() {
  // Frees any earlier tables and mutex and sets base_eid from next_eid, so records start at the
  // next eid handed out.
  Destroy();
  if (!records) records = new std::vector<KavelObjectInfo>();
  if (!address_index) address_index = new std::map<const KavelObject*, int>();
  if (!name_index) name_index = new std::multimap<std::string, int>();
  if (!registry_mutex) {
    // Made after the tables. Its constructor registers it through Instance, which returns this
    // registry from registry_in_making; registry_mutex is still null then, so that registration
    // writes the tables without locking.
    KavelMutex* mutex = new CXX11Mutex("KavelObjectRegistry::registry_mutex", false);
    registry_mutex = mutex;
    registry_mutex->Create(false, false);
  }
}

void KavelObjectRegistry::Destroy() {
  KavelMutex* mutex = registry_mutex;
  // Cleared before the delete. The mutex's destructor unregisters it, and with registry_mutex null
  // that call takes no lock on the mutex being destroyed, while records still exists for it to
  // mark.
  registry_mutex = nullptr;
  delete mutex;
  delete records;
  records = nullptr;
  delete address_index;
  address_index = nullptr;
  delete name_index;
  name_index = nullptr;
  base_eid = next_eid;
}

void KavelObjectRegistry::LockOurMutex() {
  // NO_OWNER_THREAD makes the mutex record only its state, not an owner or hold count.
  if (registry_mutex) ThreadLockMutex(NO_OWNER_THREAD, registry_mutex, "void KavelObjectRegistry::LockOurMutex()");
}

void KavelObjectRegistry::UnLockOurMutex() {
  if (registry_mutex) ThreadUnLockMutex(NO_OWNER_THREAD, registry_mutex, "void KavelObjectRegistry::UnLockOurMutex()");
}

const KavelObjectInfo* KavelObjectRegistry::Record(int eid) const {
  if (!records) return nullptr;
  // Computed in long so a large gap cannot overflow int. With base_eid 10 and five records, eids
  // 10 to 14 map to indexes 0 to 4, and 9 or 15 give null.
  const long index = static_cast<long>(eid) - base_eid;
  if (index < 0 || index >= static_cast<long>(records->size())) return nullptr;
  return &(*records)[static_cast<size_t>(index)];
}

KavelObjectInfo* KavelObjectRegistry::Record(int eid) {
  return const_cast<KavelObjectInfo*>(static_cast<const KavelObjectRegistry*>(this)->Record(eid));
}

void KavelObjectRegistry::EraseNameEntry(const std::string& name, int eid) {
  // Removes only this eid's entry, leaving other objects with the same name indexed.
  auto range = name_index->equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == eid) {
      name_index->erase(it);
      return;
    }
  }
}

void KavelObjectRegistry::Register(KavelObject* object, std::string class_name, std::string object_name, int eid) {
  // eid -1 asks for a new eid; any other eid renames that object's existing record.
  if (!object) return;
  // Building the logger registers the logger's own mutex: a logged object makes the
  // logger first, so that its mutex takes the eid before the object's. Objects that
  // are not logged leave it alone, so the first object of a process takes the eid
  // after our mutex's.
  if (eid == -1 && object->log) KavelLogger::Instance();
  // Made under our mutex, written once it is let go: an output of the program's
  // own runs its code as it is written to, and may make or free objects itself.
  std::string created;
  LockOurMutex();
  if (eid == -1) {
    // The counter is written only here, under the registry mutex once it exists.
    const int new_eid = eid_counter++;
    object->eid = new_eid;
    if (object->log) {
      created = StringPrintF("Creating %s object '%s' at %p with eid %d\n", class_name.c_str(), object_name.c_str(),
                             static_cast<const void*>(object), new_eid);
    }
    next_eid = new_eid + 1;
    records->emplace_back(object, class_name, object_name);
    // The object holds a copy of the record, not a reference, so a rename must copy the record
    // back as below.
    object->info = records->back();
    (*address_index)[object] = new_eid;
    // The upper_bound hint puts the entry after others with the same name, keeping them in
    // registration order, so FindByName returns the oldest one still indexed.
    name_index->emplace_hint(name_index->upper_bound(object_name), object_name, new_eid);
  } else if (KavelObjectInfo* record = Record(eid)) {
    EraseNameEntry(record->ShortName(), eid);
    name_index->emplace_hint(name_index->upper_bound(object_name), object_name, eid);
    record->SetShortName(object_name);
    record->SetClassName(class_name);
    object->info = *record;
  }
  UnLockOurMutex();
  // Empty for objects that are not logged, so they write nothing.
  if (!created.empty()) KavelLogWithPrefix("KAVEL_CREATE   : ") << created << std::endl;
}

void KavelObjectRegistry::Unregister(int eid) {
  LockOurMutex();
  KavelObjectInfo* record = Record(eid);
  std::string destroyed_twice;
  // Written once our mutex is let go, as the line of an object's making is.
  std::string destroyed;
  if (record) {
    // Also done on a repeated call; by then no entry for the eid is left, so nothing is erased.
    EraseNameEntry(record->ShortName(), eid);
    if (record->Destroyed()) {
      destroyed_twice = record->FullName();
    } else {
      KavelObject* object = record->GetObject();
      if (object && object->log) destroyed = StringPrintF("Destroying kavel object %s", record->FullName().c_str());
      auto it = address_index->find(object);
      // The eid is compared because a newer object at the same address overwrites the entry with
      // its own eid, and that entry must stay.
      if (it != address_index->end() && it->second == eid) address_index->erase(it);
      record->SetDestroyed();
      ++destroyed_count;
    }
  }
  UnLockOurMutex();
  if (!destroyed.empty()) KavelLogWithPrefix("KAVEL_DESTROY  : ") << destroyed << std::endl;
  // Written once our mutex is free: no logger may exist yet (no logged object was
  // ever made), and building it needs our mutex.
  if (!destroyed_twice.empty()) {
    KavelError() << StringPrintF("Double destruction of kavel object '%s' detected.", destroyed_twice.c_str())
                 << std::endl;
  }
}

bool KavelObjectRegistry::Destroyed(int eid) const {
  const KavelObjectInfo* r = Record(eid);
  // An eid with no record counts as destroyed, so Alive gives false for it.
  return r ? r->Destroyed() : true;
}

bool KavelObjectRegistry::Alive(int eid) const { return !Destroyed(eid); }

std::string KavelObjectRegistry::ShortName(int eid) const {
  const KavelObjectInfo* r = Record(eid);
  return r ? r->ShortName() : std::string();
}

std::string KavelObjectRegistry::ClassName(int eid) const {
  const KavelObjectInfo* r = Record(eid);
  return r ? r->ClassName() : std::string();
}

std::string KavelObjectRegistry::FullName(int eid) const {
  const KavelObjectInfo* r = Record(eid);
  return r ? r->FullName() : std::string();
}

KavelObject* KavelObjectRegistry::GetObject(int eid) const {
  const KavelObjectInfo* r = Record(eid);
  return r ? r->GetObject() : nullptr;
}

KavelObjectInfo KavelObjectRegistry::GetInfo(int eid) const {
  const KavelObjectInfo* r = Record(eid);
  return r ? *r : KavelObjectInfo();
}

KavelObjectInfo KavelObjectRegistry::FindInfoByAddress(const KavelObject* address) {
  LockOurMutex();
  auto it = address_index->find(address);
  if (it == address_index->end()) {
    // Released before the throw, since nothing else releases it on that path.
    UnLockOurMutex();
    throw KavelException(StringPrintF("KavelObjectRegistry::FindInfoByAddress : Could not find info for object %p",
                                      static_cast<const void*>(address)));
  }
  // The caller gets a copy, so it stays valid after the mutex is released.
  KavelObjectInfo info = GetInfo(it->second);
  UnLockOurMutex();
  return info;
}

bool KavelObjectRegistry::DestroyedAt(const KavelObject* address) { return FindInfoByAddress(address).Destroyed(); }
bool KavelObjectRegistry::AliveAt(const KavelObject* address) { return !FindInfoByAddress(address).Destroyed(); }
std::string KavelObjectRegistry::ShortNameAt(const KavelObject* address) {
  return FindInfoByAddress(address).ShortName();
}
std::string KavelObjectRegistry::FullNameAt(const KavelObject* address) {
  return FindInfoByAddress(address).FullName();
}

KavelObject* KavelObjectRegistry::FindByName(std::string name) const {
  // lower_bound, not find: of several entries with the name, find may return any.
  auto it = name_index->lower_bound(name);
  // Example: with "q" registered as eid 3 then eid 8, this returns eid 3's object until 3 is
  // destroyed, then eid 8's.
  return (it == name_index->end() || it->first != name) ? nullptr : GetObject(it->second);
}

std::vector<KavelObject*> KavelObjectRegistry::GetObjectsByName(std::string name) {
  std::vector<KavelObject*> objects;
  LockOurMutex();
  auto range = name_index->equal_range(name);
  for (auto it = range.first; it != range.second; ++it) objects.push_back(GetObject(it->second));
  UnLockOurMutex();
  return objects;
}

// Destroyed objects are not counted, because Unregister removes their entries.
int KavelObjectRegistry::NameCount(std::string name) const { return static_cast<int>(name_index->count(name)); }

int KavelObjectRegistry::TotalObjectCount() const { return static_cast<int>(records->size()); }
int KavelObjectRegistry::LiveObjectCount() const { return TotalObjectCount() - destroyed_count; }
int KavelObjectRegistry::NextEid() const { return eid_counter; }

std::vector<KavelObjectInfo> KavelObjectRegistry::Infos() {
  LockOurMutex();
  // Copied under the mutex so the outputs below log with it released; writing may build the
  // logger, which registers its own mutex and so needs this one.
  std::vector<KavelObjectInfo> copy = *records;
  UnLockOurMutex();
  return copy;
}

void KavelObjectRegistry::OutputRegistry() {
  for (const KavelObjectInfo& info : Infos()) KavelInfo() << info.FullName() << std::endl;
}

void KavelObjectRegistry::OutputLiveObjects() {
  for (const KavelObjectInfo& info : Infos()) {
    if (!info.Destroyed()) KavelInfo() << info.FullName() << std::endl;
  }
}

void KavelObjectRegistry::DescribeLiveObjects() {
  for (const KavelObjectInfo& info : Infos()) {
    // Skips destroyed records, whose object pointer no longer points at a live object.
    if (info.Destroyed() || !info.GetObject()) continue;
    KavelInfo() << info.FullName() << " {" << std::endl;
    {
      // The description goes out through one guard, which is closed before the closing-brace line
      // is written.
      KavelLogGuard guard = KavelInfo();
      info.GetObject()->LogDescription(guard, Indenter(1, 3));
    }
    KavelInfo() << "}" << std::endl;
  }
}

int KavelObjectCount() { return KavelObjectRegistry::Instance().TotalObjectCount(); }
int LiveKavelObjectCount() { return KavelObjectRegistry::Instance().LiveObjectCount(); }
KavelObject* GetKavelObject(int eid) { return KavelObjectRegistry::Instance().GetObject(eid); }
bool KavelObjectAlive(int eid) { return KavelObjectRegistry::Instance().Alive(eid); }
std::string KavelObjectShortName(int eid) { return KavelObjectRegistry::Instance().ShortName(eid); }
std::string KavelObjectClassName(int eid) { return KavelObjectRegistry::Instance().ClassName(eid); }
std::string KavelObjectFullName(int eid) { return KavelObjectRegistry::Instance().FullName(eid); }
KavelObjectInfo KavelObjectInfoById(int eid) { return KavelObjectRegistry::Instance().GetInfo(eid); }
bool KavelObjectAliveAt(const KavelObject* address) { return KavelObjectRegistry::Instance().AliveAt(address); }
std::string KavelObjectShortNameAt(const KavelObject* address) {
  return KavelObjectRegistry::Instance().ShortNameAt(address);
}
std::string KavelObjectFullNameAt(const KavelObject* address) {
  return KavelObjectRegistry::Instance().FullNameAt(address);
}
KavelObject* GetKavelObjectByName(std::string name) { return KavelObjectRegistry::Instance().FindByName(name); }
std::vector<KavelObject*> GetKavelObjectsByName(std::string name) {
  return KavelObjectRegistry::Instance().GetObjectsByName(name);
}
int KavelObjectNameCount(std::string name) { return KavelObjectRegistry::Instance().NameCount(name); }
void OutputLiveObjects() { KavelObjectRegistry::Instance().OutputLiveObjects(); }
void DescribeLiveObjects() { KavelObjectRegistry::Instance().DescribeLiveObjects(); }
