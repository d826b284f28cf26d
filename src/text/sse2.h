// The scans over text that take 16 bytes a step: with SSE2, always there on x86-64 and asked of a
// 32-bit processor once (each such function is compiled for SSE2 alone, the rest of the library not).
#pragma once

#include <windows.h>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define TQV_SSE2 1
#define TQV_SSE2_FUNCTION __attribute__((target("sse2")))
#include <emmintrin.h>

inline bool HasSse2()
{
#ifdef __x86_64__
    return true;
#else
    static const bool has = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
    return has;
#endif
}
#endif
