// Registration through korvane-regsvr, creation by class id and by
// programmatic id, unloading, and what the library publishes.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace tondra::test {
namespace {

// The published identities, written out here rather than taken from
// tondra.h, which the library itself is built from: a wrong id there
// fails these tests.
constexpr rt::Guid kLibId = rt::guid("{B738920B-3B91-11D2-A76D-D06B47C10101}");
constexpr rt::Guid kClassId = rt::guid("{B7389307-3B91-11D2-A76D-D06B47C10101}");
constexpr rt::Guid kInterfaceId = rt::guid("{1A4FFBF5-49D8-11D4-8EB8-881CD60D4D23}");
// Differs from kInterfaceId in a single digit, F6 against F5, so a mix-up of the two is easy to
// overlook when editing.
constexpr rt::Guid kEventsId = rt::guid("{1A4FFBF6-49D8-11D4-8EB8-881CD60D4D23}");
// The id of Automation's standard type library, which the published description has to import.
constexpr rt::Guid kStdOleId = rt::guid("{00020430-0000-0000-C000-000000000046}");
constexpr const char *kProgIdText = "Tondra.ProgressBar2";

// One member of a published interface: its id, name and help string.
struct Row {
  rt::MemberId id;
  std::string name, help;
  bool operator==(const Row &) const = default;
  // GoogleTest finds this function by its name and argument types. Ids are printed in hex, the
  // form in which the expected tables give the large ones.
  friend void PrintTo(const Row &r, std::ostream *os) { *os << std::hex << r.id << std::dec << " " << r.name << ": " << r.help; }
};

// Runs the tool as a separate process, so its effect reaches the test only through the registry on
// disk. An empty options string registers and "/u" unregisters; 0 means success. The quotes keep
// paths with spaces in one piece.
int regsvr(const std::string &options) {
  const std::string cmd = "'" + korvane::test::binDir() + "/korvane-regsvr' " + options + " '" + libraryPath() + "'";
  return std::system(cmd.c_str());
}

// Without the build tree's registry underneath: what these tests register
// is all there is.
struct Registration : testing::Test {
  // Built anew for each test and removed after it. This fixture registers nothing itself, so a
  // test that needs the library registered has to do it.
  korvane::test::EmptySystemRegistry systemRegistry;
};

TEST_F(Registration, ToolRegistersCreatesAndUnregisters) {
  // Starts from a known state: whatever was registered before is removed, and the failed lookup
  // below confirms it.
  ASSERT_EQ(regsvr("/u"), 0);
  rt::Guid clsid;
  EXPECT_EQ(rt::clsidFromProgId(kProgIdText, clsid), rt::REGDB_E_CLASSNOTREG);

  ASSERT_EQ(regsvr(""), 0);
  const auto record = rt::findClass(kClassId);
  // The record is dereferenced below, so the test must stop here if the class was not found.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->progId, "Tondra.ProgressBar2");
  EXPECT_EQ(record->typeLib, kLibId);
  EXPECT_EQ(record->threading, rt::ThreadingModel::Apartment);
  EXPECT_EQ(record->miscStatus, 0x20191u);
  // The registered path is fully resolved, so the expected one has its symbolic links and relative
  // parts resolved as well.
  EXPECT_EQ(std::filesystem::path(record->library), std::filesystem::canonical(libraryPath()));
  const auto lib = rt::findTypeLib(kLibId);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->name, "Tondra");
  // Folds the version into one number: 5.0 gives 5 * 10 + 0 = 50.
  EXPECT_EQ(lib->major * 10 + lib->minor, 50);
  ASSERT_EQ(rt::clsidFromProgId(kProgIdText, clsid), rt::S_OK);
  EXPECT_EQ(clsid, kClassId);
  // The registry lives in the folder the test run chose.
  EXPECT_EQ(rt::registryFile().parent_path(), std::filesystem::path(std::getenv("KORVANE_REGISTRY_DIR")));

