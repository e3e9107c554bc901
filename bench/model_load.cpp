// Model load benchmark: a height field of about one million triangles written as a ZT3D model, a Q3DD model,
// a text .x file, a 3D Studio file (16 meshes, each within the format's 16-bit vertex and face counts) and a
// q7k! container (a Q7K1 part each), each loaded through the model loader by path (no cache), with the load
// time and the process's peak memory.
// Also one part of it (64 768 vertices, the most a 16-bit .x mesh holds) as text .x, the whole as a binary .x
// and, not loaded here, as an object file for bench/viewer_vs_f3d.sh. Writes its files into
// the folder given (a Wine path such as Z:\tmp\bench); bench/model_load.sh runs it and compares with assimp
// when that is installed.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/scene/model/model.h"
#include "engine/scene/import/model_loader.h"
#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"
#include "tests/support/studio_writer/studio_writer.h"
#include "tests/support/xfile_writer/xfile_writer.h"
#include "tests/support/y3d_writer/y3d_writer.h"
#include "tests/support/zco_writer/q7k_writer.h"

using namespace ZTX;
namespace gw = vi::geomw;

namespace {

constexpr int kParts = 8;
constexpr uint32_t kColumns = 256, kRows = 253; // 128520 triangles a part

float Height(float x, float y) {
    return std::sin(x * 0.7f) * std::cos(y * 0.4f) * 2.0f;
}

gw::MeshDesc Part(int part) {
    gw::MeshDesc m;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            // Mirrored in y, so that the strips' winding faces the viewer's camera as the 3D Studio grid does.
            const float x = c * 0.1f, y = r * 0.1f + part * 25.3f;
            m.vertices.push_back({x, -y, Height(x, y), c / 255.0f, r / 252.0f});
        }
    gw::SubsetDesc sub;
    sub.words[0] = part;
    for (uint32_t r = 0; r + 1 < kRows; ++r) {
        gw::StripDesc strip;
        for (uint32_t c = 0; c < kColumns; ++c) {
            strip.vertices.push_back(r * kColumns + c);
            strip.vertices.push_back((r + 1) * kColumns + c);
        }
        sub.strips.push_back(std::move(strip));
    }
    m.subsets.push_back(std::move(sub));
    return m;
}

gw::Bytes Container() {
    gw::ContainerDesc c;
    std::memcpy(c.magic, "ZTGE", 5);
    for (int p = 0; p < kParts; ++p) {
        gw::StreamOptions o;
        o.fvf = 0x102;
        o.qn = 0;
        o.ring_bits = 11;
        c.parts.push_back(gw::EncodeMeshStream(Part(p), o).bytes);
    }
    return gw::WriteContainer(c);
}

// The same parts as an object file (the paired script opens it in the viewer): a container a part, each part
// in a bzip2 block of its own, placed as objects 0 to 7.
gw::Bytes ObjectFile() {
    namespace yt = vi::y3d::test;
    gw::Bytes file = yt::Header();
    for (int p = 0; p < kParts; ++p) {
        gw::StreamOptions o;
        o.fvf = 0x102;
        o.qn = 0;
        o.ring_bits = 11;
        gw::ContainerDesc c;
        std::memcpy(c.magic, "ZTGE", 5);
        c.parts.push_back(gw::EncodeMeshStream(Part(p), o).bytes);
        const gw::Bytes block =
            yt::Bzip2Block(yt::Chunk(1, yt::PartKind1(gw::WriteContainer(c), {yt::Placed(uint32_t(p), 0, 0, 0)})));
        file.insert(file.end(), block.begin(), block.end());
    }
    const gw::Bytes end = yt::EndBlock();
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

void Put32(gw::Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

gw::Bytes Wrapped(const char* magic, const gw::Bytes& geometry) {
    gw::Bytes b(20 + geometry.size(), 0);
    std::memcpy(b.data(), magic, 4);
    Put32(b, 16, uint32_t(geometry.size()));
    std::memcpy(b.data() + 20, geometry.data(), geometry.size());
    return b;
}

// The parts as one text .x mesh (positions and texture coordinates).
std::string TextX(int parts) {
    std::string s = "xof 0303txt 0032\nMesh grid {\n";
    const uint32_t perPart = kColumns * kRows;
    s += std::to_string(perPart * parts) + ";\n";
    char line[96];
    for (int p = 0; p < parts; ++p)
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kColumns; ++c) {
                const float x = c * 0.1f, y = r * 0.1f + p * 25.3f;
                const bool last = p == parts - 1 && r == kRows - 1 && c == kColumns - 1;
                std::snprintf(line, sizeof(line), "%.4f;%.4f;%.4f;%s\n", x, y, Height(x, y),
                              last ? ";" : ",");
                s += line;
            }
    const uint32_t faces = uint32_t(parts) * (kRows - 1) * (kColumns - 1) * 2;
    s += std::to_string(faces) + ";\n";
    uint32_t written = 0;
    for (int p = 0; p < parts; ++p)
        for (uint32_t r = 0; r + 1 < kRows; ++r)
            for (uint32_t c = 0; c + 1 < kColumns; ++c) {
                const uint32_t a = p * perPart + r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
                for (int t = 0; t < 2; ++t) {
                    ++written;
                    std::snprintf(line, sizeof(line), "3;%u,%u,%u;%s\n", a, t ? e : b, t ? d : e,
                                  written == faces ? ";" : ",");
                    s += line;
                }
            }
    s += "MeshTextureCoords {\n" + std::to_string(perPart * parts) + ";\n";
    for (int p = 0; p < parts; ++p)
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kColumns; ++c) {
                const bool last = p == parts - 1 && r == kRows - 1 && c == kColumns - 1;
                std::snprintf(line, sizeof(line), "%.4f;%.4f;%s\n", c / 255.0f, r / 252.0f, last ? ";" : ",");
                s += line;
            }
    s += "}\n}\n";
    return s;
}

