// What Tondra publishes about itself: its type library, the registration
// record of ProgressBar2, its resources and its version record.
#include "typelib.h"

#include "progressbar2.h"
#include "tondra.h"

namespace tondra {
namespace {

using rt::InvokeKind;
using rt::VarType;
namespace tf = rt::typeflags;

// Each help text is a named constant because the property's Get and Set rows in kMembers both use
// it, so the two accessors can't drift apart.
constexpr char kEnabledHelp[] =
    "Returns/sets a value that determines whether an object can respond to user-generated events.";
constexpr char kPercentHelp[] = "Percentage Value (0 - 100) of Progress Indicator";
constexpr char kBarColourHelp[] = "Specifies the Colour of the Progress Bar";

// Only the Set rows take these lists; the Get rows have an empty one and give the type as their
// result instead. A property's type therefore stands twice, here and in its Get row, and both must
// change together.
constexpr rt::ParamDesc kNewEnabled[] = {{"New_Enabled", VarType::Bool, false}};
constexpr rt::ParamDesc kNewPercent[] = {{"New_Percent", VarType::Int16, false}};
constexpr rt::ParamDesc kNewBarColour[] = {{"New_BarColour", VarType::Colour, false}};

// In slot order, after the inherited dispatch methods.
constexpr rt::MemberDesc kMembers[] = {
    {member::Enabled, InvokeKind::Get, "Enabled", VarType::Bool, {}, kEnabledHelp},
    {member::Enabled, InvokeKind::Set, "Enabled", VarType::Empty, kNewEnabled, kEnabledHelp},
    {member::Refresh, InvokeKind::Method, "Refresh", VarType::Empty, {}, "Forces a complete repaint of a object."},
    {member::Percent, InvokeKind::Get, "Percent", VarType::Int16, {}, kPercentHelp},
    {member::Percent, InvokeKind::Set, "Percent", VarType::Empty, kNewPercent, kPercentHelp},
    {member::BarColour, InvokeKind::Get, "BarColour", VarType::Colour, {}, kBarColourHelp},
    {member::BarColour, InvokeKind::Set, "BarColour", VarType::Empty, kNewBarColour, kBarColourHelp},
};

// Shared by KeyDown and KeyUp. The last field is true for event arguments, which Site::raiseEvent
// passes by reference so that a handler's assignment reaches the control; the property setters
// have false there.
constexpr rt::ParamDesc kKeyArgs[] = {{"KeyCode", VarType::Int16, true}, {"Shift", VarType::Int16, true}};
constexpr rt::ParamDesc kKeyAsciiArgs[] = {{"KeyAscii", VarType::Int16, true}};
constexpr rt::ParamDesc kMouseArgs[] = {{"Button", VarType::Int16, true},
                                        {"Shift", VarType::Int16, true},
                                        {"X", VarType::Float, true},
                                        {"Y", VarType::Float, true}};

// The ids here are what a host's Site::raiseEvent receives, so changing one breaks handlers that
// compare against it.
constexpr rt::MemberDesc kEvents[] = {
    {event::Click,
     InvokeKind::Method,
     "Click",
     VarType::Empty,
     {},
     "Occurs when the user presses and then releases a mouse button over an object."},
    {event::DblClick,
     InvokeKind::Method,
     "DblClick",
     VarType::Empty,
     {},
     "Occurs when the user presses and releases a mouse button and then presses and releases it again "
     "over an object."},
    {event::KeyDown, InvokeKind::Method, "KeyDown", VarType::Empty, kKeyArgs,
     "Occurs when the user presses a key while an object has the focus."},
    {event::KeyPress, InvokeKind::Method, "KeyPress", VarType::Empty, kKeyAsciiArgs,
     "Occurs when the user presses and releases an ANSI key."},
    {event::KeyUp, InvokeKind::Method, "KeyUp", VarType::Empty, kKeyArgs,
     "Occurs when the user releases a key while an object has the focus."},
    {event::MouseDown, InvokeKind::Method, "MouseDown", VarType::Empty, kMouseArgs,
     "Occurs when the user presses the mouse button while an object has the focus."},
    {event::MouseMove, InvokeKind::Method, "MouseMove", VarType::Empty, kMouseArgs,
     "Occurs when the user moves the mouse."},
    {event::MouseUp, InvokeKind::Method, "MouseUp", VarType::Empty, kMouseArgs,
     "Occurs when the user releases the mouse button while an object has the focus."},
};

}  // namespace

// Defined outside the unnamed namespace because typelib.h declares it extern. constinit makes the
// compiler reject any initialiser that would have to run at load time, so other static objects
// can't see it half built.
constinit const rt::InterfaceDesc kProgressBar2Interface = {
    "_ProgressBar2", IID_ProgressBar2, tf::Hidden | tf::Dual | tf::NonExtensible | tf::OleAutomation | tf::Dispatchable,
    kMembers};

// Unlike the interface above it has neither Dual nor OleAutomation.
constinit const rt::InterfaceDesc kProgressBar2Events = {"__ProgressBar2", DIID_ProgressBar2Events,
                                                         tf::Hidden | tf::NonExtensible | tf::Dispatchable, kEvents};

namespace {

// Names the class's own interface first and its event interface second. kRegistrations takes the
// address of element 0, so a class added in front would silently be registered in place of
// ProgressBar2.
constexpr rt::ClassDesc kClasses[] = {
    {"ProgressBar2", CLSID_ProgressBar2, tf::Control | tf::CanCreate, &kProgressBar2Interface, &kProgressBar2Events}};
constexpr const rt::InterfaceDesc *kInterfaces[] = {&kProgressBar2Interface, &kProgressBar2Events};
constexpr rt::ImportDesc kImports[] = {
    {"stdole", rt::guid("{00020430-0000-0000-C000-000000000046}"), 2, 0}};  // IDispatch, OLE_COLOR

// The 5, 0 here is independent of the 1.00 in kVersion; changing one doesn't change the other.
constexpr rt::TypeLibDesc kTypeLib = {
    "Tondra",           "Tondra", LIBID_Tondra, 5,       0, 0x0409, rt::libflags::Control,
    rt::SysKind::Win32, kImports, kInterfaces,  kClasses};

// Misc status: recompose on resize, cannot link inside, inside-out,
// activate when visible, set client site first.
constexpr std::uint32_t kMiscStatus = 0x1 | 0x10 | 0x80 | 0x100 | 0x20000;
// Used by both the registration and kToolbox, which keeps the picture's id the same in each.
constexpr int kToolboxBitmapId = 30000;

// Ties the class description to the function that makes its instances. The status bits add up to
// 0x20191.
constexpr rt::ClassRegistration kRegistrations[] = {
    {&kClasses[0], kProgId, kMiscStatus, kToolboxBitmapId, rt::ThreadingModel::Apartment, &ProgressBar2::create}};

// An interface id record: a 32-bit length (16), then the id's 16 bytes.
constexpr std::array<std::uint8_t, 20> iidRecord(const rt::Guid &iid) {
  // The length is written low byte first; the 16 bytes after it start as zero.
  std::array<std::uint8_t, 20> r{16, 0, 0, 0};
  const auto b = iid.bytes();
  // Fills r[4] to r[19] exactly. An id starting {B7389307-3B91- gives 07 93 38 B7 91 3B, since
  // bytes() puts the leading fields low byte first.
  for (std::size_t i = 0; i < b.size(); ++i) r[4 + i] = b[i];
  return r;
}
// Built at compile time from the same constants as the interface descriptions, so record and
// description can't disagree.
constexpr auto kIidRecord = iidRecord(IID_ProgressBar2);
constexpr auto kSrcIidRecord = iidRecord(DIID_ProgressBar2Events);

// Both entries carry the number 1; only the name tells them apart.
constexpr rt::Resource kResources[] = {{"_IID_PROGRESSBAR2", 1, kIidRecord},
                                       {"_SRCIID_PROGRESSBAR2", 1, kSrcIidRecord}};

// The standard 16 colours; the toolbox picture is a small sunken bar, part filled.
constexpr std::uint32_t kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Each character is a hex digit that picks a kPalette entry: '7' is 0xC0C0C0, '4' is 0x000080. In
// "804444444777777F" seven columns are filled and six are not. Keep every row at 16 characters, as
// the compiler doesn't check the length of these strings.
constexpr const char *kToolboxRows[16] = {
    "7777777777777777", "7777777777777777", "7777777777777777", "7777777777777777",
    "888888888888888F", "800000000000007F", "804444444777777F", "8044FF444777777F",
    "804444444777777F", "804444444777777F", "877777777777777F", "FFFFFFFFFFFFFFFF",
    "7777777777777777", "7777777777777777", "7777777777777777", "7777777777777777"};
constexpr rt::ToolboxBitmap kToolbox = {kToolboxBitmapId, kPalette, kToolboxRows};

// The version stands here both as text and as four numbers, so a new version means editing both
// forms.
constexpr rt::VersionRecord kVersion = {"Tondra",     "Tondra", "1.00", "1.00", {1, 0, 0, 0},
                                        {1, 0, 0, 0}, 0x0409,   1200,   true};

}  // namespace

// Gathers the tables above by address or reference; they have static storage, so they last as long
// as the module does.
constinit const rt::Project kProject = {"Tondra",       "Tondra",   "",        &kTypeLib, 0,
                                        kRegistrations, kResources, &kToolbox, &kVersion};

// Not const, unlike the descriptions, because it holds the module's changing state. constinit has
// it ready before any code of the library runs, including its entry points.
constinit rt::Module tondraModule{kProject};

}  // namespace tondra
