#pragma once
// 128-bit vectors written once for every target: GCC and clang vector extensions, which compile to
// SSE2 on x86-64, NEON on arm64 and SIMD128 in WebAssembly. The few operations with no portable
// form that compiles to one instruction (saturating adds and packs, a word multiply-add, a high
// multiply, rounding to an integer, lane masks) have a body per target here, and a plain
// vector-extension one for any other.

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vec {

using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using I16x8 = std::int16_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U64x2 = std::uint64_t __attribute__((vector_size(16)));

// Lanes reinterpreted, bits unchanged.
template <typename To, typename From>
inline To As(From v) {
  static_assert(sizeof(To) == sizeof(From));
  return (To)v;
}

template <typename V>
inline V Load(const void* at) {
  V v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

template <typename V>
inline void Store(void* at, V v) {
  std::memcpy(at, &v, sizeof v);
}

// The low eight bytes from memory, the upper eight zero.
template <typename V>
inline V LoadLow(const void* at) {
  std::uint64_t bits;
  std::memcpy(&bits, at, sizeof bits);
  return As<V>(U64x2{bits, 0});
}

template <typename V>
inline void StoreLow(void* at, V v) {
  const std::uint64_t bits = As<U64x2>(v)[0];
  std::memcpy(at, &bits, sizeof bits);
}

// Mask lanes (all ones or zero) pick chosen, the others otherwise.
template <typename V, typename Mask>
inline V Select(Mask mask, V chosen, V otherwise) {
  const V bits = As<V>(mask);
  return (chosen & bits) | (otherwise & ~bits);
}

// The vector types of this width, for code written once for every width.
struct Vectors128 {
  using F32 = F32x4;
  using I32 = I32x4;
  using U32 = U32x4;
  using I16 = I16x8;
  using U16 = U16x8;
  using U8 = U8x16;
  using U64 = U64x2;
};

template <typename V>
constexpr int kLanes = sizeof(V) / sizeof(std::declval<V>()[0]);

// The lanes of a's and b's low halves (High false) or high halves (High true) in turn:
// a0 b0 a1 b1 … In WebAssembly through the shuffle builtin, which the compiler emits as written:
// a generic shuffle may come out with lanes it does not need left as zero, which the browser then
// no longer recognises as the one-instruction unpack it is.
template <bool High, typename V>
inline V Interleave(V a, V b) {
  constexpr int h = High ? kLanes<V> / 2 : 0;  // the first lane taken from each
#if defined(__wasm_simd128__)
  const v128_t x = As<v128_t>(a), y = As<v128_t>(b);
  if constexpr (kLanes<V> == 16)
    return As<V>(wasm_i8x16_shuffle(x, y, h, h + 16, h + 1, h + 17, h + 2, h + 18, h + 3, h + 19, h + 4, h + 20, h + 5,
                                    h + 21, h + 6, h + 22, h + 7, h + 23));
  else if constexpr (kLanes<V> == 8)
    return As<V>(wasm_i16x8_shuffle(x, y, h, h + 8, h + 1, h + 9, h + 2, h + 10, h + 3, h + 11));
  else if constexpr (kLanes<V> == 4)
    return As<V>(wasm_i32x4_shuffle(x, y, h, h + 4, h + 1, h + 5));
  else
    return As<V>(wasm_i64x2_shuffle(x, y, h, h + 2));
#else
  if constexpr (kLanes<V> == 16)
    return __builtin_shufflevector(a, b, h, h + 16, h + 1, h + 17, h + 2, h + 18, h + 3, h + 19, h + 4, h + 20, h + 5,
                                   h + 21, h + 6, h + 22, h + 7, h + 23);
  else if constexpr (kLanes<V> == 8)
    return __builtin_shufflevector(a, b, h, h + 8, h + 1, h + 9, h + 2, h + 10, h + 3, h + 11);
  else if constexpr (kLanes<V> == 4)
    return __builtin_shufflevector(a, b, h, h + 4, h + 1, h + 5);
  else
    return __builtin_shufflevector(a, b, h, h + 2);
#endif
}

template <typename V>
inline V InterleaveLow(V a, V b) {
  return Interleave<false>(a, b);
}
template <typename V>
inline V InterleaveHigh(V a, V b) {
  return Interleave<true>(a, b);
}

// The low and high halves' bytes, each followed by a zero byte: bytes widened to 16-bit lanes.
inline I16x8 WidenLow(U8x16 v) {
#if defined(__wasm_simd128__)
  return As<I16x8>(wasm_u16x8_extend_low_u8x16(As<v128_t>(v)));
#else
  return As<I16x8>(InterleaveLow(v, U8x16{}));
#endif
}
inline I16x8 WidenHigh(U8x16 v) {
#if defined(__wasm_simd128__)
  return As<I16x8>(wasm_u16x8_extend_high_u8x16(As<v128_t>(v)));
#else
  return As<I16x8>(InterleaveHigh(v, U8x16{}));
#endif
}

inline F32x4 Min(F32x4 a, F32x4 b) {
#if defined(__SSE2__)
  return As<F32x4>(_mm_min_ps(As<__m128>(a), As<__m128>(b)));
#elif defined(__ARM_NEON)
  return As<F32x4>(vminq_f32(As<float32x4_t>(a), As<float32x4_t>(b)));
#elif defined(__wasm_simd128__)
  return As<F32x4>(wasm_f32x4_pmin(As<v128_t>(a), As<v128_t>(b)));
#else
  return Select(b < a, b, a);
#endif
}

inline F32x4 Max(F32x4 a, F32x4 b) {
#if defined(__SSE2__)
  return As<F32x4>(_mm_max_ps(As<__m128>(a), As<__m128>(b)));
#elif defined(__ARM_NEON)
  return As<F32x4>(vmaxq_f32(As<float32x4_t>(a), As<float32x4_t>(b)));
#elif defined(__wasm_simd128__)
  return As<F32x4>(wasm_f32x4_pmax(As<v128_t>(a), As<v128_t>(b)));
#else
  return Select(a < b, b, a);
#endif
}

inline I16x8 Min(I16x8 a, I16x8 b) {
#if defined(__SSE2__)
  return As<I16x8>(_mm_min_epi16(As<__m128i>(a), As<__m128i>(b)));
#elif defined(__ARM_NEON)
  return As<I16x8>(vminq_s16(As<int16x8_t>(a), As<int16x8_t>(b)));
#elif defined(__wasm_simd128__)
  return As<I16x8>(wasm_i16x8_min(As<v128_t>(a), As<v128_t>(b)));
#else
  return Select(b < a, b, a);
#endif
}

// Every lane shifted left by the same number of bits, known only at run time. In WebAssembly a
// multiply: the compiler shifts lane by lane when the count was made a vector outside the loop.
inline I32x4 ShiftLeft(I32x4 v, int bits) {
#if defined(__wasm_simd128__)
  return v * (I32x4{} + (1 << bits));
#else
  return v << bits;
#endif
}

// To the nearest integer, ties to even; values must lie within ±2^22.
inline I32x4 Round(F32x4 v) {
#if defined(__SSE2__)
  return As<I32x4>(_mm_cvtps_epi32(As<__m128>(v)));
#elif defined(__ARM_NEON)
  return As<I32x4>(vcvtnq_s32_f32(As<float32x4_t>(v)));
#else
  // Below 2^22 in magnitude, adding 1.5 · 2^23 leaves the rounded value in the low mantissa bits.
  // (WebAssembly's own conversion saturates, which costs several instructions more.)
  const F32x4 magic = F32x4{} + 12582912.0f;
  return As<I32x4>(v + magic) - As<I32x4>(magic);
#endif
}

// Truncated towards zero; values must fit.
inline I32x4 Truncate(F32x4 v) { return __builtin_convertvector(v, I32x4); }

// Truncated towards zero, for values within ±2^22: as Truncate, but in WebAssembly the cheaper
// rounding towards zero as a float and then Round.
inline I32x4 TruncateSmall(F32x4 v) {
#if defined(__wasm_simd128__)
  return Round(As<F32x4>(wasm_f32x4_trunc(As<v128_t>(v))));
#else
  return Truncate(v);
#endif
}

// Bytes added, clamped at 255.
inline U8x16 AddSaturate(U8x16 a, U8x16 b) {
#if defined(__SSE2__)
  return As<U8x16>(_mm_adds_epu8(As<__m128i>(a), As<__m128i>(b)));
#elif defined(__ARM_NEON)
  return As<U8x16>(vqaddq_u8(As<uint8x16_t>(a), As<uint8x16_t>(b)));
#elif defined(__wasm_simd128__)
  return As<U8x16>(wasm_u8x16_add_sat(As<v128_t>(a), As<v128_t>(b)));
#else
  const U8x16 sum = a + b;
  return sum | As<U8x16>(sum < a);
#endif
}

// Pairs of 16-bit products summed: lane i is a[2i]·b[2i] + a[2i+1]·b[2i+1], signed.
inline I32x4 MultiplyAddPairs(I16x8 a, I16x8 b) {
#if defined(__SSE2__)
  return As<I32x4>(_mm_madd_epi16(As<__m128i>(a), As<__m128i>(b)));
#elif defined(__ARM_NEON)
  const int16x8_t x = As<int16x8_t>(a), y = As<int16x8_t>(b);
  return As<I32x4>(vpaddq_s32(vmull_s16(vget_low_s16(x), vget_low_s16(y)), vmull_high_s16(x, y)));
#elif defined(__wasm_simd128__)
  return As<I32x4>(wasm_i32x4_dot_i16x8(As<v128_t>(a), As<v128_t>(b)));
#else
  const I32x4 even = __builtin_convertvector(__builtin_shufflevector(a, a, 0, 2, 4, 6), I32x4) *
                     __builtin_convertvector(__builtin_shufflevector(b, b, 0, 2, 4, 6), I32x4);
  const I32x4 odd = __builtin_convertvector(__builtin_shufflevector(a, a, 1, 3, 5, 7), I32x4) *
                    __builtin_convertvector(__builtin_shufflevector(b, b, 1, 3, 5, 7), I32x4);
  return even + odd;
#endif
}

// Whether MultiplyHigh is one instruction: WebAssembly has no high multiply, and the widening
// multiplies that stand in for it cost several times as much as a few shifts.
#if defined(__wasm_simd128__)
constexpr bool kOneInstructionMultiplyHigh = false;
#else
constexpr bool kOneInstructionMultiplyHigh = true;
#endif

// The upper 16 bits of each unsigned 16 × 16-bit product.
inline U16x8 MultiplyHigh(U16x8 a, U16x8 b) {
#if defined(__SSE2__)
  return As<U16x8>(_mm_mulhi_epu16(As<__m128i>(a), As<__m128i>(b)));
#elif defined(__ARM_NEON)
  const uint16x8_t x = As<uint16x8_t>(a), y = As<uint16x8_t>(b);
  return As<U16x8>(vuzp2q_u16(vreinterpretq_u16_u32(vmull_u16(vget_low_u16(x), vget_low_u16(y))),
                              vreinterpretq_u16_u32(vmull_high_u16(x, y))));
#elif defined(__wasm_simd128__)
  const v128_t x = As<v128_t>(a), y = As<v128_t>(b);
  return As<U16x8>(wasm_i16x8_shuffle(wasm_u32x4_extmul_low_u16x8(x, y), wasm_u32x4_extmul_high_u16x8(x, y), 1, 3, 5,
                                      7, 9, 11, 13, 15));
#else
  using U32x8 = std::uint32_t __attribute__((vector_size(32)));
  const U32x8 product = __builtin_convertvector(a, U32x8) * __builtin_convertvector(b, U32x8);
  return __builtin_convertvector(product >> 16, U16x8);
#endif
}

// Signed 32-bit lanes to 16 bits, clamped to −32768..32767: a's lanes, then b's.
inline I16x8 PackSigned(I32x4 a, I32x4 b) {
#if defined(__SSE2__)
  return As<I16x8>(_mm_packs_epi32(As<__m128i>(a), As<__m128i>(b)));
#elif defined(__ARM_NEON)
  return As<I16x8>(vcombine_s16(vqmovn_s32(As<int32x4_t>(a)), vqmovn_s32(As<int32x4_t>(b))));
#elif defined(__wasm_simd128__)
  return As<I16x8>(wasm_i16x8_narrow_i32x4(As<v128_t>(a), As<v128_t>(b)));
#else
  const I32x4 low = I32x4{} - 32768, high = I32x4{} + 32767;
  a = Select(a < low, low, Select(a > high, high, a));
  b = Select(b < low, low, Select(b > high, high, b));
  return __builtin_convertvector(__builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7), I16x8);
#endif
}

// Signed 32-bit lanes to 16 bits, clamped to 0..65535: a's lanes, then b's.
inline U16x8 PackUnsigned(I32x4 a, I32x4 b) {
#if defined(__SSE2__)
  // SSE2 packs with signed saturation only: moved down by 2^15 and back.
  const __m128i half = _mm_set1_epi32(0x8000);
  const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(As<__m128i>(a), half), _mm_sub_epi32(As<__m128i>(b), half));
  return As<U16x8>(_mm_xor_si128(packed, _mm_set1_epi16(-0x8000)));
#elif defined(__ARM_NEON)
  return As<U16x8>(vcombine_u16(vqmovun_s32(As<int32x4_t>(a)), vqmovun_s32(As<int32x4_t>(b))));
#elif defined(__wasm_simd128__)
  return As<U16x8>(wasm_u16x8_narrow_i32x4(As<v128_t>(a), As<v128_t>(b)));
#else
  const I32x4 high = I32x4{} + 65535;
  a = Select(a < 0, I32x4{}, Select(a > high, high, a));
  b = Select(b < 0, I32x4{}, Select(b > high, high, b));
  return __builtin_convertvector(__builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
#endif
}

// Signed 16-bit lanes to bytes, clamped to 0..255: a's lanes, then b's.
inline U8x16 PackBytes(I16x8 a, I16x8 b) {
#if defined(__SSE2__)
  return As<U8x16>(_mm_packus_epi16(As<__m128i>(a), As<__m128i>(b)));
#elif defined(__ARM_NEON)
  return As<U8x16>(vcombine_u8(vqmovun_s16(As<int16x8_t>(a)), vqmovun_s16(As<int16x8_t>(b))));
#elif defined(__wasm_simd128__)
  return As<U8x16>(wasm_u8x16_narrow_i16x8(As<v128_t>(a), As<v128_t>(b)));
#else
  const I16x8 high = I16x8{} + 255;
  a = Select(a < 0, I16x8{}, Select(a > high, high, a));
  b = Select(b < 0, I16x8{}, Select(b > high, high, b));
  return __builtin_convertvector(
      __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), U8x16);
#endif
}

