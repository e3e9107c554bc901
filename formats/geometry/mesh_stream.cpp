#include "formats/geometry/mesh_stream.h"

#include "formats/common/bit_reader.h"
#include "formats/common/byte_reader.h"
#include "formats/geometry/fp_env_guard.h"
#include "formats/geometry/huffman_table.h"
#include "formats/geometry/vertex_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vi::geometry {

unsigned BitsFor(uint32_t x) {
    unsigned n = 0;
    while (x) {
        ++n;
        x >>= 1;
    }
    return n;
}

namespace {

constexpr unsigned kMaxRingBits = 17; // a ring of 65536 entries covers every 16-bit vertex number
constexpr unsigned kMaxValueWidth = 32;
constexpr size_t kInitialFaceSlots = size_t{1} << 18;

struct StreamHeader {
    uint32_t version = 0;
    uint32_t table_flags = 0;
    uint32_t fvf = 0;
    uint32_t k = 0;
    uint32_t reset_count = 0;
    uint16_t subset_count = 0;
    uint16_t vertex_capacity = 0;
    uint8_t reset_width = 0;
    uint8_t strip_width = 0;
    uint8_t entry_width = 0;
    uint8_t back_width = 0;
    uint8_t qp = 0, qb = 0, qt = 0, ring_bits = 0, qn = 0;
};

struct SubsetCounts {
    uint32_t strips = 0;
    uint32_t entries = 0;
    bool no_texture = false;
};

// Table slots in stream order.
enum TableSlot { kReset, kStrip, kRing, kPosition, kNormal, kBlend, kTexture, kSpare1, kSpare2, kSlots };
constexpr uint32_t kSlotFlags[kSlots] = {kTableReset,    kTableStripLength, kTableRing,
                                         kTablePosition, kTableNormal,      kTableBlend,
                                         kTableTexture,  kTableUnused1,     kTableUnused2};

// The low `bits` bits of v (1 to 32) as a two's complement number.
int32_t SignExtend(uint32_t v, unsigned bits) {
    const unsigned shift = 32 - bits;
    return static_cast<int32_t>(v << shift) >> shift;
}

// 1 / (2^bits - 1) as a float; 0 for a width no present group can have (groups are checked where used).
float ReciprocalOfMaxcode(unsigned bits) {
    if (bits == 0 || bits > 32)
        return 0.0f;
    const double maxcode = static_cast<double>((uint64_t{1} << bits) - 1);
    return static_cast<float>(1.0 / maxcode);
}

// A float at a byte offset of a vertex (offsets come from the format's layout, within the vertex).
float LoadFloat(std::span<const uint8_t> vertex, unsigned offset) {
    float f;
    std::memcpy(&f, &vertex[offset], 4);
    return f;
}
void StoreFloat(std::span<uint8_t> vertex, unsigned offset, float f) {
    std::memcpy(&vertex[offset], &f, 4);
}

class MeshStreamDecoder {
  public:
    MeshStreamDecoder(std::span<const uint8_t> stream, MeshStreamReport& report)
        : stream_(stream), report_(report) {}

    bool read_header(uint32_t max_version);
    bool read_tables();
    bool first_pass();
    void second_pass(uint32_t counter_base);
    bool finish(DecodedMeshPart& part, uint32_t& subset_counter, std::vector<SubsetRecord>& records);
    // Puts the work done so far into the report.
    void count_work() {
        report_.bit_offset = report_.bits_read = bits_.pos();
        report_.symbol_walks = walks_;
        report_.values = values_;
        report_.faces = static_cast<uint32_t>(faces_);
        report_.vertices = created_;
        report_.face_slots = attributes_.size();
        report_.vertex_bytes = vertices_.size();
    }

  private:
    struct Transform {
        double m[3][3];
        double t[3];
    };

