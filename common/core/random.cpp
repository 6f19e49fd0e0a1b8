/*
 * Holds one process-wide Mersenne Twister, reseeded by Randomize or RandSeed, and draws uniform
 * integers 0..n-1 from it or from a given generator.
 */
#include "random.h"

#include <chrono>

std::mt19937& Rng() {
    static std::mt19937 rng;
    return rng;
}

void Randomize() {
    RandSeed(static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void RandSeed(uint32_t seed) {
    Rng().seed(seed);
}

int Random(int n) {
    return Random(Rng(), n);
}

int Random(std::mt19937& rng, int n) {
    if (n <= 0) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}
