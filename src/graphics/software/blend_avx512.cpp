// The blend family's AVX-512 row kernels: the rows of blend_vector.h on 512-bit vectors, with the
// per-alpha magic numbers looked up by word permutes from tables held in registers instead of by
// gathers, which are slow on some processors. This file is compiled for AVX-512 F and BW and
// reached only through avx512RowKernel, which the dispatch calls only on processors that have them.
#include "graphics/software/blend_vector.h"

// GCC 12's AVX-512 headers build their "undefined" pass-through operands from self-initialised
// variables, which its own uninitialised-use warnings then report wherever they are inlined. Clang's
// headers do not, and clang knows no -Wmaybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace velorin::blend_detail {

namespace {

struct W512 {
    using V = __m512i;
    static constexpr int kBytes = 64;

    static V load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V zero() { return _mm512_setzero_si512(); }
    static V set1_8(int x) { return _mm512_set1_epi8(char(x)); }
    static V set1_16(int x) { return _mm512_set1_epi16(int16_t(x)); }
    static V set1_32(int x) { return _mm512_set1_epi32(x); }
    static V broadcast128(__m128i x) { return _mm512_broadcast_i32x4(x); }

    static V and_(V a, V b) { return _mm512_and_si512(a, b); }
    static V or_(V a, V b) { return _mm512_or_si512(a, b); }
    static V andnot_(V a, V b) { return _mm512_andnot_si512(a, b); }
    // m ? a : b, bit by bit.
    static V select(V m, V a, V b) { return _mm512_ternarylogic_epi32(m, a, b, 0xCA); }
    // Whether every bit of pattern is set in v, or none is.
    static bool allSet(V v, V pattern) {
        return _mm512_cmpeq_epi32_mask(_mm512_and_si512(v, pattern), pattern) == 0xFFFF;
    }
    static bool noneSet(V v, V pattern) { return _mm512_test_epi32_mask(v, pattern) == 0; }

    static V sub8(V a, V b) { return _mm512_sub_epi8(a, b); }
    static V addsu8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V subsu8(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V maxu8(V a, V b) { return _mm512_max_epu8(a, b); }
    static V cmpeq8(V a, V b) { return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b)); }
    static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V mulhiu16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V addsu16(V a, V b) { return _mm512_adds_epu16(a, b); }
    static V minu16(V a, V b) { return _mm512_min_epu16(a, b); }
    template <int N>
    static V srli16(V a) {
        return _mm512_srli_epi16(a, N);
    }
    template <int N>
    static V slli16(V a) {
        return _mm512_slli_epi16(a, N);
    }
    static V cmpeq16(V a, V b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
    static V cmpeq32(V a, V b) {
        return _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(a, b), _mm512_set1_epi32(-1));
    }

    static V shuffle8(V a, V pattern) { return _mm512_shuffle_epi8(a, pattern); }
    static V shuffle32_0213(V a) { return _mm512_shuffle_epi32(a, _MM_PERM_DBCA); }
    static V unpacklo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V unpacklo32(V a, V b) { return _mm512_unpacklo_epi32(a, b); }
    static V unpackhi32(V a, V b) { return _mm512_unpackhi_epi32(a, b); }
    static V unpacklo64(V a, V b) { return _mm512_unpacklo_epi64(a, b); }
    static V unpackhi64(V a, V b) { return _mm512_unpackhi_epi64(a, b); }
    static V packus16(V a, V b) { return _mm512_packus_epi16(a, b); }

    // The magic numbers' high and low halves as two 256-entry word tables, each in eight registers,
    // looked up by the low byte of each lane.
    struct MagicTable {
        V highs[8], lows[8];
        explicit MagicTable(const uint32_t* magic) {
            struct Halves {
                alignas(64) uint16_t high[256], low[256];
            };
            static const Halves halves = [magic] {
                Halves h;
                for (int a = 0; a < 256; ++a) {
                    h.high[a] = uint16_t(magic[a] >> 16);
                    h.low[a] = uint16_t(magic[a]);
                }
                return h;
            }();
            for (int i = 0; i < 8; ++i) {
                highs[i] = _mm512_load_si512(halves.high + i * 32);
                lows[i] = _mm512_load_si512(halves.low + i * 32);
            }
        }
        static V pick(const V* part, V index, __mmask32 bit6, __mmask32 bit7) {
            const V p01 = _mm512_permutex2var_epi16(part[0], index, part[1]);
            const V p23 = _mm512_permutex2var_epi16(part[2], index, part[3]);
            const V p45 = _mm512_permutex2var_epi16(part[4], index, part[5]);
            const V p67 = _mm512_permutex2var_epi16(part[6], index, part[7]);
            return _mm512_mask_blend_epi16(bit7, _mm512_mask_blend_epi16(bit6, p01, p23),
                                           _mm512_mask_blend_epi16(bit6, p45, p67));
        }
        void lookup(V newAlpha, V& high, V& low) const {
            const __mmask32 bit6 = _mm512_test_epi16_mask(newAlpha, _mm512_set1_epi16(64));
            const __mmask32 bit7 = _mm512_test_epi16_mask(newAlpha, _mm512_set1_epi16(128));
            high = pick(highs, newAlpha, bit6, bit7);
            low = pick(lows, newAlpha, bit6, bit7);
        }
    };
};

}  // namespace

RowKernel avx512RowKernel(RowKind kind) { return selectRowKernel<VectorMaker<W512>>(kind); }

}  // namespace velorin::blend_detail