    bool fail(GeometryFault fault) {
        report_.fault = fault;
        return false;
    }
    bool decode_subset(uint32_t s, uint32_t attribute);
    bool decode_entry(size_t strip_base, uint32_t k, bool instanced, uint32_t ref_strip, const Transform& xf,
                      uint32_t& vertex);
    bool new_vertex(size_t strip_base, uint32_t k, bool instanced, uint32_t ref_strip, const Transform& xf,
                    uint32_t number);
    bool decode_absolute(uint32_t number);
    bool decode_predicted(uint32_t number, uint32_t p1, uint32_t p2, uint32_t p3, bool odd);
    bool read_transform(uint32_t anchor, Transform& xf);
    // One value coded with table t; counts the symbol decodes it takes.
    bool read_value(const HuffmanTable& t, unsigned width, uint32_t& value) {
        if (!DecodeTableValueFast(t, bits_, width, value))
            return false;
        ++values_;
        walks_ += t.constant ? 0 : t.symbols_per_value;
        return true;
    }
    void push_ring(uint32_t number, bool counting) {
        ring_pos_ = (ring_pos_ + 1) & ring_mask_; // the ring size is a power of two
        ring_[ring_pos_] = static_cast<uint16_t>(number);
        if (counting)
            ++created_;
    }

    std::span<uint8_t> vertex_at(uint32_t number) {
        return std::span<uint8_t>(vertices_.data(), vertices_.size())
            .subspan(size_t{number} * stride_, stride_);
    }
    // Place 0 to 2 of a vertex (0 for a place the format does not code).
    double position_place(uint32_t number, int place) {
        return position_offset_[place] < 0 ? 0.0 : LoadFloat(vertex_at(number), position_offset_[place] * 4u);
    }
    bool add_face(uint16_t a, uint16_t b, uint16_t c, uint32_t attribute) {
        if (faces_ == attributes_.size()) {
            // The arrays never hold more than the limit, so a full array at the limit is the limit.
            if (faces_ >= kMaxMeshPartFaces)
                return fail(GeometryFault::face_limit);
            const size_t grown = std::min<size_t>(kMaxMeshPartFaces, std::max<size_t>(64, faces_ * 2));
            attributes_.resize(grown);
            indices_.resize(grown * 3);
        }
        indices_[faces_ * 3] = a;
        indices_[faces_ * 3 + 1] = b;
        indices_[faces_ * 3 + 2] = c;
        attributes_[faces_++] = attribute;
        return true;
    }
    // Room for vertex number created_ (the buffer is zero-filled ahead).
    bool add_vertex_slot() {
        if (created_ >= header_.vertex_capacity)
            return fail(GeometryFault::vertex_capacity);
        if (created_ >= vertex_slots_) {
            vertex_slots_ =
                std::min<size_t>(header_.vertex_capacity, std::max<size_t>(64, vertex_slots_ * 2));
            vertices_.resize(vertex_slots_ * stride_);
        }
        return true;
    }
    unsigned group_bits(ComponentGroup g) const {
        switch (g) {
        case ComponentGroup::position:
            return header_.qp;
        case ComponentGroup::normal:
            return header_.qn;
        case ComponentGroup::blend:
            return header_.qb;
        case ComponentGroup::texture:
            return header_.qt;
        }
        return 0;
    }

    std::span<const uint8_t> stream_;
    MeshStreamReport& report_;
    StreamHeader header_;
    VertexLayout layout_;
    CodedComponent comps_[45] = {};
    unsigned comp_count_ = 0;
    int position_offset_[3] = {-1, -1, -1}; // float offset in the vertex of places 0 to 2
    int position_comp_[3] = {-1, -1, -1};   // their component index (for the box)
    float inv_[4] = {};                     // per group: 1 / maxcode as a float
    const HuffmanTable* group_table_[4] = {};
    uint32_t stride_ = 0;

    HuffmanTable tables_[kSlots];
    bool has_table_[kSlots] = {};

    fmt::BitReader bits_;
    std::vector<uint32_t> resets_;
    std::vector<SubsetCounts> subsets_;
    uint64_t walks_ = 0;
    uint64_t values_ = 0;

