#pragma once
// Test-only scenes written through the ZCO and Q7K1 writers: quads of a ZCO image, and the Q7K1 tower (a
// strip of two quads and an instance of it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

namespace zco_scenes {

using Bytes = std::vector<uint8_t>;

zco_writer::Material Colour(float r, float g, float b, uint32_t texture = 0, uint32_t flags = 0);

// A unit quad at x = at and height z, facing +z, with four vertices of its own and itself as every neighbour.
void AddQuad(zco_writer::Image& image, float at, uint16_t material, float z = 0);

// One unit quad per material at x = 0, 2, 4, ... in that material; the texture names, a +z normal and a light
// point (1, 0.5, 0.25) at (3, 4, 5).
zco_writer::Image Quads(const std::vector<zco_writer::Material>& materials,
                        const std::vector<std::string>& textureNames);

// The image in a tagged container, its texture names in the container's list instead of the image.
Bytes Tagged(zco_writer::Image image);

// A strip of two unit quads (vertices 0-2 at y 0, 3-5 at y 1): the left of material 0, the right of 1. Sharp:
// the left quad's edge 1 -> 4 (its edge 1) is sharp.
q7k_writer::Part Strip(bool sharp = false);

// "Turm": the strip and an instance of it two units up z; a red material and a textured one whose texture,
// named textureName, is the image of entry 0 of the object's embedded table.
q7k_writer::Object Tower(const std::string& textureName, const Bytes& image);

// The tower with a light point, options 0x0A with value 1.5 and a chunk 273 of extraBytes bytes.
q7k_writer::Object LitTower(const std::string& textureName, const Bytes& image, std::size_t extraBytes);

} // namespace zco_scenes
