// Sets ProgressBar2's Percent through dispatch 100,000 times on a shown
// 451 x 26 pixel control (the explorer's pop-up size) and prints the cost
// per set: once as a grid load sets it (row by row, so each value repeats
// for many rows) and once with a new value every time.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "korvane/runtime/host.h"
#include "tondra.h"

namespace rt = korvane::rt;
namespace fs = std::filesystem;

namespace {

constexpr int kSets = 100000;

double microsPerSet(rt::ControlInstance &bar, std::int16_t (*percentOfRow)(int)) {
  const auto start = std::chrono::steady_clock::now();
  for (int row = 0; row < kSets; ++row) {
    if (rt::failed(bar.put(tondra::member::Percent, percentOfRow(row)))) std::abort();
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kSets;
}

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A registry of our own, holding the Tondra built beside this program.
  char dir[] = "/tmp/korvane-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("KORVANE_REGISTRY_DIR", dir, 1);
  const fs::path library = fs::canonical("/proc/self/exe").parent_path() / "libTondra.so";

  int status = 1;
  {
    QApplication app(argc, argv);
    QWidget popup;
    popup.resize(461, 36);
    popup.show();
    if (!QTest::qWaitForWindowExposed(&popup)) return 1;
    rt::Site site(&popup);
    rt::ControlInstance bar;
    rt::MemoryPropertyBag none;
    if (rt::succeeded(rt::registerLibrary(library)) &&
        rt::succeeded(bar.create(tondra::CLSID_ProgressBar2, site))) {
      bar.onCreate();
      bar.loadProperties(none);
      bar.place(75, 75, 451 * 15, 26 * 15);
      const double gridLoad = microsPerSet(bar, [](int row) { return std::int16_t(row * 100 / kSets); });
      const double allNew = microsPerSet(bar, [](int row) { return std::int16_t(row % 101); });
      std::printf("Percent set through dispatch, 451 x 26 px, %d sets\n", kSets);
      std::printf("  as a grid load sets it: %.2f us/set\n", gridLoad);
      std::printf("  a new value each time:  %.2f us/set\n", allNew);
      status = 0;
    } else {
      std::fprintf(stderr, "cannot create ProgressBar2 from %s\n", library.c_str());
    }
  }
  fs::remove_all(dir);
  return status;
}
