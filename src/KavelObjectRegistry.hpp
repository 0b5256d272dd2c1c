#ifndef KAVEL_OBJECT_REGISTRY_HPP
#define KAVEL_OBJECT_REGISTRY_HPP

#include <map>
#include <string>
#include <vector>

#include "KavelObject.hpp"

class KavelMutex;

// Every KavelObject ever made, by eid (never reused), address and name.
// The registry's mutex is never held while a line is logged: the lines of an
// object's making and end are written once it is let go, so that the logger's
// outputs, which run their own code, may make and free objects themselves.
class KavelObjectRegistry {
 public:
  static KavelObjectRegistry& Instance();

  void Create();
  void Destroy();
  void LockOurMutex();
  void UnLockOurMutex();

  void Register(KavelObject* object, std::string class_name, std::string object_name, int eid);
  void Unregister(int eid);

  bool Destroyed(int eid) const;
  bool Alive(int eid) const;
  std::string ShortName(int eid) const;
  std::string ClassName(int eid) const;
  std::string FullName(int eid) const;
  KavelObject* GetObject(int eid) const;
  KavelObjectInfo GetInfo(int eid) const;

  KavelObjectInfo FindInfoByAddress(const KavelObject* address);
  bool DestroyedAt(const KavelObject* address);
  bool AliveAt(const KavelObject* address);
  std::string ShortNameAt(const KavelObject* address);
  std::string FullNameAt(const KavelObject* address);

  KavelObject* FindByName(std::string name) const;
  std::vector<KavelObject*> GetObjectsByName(std::string name);
  int NameCount(std::string name) const;

  int TotalObjectCount() const;
  int LiveObjectCount() const;
  int NextEid() const;
  std::vector<KavelObjectInfo> Infos();
  void OutputRegistry();
  void OutputLiveObjects();
  void DescribeLiveObjects();

 private:
  KavelObjectRegistry() = default;
  const KavelObjectInfo* Record(int eid) const;
  KavelObjectInfo* Record(int eid);
  void EraseNameEntry(const std::string& name, int eid);

  KavelMutex* registry_mutex = nullptr;
  std::vector<KavelObjectInfo>* records = nullptr;
  std::map<const KavelObject*, int>* address_index = nullptr;
  std::multimap<std::string, int>* name_index = nullptr;
  int base_eid = 0;
  int next_eid = 0;
  int destroyed_count = 0;
};

int KavelObjectCount();
int LiveKavelObjectCount();
KavelObject* GetKavelObject(int eid);
bool KavelObjectAlive(int eid);
std::string KavelObjectShortName(int eid);
std::string KavelObjectClassName(int eid);
std::string KavelObjectFullName(int eid);
KavelObjectInfo KavelObjectInfoById(int eid);
bool KavelObjectAliveAt(const KavelObject* address);
std::string KavelObjectShortNameAt(const KavelObject* address);
std::string KavelObjectFullNameAt(const KavelObject* address);
KavelObject* GetKavelObjectByName(std::string name);
std::vector<KavelObject*> GetKavelObjectsByName(std::string name);
int KavelObjectNameCount(std::string name);
void OutputLiveObjects();
void DescribeLiveObjects();

#endif