    // Second-pass state.
    std::vector<uint8_t> vertices_;
    uint32_t created_ = 0;
    std::vector<uint16_t> ring_;
    size_t ring_pos_ = 0;
    size_t ring_mask_ = 0;
    uint32_t predicted_since_reset_ = 0;
    size_t reset_index_ = 0;
    float box_min_[45] = {}, box_max_[45] = {};
    // Per coded component of the current subset: what decoding it needs.
    struct ComponentParams {
        uint32_t offset; // byte offset in the vertex
        unsigned bits;
        bool skip; // texture component of a subset without texture coordinates
        const HuffmanTable* table;
        double lo, extent, inv;
        float step;
        float twice_step; // 2 x step, exact in float
        bool float_delta; // residual x 2 x step is exact in double and rounds alike in float
    };
    ComponentParams params_[45] = {};
    unsigned coded_components_ =
        0;                    // of the current subset (texture components of a no-texture subset are not)
    size_t vertex_slots_ = 0; // vertices the buffer holds
    std::vector<uint16_t> entries_;     // vertex numbers of the current subset's entries
    std::vector<uint32_t> strip_start_; // per strip of the current subset: first entry
    std::vector<uint32_t> strip_len_;   // per strip: its length value
    std::vector<uint16_t> indices_;     // room for attributes_.size() faces, faces_ of them used
    std::vector<uint32_t> attributes_;
    size_t faces_ = 0;
    std::vector<SubsetRecord> subset_records_;
    std::vector<DecodedSubset> decoded_subsets_;
};

bool MeshStreamDecoder::read_header(uint32_t max_version) {
    if (stream_.size() < kMeshStreamHeaderSize)
        return fail(GeometryFault::stream_too_short);
    fmt::ByteReader r(stream_);
    StreamHeader& h = header_;
    uint32_t reserved;
    uint8_t reserved8;
    r.u32(h.version);
    r.u32(h.table_flags);
    r.u32(h.fvf);
    r.u32(h.k);
    r.u32(h.reset_count);
    r.u32(reserved);
    r.u16(h.subset_count);
    r.u16(h.vertex_capacity);
    r.u8(h.reset_width);
    r.u8(h.strip_width);
    r.u8(h.entry_width);
    r.u8(h.back_width);
    r.u8(h.qp);
    r.u8(h.qb);
    r.u8(h.qt);
    r.u8(h.ring_bits);
    r.u8(h.qn);
    r.u8(reserved8);
    if (h.version < 1 || h.version > 2 || h.version > max_version)
        return fail(GeometryFault::stream_version);
    layout_ = VertexLayoutFromFVF(h.fvf, h.qn);
    if (!MeshVertexOffsets(layout_, comps_, comp_count_))
        return fail(GeometryFault::vertex_format);
    if (h.reset_width > kMaxValueWidth || h.strip_width > kMaxValueWidth || h.entry_width > kMaxValueWidth ||
        h.back_width > kMaxValueWidth || h.qn > kMaxValueWidth)
        return fail(GeometryFault::field_width);
    auto width_ok = [](unsigned count, unsigned bits) { return count == 0 || (bits >= 1 && bits <= 32); };
    if (!width_ok(layout_.position, h.qp) || !width_ok(layout_.blend, h.qb) ||
        !width_ok(layout_.texture, h.qt))
        return fail(GeometryFault::quantisation_width);
    if (h.ring_bits < 1 || h.ring_bits > kMaxRingBits)
        return fail(GeometryFault::ring_bits);
    stride_ = FvfVertexOf(h.fvf).size;
    for (unsigned j = 0; j < comp_count_; ++j)
        if (comps_[j].group == ComponentGroup::position && comps_[j].place < 3) {
            position_offset_[comps_[j].place] = comps_[j].offset;
            position_comp_[comps_[j].place] = static_cast<int>(j);
        }
    inv_[static_cast<int>(ComponentGroup::position)] = ReciprocalOfMaxcode(h.qp);
    inv_[static_cast<int>(ComponentGroup::normal)] = ReciprocalOfMaxcode(h.qn);
    inv_[static_cast<int>(ComponentGroup::blend)] = ReciprocalOfMaxcode(h.qb);
    inv_[static_cast<int>(ComponentGroup::texture)] = ReciprocalOfMaxcode(h.qt);
    return true;
}

bool MeshStreamDecoder::read_tables() {
    if (!(header_.table_flags & kTableStripLength))
        return fail(GeometryFault::strip_table_missing);
    fmt::ByteReader r(stream_);
    r.skip(kMeshStreamHeaderSize);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!(header_.table_flags & kSlotFlags[slot]))
            continue;
        uint32_t length = 0;
        std::span<const uint8_t> block;
        // The block lies within the stream and ends before its last byte.
        if (!r.u32(length) || length >= r.remaining() || !r.view(length, block))
            return fail(GeometryFault::table_beyond_stream);
        if (ParseHuffmanTable(block, tables_[slot], &report_.table_fault) != kGeomOk)
            return fail(GeometryFault::table_refused);
        has_table_[slot] = true;
    }
    group_table_[static_cast<int>(ComponentGroup::position)] =
        has_table_[kPosition] ? &tables_[kPosition] : nullptr;
    group_table_[static_cast<int>(ComponentGroup::normal)] =
        has_table_[kNormal] ? &tables_[kNormal] : nullptr;
    group_table_[static_cast<int>(ComponentGroup::blend)] = has_table_[kBlend] ? &tables_[kBlend] : nullptr;
    group_table_[static_cast<int>(ComponentGroup::texture)] =
        has_table_[kTexture] ? &tables_[kTexture] : nullptr;
    std::span<const uint8_t> rest;
    r.view(r.remaining(), rest);
    bits_ = fmt::BitReader(rest);
    return true;
}

