// A bounded mutation loop for reader robustness tests: random byte changes,
// cuts, inserted tokens and copied runs applied to seed texts.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestrove {

// Calls `check` with `rounds` mutated copies of the seeds. The seed and the
// round count fix every case, so each run checks the same texts however fast
// the machine is, and a failing round replays exactly.
template <class Check>
void runMutationLoop(const std::vector<std::string>& seeds, const std::vector<std::string>& tokens, uint32_t seed,
                     int rounds, Check check) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        std::string text = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = rng() % text.size();
            switch (rng() % 4) {
                case 0: text[at] = static_cast<char>(rng()); break;
                case 1: text.erase(at, 1 + rng() % 16); break;
                case 2: text.insert(at, tokens[rng() % tokens.size()]); break;
                default: text.insert(at, text.substr(rng() % text.size(), rng() % 64)); break;
            }
        }
        check(text);
    }
}

}  // namespace kestrove
