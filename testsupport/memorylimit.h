// A lowered address-space limit for a stretch of a test: what `prlimit
// --as` does to a whole program, set from inside, so that the limit is
// measured from what the test process already uses rather than guessed.
// The sanitizers reserve terabytes of address space of their own: under
// them no such limit can be set, and tests skip.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace korvane::test {

inline constexpr bool SanitizedBuild =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The process's address space in bytes now (VmSize).
inline uint64_t addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// Lowers the soft limit to what is in use plus `headroom` bytes for its
// lifetime; the old limit comes back at its end.
class AddressSpaceLimit {
public:
  explicit AddressSpaceLimit(uint64_t headroom) {
    getrlimit(RLIMIT_AS, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = addressSpaceInUse() + headroom;
    ok_ = setrlimit(RLIMIT_AS, &lowered) == 0;
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
  AddressSpaceLimit(const AddressSpaceLimit &) = delete;
  AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;
  bool ok() const { return ok_; }

private:
  rlimit old_{};
  bool ok_ = false;
};

}  // namespace korvane::test
