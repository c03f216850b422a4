// VORNA_ASSERT: a check of an invariant in debug builds.
//
// A failed check prints the condition with its file and line on stderr and aborts. With NDEBUG
// (release builds) the condition is compiled but never evaluated, so it must have no effects.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vorna_debug {
[[noreturn]] inline void AssertFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
  std::abort();
}
}  // namespace vorna_debug

#ifdef NDEBUG
#define VORNA_ASSERT(condition) ((void)sizeof(!(condition)))
#else
#define VORNA_ASSERT(condition) \
  ((condition) ? (void)0 : ::vorna_debug::AssertFailed(#condition, __FILE__, __LINE__))
#endif
