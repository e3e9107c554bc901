// Binary files carry their arrays in lists of numbers, which the reader takes a list at a time: the mesh
// is the same however the numbers are spread over lists or typed, and a wrong index fails where it stands.
#include <cstring>

#include "tests/formats/xfile/xfile_test_util.h"

namespace vi::xfile {
namespace {

// A binary body built token by token.
struct Body {
    std::vector<uint8_t> b;
    bool doubles = false;
    void u16(uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void u32(uint32_t v) {
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    void name(const char* s) {
        u16(1);
        u32(uint32_t(std::strlen(s)));
        b.insert(b.end(), s, s + std::strlen(s));
    }
    void open() { u16(10); }
    void close() { u16(11); }
    void ints(std::initializer_list<uint32_t> v) {
        u16(6);
        u32(uint32_t(v.size()));
        for (uint32_t x : v)
            u32(x);
    }
    void reals(std::initializer_list<float> v) {
        u16(7);
        u32(uint32_t(v.size()));
        for (float x : v) {
            if (doubles) {
                uint64_t bits;
                const double d = x;
                std::memcpy(&bits, &d, 8);
                u32(uint32_t(bits));
                u32(uint32_t(bits >> 32));
            } else {
                uint32_t bits;
                std::memcpy(&bits, &x, 4);
                u32(bits);
            }
        }
    }
    std::vector<uint8_t> File() const {
        std::vector<uint8_t> f = Bytes(doubles ? "xof 0302bin 0064" : "xof 0302bin 0032");
        f.insert(f.end(), b.begin(), b.end());
        return f;
    }
};

// A quad of four corners as two triangles, its positions given by `positions`, its faces by `faces`.
template <class Positions, class Faces>
std::vector<uint8_t> Quad(bool doubles, Positions positions, Faces faces) {
    Body m;
    m.doubles = doubles;
    m.name("Mesh");
    m.open();
    m.ints({4});
    positions(m);
    faces(m);
    m.close();
    return m.File();
}

TEST(XFileBinaryLists, ArraysAreTheSameHoweverTheirListsRun) {
    const float p[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    auto oneList = [](Body& m) { m.reals({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}); };
    auto twoLists = [](Body& m) {
        m.reals({0, 0, 0, 1, 0});
        m.reals({0, 1, 1, 0, 0, 1, 0});
    };
    auto integers = [](Body& m) { m.ints({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}); };
    auto faces = [](Body& m) { m.ints({2, 3, 0, 1, 2, 3, 0, 2, 3}); };
    auto facesSplit = [](Body& m) {
        m.ints({2, 3, 0});
        m.ints({1, 2, 3, 0, 2});
        m.ints({3});
    };
    for (bool doubles : {false, true}) {
        for (const auto& file : {Quad(doubles, oneList, faces), Quad(doubles, twoLists, facesSplit),
                                 Quad(doubles, integers, faces), Quad(doubles, twoLists, faces)}) {
            XMesh x;
            XReadInfo info;
            ASSERT_EQ(Read(file, x, &info), XStatus::kOk)
                << XStatusText(info.status) << " at " << info.offset;
            ASSERT_EQ(x.vertices.size(), 4u);
            for (size_t v = 0; v < 4; ++v)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(x.vertices[v].position[k], p[v * 3 + k])
                        << "vertex " << v << " doubles " << doubles;
            EXPECT_EQ(x.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        }
    }
}

TEST(XFileBinaryLists, AWrongIndexFailsWhereItStands) {
    auto positions = [](Body& m) { m.reals({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}); };
    // The fourth index of the list (9) names no vertex.
    const auto file = Quad(false, positions, [](Body& m) { m.ints({2, 3, 0, 9, 2, 3, 0, 2, 3}); });
    XMesh x;
    XReadInfo info;
    EXPECT_EQ(Read(file, x, &info), XStatus::kMalformed);
    // Body: name (2 + 4 + 4), '{' (2), [4] (2 + 4 + 4), 12 floats (2 + 4 + 48), then the list's header
    // (2 + 4) and four numbers.
    EXPECT_EQ(info.offset, size_t(10 + 2 + 10 + 54 + 6 + 4 * 4));
    EXPECT_TRUE(x.vertices.empty());
}

} // namespace
} // namespace vi::xfile
