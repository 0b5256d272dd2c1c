#ifndef KAVEL_OBJECT_HPP
#define KAVEL_OBJECT_HPP

#include <ostream>
#include <string>

#include "Indenter.hpp"

class KavelObject;
class KavelLogGuard;

// The registry's record of one object; every object also holds a copy of its own.
class KavelObjectInfo {
 public:
  KavelObjectInfo();
  KavelObjectInfo(KavelObject* object, std::string class_name, std::string short_name);

  void SetObject(KavelObject* object);
  void SetShortName(std::string name);
  void SetClassName(std::string name);
  void SetDestroyed();
  void SetInfo(KavelObject* object, std::string short_name);

  KavelObject* GetObject() const { return object; }
  bool Destroyed() const { return destroyed; }
  const std::string& ShortName() const { return short_name; }
  const std::string& ClassName() const { return class_name; }
  const std::string& FullName() const { return full_name; }

 private:
  void RebuildFullName();
  KavelObject* object;
  bool destroyed;
  std::string class_name;
  std::string short_name;
  std::string full_name;
};

// Base of the framework's named, registered objects. Registered from the end of
// its constructor to the start of its destructor; the eid never changes.
class KavelObject {
 public:
  KavelObject(std::string class_name, std::string object_name, bool log);
  KavelObject(const KavelObject& other);
  // Assignment would give two live objects one eid.
  KavelObject& operator=(const KavelObject&) = delete;
  virtual ~KavelObject();

  virtual std::ostream& DescribeTo(std::ostream& os, Indenter indent) const;

  const char* ShortName() const { return info.ShortName().c_str(); }
  const char* FullName() const { return info.FullName().c_str(); }
  const char* ClassName() const { return info.ClassName().c_str(); }
  KavelObjectInfo Info() const { return info; }
  int Eid() const { return eid; }
  bool Logged() const { return log; }

  void SetShortName(std::string name);
  void SetClassName(std::string name);

  KavelLogGuard& LogDescription(KavelLogGuard& guard, const Indenter& indent) const;

 private:
  friend class KavelObjectRegistry;
  int eid;
  bool log;
  KavelObjectInfo info;
};

std::ostream& operator<<(std::ostream& os, const KavelObject& object);

void RegisterKavelObject(KavelObject* object, std::string class_name, std::string object_name, int eid);

#endif
