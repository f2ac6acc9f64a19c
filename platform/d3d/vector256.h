#pragma once
// 256-bit vectors with AVX2, for code written once over vector128.h's operations: the same names
// for vectors twice as wide. Include it where AVX2 is the target (a file's target pragma), after
// every other header, so that nothing else is compiled for AVX2 and run where it is missing.
//
// Such a vector is two 128-bit ones side by side: the operations that move lanes between places
// (interleaves, packs, widening, pair sums) do so within each half, as AVX2's own do, and as
// vector128.h's do across the whole of its vectors; those that keep the order across the whole
// vector say so (InOrder).

#include <immintrin.h>

#include "platform/d3d/vector128.h"

namespace vec {

using F32x8 = float __attribute__((vector_size(32)));
using I32x8 = std::int32_t __attribute__((vector_size(32)));
using U32x8 = std::uint32_t __attribute__((vector_size(32)));
using I16x16 = std::int16_t __attribute__((vector_size(32)));
using U16x16 = std::uint16_t __attribute__((vector_size(32)));
using U8x32 = std::uint8_t __attribute__((vector_size(32)));
using U64x4 = std::uint64_t __attribute__((vector_size(32)));

struct Vectors256 {
  using F32 = F32x8;
  using I32 = I32x8;
  using U32 = U32x8;
  using I16 = I16x16;
  using U16 = U16x16;
  using U8 = U8x32;
  using U64 = U64x4;
};

// vector128.h's generic helpers again, so that at this width they are compiled for AVX2 too.
template <typename To, typename From>
  requires(sizeof(From) == 32)
inline To As(From v) {
  static_assert(sizeof(To) == sizeof(From));
  return (To)v;
}

template <typename V>
  requires(sizeof(V) == 32)
inline V Load(const void* at) {
  V v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

template <typename V>
  requires(sizeof(V) == 32)
inline void Store(void* at, V v) {
  std::memcpy(at, &v, sizeof v);
}

template <typename V, typename Mask>
  requires(sizeof(V) == 32)
inline V Select(Mask mask, V chosen, V otherwise) {
  const V bits = As<V>(mask);
  return (chosen & bits) | (otherwise & ~bits);
}

template <bool High, typename V>
  requires(sizeof(V) == 32)
inline V Interleave(V a, V b) {
  const __m256i x = As<__m256i>(a), y = As<__m256i>(b);
  if constexpr (kLanes<V> == 32)
    return As<V>(High ? _mm256_unpackhi_epi8(x, y) : _mm256_unpacklo_epi8(x, y));
  else if constexpr (kLanes<V> == 16)
    return As<V>(High ? _mm256_unpackhi_epi16(x, y) : _mm256_unpacklo_epi16(x, y));
  else if constexpr (kLanes<V> == 8)
    return As<V>(High ? _mm256_unpackhi_epi32(x, y) : _mm256_unpacklo_epi32(x, y));
  else
    return As<V>(High ? _mm256_unpackhi_epi64(x, y) : _mm256_unpacklo_epi64(x, y));
}

template <typename V>
  requires(sizeof(V) == 32)
inline V InterleaveLow(V a, V b) {
  return Interleave<false>(a, b);
}
template <typename V>
  requires(sizeof(V) == 32)
inline V InterleaveHigh(V a, V b) {
  return Interleave<true>(a, b);
}

inline I16x16 WidenLow(U8x32 v) { return As<I16x16>(InterleaveLow(v, U8x32{})); }
inline I16x16 WidenHigh(U8x32 v) { return As<I16x16>(InterleaveHigh(v, U8x32{})); }

inline F32x8 Min(F32x8 a, F32x8 b) { return As<F32x8>(_mm256_min_ps(As<__m256>(a), As<__m256>(b))); }
inline F32x8 Max(F32x8 a, F32x8 b) { return As<F32x8>(_mm256_max_ps(As<__m256>(a), As<__m256>(b))); }
inline I16x16 Min(I16x16 a, I16x16 b) { return As<I16x16>(_mm256_min_epi16(As<__m256i>(a), As<__m256i>(b))); }

inline I32x8 ShiftLeft(I32x8 v, int bits) { return v << bits; }

inline I32x8 Round(F32x8 v) { return As<I32x8>(_mm256_cvtps_epi32(As<__m256>(v))); }
inline I32x8 Truncate(F32x8 v) { return __builtin_convertvector(v, I32x8); }
inline I32x8 TruncateSmall(F32x8 v) { return Truncate(v); }

inline I32x8 MultiplyAddPairs(I16x16 a, I16x16 b) {
  return As<I32x8>(_mm256_madd_epi16(As<__m256i>(a), As<__m256i>(b)));
}

inline U16x16 MultiplyHigh(U16x16 a, U16x16 b) {
  return As<U16x16>(_mm256_mulhi_epu16(As<__m256i>(a), As<__m256i>(b)));
}

inline I16x16 PackSigned(I32x8 a, I32x8 b) { return As<I16x16>(_mm256_packs_epi32(As<__m256i>(a), As<__m256i>(b))); }

inline unsigned LaneBits(I32x8 mask) { return static_cast<unsigned>(_mm256_movemask_ps(As<__m256>(mask))); }

inline unsigned LaneBits(I16x16 mask) {
  // Each half's eight lanes to bytes, twice over: bits 0–7 and 16–23 are the ones wanted.
  const __m256i m = As<__m256i>(mask);
  const auto bytes = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(m, m)));
  return (bytes & 0xFF) | ((bytes >> 8) & 0xFF00);
}

// The vector whose 128-bit parts are the 16 bytes at base + at[0] and at base + at[stride].
template <typename V>
  requires(sizeof(V) == 32)
inline V LoadParts(const std::uint8_t* base, const std::uint32_t* at, int stride) {
  return As<V>(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(base + at[stride]),
                                   reinterpret_cast<const __m128i*>(base + at[0])));
}

// Lanes of a half at a time (see vector128.h): the parts' 64-bit quarters 0, 2, 1, 3 move the lanes
// between the order within parts and the order across the vector, either way.
template <typename V>
inline V SwapMiddleQuarters(V v) {
  return As<V>(_mm256_permute4x64_epi64(As<__m256i>(v), 0xD8));
}

template <typename V>
  requires(sizeof(V) == 32)
inline V LoadLowHalves(const void* at) {
  // Quarters 0 and 1 of the 16 bytes to quarters 0 and 2.
  const __m128i bytes = _mm_loadu_si128(static_cast<const __m128i*>(at));
  return As<V>(_mm256_permute4x64_epi64(_mm256_castsi128_si256(bytes), 0x50));
}

inline I16x16 PackSignedInOrder(I32x8 a, I32x8 b) { return SwapMiddleQuarters(PackSigned(a, b)); }

template <bool High, typename V>
  requires(sizeof(V) == 32)
inline V InterleaveInOrder(V a, V b) {
  return Interleave<High>(SwapMiddleQuarters(a), SwapMiddleQuarters(b));
}

}  // namespace vec
