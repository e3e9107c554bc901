#pragma once
// The reader tests' shared pieces: GDI+ and the engine started once, a reader that shows its hooks, and
// reading a file the test writer made.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "codec/y3d_codec.h"
#include "tests/support/y3d_writer/y3d_writer.h"

namespace codec_test {

// The reader with its protected texture decode reachable and its hooks counted.
class TestReader : public CY3DReadCodec {
  public:
    explicit TestReader(IY3DBlobContainer** slot = nullptr) : CY3DReadCodec(slot) {}
    using CY3DReadCodec::DecodeTextureChunk;
    void SetMatChanges() override { ++matChanges; }
    void ClearMatChanges() override { ++clears; }
    bool MaterialsMayHaveChanged() const override { return reportChanges; }
    int matChanges = 0;
    int clears = 0;
    bool reportChanges = false;
};

// The viewer's first accepted identifier, as a null-ended list.
struct Accepted {
    GUID format;
    const GUID* list[2];
    Accepted() {
        std::memcpy(&format, vi::y3d::test::kViewerFormatA.data(), sizeof format);
        list[0] = &format;
        list[1] = nullptr;
    }
};

bool ReadFile(CY3DReadCodec& reader, const vi::y3d::test::Bytes& file, unsigned long* wordA = nullptr,
              unsigned long* wordB = nullptr);
// A file of one plain block holding the chunks.
vi::y3d::test::Bytes FileOf(const vi::y3d::test::Bytes& chunks);
void RequireEngine();

} // namespace codec_test