bool MeshStreamDecoder::first_pass() {
    if (has_table_[kReset]) {
        // Only as many reset values can be used as vertices exist; a code of 0 bits repeats its value.
        const size_t keep = size_t{header_.vertex_capacity} + 1;
        for (uint32_t i = 0; i < header_.reset_count; ++i) {
            const uint64_t before = bits_.pos();
            uint32_t v;
            if (!read_value(tables_[kReset], header_.reset_width, v))
                return fail(GeometryFault::counts_truncated);
            if (resets_.size() < keep)
                resets_.push_back(v);
            if (bits_.pos() == before) {
                const size_t left = std::min<size_t>(header_.reset_count - i - 1, keep - resets_.size());
                resets_.insert(resets_.end(), left, v);
                break;
            }
        }
    }
    subsets_.resize(header_.subset_count);
    for (auto& sc : subsets_) {
        uint32_t bit = 0;
        if (!bits_.bits(header_.strip_width, sc.strips) || !bits_.bits(header_.entry_width, sc.entries))
            return fail(GeometryFault::counts_truncated);
        if (header_.table_flags & kTableNoTextureBits) {
            if (!bits_.bit(bit))
                return fail(GeometryFault::counts_truncated);
            sc.no_texture = bit != 0;
        }
    }
    return true;
}

void MeshStreamDecoder::second_pass(uint32_t counter_base) {
    ring_.assign(size_t{1} << (header_.ring_bits - 1), 0xFFFF);
    ring_mask_ = ring_.size() - 1;
    // Every created vertex and every face costs at least one bit of what remains.
    const uint64_t bits_left = bits_.remaining();
    vertex_slots_ = static_cast<size_t>(std::min<uint64_t>(header_.vertex_capacity, bits_left));
    vertices_.assign(vertex_slots_ * stride_, 0);
    uint64_t entries = 0;
    for (const auto& sc : subsets_)
        entries += sc.entries;
    // Faces: at most one per entry; start with room for that (up to a cap) and grow beyond it if needed.
    const size_t faces = static_cast<size_t>(std::min<uint64_t>({entries, bits_left, kInitialFaceSlots}));
    indices_.resize(faces * 3);
    attributes_.resize(faces);
    for (uint32_t s = 0; s < subsets_.size(); ++s) {
        decoded_subsets_.push_back({counter_base + s, static_cast<uint32_t>(faces_), 0});
        const bool ok = decode_subset(s, counter_base + s);
        decoded_subsets_.back().face_count =
            static_cast<uint32_t>(faces_) - decoded_subsets_.back().first_face;
        if (!ok) {
            if (report_.fault == GeometryFault::none)
                report_.fault = GeometryFault::bits_ended;
            report_.subset = s;
            break;
        }
    }
}

