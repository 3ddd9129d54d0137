// The match engine's random draws. Every generator is a 32-bit Mersenne
// Twister; the uniform and normal values are built here from its raw outputs
// rather than by the standard distributions, whose results differ between
// library implementations, so replays and battles repeat everywhere.
#pragma once

#include <random>

namespace kestrove {

using RandomSource = std::mt19937;

// U in [0, 1) from two consecutive outputs d1, d2: (d2 * 2^21 + (d1 >> 11)) * 2^-53.
double drawUniform(RandomSource& random);

// A normal deviate with mean 0 and the given standard deviation by the polar
// method (four outputs a try); the second deviate of the pair is dropped.
double drawNormal(RandomSource& random, double sigma);

// A lane 0..3: the top two bits of one output.
int drawLane(RandomSource& random);

}  // namespace kestrove
