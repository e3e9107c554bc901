/*
 * Assembles .x texts by plain string concatenation, starting from a common header and mostly from
 * a common triangle, so that counts and syntax can be set to values a scene writer would not
 * produce. XCompressedText takes such a finished text and packs it through CompressXBody.
 */
#include "tests/support/xfile_writer/xfile_hostile.h"

#include <algorithm>

#include "tests/support/xfile_writer/xfile_writer.h"

namespace vi::test {

namespace {
constexpr const char* kHeader = "xof 0303txt 0032\n";
// The mesh is left open so that a caller can add parts before the closing brace.
constexpr const char* kTriangle = "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;";
} // namespace

std::string XMaterialCountPastTheRecords(size_t declared) {
    return std::string(kHeader) + kTriangle + "MeshMaterialList{" + std::to_string(declared) +
           ";1;0;;Material{1;0;0;1;;5;0;0;0;;0;0;0;;}}}" + std::string(declared, ' ');
}

std::string XRepeatedBrokenParts(XRepeatedPart part, uint32_t vertices, size_t size) {
    std::string text = kHeader + std::string("Mesh{") + std::to_string(vertices) + ";";
    // All vertices lie at the origin; the one face uses indices 0, 1 and 2, so vertices must be at
    // least 3 for them to exist.
    for (uint32_t v = 0; v < vertices; ++v)
        text += "0;0;0;,";
    text += ";1;3;0,1,2;;";
    const char* before = "";
    const char* after = "";
    // The count goes between before and after. With 200 bytes written and a size of 1000 it is 800
    // / 8 + 1 = 101. For the material list it is the second number, behind a fixed 1. The last
    // copy may run past size, and no copy is added if the mesh alone reaches it.
    switch (part) {
    case XRepeatedPart::kNormals:
        before = "MeshNormals{", after = ";0;0;1;;x}";
        break;
    case XRepeatedPart::kTextureCoords:
        before = "MeshTextureCoords{", after = ";0;0;;x}";
        break;
    case XRepeatedPart::kVertexColors:
        before = "MeshVertexColors{", after = ";0;1;1;1;1;;x}";
        break;
    case XRepeatedPart::kMaterialList:
        before = "MeshMaterialList{1;", after = ";0,0;x}";
        break;
    }
    // A count of an eighth of what follows fits every part's smallest entry.
    while (text.size() < size)
        text += before + std::to_string((size - text.size()) / 8 + 1) + after;
    return text + "}";
}

std::string XManyTriangleMeshes(size_t count) {
    std::string text = kHeader;
    for (size_t i = 0; i < count; ++i)
        text += std::string(kTriangle) + "}";
    return text;
}

std::vector<uint8_t> XCompressedText(const std::string& text) {
    std::vector<uint8_t> file = CompressXBody(std::vector<uint8_t>(text.begin(), text.end()), 32768);
    // Bytes 8 to 11 of the header hold "txt ", behind "xof " and "0303".
    std::copy_n("tzip", 4, file.begin() + 8);
    return file;
}

} // namespace vi::test