bool MeshStreamDecoder::decode_subset(uint32_t s, uint32_t attribute) {
    const SubsetCounts& sc = subsets_[s];
    std::fill(std::begin(box_min_), std::end(box_min_), 0.0f);
    std::fill(std::begin(box_max_), std::end(box_max_), 0.0f);
    for (unsigned j = 0; j < comp_count_; ++j) {
        if (comps_[j].group == ComponentGroup::texture && sc.no_texture)
            continue;
        uint32_t lo, hi;
        if (!bits_.bits(32, lo) || !bits_.bits(32, hi))
            return false;
        std::memcpy(&box_min_[j], &lo, 4);
        std::memcpy(&box_max_[j], &hi, 4);
    }
    for (unsigned j = 0; j < comp_count_; ++j) {
        const CodedComponent& c = comps_[j];
        ComponentParams& p = params_[j];
        p.offset = c.offset * 4u;
        p.bits = group_bits(c.group);
        p.skip = c.group == ComponentGroup::texture && sc.no_texture;
        p.table = group_table_[static_cast<int>(c.group)];
        p.lo = box_min_[j];
        p.extent = static_cast<double>(box_max_[j]) - static_cast<double>(box_min_[j]);
        p.inv = inv_[static_cast<int>(c.group)];
        p.step = static_cast<float>(p.extent * p.inv);
        p.twice_step = p.step * 2.0f;
        // With at most 24 residual bits the residual is exact as a float and residual x 2 x step is exact in
        // double, so one float multiplication rounds it the same way.
        p.float_delta = p.bits <= 24 && std::isfinite(p.twice_step);
    }
    coded_components_ = 0;
    for (unsigned j = 0; j < comp_count_; ++j)
        coded_components_ += params_[j].skip ? 0 : 1;
    SubsetRecord rec{-1, -1, -1};
    if (header_.version >= 2) {
        uint32_t w[3];
        for (auto& x : w)
            if (!bits_.bits(16, x))
                return false;
        auto word = [](uint32_t x) { return x == 0xFFFF ? -1 : static_cast<int32_t>(x); };
        rec = {word(w[0]), word(w[1]), word(w[2])};
    }
    subset_records_.push_back(rec);

    entries_.clear();
    strip_start_.clear();
    strip_len_.clear();
    const unsigned length_width = BitsFor(header_.k);
    uint64_t used = 0;
    for (uint32_t st = 0; st < sc.strips; ++st) {
        uint32_t len;
        if (!read_value(tables_[kStrip], length_width, len))
            return false;
        const bool instanced = len == 0;
        uint32_t ref = 0;
        Transform xf{};
        if (instanced) {
            if (!bits_.bits(header_.strip_width, ref))
                return false;
            if (ref >= st)
                return fail(GeometryFault::strip_reference);
            len = strip_len_[ref];
            if (!read_transform(entries_[strip_start_[ref]], xf))
                return false;
        }
        const uint64_t n = uint64_t{len} + 2;
        if (n > sc.entries - used) // the strips fit within the subset's entry count
            return fail(GeometryFault::strips_overrun_entries);
        used += n;
        const size_t base = entries_.size();
        strip_start_.push_back(static_cast<uint32_t>(base));
        strip_len_.push_back(len);
        for (uint64_t k = 0; k < n; ++k) {
            uint32_t v;
            if (!decode_entry(base, static_cast<uint32_t>(k), instanced, ref, xf, v))
                return false;
            entries_.push_back(static_cast<uint16_t>(v));
            if (k < 2)
                continue;
            const uint16_t a = entries_[base + k - 2], b = entries_[base + k - 1];
            if (a == v || b == v || a == b)
                continue;
            const bool even = k % 2 == 0;
            if (!add_face(even ? a : b, even ? b : a, static_cast<uint16_t>(v), attribute))
                return false;
        }
    }
    return true;
}

