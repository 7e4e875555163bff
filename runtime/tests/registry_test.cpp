// The two registries: the user's read over the system's, the system
// registry's place beside the runtime library, and library paths recorded
// relative to it.
#include "korvane/runtime/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testenv.h"
#include "tondra.h"

namespace rt = korvane::rt;
namespace fs = std::filesystem;

namespace {

const rt::Guid kThing = rt::guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
const rt::Guid kOther = rt::guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1}");
const rt::Guid kUsersOther = rt::guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F2}");
const rt::Guid kLib = rt::guid("{11111111-2222-3333-4444-555555555555}");

std::string readFile(const fs::path &file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both registries in the test's own folders, empty at the start.
struct Layers : testing::Test {
  const fs::path user = std::getenv("KORVANE_REGISTRY_DIR");
  korvane::test::EmptySystemRegistry systemRegistry;
  const fs::path system = systemRegistry.dir();
  void TearDown() override { fs::remove(user / "components.tsv"); }
};

TEST_F(Layers, TheUsersRegistrationHidesTheSystems) {
  const std::string systemText = "class\t" + kThing.toString() + "\tTest.Thing\t" + kLib.toString() +
                                 "\tApartment\t0x0\t../lib/libSys.so\n" + "class\t" + kOther.toString() +
                                 "\tTest.Other\t" + kLib.toString() + "\tFree\t0x0\t/abs/libOther.so\n" + "typelib\t" +
                                 kLib.toString() + "\tSys\t1.0\t../lib/libSys.so\n";
  std::ofstream(system / "components.tsv") << systemText;
  const std::string systemLibrary = (system / "../lib/libSys.so").lexically_normal().string();

  // Only in the system registry: found there, a relative path read against
  // the registry's folder, an absolute one as it stands.
  auto thing = rt::findClass(kThing);
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->library, systemLibrary);
  EXPECT_EQ(thing->progId, "Test.Thing");
  ASSERT_TRUE(rt::findTypeLib(kLib));
  EXPECT_EQ(rt::findTypeLib(kLib)->library, systemLibrary);
  rt::Guid clsid;
  ASSERT_EQ(rt::clsidFromProgId("Test.Other", clsid), rt::S_OK);
  EXPECT_EQ(clsid, kOther);
  EXPECT_EQ(rt::findClass(kOther)->library, "/abs/libOther.so");

  // The user's registrations win, by class id and by programmatic id; they
  // go to the user's registry and leave the system's as it was.
  ASSERT_EQ(rt::registerClass({kThing, "Test.Thing", kLib, {}, 0, "/home/me/libUser.so"}), rt::S_OK);
  ASSERT_EQ(rt::registerClass({kUsersOther, "Test.Other", kLib, {}, 0, "/home/me/libOther.so"}), rt::S_OK);
  ASSERT_EQ(rt::registerTypeLib({kLib, "User", 2, 0, "/home/me/libUser.so"}), rt::S_OK);
  EXPECT_EQ(rt::findClass(kThing)->library, "/home/me/libUser.so");
  ASSERT_EQ(rt::clsidFromProgId("Test.Other", clsid), rt::S_OK);
  EXPECT_EQ(clsid, kUsersOther);
  EXPECT_EQ(rt::findTypeLib(kLib)->name, "User");
  EXPECT_EQ(readFile(system / "components.tsv"), systemText);

  // Removing the user's registrations shows the system's again.
  ASSERT_EQ(rt::unregisterClass(kThing), rt::S_OK);
  ASSERT_EQ(rt::unregisterClass(kUsersOther), rt::S_OK);
  ASSERT_EQ(rt::unregisterTypeLib(kLib), rt::S_OK);
  EXPECT_EQ(rt::findClass(kThing)->library, systemLibrary);
  ASSERT_EQ(rt::clsidFromProgId("Test.Other", clsid), rt::S_OK);
  EXPECT_EQ(clsid, kOther);
  EXPECT_EQ(rt::findTypeLib(kLib)->name, "Sys");
  EXPECT_EQ(readFile(system / "components.tsv"), systemText);
}

// The system registry is the build tree's own, beside the runtime library,
// and the build registered Tondra in it.
TEST(SystemRegistry, TheBuildTreesRegistryHoldsTondra) {
  const fs::path bin = fs::canonical(korvane::test::binDir());
  EXPECT_EQ(rt::registryFile(rt::RegistryScope::System), bin / "registry" / "components.tsv");

  const auto record = rt::findClass(tondra::CLSID_ProgressBar2);
  ASSERT_TRUE(record) << "the build registers Tondra in " << bin / "registry";
  EXPECT_EQ(record->library, bin / "libTondra.so");
  rt::Guid clsid;
  ASSERT_EQ(rt::clsidFromProgId(tondra::kProgId, clsid), rt::S_OK);
  EXPECT_EQ(clsid, tondra::CLSID_ProgressBar2);
  // Recorded relative to the registry, so the file holds for an installed
  // tree too.
  const std::string text = readFile(bin / "registry" / "components.tsv");
  EXPECT_NE(text.find("\t../libTondra.so\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(bin.string()), std::string::npos) << text;
  // Nothing of it came from the user's registry.
  EXPECT_FALSE(fs::exists(rt::registryFile()));
}

// korvane-regsvr /system writes the registry beside the runtime it runs
// with: here a copy of the tool, the runtime and Tondra in a folder of
// their own, as in an installed tree.
TEST(SystemRegistry, TheToolWritesTheRegistryOfItsOwnRuntime) {
  const fs::path bin = korvane::test::binDir();
  const fs::path tree = fs::path(korvane::test::privateHome()) / "tree";
  fs::create_directories(tree);
  for (const char *file : {"korvane-regsvr", "libKorvaneRuntime.so", "libTondra.so"})
    fs::copy_file(bin / file, tree / file, fs::copy_options::overwrite_existing);
  const fs::path registry = tree / "registry" / "components.tsv";
  auto regsvr = [&](const std::string &args) {
    const std::string cmd =
        "LD_LIBRARY_PATH='" + tree.string() + "' '" + (tree / "korvane-regsvr").string() + "' " + args;
    return std::system(cmd.c_str());
  };

  struct Case {
    fs::path library;
    std::string recorded;  // as written in the registry
  };
  const Case cases[] = {
      {tree / "libTondra.so", "../libTondra.so"},                                           // beside the runtime
      {fs::canonical(bin / "libTondra.so"), fs::canonical(bin / "libTondra.so").string()},  // elsewhere
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.library);
    [&] {
      ASSERT_EQ(regsvr("/system '" + c.library.string() + "'"), 0);
      const std::string text = readFile(registry);
      EXPECT_NE(text.find("\tTondra.ProgressBar2\t"), std::string::npos) << text;
      EXPECT_NE(text.find("\t" + c.recorded + "\n"), std::string::npos) << text;
      ASSERT_EQ(regsvr("/u /system '" + c.library.string() + "'"), 0);
      EXPECT_EQ(readFile(registry), "");
    }();
  }
  EXPECT_FALSE(fs::exists(rt::registryFile())) << "the user's registry was written";
}

}  // namespace