  // Declaration order matters: the controls are destroyed first, then the site, then the window
  // they sit in.
  QWidget window;
  rt::Site site(&window);
  rt::ControlInstance byClassId, byProgId;
  EXPECT_EQ(byClassId.create(kClassId, site), rt::S_OK);
  EXPECT_EQ(byProgId.create(kProgIdText, site), rt::S_OK);
  EXPECT_EQ(byProgId.widget()->parentWidget(), &window);
  rt::Ref<rt::Unknown> asInterface;
  EXPECT_EQ(byClassId.control()->queryInterface(kInterfaceId, asInterface.put()), rt::S_OK);
  // Emptied so that the same two instances can be used again for the attempts that must fail.
  byClassId.reset();
  byProgId.reset();

  ASSERT_EQ(regsvr("/u"), 0);
  // The library is still loaded in this process, yet creation fails: each create goes by the
  // registry, not by what is already in memory.
  EXPECT_EQ(byClassId.create(kClassId, site), rt::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(byProgId.create(kProgIdText, site), rt::REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(rt::findTypeLib(kLibId));
}

TEST_F(Registration, ToolReportsFailure) {
  // Both failures must show in the exit status, one for a library that doesn't exist and one for a
  // call without a path. The shell discards the error text to keep it out of the test log.
  EXPECT_NE(std::system(("'" + korvane::test::binDir() + "/korvane-regsvr' /nonexistent/libX.so 2>/dev/null").c_str()),
            0);
  EXPECT_NE(std::system(("'" + korvane::test::binDir() + "/korvane-regsvr' 2>/dev/null").c_str()), 0);
}

TEST_F(Registration, CanUnloadOnlyWhileNothingLives) {
  registerTondra();
  Library lib;
  // Entry points are looked up through this handle, so a failed load has to end the test before
  // the first call.
  ASSERT_TRUE(lib.handle);
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);
  {
    // The block sets the lifetime: at its closing brace the control goes, and the library must be
    // free again right after.
    QWidget window;
    rt::Site site(&window);
    rt::ControlInstance bar;
    ASSERT_EQ(bar.create(kClassId, site), rt::S_OK);
    // S_FALSE is a success code too, so the exact value is compared; a plain failure check could
    // not tell "in use" from "free".
    EXPECT_EQ(lib.canUnloadNow(), rt::S_FALSE);
  }
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);

  // A class factory, and a lock taken through it, keep the library in use too.
  rt::Ref<rt::ClassFactory> factory;
  ASSERT_EQ(rt::loadClassObject(kClassId, rt::IID_ClassFactory, factory.put()), rt::S_OK);
  ASSERT_EQ(factory->lockServer(true), rt::S_OK);
  EXPECT_EQ(lib.canUnloadNow(), rt::S_FALSE);
  ASSERT_EQ(factory->lockServer(false), rt::S_OK);
  // The lock is gone but the factory reference remains, and either one alone keeps the library in
  // use. Only after the reset below is nothing left.
  EXPECT_EQ(lib.canUnloadNow(), rt::S_FALSE);
  factory.reset();
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);
}

