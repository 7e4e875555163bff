// Registration through korvane-regsvr, creation by class id and by
// programmatic id, unloading, and what the library publishes.
#include <cstdlib>
#include <filesystem>

#include "harness.h"

namespace tondra::test {
namespace {

int regsvr(const std::string &options) {
  const std::string cmd = "'" + korvane::test::binDir() + "/korvane-regsvr' " + options + " '" + libraryPath() + "'";
  return std::system(cmd.c_str());
}

TEST(Registration, ToolRegistersCreatesAndUnregisters) {
  ASSERT_EQ(regsvr("/u"), 0);
  rt::Guid clsid;
  EXPECT_EQ(rt::clsidFromProgId(kProgId, clsid), rt::REGDB_E_CLASSNOTREG);

  ASSERT_EQ(regsvr(""), 0);
  const auto record = rt::findClass(CLSID_ProgressBar2);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->progId, "Tondra.ProgressBar2");
  EXPECT_EQ(record->typeLib, LIBID_Tondra);
  EXPECT_EQ(record->threading, rt::ThreadingModel::Apartment);
  EXPECT_EQ(record->miscStatus, 0x20191u);
  EXPECT_EQ(std::filesystem::path(record->library), std::filesystem::canonical(libraryPath()));
  const auto lib = rt::findTypeLib(LIBID_Tondra);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->name, "Tondra");
  EXPECT_EQ(lib->major * 10 + lib->minor, 50);
  ASSERT_EQ(rt::clsidFromProgId(kProgId, clsid), rt::S_OK);
  EXPECT_EQ(clsid, CLSID_ProgressBar2);
  // The registry lives in the folder the test run chose.
  EXPECT_EQ(rt::registryFile().parent_path(), std::filesystem::path(std::getenv("KORVANE_REGISTRY_DIR")));

  QWidget window;
  rt::Site site(&window);
  rt::ControlInstance byClassId, byProgId;
  EXPECT_EQ(byClassId.create(CLSID_ProgressBar2, site), rt::S_OK);
  EXPECT_EQ(byProgId.create(kProgId, site), rt::S_OK);
  EXPECT_EQ(byProgId.widget()->parentWidget(), &window);
  byClassId.reset();
  byProgId.reset();

  ASSERT_EQ(regsvr("/u"), 0);
  EXPECT_EQ(byClassId.create(CLSID_ProgressBar2, site), rt::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(byProgId.create(kProgId, site), rt::REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(rt::findTypeLib(LIBID_Tondra));
}

TEST(Registration, ToolReportsFailure) {
  EXPECT_NE(std::system(("'" + korvane::test::binDir() + "/korvane-regsvr' /nonexistent/libX.so 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system(("'" + korvane::test::binDir() + "/korvane-regsvr' 2>/dev/null").c_str()), 0);
}

TEST(Registration, CanUnloadOnlyWhileNothingLives) {
  registerTondra();
  Library lib;
  ASSERT_TRUE(lib.handle);
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);
  {
    QWidget window;
    rt::Site site(&window);
    rt::ControlInstance bar;
    ASSERT_EQ(bar.create(CLSID_ProgressBar2, site), rt::S_OK);
    EXPECT_EQ(lib.canUnloadNow(), rt::S_FALSE);
  }
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);

  // A class factory, and a lock taken through it, keep the library in use too.
  rt::Ref<rt::ClassFactory> factory;
  ASSERT_EQ(rt::loadClassObject(CLSID_ProgressBar2, rt::IID_ClassFactory, factory.put()), rt::S_OK);
  ASSERT_EQ(factory->lockServer(true), rt::S_OK);
  EXPECT_EQ(lib.canUnloadNow(), rt::S_FALSE);
  ASSERT_EQ(factory->lockServer(false), rt::S_OK);
  EXPECT_EQ(lib.canUnloadNow(), rt::S_FALSE);
  factory.reset();
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);
}

TEST(Registration, ClassObjectOnlyForItsClass) {
  Library lib;
  using GetClassObject = rt::Status (*)(const rt::Guid &, const rt::Guid &, void **);
  auto get = lib.entry<GetClassObject>("DllGetClassObject");
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(get(LIBID_Tondra, rt::IID_ClassFactory, &out), rt::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(get(CLSID_ProgressBar2, IID_ProgressBar2, &out), rt::E_NOINTERFACE);
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);
}

TEST(Registration, PublishedDescription) {
  Library lib;
  const rt::Project &p = lib.project();
  const rt::TypeLibDesc &tl = *p.typeLib;
  EXPECT_STREQ(tl.name, "Tondra");
  EXPECT_EQ(tl.id, LIBID_Tondra);
  EXPECT_EQ(tl.lcid, 0x0409u);
  ASSERT_EQ(tl.classes.size(), 1u);
  const rt::ClassDesc &cls = tl.classes[0];
  EXPECT_EQ(cls.clsid, CLSID_ProgressBar2);
  EXPECT_TRUE(cls.flags & rt::typeflags::Control);
  EXPECT_EQ(cls.defaultInterface->iid, IID_ProgressBar2);
  EXPECT_TRUE(cls.defaultInterface->flags & rt::typeflags::Dual);
  EXPECT_EQ(cls.defaultSource->iid, DIID_ProgressBar2Events);

  // Member ids as slots: Enabled get/set, Refresh, Percent get/set, BarColour get/set.
  std::vector<rt::MemberId> ids;
  for (const rt::MemberDesc &m : cls.defaultInterface->members) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<rt::MemberId>{0x68030002, 0x68030002, 0x60030005, 0x68030001, 0x68030001,
                                              0x68030000, 0x68030000}));
  std::vector<std::string> events;
  for (const rt::MemberDesc &m : cls.defaultSource->members) {
    events.push_back(std::to_string(m.id) + m.name);
    for (const rt::ParamDesc &a : m.params) EXPECT_TRUE(a.byRef) << m.name;
  }
  EXPECT_EQ(events, (std::vector<std::string>{"1Click", "2DblClick", "3KeyDown", "4KeyPress", "5KeyUp",
                                              "6MouseDown", "7MouseMove", "8MouseUp"}));

  // Interface id records: length 16, then the id's binary form.
  const rt::Resource *iid = rt::findResource(p, "_IID_PROGRESSBAR2", 1);
  const rt::Resource *srcIid = rt::findResource(p, "_SRCIID_PROGRESSBAR2", 1);
  ASSERT_TRUE(iid && srcIid);
  const std::vector<std::uint8_t> expectIid = {16,   0,    0,    0,    0xF5, 0xFB, 0x4F, 0x1A, 0xD8, 0x49,
                                               0xD4, 0x11, 0x8E, 0xB8, 0x88, 0x1C, 0xD6, 0x0D, 0x4D, 0x23};
  EXPECT_EQ(std::vector<std::uint8_t>(iid->data.begin(), iid->data.end()), expectIid);
  EXPECT_EQ(srcIid->data.size(), 20u);
  EXPECT_EQ(srcIid->data[4], 0xF6);

  const QImage toolbox = rt::toolboxImage(*p.toolbox);
  EXPECT_EQ(p.toolbox->id, 30000);
  EXPECT_EQ(toolbox.size(), QSize(16, 16));
  EXPECT_EQ(toolbox.colorCount(), 16);

  EXPECT_STREQ(p.version->productName, "Tondra");
  EXPECT_STREQ(p.version->fileVersion, "1.00");
  EXPECT_EQ(p.version->language, 0x0409);
  EXPECT_EQ(p.version->codePage, 1200);
  EXPECT_TRUE(p.version->selfRegister);
}

}  // namespace
}  // namespace tondra::test
