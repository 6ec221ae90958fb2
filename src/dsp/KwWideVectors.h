#pragma once

// Loops that can run twice as wide on processors with 256-bit vectors (AVX2) get a second copy
// compiled for them, chosen at run time. The copy does the same operations in the same order:
// multiplies and additions stay separate (no fused multiply-add is enabled), so every sample
// comes out as it does on any other x86-64 processor.
//
//     KW_WIDE_VECTOR_CODE void processWide (...) { processAnyWidth (...); }
//     if (kw::kwdsp::hasWideVectors) processWide (...); else processAnyWidth (...);
//
// The wide copy inlines everything it calls (flatten), so the loops of those calls are compiled
// wide too.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    #define KW_WIDE_VECTORS 1
    #define KW_WIDE_VECTOR_CODE __attribute__ ((target ("avx2"), flatten))
#else
    #define KW_WIDE_VECTORS 0
    #define KW_WIDE_VECTOR_CODE
#endif

namespace kw::kwdsp
{
#if KW_WIDE_VECTORS
// Asked once when the library loads, never on the audio thread.
inline const bool hasWideVectors = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#else
inline constexpr bool hasWideVectors = false;
#endif
} // namespace kw::kwdsp