// The same mesh as a binary .x file (its arrays in lists of numbers), written by the test writer.
std::vector<uint8_t> BinaryX(int parts) {
    vi::test::XwMesh m;
    m.name = "grid";
    const uint32_t perPart = kColumns * kRows;
    for (int p = 0; p < parts; ++p)
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kColumns; ++c) {
                // The text file's values, rounded as it prints them.
                const float x = std::round(c * 0.1f * 1e4f) / 1e4f,
                            y = std::round((r * 0.1f + p * 25.3f) * 1e4f) / 1e4f;
                m.positions.push_back(
                    {x, y, std::round(Height(c * 0.1f, r * 0.1f + p * 25.3f) * 1e4f) / 1e4f});
                m.uvs.push_back({c / 255.0f, r / 252.0f});
            }
    for (int p = 0; p < parts; ++p)
        for (uint32_t r = 0; r + 1 < kRows; ++r)
            for (uint32_t c = 0; c + 1 < kColumns; ++c) {
                const uint32_t a = p * perPart + r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
                m.faces.push_back({a, b, e});
                m.faces.push_back({a, e, d});
            }
    vi::test::XwScene scene;
    scene.extras = false;
    scene.top_meshes.push_back(std::move(m));
    return vi::test::WriteXFile(scene, vi::test::XwEncoding::kBinary);
}

// The parts as a 3D Studio file: each part in two meshes of 127 rows that share the middle row, so every mesh
// stays within 65535 vertices and faces and the triangles are the .x file's.
studio_writer::Bytes Studio() {
    namespace sw = studio_writer;
    constexpr uint32_t kHalfRows = (kRows + 1) / 2; // 127: rows 0-126 and 126-252
    std::vector<sw::Chunk> editor;
    for (int p = 0; p < kParts; ++p)
        for (uint32_t half = 0; half < 2; ++half) {
            const uint32_t first = half * (kHalfRows - 1);
            sw::Mesh m;
            m.name = "g" + std::to_string(p) + "_" + std::to_string(half);
            for (uint32_t r = first; r < first + kHalfRows; ++r)
                for (uint32_t c = 0; c < kColumns; ++c) {
                    const float x = c * 0.1f, y = r * 0.1f + p * 25.3f;
                    m.vertices.insert(m.vertices.end(), {x, y, Height(x, y)});
                    m.uv.insert(m.uv.end(), {c / 255.0f, 1.0f - r / 252.0f});
                }
            for (uint32_t r = 0; r + 1 < kHalfRows; ++r)
                for (uint32_t c = 0; c + 1 < kColumns; ++c) {
                    const uint16_t a = uint16_t(r * kColumns + c), b = uint16_t(a + 1),
                                   d = uint16_t(a + kColumns), e = uint16_t(d + 1);
                    m.faces.insert(m.faces.end(), {a, b, e, 0, a, e, d, 0});
                }
            editor.push_back(sw::MeshObject(m));
        }
    return sw::File(editor, {}, 1.0f / 0.0254f);
}

