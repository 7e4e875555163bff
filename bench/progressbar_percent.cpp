// Sets ProgressBar2's Percent through dispatch 100,000 times on a shown
// 451 x 26 pixel control (the explorer's pop-up size) and prints the cost
// per set: once as a grid load sets it (row by row, so each value repeats
// for many rows) and once with a new value every time.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "korvane/runtime/host.h"
#include "korvane/runtime/registry.h"
#include "tondra.h"

namespace rt = korvane::rt;
namespace fs = std::filesystem;

namespace {

constexpr int kSets = 100000;

double threadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Wall-clock and CPU microseconds per set (the CPU figure is the steadier
// one on a busy machine).
void measure(const char *what, rt::ControlInstance &bar, std::int16_t (*percentOfRow)(int)) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = threadCpuMicros();
  for (int row = 0; row < kSets; ++row) {
    if (rt::failed(bar.put(tondra::member::Percent, percentOfRow(row)))) std::abort();
  }
  const double cpu = threadCpuMicros() - cpuStart;
  const std::chrono::duration<double, std::micro> wall = std::chrono::steady_clock::now() - start;
  std::printf("  %-24s %7.3f us/set wall, %7.3f us/set CPU\n", what, wall.count() / kSets, cpu / kSets);
}

}  // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // An empty user registry of our own: ProgressBar2 comes from the build
  // tree's registry, the Tondra built beside this program.
  char dir[] = "/tmp/korvane-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("KORVANE_REGISTRY_DIR", dir, 1);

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
    if (rt::succeeded(bar.create(tondra::CLSID_ProgressBar2, site))) {
      bar.onCreate();
      bar.loadProperties(none);
      bar.place(75, 75, 451 * 15, 26 * 15);
      std::printf("Percent set through dispatch, 451 x 26 px, %d sets\n", kSets);
      measure("as a grid load sets it:", bar, [](int row) { return std::int16_t(row * 100 / kSets); });
      measure("a new value each time:", bar, [](int row) { return std::int16_t(row % 101); });
      status = 0;
    } else {
      std::fprintf(stderr, "cannot create ProgressBar2: is it in %s?\n",
                   rt::registryFile(rt::RegistryScope::System).c_str());
    }
  }
  fs::remove_all(dir);
  return status;
}
