/*
 * Tests KavelObjectRegistry through Gadget, a bare KavelObject subclass. Objects register when
 * constructed and are marked destroyed, not removed, when destroyed. So eids keep rising, the
 * total count includes the dead, and lookups by eid still give names marked XXX, while liveness,
 * name and address lookups find only live objects. The registry is one process-wide instance
 * shared by all tests, so they compare against counts taken at the start. LogCapture collects the
 * log lines for creation, destruction, double unregistering and the dumps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "KavelObject.hpp"
#include "KavelObjectRegistry.hpp"
#include "LogCapture.hpp"
#include "StringUtils.hpp"

namespace {

class Gadget : public KavelObject {
 public:
  Gadget(std::string name, bool log) : KavelObject("Gadget", std::move(name), log) {}
};

// Sixteen zero-padded lowercase hex digits, matching the address part of a full name; for example,
// 0x1a0 becomes "00000000000001a0".
std::string Hex(const void* address) {
  return StringPrintF("%016lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
}

KavelObjectRegistry& Registry() { return KavelObjectRegistry::Instance(); }

// Each construction takes the next eid even after the earlier object is gone: a, then a + 1 and a
// + 2, with a + 3 next. The dead eid a is never handed out again.
TEST(ObjectRegistry, EidsRiseByOneAndAreNeverReused) {
  auto first = std::make_unique<Gadget>("eid-a", false);
  const int a = first->Eid();
  first.reset();
  Gadget second("eid-b", false);
  Gadget third("eid-c", false);
  EXPECT_EQ(second.Eid(), a + 1);
  EXPECT_EQ(third.Eid(), a + 2);
  EXPECT_EQ(Registry().NextEid(), a + 3);
  EXPECT_FALSE(KavelObjectAlive(a));
  EXPECT_EQ(GetKavelObject(second.Eid()), &second);
}

// Two objects were made and one died, so the total rises by 2 and the live count by 1.
TEST(ObjectRegistry, CountsIncludeDestroyedObjectsOnlyInTheTotal) {
  const int total = KavelObjectCount();
  const int live = LiveKavelObjectCount();
  { Gadget gone("count-gone", false); }
  Gadget kept("count-kept", false);
  EXPECT_EQ(KavelObjectCount(), total + 2);
  EXPECT_EQ(LiveKavelObjectCount(), live + 1);
}

// The single lookup returns the first live object registered under the name. After that object
// dies, the second takes its place and the name count drops to 1.
TEST(ObjectRegistry, SameNameLookupsFollowRegistrationOrder) {
  auto first = std::make_unique<Gadget>("twin", false);
  Gadget second("twin", false);
  EXPECT_EQ(GetKavelObjectByName("twin"), first.get());
  EXPECT_EQ(GetKavelObjectsByName("twin"), (std::vector<KavelObject*>{first.get(), &second}));
  EXPECT_EQ(KavelObjectNameCount("twin"), 2);
  first.reset();
  EXPECT_EQ(GetKavelObjectByName("twin"), &second);
  EXPECT_EQ(KavelObjectNameCount("twin"), 1);
  EXPECT_EQ(GetKavelObjectByName("no such name"), nullptr);
  EXPECT_TRUE(GetKavelObjectsByName("no such name").empty());
}

// A rename adds the object after the ones that already had the name.
TEST(ObjectRegistry, ARenamedObjectQueuesBehindThoseThatHadTheNameFirst) {
  Gadget holder("queue", false);
  Gadget renamed("elsewhere", false);
  renamed.SetShortName("queue");
  EXPECT_EQ(GetKavelObjectsByName("queue"), (std::vector<KavelObject*>{&holder, &renamed}));
}

TEST(ObjectRegistry, ADestroyedObjectIsMarkedAndNotFoundByAddress) {
  auto gadget = std::make_unique<Gadget>("doomed", false);
  // Kept as a number: the address is only compared once the object is gone.
  volatile uintptr_t raw_address = reinterpret_cast<uintptr_t>(gadget.get());
  const KavelObject* address = gadget.get();
  const int eid = gadget->Eid();
  EXPECT_TRUE(KavelObjectAliveAt(address));
  EXPECT_FALSE(Registry().DestroyedAt(address));
  EXPECT_EQ(KavelObjectShortNameAt(address), "doomed");
  EXPECT_EQ(KavelObjectFullNameAt(address), gadget->FullName());
  gadget.reset();
  // The pointer is rebuilt from the number only for formatting and lookups.
  address = reinterpret_cast<const KavelObject*>(raw_address);

  EXPECT_FALSE(KavelObjectAlive(eid));
  EXPECT_TRUE(Registry().Destroyed(eid));
  // A destroyed object's full name swaps EID for XXX and keeps eid and address; eid 7 at 0x1000
  // gives "Gadget doomed : (XXX    7 at 0x0000000000001000)".
  EXPECT_EQ(KavelObjectFullName(eid),
            "Gadget doomed : (XXX " + StringPrintF("%4d", eid) + " at 0x" + Hex(address) + ")");
  EXPECT_EQ(KavelObjectShortName(eid), "doomed");
  EXPECT_EQ(KavelObjectInfoById(eid).Destroyed(), true);
  LogCapture capture;
  try {
    // An address lookup for a destroyed object throws a KavelException naming the address.
    KavelObjectAliveAt(address);
    ADD_FAILURE() << "no exception for a destroyed object's address";
  } catch (const KavelException& e) {
    EXPECT_EQ(std::string(e.what()),
              "KavelObjectRegistry::FindInfoByAddress : Could not find info for object " + Hex(address));
  }
  // The lock is free again after the throw: the next registration does not hang.
  Gadget after("after-throw", false);
  EXPECT_TRUE(KavelObjectAlive(after.Eid()));
}

// Placement new reuses one buffer, so both objects share an address. Lookups by that address find
// the new object, while the old eid stays dead. The destructors are called by hand because the
// storage is a plain stack buffer.
TEST(ObjectRegistry, ANewObjectAtADestroyedOnesAddressIsFoundAsTheNewObject) {
  alignas(Gadget) unsigned char storage[sizeof(Gadget)];
  Gadget* old_one = new (storage) Gadget("old tenant", false);
  const int old_eid = old_one->Eid();
  old_one->~Gadget();
  Gadget* new_one = new (storage) Gadget("new tenant", false);
  EXPECT_EQ(static_cast<void*>(new_one), static_cast<void*>(old_one));
  EXPECT_EQ(KavelObjectShortNameAt(new_one), "new tenant");
  EXPECT_EQ(Registry().FindInfoByAddress(new_one).GetObject(), new_one);
  EXPECT_FALSE(KavelObjectAlive(old_eid));
  new_one->~Gadget();
}

// A logged object writes a creation line with a blank line after it, and a destruction line whose
// full name still carries "(EID ". An unlogged object writes nothing.
TEST(ObjectRegistry, LoggedObjectsWriteCreationAndDestructionLines) {
  LogCapture capture;
  auto gadget = std::make_unique<Gadget>("loud", true);
  const int eid = gadget->Eid();
  const std::string address = Hex(gadget.get());
  const std::string full_name = gadget->FullName();
  EXPECT_EQ(capture.Text(),
            StringPrintF("KAVEL_CREATE   : Creating Gadget object 'loud' at %s with eid %d\n\n", address.c_str(), eid));
  capture.Clear();
  gadget.reset();
  EXPECT_EQ(capture.Text(), "KAVEL_DESTROY  : Destroying kavel object " + full_name + "\n");
  EXPECT_NE(full_name.find("(EID "), std::string::npos);

  capture.Clear();
  { Gadget quiet("quiet", false); }
  EXPECT_EQ(capture.Text(), "");
}

// Unregistering an already destroyed eid logs the double-destruction error each time and leaves
// both counts alone. The expected line is built first, from a name that already shows XXX.
TEST(ObjectRegistry, ASecondUnregisterIsReportedAndChangesNothing) {
  auto gadget = std::make_unique<Gadget>("twice", true);
  const int eid = gadget->Eid();
  gadget.reset();
  const int total = KavelObjectCount();
  const int live = LiveKavelObjectCount();
  LogCapture capture;
  const std::string line =
      "KAVEL ERROR    : Double destruction of kavel object '" + KavelObjectFullName(eid) + "' detected.\n";
  EXPECT_NE(line.find("(XXX "), std::string::npos);
  Registry().Unregister(eid);
  EXPECT_EQ(capture.Text(), line);
  Registry().Unregister(eid);
  EXPECT_EQ(capture.Text(), line + line);
  EXPECT_EQ(KavelObjectCount(), total);
  EXPECT_EQ(LiveKavelObjectCount(), live);
}

// OutputLiveObjects lists only live objects, while OutputRegistry lists every record, destroyed
// ones included, and Infos() holds one record per object ever counted. DescribeLiveObjects writes
// a brace-wrapped description to the console and an indented full-name line into the log file.
TEST(ObjectRegistry, DumpsNameTheLiveObjects) {
  auto gone = std::make_unique<Gadget>("dump-gone", false);
  const std::string gone_name = gone->FullName();
  gone.reset();
  Gadget live("dump-live", false);
  LogCapture capture;
  OutputLiveObjects();
  EXPECT_TRUE(capture.Contains("KAVEL INFO     : " + std::string(live.FullName()) + "\n"));
  EXPECT_FALSE(capture.Contains(gone_name));
  EXPECT_FALSE(capture.Contains("dump-gone"));

  capture.Clear();
  Registry().OutputRegistry();
  EXPECT_TRUE(capture.Contains("dump-gone : (XXX"));
  EXPECT_TRUE(capture.Contains(live.FullName()));
  EXPECT_EQ(static_cast<int>(Registry().Infos().size()), KavelObjectCount());

  capture.Clear();
  ASSERT_TRUE(SendLogToFile("dump.txt", "dump", false));
  DescribeLiveObjects();
  // The log is pointed at a path that cannot be created before dump.txt is read back; the test
  // then expects dump.txt to hold the indented line.
  SendLogToFile("/nonexistent-dir/x.txt", "", false);
  EXPECT_TRUE(capture.Contains("KAVEL INFO     : " + std::string(live.FullName()) + " {\n"));
  EXPECT_TRUE(capture.Contains("KAVEL INFO     : }\n"));
  std::ifstream in("dump.txt");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find("KAVEL INFO     :    " + std::string(live.FullName()) + "\n"), std::string::npos);
}

}  // namespace
