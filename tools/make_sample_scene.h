#pragma once
// Pieces of the make_sample tool: the sample scenes and the fuzz seeds, as object-file bytes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vi::tools {

std::vector<uint8_t> SampleScene();
// The sample scene with its plate a mirror.
std::vector<uint8_t> MirrorScene();
std::vector<std::pair<std::string, std::vector<uint8_t>>> FuzzSeeds();
// Small damaged files whose dumps are kept as golden files.
std::vector<std::pair<std::string, std::vector<uint8_t>>> GoldenFixtures();

} // namespace vi::tools