TEST_F(Registration, ClassObjectOnlyForItsClass) {
  Library lib;
  using GetClassObject = rt::Status (*)(const rt::Guid &, const rt::Guid &, void **);
  auto get = lib.entry<GetClassObject>("DllGetClassObject");
  // Starts as a non-null dummy so that the null check below shows the entry point clearing the
  // pointer when it fails.
  void *out = reinterpret_cast<void *>(1);
  // A well-formed id that belongs to the type library and not to a class, so it must be refused
  // like an unknown one.
  EXPECT_EQ(get(kLibId, rt::IID_ClassFactory, &out), rt::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // The class is right but a factory doesn't offer the control's own interface, so the status
  // differs from the one above.
  EXPECT_EQ(get(kClassId, kInterfaceId, &out), rt::E_NOINTERFACE);
  // A refused request must leave no factory behind, or the library could never be unloaded.
  EXPECT_EQ(lib.canUnloadNow(), rt::S_OK);
}

TEST_F(Registration, PublishedDescription) {
  Library lib;
  const rt::Project &p = lib.project();
  const rt::TypeLibDesc &tl = *p.typeLib;
  EXPECT_STREQ(p.name, "Tondra");
  EXPECT_STREQ(p.description, "Tondra");
  EXPECT_EQ(p.registrationLcid, 0u);
  EXPECT_STREQ(tl.name, "Tondra");
  EXPECT_STREQ(tl.help, "Tondra");
  EXPECT_EQ(tl.id, kLibId);
  EXPECT_EQ(tl.major * 10 + tl.minor, 50);
  EXPECT_EQ(tl.lcid, 0x0409u);
  EXPECT_EQ(tl.flags, rt::libflags::Control);
  EXPECT_EQ(tl.sysKind, rt::SysKind::Win32);
  // The sizes are asserted before the first element is used, here and for the classes below, since
  // indexing an empty list would be undefined.
  ASSERT_EQ(tl.imports.size(), 1u);
  EXPECT_EQ(tl.imports[0].id, kStdOleId);
  EXPECT_EQ(tl.imports[0].major * 10 + tl.imports[0].minor, 20);
  ASSERT_EQ(p.classes.size(), 1u);
  EXPECT_STREQ(p.classes[0].progId, kProgIdText);
  ASSERT_EQ(tl.classes.size(), 1u);
  const rt::ClassDesc &cls = tl.classes[0];
  EXPECT_EQ(cls.clsid, kClassId);
  // Tests the one bit, as a class may carry other flags beside it; the interface flags below are
  // compared whole.
  EXPECT_TRUE(cls.flags & rt::typeflags::Control);
  EXPECT_EQ(cls.defaultInterface->iid, kInterfaceId);
  EXPECT_EQ(cls.defaultSource->iid, kEventsId);
  // Interface flags, in Automation's bits: FHIDDEN 0x10, FDUAL 0x40,
  // FNONEXTENSIBLE 0x80, FOLEAUTOMATION 0x100, FDISPATCHABLE 0x1000 (derived
  // from IDispatch). _ProgressBar2: dual, hidden, non-extensible,
  // automation-compatible; __ProgressBar2: dispatch only, hidden,
  // non-extensible.
  EXPECT_EQ(cls.defaultInterface->flags, 0x10u | 0x40u | 0x80u | 0x100u | 0x1000u);
  // Events are raised through dispatch only, so the dual and automation bits are absent: 0x10 +
  // 0x80 + 0x1000 = 0x1090.
  EXPECT_EQ(cls.defaultSource->flags, 0x10u | 0x80u | 0x1000u);
  ASSERT_EQ(tl.interfaces.size(), 2u);
  EXPECT_EQ(tl.interfaces[0]->iid, kInterfaceId);
  EXPECT_EQ(tl.interfaces[1]->iid, kEventsId);

  // Members in slot order, events by member id: id, name and help string.
  const auto rows = [](const rt::InterfaceDesc &iface) {
    // A null help string becomes "(none)", because building a std::string from a null pointer is
    // undefined.
    std::vector<Row> r;
    for (const rt::MemberDesc &m : iface.members) r.push_back({m.id, m.name, m.help ? m.help : "(none)"});
    return r;
  };
  const std::string enabled =
      "Returns/sets a value that determines whether an object can respond to user-generated events.";
  const std::string percent = "Percentage Value (0 - 100) of Progress Indicator";
  const std::string barColour = "Specifies the Colour of the Progress Bar";
  // A property that can be read and written takes two slots with the same id and help, hence the
  // pairs; Refresh is a method and takes one. The order counts, because it is the order of the
  // slots.
  EXPECT_EQ(rows(*cls.defaultInterface), (std::vector<Row>{
                                              {0x68030002, "Enabled", enabled},
                                              {0x68030002, "Enabled", enabled},
                                              {0x60030005, "Refresh", "Forces a complete repaint of a object."},
                                              {0x68030001, "Percent", percent},
                                              {0x68030001, "Percent", percent},
                                              {0x68030000, "BarColour", barColour},
                                              {0x68030000, "BarColour", barColour},
                                          }));
  EXPECT_EQ(rows(*cls.defaultSource),
            (std::vector<Row>{
                {1, "Click", "Occurs when the user presses and then releases a mouse button over an object."},
                {2, "DblClick",
                 "Occurs when the user presses and releases a mouse button and then presses and releases it again "
                 "over an object."},
                {3, "KeyDown", "Occurs when the user presses a key while an object has the focus."},
                {4, "KeyPress", "Occurs when the user presses and releases an ANSI key."},
                {5, "KeyUp", "Occurs when the user releases a key while an object has the focus."},
                {6, "MouseDown", "Occurs when the user presses the mouse button while an object has the focus."},
                {7, "MouseMove", "Occurs when the user moves the mouse."},
                {8, "MouseUp", "Occurs when the user releases the mouse button while an object has the focus."},
            }));
  // The description has to agree with what is raised at run time: a host can cancel a key only
  // because KeyAscii is passed by reference.
  for (const rt::MemberDesc &m : cls.defaultSource->members)
    for (const rt::ParamDesc &a : m.params) EXPECT_TRUE(a.byRef) << m.name;

  // Interface id records: length 16, then the id's binary form.
  const rt::Resource *iid = rt::findResource(p, "_IID_PROGRESSBAR2", 1);
  const rt::Resource *srcIid = rt::findResource(p, "_SRCIID_PROGRESSBAR2", 1);
  ASSERT_TRUE(iid && srcIid);
  // Written out byte by byte so that the byte order is checked as well as the id. The two records
  // differ only in their fifth byte, 0xF5 against 0xF6, just as the ids do.
  const std::vector<std::uint8_t> expectIid = {16,   0,    0,    0,    0xF5, 0xFB, 0x4F, 0x1A, 0xD8, 0x49,
                                               0xD4, 0x11, 0x8E, 0xB8, 0x88, 0x1C, 0xD6, 0x0D, 0x4D, 0x23};
  const std::vector<std::uint8_t> expectSrcIid = {16,   0,    0,    0,    0xF6, 0xFB, 0x4F, 0x1A, 0xD8, 0x49,
                                                  0xD4, 0x11, 0x8E, 0xB8, 0x88, 0x1C, 0xD6, 0x0D, 0x4D, 0x23};
  // Copied into vectors so that the length is compared along with the contents and a mismatch
  // prints readably.
  EXPECT_EQ(std::vector<std::uint8_t>(iid->data.begin(), iid->data.end()), expectIid);
  EXPECT_EQ(std::vector<std::uint8_t>(srcIid->data.begin(), srcIid->data.end()), expectSrcIid);

  const QImage toolbox = rt::toolboxImage(*p.toolbox);
  EXPECT_EQ(p.toolbox->id, 30000);
  EXPECT_EQ(toolbox.size(), QSize(16, 16));
  // Qt reports a colour count of 0 for images without a colour table, so 16 also shows that the
  // picture is still a palette image.
  EXPECT_EQ(toolbox.colorCount(), 16);

  EXPECT_STREQ(p.version->productName, "Tondra");
  // The file version is separate from the type library's 5.0; changing one does not call for
  // changing the other.
  EXPECT_STREQ(p.version->fileVersion, "1.00");
  EXPECT_EQ(p.version->language, 0x0409);
  EXPECT_EQ(p.version->codePage, 1200);
  EXPECT_TRUE(p.version->selfRegister);
}

}  // namespace
}  // namespace tondra::test
