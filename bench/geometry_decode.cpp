// Geometry decode benchmark: an object file of a model of over a million triangles in bzip2 blocks, decoded
// whole (object-file reader and geometry decoder, their blocks and containers on the hardware's threads),
// timed against libbzip2 alone expanding the same blocks on one thread, with the peak memory of the decode
// against the size of the decoded arrays.
#include "bench/grid_object_file.h"
#include "formats/common/byte_reader.h"
#include "formats/geometry/geometry_batch.h"
#include "formats/geometry/geometry_container.h"
#include "formats/y3d/y3d_container.h"
#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"
#include "tests/support/y3d_writer/y3d_writer.h"

#include <bzlib.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace gw = vi::geomw;
namespace yt = vi::y3d::test;

using bench::build_object_file;
using bench::kParts;

long status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct DecodeResult {
    size_t parts = 0, vertices = 0, faces = 0, array_bytes = 0;
    double container_seconds = 0; // the object-file read (bzip2 expansion and chunk walk)
};

// threads: 0 the hardware's count, 1 the serial decode.
DecodeResult decode_file(const yt::Bytes& file, unsigned threads) {
    static const vi::y3d::Guid format = [] {
        vi::y3d::Guid g;
        std::memcpy(g.bytes, yt::kViewerFormatA.data(), 16);
        return g;
    }();
    const vi::y3d::Guid* accepted[] = {&format, nullptr};
    vi::y3d::Y3DContainerState state;
    const auto start = Clock::now();
    if (vi::y3d::ReadContainer(file, accepted, state, nullptr, {threads}) != vi::y3d::HeaderFault::none)
        return {};
    DecodeResult r;
    r.container_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<vi::geometry::GeometryContainer> models(state.parts.size());
    std::vector<std::span<const uint8_t>> inputs;
    for (const auto& part : state.parts)
        inputs.emplace_back(part.geometry);
    vi::geometry::DecodeGeometryBatch(
        inputs, 2, 0, [&](size_t i, int32_t, vi::geometry::GeometryContainer& c) {
            std::vector<uint8_t>().swap(state.parts[i].geometry); // the model owns the arrays from here on
            models[i] = std::move(c);
            for (const auto& p : models[i].parts) {
                ++r.parts;
                r.vertices += p.vertex_count;
                r.faces += p.face_count();
                r.array_bytes += p.vertices.size() + p.indices.size() * 2 + p.attributes.size() * 4;
            }
            r.array_bytes += models[i].subset_records.size() * sizeof(vi::geometry::SubsetRecord) +
                             models[i].light_points.size() * sizeof(vi::geometry::GeometryLightPoint);
        });
    return r;
}

double expand_blocks(const yt::Bytes& file, std::vector<char>& scratch) {
    const auto start = Clock::now();
    vi::fmt::ByteReader r(file.data(), file.size());
    r.skip(76);
    uint32_t reserved, type, raw, stored, crc;
    while (r.u32(reserved) && r.u32(type) && r.u32(raw) && r.u32(stored) && r.u32(crc) &&
           type == 0x10000000) {
        scratch.resize(raw);
        unsigned int out = raw;
        BZ2_bzBuffToBuffDecompress(scratch.data(), &out,
                                   reinterpret_cast<char*>(const_cast<uint8_t*>(r.cursor())), stored, 0, 0);
        r.skip(stored);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // The generated model is cached in the temporary directory (the number names the model: change it with
    // the model or its encoding).
    const std::string path =
        argc > 1 ? argv[1]
                 : (std::filesystem::temp_directory_path() / "vi-divedi-geometry-bench-2.dexalo").string();
    if (access(path.c_str(), R_OK) != 0) {
        // Encode in a child so that the encoder's memory does not count towards the decode's peak; the file
        // appears under its name only when it was written whole.
        const std::string partial = path + "." + std::to_string(getpid()) + ".tmp";
        const pid_t child = fork();
        if (child == 0) {
            const yt::Bytes file = build_object_file();
            std::ofstream out(partial, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data()), file.size());
            out.close();
            _exit(out ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
            std::remove(partial.c_str());
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::ifstream in(path, std::ios::binary);
    yt::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 76) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }

    // Keep freed memory in the heap between rounds, as a running viewer's heap would be: the best round then
    // measures decoding rather than the kernel's first touch of fresh pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Rounds alternate between the two measurements so that both see the same machine load; each round gives
    // its own ratios, and the median round is reported.
    const int rounds = 11;
    std::vector<double> whole_ratio, serial_ratio, geometry_ratio, bzip2_ms, decode_ms, serial_ms;
    std::vector<char> scratch;
    DecodeResult result;
    long peak_kib = 0;
    const long base_kib = status_kib("VmRSS:");
    for (int i = 0; i < rounds; ++i) {
        const double bz = expand_blocks(file, scratch);
        std::vector<char>().swap(scratch);
        reset_peak();
        const auto start = Clock::now();
        result = decode_file(file, 0);
        const double whole = std::chrono::duration<double>(Clock::now() - start).count();
        peak_kib = std::max(peak_kib, status_kib("VmHWM:"));
        whole_ratio.push_back(whole / bz);
        const auto serial_start = Clock::now();
        decode_file(file, 1);
        const double serial = std::chrono::duration<double>(Clock::now() - serial_start).count();
        serial_ratio.push_back(serial / bz);
        serial_ms.push_back(serial * 1e3);
        geometry_ratio.push_back((bz + whole - result.container_seconds) / bz);
        bzip2_ms.push_back(bz * 1e3);
        decode_ms.push_back(whole * 1e3);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    if (!result.faces) {
        std::fprintf(stderr, "decode failed\n");
        return 1;
    }
    const double peak = static_cast<double>(peak_kib - base_kib) * 1024.0 + static_cast<double>(file.size());
    std::printf("object file: %zu bytes, %zu parts, %zu vertices, %zu triangles, decoded arrays %.1f MB\n",
                file.size(), result.parts, result.vertices, result.faces, result.array_bytes / 1e6);
    std::printf(
        "bzip2 expansion alone: median %.1f ms, best %.1f ms; whole decode: median %.1f ms, best %.1f ms\n",
        median(bzip2_ms), *std::min_element(bzip2_ms.begin(), bzip2_ms.end()), median(decode_ms),
        *std::min_element(decode_ms.begin(), decode_ms.end()));
    std::printf("time ratio (whole decode / bzip2 alone), median round: %.2f (target <= 0.5)\n",
                median(whole_ratio));
    std::printf("serial whole decode (one thread): median %.1f ms, ratio to bzip2 alone %.2f\n",
                median(serial_ms), median(serial_ratio));
    std::printf("time ratio (bzip2 alone + geometry decode) / bzip2 alone, median round: %.2f\n",
                median(geometry_ratio));
    std::printf("peak memory ratio (decode peak incl. file bytes / decoded arrays): %.2f (target <= 2)\n",
                peak / static_cast<double>(result.array_bytes));
    return 0;
}
