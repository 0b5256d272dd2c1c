/*
 * Keeps each object's names in an info record whose display name is rebuilt on every change, and
 * ties objects to the registry. Construction registers with eid -1 to get a new eid. Renaming
 * registers again under the current eid, so the registry updates its record and copies it back
 * into the object. Destruction unregisters by eid, and a copy registers as a new object under the
 * source's names.
 */
#include "KavelObject.hpp"

#include <sstream>

#include "KavelLogger.hpp"
#include "KavelObjectRegistry.hpp"
#include "StringUtils.hpp"

KavelObjectInfo::KavelObjectInfo() : object(nullptr), destroyed(false) {}

KavelObjectInfo::KavelObjectInfo(KavelObject* obj, std::string cls, std::string name)
    : object(obj), destroyed(false), class_name(std::move(cls)), short_name(std::move(name)) {
  RebuildFullName();
}

void KavelObjectInfo::SetObject(KavelObject* obj) {
  object = obj;
  RebuildFullName();
}

void KavelObjectInfo::SetShortName(std::string name) {
  short_name = std::move(name);
  RebuildFullName();
}

void KavelObjectInfo::SetClassName(std::string name) {
  class_name = std::move(name);
  RebuildFullName();
}

void KavelObjectInfo::SetDestroyed() {
  destroyed = true;
  RebuildFullName();
}

void KavelObjectInfo::SetInfo(KavelObject* obj, std::string name) {
  object = obj;
  short_name = std::move(name);
  RebuildFullName();
}

void KavelObjectInfo::RebuildFullName() {
  // The registry sets the eid before it makes the record, so a new record shows it. With class
  // "Q", name "a" and eid 7 the text is "Q a : (EID    7 at ...)", the eid padded to four places,
  // and "XXX" replaces "EID" once the object is destroyed.
  const int eid = object ? object->Eid() : -1;
  full_name = StringPrintF("%s %s : (%s %4d at 0x%p)", class_name.c_str(), short_name.c_str(),
                           destroyed ? "XXX" : "EID", eid, static_cast<const void*>(object));
}

KavelObject::KavelObject(std::string class_name, std::string object_name, bool logged)
    : eid(-1), log(logged), info() {
  RegisterKavelObject(this, std::move(class_name), std::move(object_name), -1);
}

KavelObject::KavelObject(const KavelObject& other) : eid(-1), log(other.log), info() {
  KavelWarn() << "WARNING : KavelObject copy constructor called. RHS Object name will be duplicated." << std::endl;
  // The copy gets its own new eid; only the class and short names come from the source.
  RegisterKavelObject(this, other.info.ClassName(), other.info.ShortName(), -1);
}

KavelObject::~KavelObject() { KavelObjectRegistry::Instance().Unregister(eid); }

std::ostream& KavelObject::DescribeTo(std::ostream& os, Indenter indent) const {
  return os << indent << info.FullName() << std::endl;
}

// Passing the current eid renames the existing record instead of making a new one.
void KavelObject::SetShortName(std::string name) { RegisterKavelObject(this, info.ClassName(), std::move(name), eid); }

void KavelObject::SetClassName(std::string name) { RegisterKavelObject(this, std::move(name), info.ShortName(), eid); }

KavelLogGuard& KavelObject::LogDescription(KavelLogGuard& guard, const Indenter& indent) const {
  // Described whole first: the names and texts in it reach the log file through the
  // logger's filter, as every line does.
  std::ostringstream description;
  DescribeTo(description, indent);
  guard.WriteToLogFileAlone(description.str());
  return guard;
}

std::ostream& operator<<(std::ostream& os, const KavelObject& object) { return object.DescribeTo(os, Indenter()); }

void RegisterKavelObject(KavelObject* object, std::string class_name, std::string object_name, int eid) {
  KavelObjectRegistry::Instance().Register(object, std::move(class_name), std::move(object_name), eid);
}
