#pragma once
// Test-only writers of .x texts that once multiplied a reader's work or memory: counts raised as far as the
// bytes after them allow, optional parts repeated, many small meshes. Each is a whole text file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vi::test {

// One triangle mesh whose material list names `declared` materials and holds one record; the count is
// backed by as many bytes of padding after the mesh.
std::string XMaterialCountPastTheRecords(size_t declared);

enum class XRepeatedPart { kNormals, kTextureCoords, kVertexColors, kMaterialList };
// A mesh of `vertices` vertices and one triangle, then copies of the part up to `size` bytes, each stating
// as many entries as the bytes after it allow and breaking after its first.
std::string XRepeatedBrokenParts(XRepeatedPart part, uint32_t vertices, size_t size);

// `count` one-triangle meshes back to back.
std::string XManyTriangleMeshes(size_t count);

// A text file (header "txt ") in compressed blocks, its header made "tzip".
std::vector<uint8_t> XCompressedText(const std::string& text);

} // namespace vi::test