bool MeshStreamDecoder::decode_entry(size_t strip_base, uint32_t k, bool instanced, uint32_t ref_strip,
                                     const Transform& xf, uint32_t& vertex) {
    uint32_t is_ref;
    if (!bits_.bit(is_ref))
        return false;
    if (!is_ref) {
        if (!add_vertex_slot())
            return false;
        const uint32_t number = created_;
        if (!new_vertex(strip_base, k, instanced, ref_strip, xf, number)) {
            std::memset(vertex_at(number).data(), 0, stride_);
            return false;
        }
        push_ring(number, true);
        vertex = number;
        return true;
    }
    uint32_t back;
    if (!bits_.bit(back))
        return false;
    uint32_t referenced;
    bool copy;
    if (back) {
        uint32_t copy_bit, value;
        if (!bits_.bit(copy_bit) || !bits_.bits(header_.back_width, value))
            return false;
        copy = copy_bit != 0;
        const uint32_t counter = created_ + (copy ? 1u : 0u); // a copy counts itself at once
        referenced = (counter - value) & 0xFFFFu;
    } else {
        if (!has_table_[kRing])
            return fail(GeometryFault::ring_table_missing);
        uint32_t value;
        if (!read_value(tables_[kRing], header_.ring_bits, value))
            return false;
        const uint32_t copy_mask = 1u << (header_.ring_bits - 1);
        copy = (value & copy_mask) != 0;
        value &= ~copy_mask; // now below the ring size
        const size_t slot = (ring_pos_ + ring_.size() - value) & ring_mask_;
        referenced = ring_[slot];
    }
    // Only vertices already created (never the ring's empty 0xFFFF, never the copy's own slot).
    if (referenced >= created_)
        return fail(GeometryFault::reference_not_created);
    vertex = referenced;
    if (copy) {
        if (!add_vertex_slot())
            return false;
        vertex = created_++;
        const std::span<uint8_t> from = vertex_at(referenced);
        std::memcpy(vertex_at(vertex).data(), from.data(), stride_);
    }
    push_ring(referenced, false);
    return true;
}

bool MeshStreamDecoder::new_vertex(size_t strip_base, uint32_t k, bool instanced, uint32_t ref_strip,
                                   const Transform& xf, uint32_t number) {
    if (instanced) {
        const std::span<uint8_t> from = vertex_at(entries_[strip_start_[ref_strip] + k]);
        const std::span<uint8_t> to = vertex_at(number);
        std::memcpy(to.data(), from.data(), stride_);
        const double x = position_place(number, 0), y = position_place(number, 1),
                     z = position_place(number, 2);
        for (int c = 0; c < 3; ++c)
            if (position_offset_[c] >= 0)
                StoreFloat(to, position_offset_[c] * 4u,
                           static_cast<float>(x * xf.m[0][c] + y * xf.m[1][c] + z * xf.m[2][c] + xf.t[c]));
        return true;
    }
    if (k == 0 || !has_table_[kPosition])
        return decode_absolute(number);
    if (reset_index_ < resets_.size() && resets_[reset_index_] == predicted_since_reset_) {
        ++reset_index_;
        predicted_since_reset_ = 0;
        return decode_absolute(number);
    }
    ++predicted_since_reset_;
    const uint32_t p1 = entries_[strip_base + k - 1];
    const uint32_t p2 = k >= 2 ? entries_[strip_base + k - 2] : p1;
    const uint32_t p3 = k >= 3 ? entries_[strip_base + k - 3] : p2;
    return decode_predicted(number, p1, p2, p3, (k % 2) != 0);
}

// value = min + ((u x (max - min)) x inv), in double, stored as a float; inv is 1 / maxcode rounded to a
// float. The order and widths are part of the format: predictions build on these values.
bool MeshStreamDecoder::decode_absolute(uint32_t number) {
    const std::span<uint8_t> v = vertex_at(number);
    for (unsigned j = 0; j < comp_count_; ++j) {
        const ComponentParams& p = params_[j];
        if (p.skip) {
            StoreFloat(v, p.offset, 0.0f);
            continue;
        }
        uint32_t u;
        if (!bits_.bits(p.bits, u))
            return false;
        StoreFloat(v, p.offset, static_cast<float>(p.lo + ((static_cast<double>(u) * p.extent) * p.inv)));
    }
    return true;
}

