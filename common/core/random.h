// The programs' one random generator. Seeded from the clock at start-up; tests seed it
// with fixed values to pin the draws.
#pragma once

#include <cstdint>
#include <random>

std::mt19937& Rng();
void Randomize(); // seeds from the clock
void RandSeed(uint32_t seed);
int Random(int n);                    // 0 .. n-1; 0 when n <= 0
int Random(std::mt19937& rng, int n); // the same from another generator
