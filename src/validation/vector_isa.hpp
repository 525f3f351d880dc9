#pragma once

// Which vector instructions this build can use, and how a function asks for the ones that are
// chosen at run time. Only the scan's own files include this.

// 32-bit x86 as well: there even SSE2 is chosen at run time, as the i686 baseline lacks it.
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define VELQUARIN_X86_VECTORS 1
#else
#define VELQUARIN_X86_VECTORS 0
#endif

// Every arm64 processor has NEON. The masks are built in little-endian lane order, so a
// big-endian arm64 build takes the scalar path.
#if (defined(__aarch64__) || defined(_M_ARM64)) && !defined(__AARCH64EB__)
#define VELQUARIN_NEON 1
#else
#define VELQUARIN_NEON 0
#endif

// MSVC compiles every intrinsic without being asked; GCC and clang only in a function that names
// the instruction set, and such a function inlines only callees of the same set or a smaller one.
// A function of the AVX2 path may count bits and use BMI2, which every AVX2 processor has and the
// run-time check asks for too.
#if defined(_MSC_VER) && !defined(__clang__)
#define VELQUARIN_TARGET_SSE2
#define VELQUARIN_TARGET_SSSE3
#define VELQUARIN_TARGET_AVX2
#define VELQUARIN_ALWAYS_INLINE __forceinline
#define VELQUARIN_NEVER_INLINE __declspec(noinline)
#else
#define VELQUARIN_TARGET_SSE2 __attribute__((target("sse2")))
#define VELQUARIN_TARGET_SSSE3 __attribute__((target("ssse3")))
#define VELQUARIN_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define VELQUARIN_ALWAYS_INLINE inline __attribute__((always_inline))
#define VELQUARIN_NEVER_INLINE __attribute__((noinline))
#endif