bool MeshStreamDecoder::decode_predicted(uint32_t number, uint32_t p1, uint32_t p2, uint32_t p3, bool odd) {
    const std::span<uint8_t> v = vertex_at(number);
    const std::span<const uint8_t> a = vertex_at(p1), b = vertex_at(p2), c = vertex_at(p3);
    // The next bits live in a register (buffer, with avail of them valid) and the position in a local: the
    // vertex stores could alias the reader otherwise. The reader itself is only used, and brought up to date,
    // for the codes the packed lookup does not resolve.
    const uint64_t end = bits_.size_bits();
    uint64_t pos = bits_.pos(); // position of the buffer's first bit
    uint64_t buffer = 0;
    unsigned avail = 0;
    // Values the packed lookup resolves take one symbol each; they are counted at the end as the values
    // read here that the reader did not count.
    const uint64_t slow_before = values_;
    auto count_fast = [&](unsigned components) { // the first `components` were read
        unsigned coded = 0;
        for (unsigned i = 0; i < components; ++i)
            coded += params_[i].skip ? 0 : 1;
        const uint64_t fast = coded - (values_ - slow_before);
        walks_ += fast;
        values_ += fast;
    };
    for (unsigned j = 0; j < comp_count_; ++j) {
        const ComponentParams& p = params_[j];
        if (p.skip) {
            StoreFloat(v, p.offset, 0.0f);
            continue;
        }
        const HuffmanTable* t = p.table;
        if (!t) {
            bits_.seek(pos);
            count_fast(j);
            return fail(GeometryFault::residual_table_missing);
        }
        uint32_t raw;
        bool resolved = false;
        if (!t->fast.empty()) {
            // A refill gives at least 56 bits; a lookup takes at most 12 of them. Near the end the reader
            // decodes, so that the end rules apply.
            if (avail < t->lookup_bits && end - pos > 64) {
                buffer = bits_.window_at(pos);
                avail = 56;
            }
            if (avail >= t->lookup_bits) {
                const uint32_t hit = t->fast[static_cast<uint32_t>(buffer) & ((1u << t->lookup_bits) - 1u)];
                if (hit) {
                    const unsigned length = hit & ((1u << HuffmanTable::kFastShift) - 1u);
                    buffer >>= length;
                    avail -= length;
                    pos += length;
                    raw = (hit >> HuffmanTable::kFastShift) & (0xFFFFFFFFu >> (32 - p.bits));
                    resolved = true;
                }
            }
        }
        if (!resolved) {
            bits_.seek(pos);
            if (!read_value(*t, p.bits, raw)) {
                count_fast(j);
                return false;
            }
            pos = bits_.pos();
            avail = 0;
        }
        const double v1 = LoadFloat(a, p.offset), v2 = LoadFloat(b, p.offset), v3 = LoadFloat(c, p.offset);
        const float prediction = odd ? static_cast<float>(static_cast<float>(v2 - v3) + v1)
                                     : static_cast<float>(static_cast<float>(v1 - v2) + v3);
        const int32_t residual = SignExtend(raw, p.bits);
        const float delta =
            p.float_delta
                ? static_cast<float>(residual) * p.twice_step
                : static_cast<float>(static_cast<double>(residual) * static_cast<double>(p.step) * 2.0);
        StoreFloat(v, p.offset,
                   static_cast<float>(static_cast<double>(delta) + static_cast<double>(prediction)));
    }
    bits_.seek(pos);
    const uint64_t fast = coded_components_ - (values_ - slow_before);
    walks_ += fast;
    values_ += fast;
    return true;
}

// The strip transform is built and applied in double; positions are rounded to floats once, at the end.
bool MeshStreamDecoder::read_transform(uint32_t anchor, Transform& xf) {
    uint32_t raw[4], t[3], s1, s2, has_scale;
    for (auto& x : raw)
        if (!bits_.bits(14, x))
            return false;
    for (auto& x : t)
        if (!bits_.bits(header_.qp, x))
            return false;
    if (!bits_.bit(s1) || !bits_.bit(s2) || !bits_.bit(has_scale))
        return false;
    double scale = 1.0;
    if (has_scale) {
        uint32_t w;
        float f;
        if (!bits_.bits(32, w))
            return false;
        std::memcpy(&f, &w, 4);
        scale = f;
    }
    auto unit = [](uint32_t v) {
        return static_cast<double>(v >= 8192 ? int32_t(v) - 16384 : int32_t(v)) / 8191.0;
    };
    const double a = unit(raw[0]), b = unit(raw[1]), c = unit(raw[2]), d = unit(raw[3]);
    auto third = [](double p, double q, bool negate) {
        const double r = 1.0 - p * p - q * q;
        const double z = r > 0.0 ? std::sqrt(r) : 0.0;
        return negate ? -z : z;
    };
    double r0[3] = {a, b, third(a, b, s1 != 0)};
    double r1[3] = {c, d, third(c, d, s2 != 0)};
    double r2[3] = {r0[1] * r1[2] - r0[2] * r1[1], r0[2] * r1[0] - r0[0] * r1[2],
                    r0[0] * r1[1] - r0[1] * r1[0]};
    for (int i = 0; i < 3; ++i) {
        xf.m[0][i] = r0[i] * scale;
        xf.m[1][i] = r1[i] * scale;
        xf.m[2][i] = r2[i] * scale;
    }
    // Translation: the anchor maps to itself plus the coded offset in units of the subset's position box.
    const double inv_p = inv_[static_cast<int>(ComponentGroup::position)];
    const double ax = position_place(anchor, 0), ay = position_place(anchor, 1),
                 az = position_place(anchor, 2);
    const double anchor_at[3] = {ax, ay, az};
    for (int i = 0; i < 3; ++i) {
        const int j = position_comp_[i];
        const double extent =
            j < 0 ? 0.0 : static_cast<double>(box_max_[j]) - static_cast<double>(box_min_[j]);
        const double shift = header_.qp ? static_cast<double>(SignExtend(t[i], header_.qp)) : 0.0;
        const double offset = shift * extent * 2.0 * inv_p;
        xf.t[i] = (anchor_at[i] + offset) - (ax * xf.m[0][i] + ay * xf.m[1][i] + az * xf.m[2][i]);
    }
    return true;
}