// Bit i set where lane i of a 32-bit lane mask is.
inline unsigned LaneBits(I32x4 mask) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_ps(As<__m128>(mask)));
#elif defined(__ARM_NEON)
  return vaddvq_u32(As<uint32x4_t>(As<U32x4>(mask) & U32x4{1, 2, 4, 8}));
#elif defined(__wasm_simd128__)
  return wasm_i32x4_bitmask(As<v128_t>(mask));
#else
  const U32x4 bits = As<U32x4>(mask) & U32x4{1, 2, 4, 8};
  return bits[0] | bits[1] | bits[2] | bits[3];
#endif
}

// Bit i set where lane i of a 16-bit lane mask is.
inline unsigned LaneBits(I16x8 mask) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(As<__m128i>(mask), As<__m128i>(mask)))) & 0xFF;
#elif defined(__ARM_NEON)
  return vaddvq_u16(As<uint16x8_t>(As<U16x8>(mask) & U16x8{1, 2, 4, 8, 16, 32, 64, 128}));
#elif defined(__wasm_simd128__)
  return wasm_i16x8_bitmask(As<v128_t>(mask));
#else
  const U16x8 bits = As<U16x8>(mask) & U16x8{1, 2, 4, 8, 16, 32, 64, 128};
  return bits[0] | bits[1] | bits[2] | bits[3] | bits[4] | bits[5] | bits[6] | bits[7];
#endif
}

// For code written once for every vector width, whose wider vectors (vector256.h) are 128-bit
// parts side by side: the vector whose parts are the 16 bytes at base + at[0], at[stride] and so
// on (here one part); PackSigned, and the interleave of either half of two vectors, with the
// lanes in order across the whole vector rather than within each part.
template <typename V>
inline V LoadParts(const std::uint8_t* base, const std::uint32_t* at, int /*stride*/) {
  return Load<V>(base + at[0]);
}

// The bytes from `at` on, eight to each 128-bit part's low half (here the one part's); the high
// halves' bytes are of no use.
template <typename V>
inline V LoadLowHalves(const void* at) {
  return LoadLow<V>(at);
}

inline I16x8 PackSignedInOrder(I32x4 a, I32x4 b) { return PackSigned(a, b); }

template <bool High, typename V>
inline V InterleaveInOrder(V a, V b) {
  return Interleave<High>(a, b);
}

}  // namespace vec
