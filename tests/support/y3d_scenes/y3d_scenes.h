#pragma once
// Test-only object-file scenes: geometry containers of boxes and a small complete scene.

#include <cstdint>
#include <vector>

#include "tests/support/y3d_writer/y3d_writer.h"

namespace vi::y3d::test {

// A ZTGE container (or ZTGY with lightPoints light points at the centre, or with a crease angle) of one
// box: one subset, one strip per side, each side's faces front-facing from outside, texture coordinates
// 0..1 per side.
Bytes BoxContainer(const float centre[3], const float half[3], uint32_t lightPoints = 0,
                   float creaseAngle = 0.0f);

// The cube scene: a unit cube (half size 1 at the origin, one light point) in a red material library, two
// instances (object 0 at x = -2, object 1 at x = +2, both of library 1, object 0 with light set 1), light
// set 1 (one red point light on slot 0) named by object 0, light set 2 (one white directional light
// along +z) named by no instance, viewpoints (chunk 273) and two reflection records (chunk 276) for the
// cube's one subset, and the special flags {0, 0, 0}.
struct CubeScene {
    Bytes file;
    uint32_t cube_diffuse = 0xFFFF0000; // of the material library's one material
};
CubeScene CubeSceneFile();

} // namespace vi::y3d::test