bool MeshStreamDecoder::finish(DecodedMeshPart& part, uint32_t& subset_counter,
                               std::vector<SubsetRecord>& records) {
    count_work();
    if (faces_ == 0) {
        if (report_.fault == GeometryFault::none)
            report_.fault = GeometryFault::no_faces;
        return false;
    }
    indices_.resize(faces_ * 3);
    attributes_.resize(faces_);
    // Subsets after the last one with a face take no number, and their records are not handed on.
    while (!decoded_subsets_.empty() && decoded_subsets_.back().face_count == 0)
        decoded_subsets_.pop_back();
    const size_t numbered = decoded_subsets_.size();
    if (layout_.normal && !has_table_[kNormal]) {
        // Normals were decoded for predictions only; the mesh gets computed ones.
        for (uint32_t v = 0; v < created_; ++v)
            for (unsigned j = 0; j < comp_count_; ++j)
                if (comps_[j].group == ComponentGroup::normal)
                    StoreFloat(vertex_at(v), comps_[j].offset * 4u, 0.0f);
    }
    part.fvf = header_.fvf;
    part.vertex_stride = stride_;
    part.vertex_count = created_;
    part.carries_normals = has_table_[kNormal] && layout_.normal != 0;
    vertices_.resize(size_t{created_} * stride_);
    part.vertices = std::move(vertices_);
    part.indices = std::move(indices_);
    part.attributes = std::move(attributes_);
    part.subsets = std::move(decoded_subsets_);
    records.insert(records.end(), subset_records_.begin(), subset_records_.begin() + numbered);
    subset_counter += static_cast<uint32_t>(numbered);
    return true;
}

} // namespace

bool DecodeMeshStream(uint32_t max_version, std::span<const uint8_t> stream, DecodedMeshPart* part,
                      uint32_t& subset_counter, std::vector<SubsetRecord>& records,
                      MeshStreamReport* report) {
    MeshStreamReport unused;
    MeshStreamReport& out_report = report ? *report : unused;
    out_report = MeshStreamReport{};
    if (!part || !stream.data())
        return false;
    FpEnvGuard fp;
    try {
        MeshStreamDecoder dec(stream, out_report);
        if (!dec.read_header(max_version) || !dec.read_tables())
            return false;
        if (!dec.first_pass()) {
            dec.count_work();
            return false;
        }
        dec.second_pass(subset_counter);
        DecodedMeshPart out;
        if (!dec.finish(out, subset_counter, records))
            return false;
        *part = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        out_report.fault = GeometryFault::out_of_memory;
        return false;
    }
}

bool DecodeMeshStream(uint32_t max_version, const uint8_t* bytes, size_t size, DecodedMeshPart* part,
                      uint32_t& subset_counter, std::vector<SubsetRecord>& records,
                      MeshStreamReport* report) {
    return DecodeMeshStream(max_version, std::span<const uint8_t>(bytes, bytes ? size : 0), part,
                            subset_counter, records, report);
}

} // namespace vi::geometry