// The parts as a deflated q7k! container: one Q7K1 mesh part each, its vertices on the part's box in steps of
// 1/32767 of it and its cells as quads (the .x file's triangles), one white material.
q7k_writer::Bytes Q7k() {
    namespace qw = q7k_writer;
    qw::Object o;
    o.name = "grid";
    o.materials = {qw::Material{}};
    for (int p = 0; p < kParts; ++p) {
        std::vector<std::array<float, 5>> vertices;
        for (uint32_t r = 0; r < kRows; ++r)
            for (uint32_t c = 0; c < kColumns; ++c) {
                const float x = c * 0.1f, y = r * 0.1f + p * 25.3f;
                vertices.push_back({x, y, Height(x, y), c / 255.0f, r / 252.0f});
            }
        qw::Part part;
        const int box_min[5] = {0, 1, 2, 6, 8}, box_max[5] = {3, 4, 5, 7, 9};
        for (int k = 0; k < 5; ++k) {
            part.box[box_min[k]] = part.box[box_max[k]] = vertices[0][k];
            for (const auto& v : vertices) {
                part.box[box_min[k]] = std::min(part.box[box_min[k]], v[k]);
                part.box[box_max[k]] = std::max(part.box[box_max[k]], v[k]);
            }
        }
        // One command a vertex; the vertex that closes a cell (its upper right corner V) also makes the
        // cell's quad: corners V - o, V - m, V - l, V - t, the same 16-bit offsets for every cell.
        std::vector<qw::Command> commands;
        int16_t sums[5] = {};
        for (uint32_t i = 0; i < vertices.size(); ++i) {
            qw::Command c;
            c.flags = 0x3E;
            for (int k = 0; k < 5; ++k) {
                const float lo = part.box[box_min[k]], hi = part.box[box_max[k]];
                const float at = hi > lo ? (vertices[i][k] - lo) / (hi - lo) * 32767.0f : 0.0f;
                const int16_t sum = int16_t(std::lround(at));
                c.delta[k] = int16_t(sum - sums[k]);
                sums[k] = sum;
            }
            if (i < kColumns || i % kColumns == 0) {
                c.flags |= 0x80;
            } else {
                c.flags |= 0x1 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000;
                c.options = 0x01 | 0x02;
                c.back[0] = uint16_t(kColumns + 1), c.back[1] = uint16_t(kColumns), c.back[2] = 0;
                c.back[3] = 1;
            }
            commands.push_back(c);
        }
        part.vertices = uint16_t(vertices.size());
        part.faces = uint16_t((kRows - 1) * (kColumns - 1));
        part.commands = uint16_t(commands.size());
        part.stream = qw::WriteCommands(commands);
        o.parts.push_back(std::move(part));
    }
    return qw::WriteContainer(qw::WriteObject(o), 1);
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

void Measure(const char* format, const std::string& path) {
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    Model_* model = nullptr;
    const HRESULT hr = LoadModel(path.c_str(), 0, 1, &model);
    QueryPerformanceCounter(&t1);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    uint32_t faces = 0;
    if (model)
        for (uint32_t i = 0; i < model->subsetCount; ++i)
            faces += model->subsets[i].faceCount;
    std::printf("%-12s result 0x%08lX  faces %8u  load %9.1f ms  peak %7.1f MiB  %s\n", format,
                static_cast<unsigned long>(hr), faces,
                1000.0 * double(t1.QuadPart - t0.QuadPart) / frequency.QuadPart,
                double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0), path.c_str());
    if (model)
        model->Release();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_model_load FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "\\";
    const gw::Bytes geometry = Container();
    const gw::Bytes zt3d = Wrapped("ZT3D", geometry);
    const gw::Bytes q3dd = Wrapped("Q3DD", geometry);
    const std::string x = TextX(kParts), xPart = TextX(1);
    const std::vector<uint8_t> xBinary = BinaryX(kParts);
    const gw::Bytes objectFile = ObjectFile();
    const studio_writer::Bytes studio = Studio();
    const q7k_writer::Bytes q7k = Q7k();
    if (!WriteFile(dir + "grid.zt3d", zt3d.data(), zt3d.size()) ||
        !WriteFile(dir + "grid.q3dd", q3dd.data(), q3dd.size()) ||
        !WriteFile(dir + "grid.x", x.data(), x.size()) ||
        !WriteFile(dir + "grid_part.x", xPart.data(), xPart.size()) ||
        !WriteFile(dir + "grid_bin.x", xBinary.data(), xBinary.size()) ||
        !WriteFile(dir + "grid.dexalo", objectFile.data(), objectFile.size()) ||
        !WriteFile(dir + "grid.3ds", studio.data(), studio.size()) ||
        !WriteFile(dir + "grid.q7k", q7k.data(), q7k.size())) {
        std::fprintf(stderr, "bench_model_load: cannot write into %s\n", dir.c_str());
        return 1;
    }
    if (ZXStart(nullptr) != 0) {
        std::fprintf(stderr, "bench_model_load: the engine did not start\n");
        ZXStop();
        return 1;
    }
    Measure("ZT3D", dir + "grid.zt3d");
    Measure("Q3DD", dir + "grid.q3dd");
    Measure("x", dir + "grid.x");
    Measure("x (one part)", dir + "grid_part.x");
    Measure("x (binary)", dir + "grid_bin.x");
    Measure("3DS", dir + "grid.3ds");
    Measure("q7k!", dir + "grid.q7k");
    ZXStop();
    return 0;
}
