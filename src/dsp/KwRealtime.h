#pragma once

// Marks the audio callback for clang's function-effect analysis and RealtimeSanitizer: inside
// it, any allocation, lock or system call is reported. Other compilers ignore the mark.
#if defined(__clang__) && defined(__has_cpp_attribute)
 #if __has_cpp_attribute(clang::nonblocking)
  #define KW_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif

#ifndef KW_NONBLOCKING
 #define KW_NONBLOCKING
#endif

#if defined(__has_feature)
 #if __has_feature(realtime_sanitizer)
  #include <sanitizer/rtsan_interface.h>
  #define KW_REALTIME_SANITIZER 1
 #endif
#endif

namespace kw
{
// Wraps the audio thread's try-locks. A try-lock never waits, and releasing a lock it took
// wakes a waiter at most; the sanitizer sees only a mutex call and cannot tell the two apart.
struct ScopedTryLockRegion
{
    // Provided, so that a region without the sanitizer is no "unused variable".
    ScopedTryLockRegion() noexcept {}

#if KW_REALTIME_SANITIZER
    __rtsan::ScopedDisabler disabler;
#endif
};
} // namespace kw
