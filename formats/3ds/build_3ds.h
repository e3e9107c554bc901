#pragma once
// The device-free part of building one model from a parsed 3D Studio scene: placed mesh instances with their
// world matrices, the model's vertices, faces and subsets, the per-subset node indices of the animation, the
// light points, and the material descriptions. Windows-free.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/3ds/scene_3ds.h"
#include "formats/material/material_records.h"

namespace ZTX {

struct Vertex3DS {
    float position[3];
    float u, v;
};

struct Subset3DS {
    uint32_t first_face;
    uint32_t face_count;
    int32_t animation_node_id; // the subset's entry in subset_nodes
    int32_t words[2];          // the two words after the material slot: -1 and the material index, or 0, 0
    int32_t material_index;    // -1: no material
};

struct LightPoint3DS {
    float colour[3];
    float position[3];
};

struct Model3DSPlan {
    std::vector<Instance3DSStruct_TYP> instances; // linked both ways with the scene's nodes
    std::vector<std::string> instance_names;
    bool has_hierarchy = false;
    std::vector<Vertex3DS> vertices;
    std::vector<uint32_t> faces; // three corners a face
    std::vector<Subset3DS> subsets;
    std::vector<int32_t> subset_nodes; // per subset: the node index for the animation, or -1
    std::vector<LightPoint3DS> light_points;

    Model3DSPlan() = default;
    Model3DSPlan(Model3DSPlan&&) = default;
    Model3DSPlan& operator=(Model3DSPlan&&) = default;
    Model3DSPlan(const Model3DSPlan&) = delete;
    Model3DSPlan& operator=(const Model3DSPlan&) = delete;
};

// Limits of one model: more vertices, faces or subsets over all instances fail the plan. Every material
// group of every instance is a subset, so a small file of many groups and nodes could ask for billions.
constexpr uint32_t k3DSMaxModelVertices = 1u << 24;
constexpr uint32_t k3DSMaxModelFaces = 1u << 24;
constexpr uint32_t k3DSMaxModelSubsets = 1u << 18;

// Fills the plan; mirrored meshes of the scene are made right-handed in place and the scene's nodes point at
// their instances. False when no instance results or a count is 0 or beyond the limits.
bool Plan3DSModel(Scene3DSStruct_TYP& scene, bool ignore_nodes, Model3DSPlan& plan);

// A zeroed description from the 3D Studio material; its texture names are AllocDescString copies the caller
// frees with FreeDescString.
void Describe3DSMaterial(const Material3DSStruct_TYP& m, MaterialDescStruct_TYP& desc);

} // namespace ZTX
