// fuzz_check.hpp: a property that must hold for every input; a broken one
// ends the run, and libFuzzer keeps the input.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "property broken at %s:%d: %s\n", __FILE__, __LINE__, #condition);                    \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Bit for bit: also tells -0 from 0.
inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool same_bits(int32_t a, int32_t b) { return a == b; }

// `read` is `original` written with 8 decimals and read back: at most half of
// the last decimal away, plus the rounding to the nearest float.
inline bool within_eight_decimals(float original, float read) {
    const double slack = 0.5e-8 + std::fabs(std::nextafter(read, INFINITY) - read);
    return std::fabs(static_cast<double>(read) - static_cast<double>(original)) <= slack;
}
