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
