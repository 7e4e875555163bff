// GUIDs, variants, property bags, the registry file and the twips rule.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "korvane/runtime/control.h"
#include "korvane/runtime/registry.h"
#include "testenv.h"

namespace rt = korvane::rt;
namespace fs = std::filesystem;

namespace {

// --- GUIDs ---------------------------------------------------------------

// The program's one rounding rule for twips: the nearest pixel, halves away
// from zero, held within int.
TEST(Twips, HalvesGoAwayFromZero) {
  // The rows imply 15 twips to a pixel: 1005 / 15 = 67. 7.5 is half a pixel and must give 1, where
  // halves to even would give 0; -22.5 is -1.5 pixels and must give -2, where adding a half and
  // taking the floor would give -1. NaN and 1e300 have no int value, so they must be handled
  // before a cast, which would be undefined for them.
  const std::pair<double, int> cases[] = {
      {7.5, 1},  {-7.5, -1}, {22.5, 2},    {-22.5, -2}, {112.5, 8},       {-112.5, -8},      {7.4, 0},
      {-7.4, 0}, {1005, 67}, {-1005, -67}, {NAN, 0},    {1e300, INT_MAX}, {-1e300, INT_MIN},
  };
  for (const auto &[tw, px] : cases) EXPECT_EQ(rt::twipsToPixels(tw), px) << tw;
}

// Hex digits are read in either case and written in upper case, so the text that comes back can
// differ from the text that went in.
TEST(Guid, ParseAndFormatRoundTrip) {
  const struct {
    const char *text, *formatted;
  } cases[] = {
      {"{B7389307-3B91-11D2-A76D-D06B47C10101}", "{B7389307-3B91-11D2-A76D-D06B47C10101}"},
      {"{1a4ffbf5-49d8-11d4-8eb8-881cd60d4d23}", "{1A4FFBF5-49D8-11D4-8EB8-881CD60D4D23}"},
      {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
      {"{FFFFFFFF-ffff-FFFF-ffff-FFFFFFFFFFFF}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // A failed ASSERT returns from the lambda only: g is not dereferenced when empty, and the
    // remaining rows still run.
    [&] {
      const auto g = rt::Guid::parse(c.text);
      ASSERT_TRUE(g);
      EXPECT_EQ(g->toString(), c.formatted);
      EXPECT_EQ(rt::Guid::parse(g->toString()), g);
    }();
  }
  // The round trip would also pass if parse and toString mixed up the fields in the same way, so
  // the split is checked directly. The first three groups are read as numbers; data4 takes the
  // last two groups byte by byte in text order, from 0xA7 to 0x01.
  const rt::Guid g = rt::guid("{B7389307-3B91-11D2-A76D-D06B47C10101}");
  EXPECT_EQ(g.data1, 0xB7389307u);
  EXPECT_EQ(g.data2, 0x3B91);
  EXPECT_EQ(g.data3, 0x11D2);
  EXPECT_EQ(g.data4[0], 0xA7);
  EXPECT_EQ(g.data4[7], 0x01);
}

TEST(Guid, MalformedTextIsRefused) {
  // Several rows keep the correct length, so a length check alone would let them through. The
  // misplaced dash even keeps the digit count: nine digits, then three, instead of eight and four.
  for (const char *text : {
           "",
           "B7389307-3B91-11D2-A76D-D06B47C10101",     // no braces
           "{B7389307-3B91-11D2-A76D-D06B47C1010}",    // one digit short
           "{B7389307-3B91-11D2-A76D-D06B47C101011}",  // one digit long
           "{B7389307_3B91-11D2-A76D-D06B47C10101}",   // wrong separator
           "{B73893073-B91-11D2-A76D-D06B47C10101}",   // dash misplaced
           "{G7389307-3B91-11D2-A76D-D06B47C10101}",   // not hex
           " {B7389307-3B91-11D2-A76D-D06B47C10101}",  // blank before
           "{B7389307-3B91-11D2-A76D-D06B47C10101",    // unclosed
           "(B7389307-3B91-11D2-A76D-D06B47C10101)",   // other brackets
       })
    EXPECT_FALSE(rt::Guid::parse(text)) << '"' << text << '"';
}

// --- Variants --------------------------------------------------------------

TEST(Variant, ToInt16) {
  // The C++ type of each first value picks the alternative the variant holds. Only the int16_t row
  // takes toInt16's direct path; the others become a double first and are then rounded and
  // range-checked, so "12.5" gives 12 and -32769 overflows by one. The out value of a refused row
  // is a filler that is not compared.
  const struct {
    rt::Variant in;
    rt::Status status;
    std::int16_t out;
  } cases[] = {
      {std::int16_t(-7), rt::S_OK, -7},
      {std::int32_t(32767), rt::S_OK, 32767},
      {std::int32_t(40000), rt::DISP_E_OVERFLOW, 0},
      {std::int32_t(-32769), rt::DISP_E_OVERFLOW, 0},
      {2.5, rt::S_OK, 2},  // halves to even
      {3.5, rt::S_OK, 4},
      {-2.5, rt::S_OK, -2},
      {2.6f, rt::S_OK, 3},
      {true, rt::S_OK, -1},
      {false, rt::S_OK, 0},
      {"150", rt::S_OK, 150},
      {" 42 ", rt::S_OK, 42},
      {"-5", rt::S_OK, -5},
      {"12.5", rt::S_OK, 12},
      {"abc", rt::DISP_E_TYPEMISMATCH, 0},
      {"", rt::DISP_E_TYPEMISMATCH, 0},
      {"40000", rt::DISP_E_OVERFLOW, 0},
      {rt::Variant(), rt::S_OK, 0},
  };
  for (const auto &c : cases) {
    std::int16_t out = 0;
    std::string text;
    c.in.toText(text);
    EXPECT_EQ(c.in.toInt16(out), c.status) << text;
    if (c.status == rt::S_OK) {
      EXPECT_EQ(out, c.out) << text;
    }
  }
}

// Texts as numbers: blanks around, one sign, decimal digits with a point
// and an exponent. Texts that C's number parsers also take ("nan", "inf",
// a second sign) are no numbers here; a number past a double's range is an
// overflow, whatever it is converted to.
TEST(Variant, NumbersFromText) {
  // The refusals arise at different steps. "+" is empty once its sign is removed, "+-5" has no
  // digit or point after the sign, and "1e" and "0x10" stop the parser before the end of the text.
  // 1e400 and 1e-400 are both out of range for from_chars; the second reading tells them apart,
  // infinite for the first and 0 for the second.
  const struct {
    const char *text;
    rt::Status status;
    double value;
  } cases[] = {
      {"nan", rt::DISP_E_TYPEMISMATCH, 0},
      {"NaN", rt::DISP_E_TYPEMISMATCH, 0},
      {"-nan", rt::DISP_E_TYPEMISMATCH, 0},
      {"nan(1)", rt::DISP_E_TYPEMISMATCH, 0},
      {"inf", rt::DISP_E_TYPEMISMATCH, 0},
      {"-inf", rt::DISP_E_TYPEMISMATCH, 0},
      {"+INF", rt::DISP_E_TYPEMISMATCH, 0},
      {"infinity", rt::DISP_E_TYPEMISMATCH, 0},
      {"Infinity", rt::DISP_E_TYPEMISMATCH, 0},
      {"+-5", rt::DISP_E_TYPEMISMATCH, 0},
      {"-+5", rt::DISP_E_TYPEMISMATCH, 0},
      {"++5", rt::DISP_E_TYPEMISMATCH, 0},
      {"--5", rt::DISP_E_TYPEMISMATCH, 0},
      {"+", rt::DISP_E_TYPEMISMATCH, 0},
      {".", rt::DISP_E_TYPEMISMATCH, 0},
      {"1e", rt::DISP_E_TYPEMISMATCH, 0},
      {"0x10", rt::DISP_E_TYPEMISMATCH, 0},
      {"5 5", rt::DISP_E_TYPEMISMATCH, 0},
      {"1e400", rt::DISP_E_OVERFLOW, 0},
      {"-1e400", rt::DISP_E_OVERFLOW, 0},
      {" +2e308 ", rt::DISP_E_OVERFLOW, 0},
      {"1e-400", rt::S_OK, 0},
      {"-5", rt::S_OK, -5},
      {" +5 ", rt::S_OK, 5},
      {".5", rt::S_OK, 0.5},
      {"5.", rt::S_OK, 5},
      {"-1.5e3", rt::S_OK, -1500},
      {"1e308", rt::S_OK, 1e308},
  };
  for (const auto &c : cases) {
    const rt::Variant v(c.text);
    // No row expects -1, so a conversion that returned S_OK without writing its result would show,
    // even where the value is 0.
    double d = -1;
    EXPECT_EQ(v.toDouble(d), c.status) << c.text;
    if (c.status == rt::S_OK) {
      EXPECT_EQ(d, c.value) << c.text;
      continue;
    }
    // The same refusal from every conversion to a number.
    std::int16_t i16;
    std::int32_t i32;
    float f;
    bool b;
    rt::OleColour colour;
    // These conversions all get their double from number(), so the parser's status has to come
    // back unchanged. An overflow here is therefore the text's own, found before the narrower
    // range of the target type is looked at.
    EXPECT_EQ(v.toInt16(i16), c.status) << c.text;
    EXPECT_EQ(v.toInt32(i32), c.status) << c.text;
    EXPECT_EQ(v.toFloat(f), c.status) << c.text;
    EXPECT_EQ(v.toBool(b), c.status) << c.text;
    EXPECT_EQ(v.toColour(colour), c.status) << c.text;
  }
}

TEST(Variant, ToBool) {
  // 0.25 is true because the double is compared with 0 without rounding; going through an integer
  // would make it false. The words "true" and "false" are matched in any case before the text is
  // tried as a number, which is where "yes" is refused.
  const struct {
    rt::Variant in;
    rt::Status status;
    bool out;
  } cases[] = {
      {std::int16_t(0), rt::S_OK, false},
      {std::int16_t(-1), rt::S_OK, true},
      {std::int32_t(7), rt::S_OK, true},
      {0.25, rt::S_OK, true},
      {"True", rt::S_OK, true},
      {"false", rt::S_OK, false},
      {"0", rt::S_OK, false},
      {"yes", rt::DISP_E_TYPEMISMATCH, false},
  };
  for (const auto &c : cases) {
    // Starting from the opposite of the expected value makes a result that was not written fail
    // the comparison.
    bool out = !c.out;
    std::string text;
    c.in.toText(text);
    EXPECT_EQ(c.in.toBool(out), c.status) << text;
    if (c.status == rt::S_OK) {
      EXPECT_EQ(out, c.out) << text;
    }
  }
}

TEST(Variant, ColourAndInt32ShareTheirBits) {
  std::int32_t i = 0;
  // The colour is read as a signed number, -2147483633, which fits an int32. Its unsigned reading,
  // 2147483663, would overflow. On the way back the negative number is turned into the same 32
  // bits.
  ASSERT_EQ(rt::Variant(rt::OleColour{0x8000000F}).toInt32(i), rt::S_OK);
  EXPECT_EQ(i, static_cast<std::int32_t>(0x8000000F));
  rt::OleColour c;
  ASSERT_EQ(rt::Variant(i).toColour(c), rt::S_OK);
  EXPECT_EQ(c.value, 0x8000000Fu);
  // The largest unsigned 32-bit value is still a colour, though it is too big for an int32; one
  // more is refused.
  ASSERT_EQ(rt::Variant(4294967295.0).toColour(c), rt::S_OK);
  EXPECT_EQ(c.value, 0xFFFFFFFFu);
  EXPECT_EQ(rt::Variant(4294967296.0).toColour(c), rt::DISP_E_OVERFLOW);
}

TEST(Variant, ByReferenceWritesThroughConverting) {
  std::int16_t keyAscii = 97;
  float x = 1.5f;
  // These variants hold pointers to the two locals, which must outlive them; type() reports the
  // type pointed to.
  rt::Variant k = rt::Variant::byRef(keyAscii), fx = rt::Variant::byRef(x);
  EXPECT_TRUE(k.isByRef());
  EXPECT_EQ(k.type(), rt::VarType::Int16);
  EXPECT_EQ(fx.type(), rt::VarType::Float);

  EXPECT_EQ(k.assign(std::int32_t(0)), rt::S_OK);
  EXPECT_EQ(keyAscii, 0);
  EXPECT_EQ(k.assign("65"), rt::S_OK);
  EXPECT_EQ(keyAscii, 65);
  // Neither refusal may touch the target: one text is no number, and 70000 is above 32767. The
  // check that follows still finds the 65 written before them.
  EXPECT_EQ(k.assign("x"), rt::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(k.assign(70000), rt::DISP_E_OVERFLOW);
  EXPECT_EQ(keyAscii, 65);
  EXPECT_EQ(fx.assign(2.25), rt::S_OK);
  EXPECT_EQ(x, 2.25f);

  rt::Variant copy = k.value();  // a copy no longer refers
  EXPECT_FALSE(copy.isByRef());
  // Changing the variable after the copy was taken tells the two apart: a copy that still referred
  // to it would read 1.
  keyAscii = 1;
  std::int16_t seen = 0;
  copy.toInt16(seen);
  EXPECT_EQ(seen, 65);
}

// --- Property bag ------------------------------------------------------------

TEST(PropertyBag, WriteEqualToTheDefaultStoresNothing) {
  // One bag and one key serve all rows, so their order matters. A row that stores a value is
  // followed by one that expects none, which means that writing the default must also remove what
  // an earlier write left.
  rt::MemoryPropertyBag bag;
  const struct {
    const char *what;
    rt::Variant value, defaultValue;
    bool stored;
  } cases[] = {
      {"the default number", std::int16_t(50), std::int16_t(50), false},
      {"another number", std::int16_t(0), std::int16_t(50), true},
      {"the default boolean", true, true, false},
      {"another boolean", false, true, true},
      {"the same number, other width", std::int32_t(50), std::int16_t(50), false},
      {"a text is no number", "50", std::int16_t(50), true},
      {"the default text", "a", "a", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      ASSERT_EQ(bag.write("Key", c.value, c.defaultValue), rt::S_OK);
      EXPECT_EQ(bag.values().count("Key"), c.stored ? 1u : 0u);
      rt::Variant back;
      // Where nothing was stored this gives the default, whose type may differ from the value
      // written: the int32 50 comes back as an int16, and sameValue accepts that.
      ASSERT_EQ(bag.read("Key", back, c.defaultValue), rt::S_OK);
      EXPECT_TRUE(sameValue(back, c.value));
    }();
  }
}

TEST(PropertyBag, ReadGivesTheDefaultForAnAbsentKey) {
  rt::MemoryPropertyBag bag;
  bag.set("Percent", "abc");
  rt::Variant v;
  ASSERT_EQ(bag.read("BarColour", v, std::int32_t(0x800000)), rt::S_OK);
  EXPECT_EQ(v.type(), rt::VarType::Int32);
  // The default's type does not convert the stored value or cause a refusal: the read succeeds
  // although "abc" would fail toInt16 with DISP_E_TYPEMISMATCH.
  ASSERT_EQ(bag.read("Percent", v, std::int16_t(50)), rt::S_OK);
  EXPECT_EQ(v.type(), rt::VarType::Text);  // as stored; the reader converts
}

// --- Registry ------------------------------------------------------------------

const rt::Guid kClass = rt::guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
const rt::Guid kLib = rt::guid("{11111111-2222-3333-4444-555555555555}");

TEST(Registry, FolderComesFromTheEnvironment) {
  const std::string home = korvane::test::privateHome();
  struct Env {
    const char *registryDir, *dataHome;
    fs::path expected;
  };
  // nullptr stands for an unset variable. The first row sets both, which shows that
  // KORVANE_REGISTRY_DIR wins; it names the registry folder itself, while a data folder gets
  // Korvane/registry below it.
  const Env cases[] = {
      {"/tmp/x-reg", "/tmp/x-data", "/tmp/x-reg/components.tsv"},
      {nullptr, "/tmp/x-data", "/tmp/x-data/Korvane/registry/components.tsv"},
      {nullptr, nullptr, fs::path(home) / ".local/share/Korvane/registry/components.tsv"},
  };
  // Copies are taken because changing the environment can invalidate getenv's pointers. Both
  // variables must be set on entry, since a std::string cannot be built from null.
  const std::string savedReg = std::getenv("KORVANE_REGISTRY_DIR"), savedData = std::getenv("XDG_DATA_HOME");
  for (const Env &c : cases) {
    c.registryDir ? setenv("KORVANE_REGISTRY_DIR", c.registryDir, 1) : unsetenv("KORVANE_REGISTRY_DIR");
    c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
    // The path has to follow the environment on each call; one remembered from an earlier call
    // would fail here. EXPECT rather than ASSERT lets the loop finish, so the variables are
    // restored for later tests.
    EXPECT_EQ(rt::registryFile(), c.expected);
  }
  setenv("KORVANE_REGISTRY_DIR", savedReg.c_str(), 1);
  setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

TEST(Registry, ClassRecordsComeAndGo) {
  rt::ClassRecord r{kClass, "Test.Thing", kLib, rt::ThreadingModel::Apartment, 0x20191, "/opt/with space/libT.so"};
  ASSERT_EQ(rt::registerClass(r), rt::S_OK);
  r.library = "/opt/other/libT.so";  // registering again replaces
  ASSERT_EQ(rt::registerClass(r), rt::S_OK);
  ASSERT_EQ(rt::registerTypeLib({kLib, "Test", 5, 0, r.library}), rt::S_OK);

  const auto found = rt::findClass(kClass);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->progId, "Test.Thing");
  EXPECT_EQ(found->typeLib, kLib);
  EXPECT_EQ(found->miscStatus, 0x20191u);
  EXPECT_EQ(found->library, "/opt/other/libT.so");
  rt::Guid clsid;
  ASSERT_EQ(rt::clsidFromProgId("Test.Thing", clsid), rt::S_OK);
  EXPECT_EQ(clsid, kClass);
  const auto lib = rt::findTypeLib(kLib);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->name, "Test");
  EXPECT_EQ(lib->major, 5);

  // Tabs separate the fields of a registry line, so one inside a name would shift the fields after
  // it.
  EXPECT_EQ(rt::registerClass({kClass, "Bad\tName", kLib, {}, 0, "/x"}), rt::E_INVALIDARG);
  ASSERT_EQ(rt::unregisterClass(kClass), rt::S_OK);
  ASSERT_EQ(rt::unregisterTypeLib(kLib), rt::S_OK);
  EXPECT_FALSE(rt::findClass(kClass));
  EXPECT_FALSE(rt::findTypeLib(kLib));
  // The programmatic id is a field of the class record, so it disappears with the class.
  EXPECT_EQ(rt::clsidFromProgId("Test.Thing", clsid), rt::REGDB_E_CLASSNOTREG);
}

TEST(Registry, CreationFailsCleanly) {
  // A non-null start shows that a failed creation clears the pointer. The first call also needs
  // kClass to be absent, so tests that register it must remove it again.
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(rt::createInstance(kClass, rt::IID_Unknown, &out), rt::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);

  rt::ClassRecord r{kClass, "Test.Thing", kLib, rt::ThreadingModel::Apartment, 0, "/nonexistent/libT.so"};
  // Registering records the path without loading the library, so a missing file shows only at
  // creation.
  ASSERT_EQ(rt::registerClass(r), rt::S_OK);
  EXPECT_EQ(rt::createInstance(kClass, rt::IID_Unknown, &out), rt::CO_E_DLLNOTFOUND);
  // A library that is no component library.
  r.library = korvane::test::binDir() + "/libKorvaneRuntime.so";
  ASSERT_EQ(rt::registerClass(r), rt::S_OK);
  // This file exists, hence a different status from the missing one; registerLibrary, given the
  // path directly, must draw the same distinction.
  EXPECT_EQ(rt::createInstance(kClass, rt::IID_Unknown, &out), rt::CO_E_ERRORINDLL);
  EXPECT_EQ(rt::registerLibrary(r.library), rt::CO_E_ERRORINDLL);
  EXPECT_EQ(rt::registerLibrary("/nonexistent/libT.so"), rt::CO_E_DLLNOTFOUND);
  rt::unregisterClass(kClass);
}

}  // namespace
