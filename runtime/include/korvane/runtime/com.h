// The core of the component runtime: status codes, GUIDs, the base
// interface every component object implements, and the class factory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace korvane::rt {

// 32-bit status codes: 0 is success, the top bit marks a failure.
using Status = std::int32_t;
constexpr bool succeeded(Status s) { return s >= 0; }
constexpr bool failed(Status s) { return s < 0; }

constexpr Status S_OK = 0;
constexpr Status S_FALSE = 1;
constexpr Status E_NOTIMPL = static_cast<Status>(0x80004001);
constexpr Status E_NOINTERFACE = static_cast<Status>(0x80004002);
constexpr Status E_POINTER = static_cast<Status>(0x80004003);
constexpr Status E_FAIL = static_cast<Status>(0x80004005);
constexpr Status E_UNEXPECTED = static_cast<Status>(0x8000FFFF);
constexpr Status E_INVALIDARG = static_cast<Status>(0x80070057);
constexpr Status E_ACCESSDENIED = static_cast<Status>(0x80070005);
constexpr Status DISP_E_MEMBERNOTFOUND = static_cast<Status>(0x80020003);
constexpr Status DISP_E_TYPEMISMATCH = static_cast<Status>(0x80020005);
constexpr Status DISP_E_UNKNOWNNAME = static_cast<Status>(0x80020006);
constexpr Status DISP_E_OVERFLOW = static_cast<Status>(0x8002000A);
constexpr Status DISP_E_BADPARAMCOUNT = static_cast<Status>(0x8002000E);
constexpr Status CLASS_E_CLASSNOTAVAILABLE = static_cast<Status>(0x80040111);
constexpr Status REGDB_E_CLASSNOTREG = static_cast<Status>(0x80040154);
constexpr Status CO_E_CLASSSTRING = static_cast<Status>(0x800401F3);
constexpr Status CO_E_DLLNOTFOUND = static_cast<Status>(0x800401F8);
constexpr Status CO_E_ERRORINDLL = static_cast<Status>(0x800401F9);
constexpr Status SELFREG_E_TYPELIB = static_cast<Status>(0x80040200);
constexpr Status SELFREG_E_CLASS = static_cast<Status>(0x80040201);

// "0x80004005"-style text for messages.
std::string statusText(Status s);

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend constexpr bool operator==(const Guid &, const Guid &) = default;
  friend constexpr auto operator<=>(const Guid &, const Guid &) = default;

  // Reads the braced form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
  // hex digits in either case; anything else gives nullopt.
  static constexpr std::optional<Guid> parse(std::string_view text);
  // The braced form, upper case.
  std::string toString() const;
  // The 16-byte binary layout: the first three fields little-endian, then data4.
  constexpr std::array<std::uint8_t, 16> bytes() const {
    std::array<std::uint8_t, 16> b{};
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<std::uint8_t>(data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<std::uint8_t>(data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) b[8 + i] = data4[i];
    return b;
  }
};

constexpr std::optional<Guid> Guid::parse(std::string_view s) {
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return std::nullopt;
  std::array<std::uint8_t, 32> nibble{};
  std::size_t n = 0;
  for (std::size_t i = 1; i < 37; ++i) {
    const char c = s[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return std::nullopt;
      continue;
    }
    if (c >= '0' && c <= '9') nibble[n++] = static_cast<std::uint8_t>(c - '0');
    else if (c >= 'a' && c <= 'f') nibble[n++] = static_cast<std::uint8_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') nibble[n++] = static_cast<std::uint8_t>(c - 'A' + 10);
    else return std::nullopt;
  }
  auto take = [&](std::size_t from, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 4) | nibble[from + i];
    return v;
  };
  Guid g;
  g.data1 = take(0, 8);
  g.data2 = static_cast<std::uint16_t>(take(8, 4));
  g.data3 = static_cast<std::uint16_t>(take(12, 4));
  for (std::size_t i = 0; i < 8; ++i) g.data4[i] = static_cast<std::uint8_t>(take(16 + 2 * i, 2));
  return g;
}

// A GUID constant written in its braced form; a typo fails the build.
consteval Guid guid(std::string_view text) {
  const auto g = Guid::parse(text);
  if (!g) throw std::invalid_argument("malformed GUID literal");
  return *g;
}

// Every component object: interface query and reference counting.
// Objects are made with one reference held by their creator.
class Unknown {
public:
  virtual Status queryInterface(const Guid &iid, void **out) = 0;
  virtual std::uint32_t addRef() = 0;
  virtual std::uint32_t release() = 0;

protected:
  ~Unknown() = default;
};
inline constexpr Guid IID_Unknown = guid("{00000000-0000-0000-C000-000000000046}");

// Made by a library's DllGetClassObject; makes instances of one class.
class ClassFactory : public Unknown {
public:
  virtual Status createInstance(const Guid &iid, void **out) = 0;
  // Keeps the library loaded while locked (counts like a live instance).
  virtual Status lockServer(bool lock) = 0;

protected:
  ~ClassFactory() = default;
};
inline constexpr Guid IID_ClassFactory = guid("{00000001-0000-0000-C000-000000000046}");

// Owns one reference to a component object.
template <class T>
class Ref {
public:
  Ref() = default;
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  Ref(Ref &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref &operator=(Ref &&other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~Ref() { reset(); }

  void reset() {
    if (T *p = std::exchange(p_, nullptr)) p->release();
  }
  // Out parameter for calls that hand back a new reference.
  void **put() {
    reset();
    return reinterpret_cast<void **>(&p_);
  }
  T *get() const { return p_; }
  T *operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T *p_ = nullptr;
};

}  // namespace korvane::rt
