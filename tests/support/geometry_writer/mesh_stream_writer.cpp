/*
 * Encodes a mesh into a compressed stream and, alongside, works out what a decoder should rebuild
 * from it. Encoder works in two phases, because field widths and code tables depend on the whole
 * mesh: encode_subset records coded items in body while keeping the decoder's vertices and ring up
 * to date, then run sizes the fields, builds the tables, writes the bits and hands them to
 * BuildStream. Predictions start from decoded values, not source values, so the order of steps in
 * the first phase must mirror decoding exactly.
 */
#include "tests/support/geometry_writer/mesh_stream_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>

namespace vi::geomw {
namespace {

// Gives 0 for 0 and 3 for 5; callers that need a field of at least one bit clamp the result.
unsigned bit_length(uint64_t x) {
    unsigned n = 0;
    for (; x; x >>= 1)
        ++n;
    return n;
}

// The order matters: table_for splits values into shorter symbols only for kPos and the slots
// after it.
enum Slot { kReset, kStrip, kRing, kPos, kNorm, kBlend, kTex, kSlotCount };
// These values index table_of in plain_entry, so the two must change together.
enum Group { kGroupPosition, kGroupNormal, kGroupTexture, kGroupBlend };

// One coded item of the bit stream: raw bits, or a value for one of the tables.
struct Op {
    uint32_t value;
    // Width 0 on a raw item marks a strip reference; run puts in the real width once the largest
    // reference is known.
    uint8_t width; // raw width, or the value width handed to the table
    int8_t slot;   // -1 raw
};

// State of one encoding. It keeps references to the mesh and options, which must outlive it, and
// run moves the result out, so an Encoder serves for a single run.
struct Encoder {
    const MeshDesc& mesh;
    const StreamOptions& opt;
    // Seeded from the options, so the choice of copied vertices repeats from run to run.
    std::mt19937 rng;

    // Component description of the FVF, worked out here from the format rules.
    unsigned npos = 0, nnorm = 0, nblend = 0, ntex = 0, ncomp = 0;
    std::vector<unsigned> width;     // bits per component
    std::vector<int> group;          // Group of each component
    std::vector<unsigned> out_float; // float slot of each component in the output vertex
    unsigned stride_floats = 0;

    std::vector<std::vector<float>> decoded; // by decoder vertex number, per component
    // Also the next free vertex number. new_number adds the entry in decoded but leaves this count
    // to its caller.
    uint32_t created = 0;
    std::vector<uint32_t> ring;
    size_t ring_pos = 0;
    std::vector<uint32_t> slot_of = std::vector<uint32_t>(65536, 0xFFFFFFFFu); // last ring slot of a number
    std::vector<uint32_t> resets;
    // Predicted vertices since the last failed prediction. Absolute codes at a strip's start do
    // not touch it.
    uint32_t since_reset = 0;

    std::vector<Op> body;
    std::vector<std::pair<uint32_t, uint32_t>> subset_counts; // strips, entries
    EncodedStream out;
    // Starting at 1 keeps the field widths derived from these at one bit or more.
    uint32_t max_len = 1, max_strip_field = 1, max_entries = 1;

    Encoder(const MeshDesc& m, const StreamOptions& o) : mesh(m), opt(o), rng(o.seed) {}

    // The reciprocal is rounded to float on purpose of matching: every decoded value passes
    // through it, so keeping it in double would change the expected vertices in their low bits.
    static float inv_of(unsigned bits) {
        return static_cast<float>(1.0 / static_cast<double>((1ull << bits) - 1));
    }

    // Coded components by the stream's rules (position, normal, blend weights, texture sets), each placed
    // where Direct3D's vertex of the format holds that element.
    void layout() {
        const uint32_t fvf = opt.fvf;
        npos = ((fvf & 0x2) ? 3 : 0) + ((fvf & 0x4) ? 1 : 0);
        nblend = ((fvf & 0x6) == 0x6 ? 1 : 0) + ((fvf & 0x8) ? 1 : 0) + ((fvf & 0xA) == 0xA ? 1 : 0);
        nnorm = (fvf & 0x10) && opt.qn ? 3 : 0;
        unsigned sets = 0;
        // The lowest set bit decides: 0x100 to 0x800 mean 1, 2, 4 or 8 coded sets.
        for (unsigned bit = 0; bit < 4; ++bit)
            if (fvf & (0x100u << bit)) {
                sets = 1u << bit;
                break;
            }
        std::vector<unsigned> set_size;
        for (unsigned s = 0; s < sets; ++s) {
            const unsigned f = (fvf >> (16 + 2 * s)) & 3;
            // A set has one or two coded components even where the vertex holds three or four
            // floats for it; the extra floats stay zero in the output.
            set_size.push_back(f == 3 ? 1 : 2);
            ntex += set_size.back();
        }
        ncomp = npos + nnorm + nblend + ntex;

        // Direct3D's vertex: x, y, z (and the RHW or W float), the blend weights of XYZB1 to XYZB5 (a packed
        // last weight holds no float), normal, point size, diffuse, specular, then every texture set at its
        // own size.
        unsigned position_floats = 3, weights = 0;
        switch (fvf & 0x400E) {
        case 0x2:
            break;
        case 0x4:
        case 0x4002:
            position_floats = 4;
            break;
        case 0x6:
        case 0x8:
        case 0xA:
        case 0xC:
        case 0xE:
            // 0x6 gives one weight and 0xE gives five.
            weights = ((fvf & 0xE) - 4) / 2;
            break;
        default:
            throw std::invalid_argument("no Direct3D vertex for this position type");
        }
        // With a packed last weight one float fewer can take a coded value: 0xA has three weights,
        // and the two coded ones still fit.
        const unsigned float_weights = weights - ((fvf & 0x9000) && weights ? 1 : 0);
        if (npos > position_floats || nblend > float_weights)
            throw std::invalid_argument("position or blend weights do not fit the vertex");
        const unsigned block = position_floats + weights;
        // Running float offset through the output vertex. For fvf 0x112 the normal lands at 3, the
        // texture set at 6, and the stride is 8 floats.
        unsigned at = block;
        const unsigned normal_slot = at;
        if (fvf & 0x10)
            at += 3;
        at += ((fvf & 0x20) ? 1 : 0) + ((fvf & 0x40) ? 1 : 0) + ((fvf & 0x80) ? 1 : 0);
        std::vector<unsigned> set_at;
        const unsigned d3d_sets = (fvf >> 8) & 0xF;
        static const unsigned kSetFloats[4] = {2, 3, 4, 1};
        for (unsigned s = 0; s < d3d_sets; ++s) {
            set_at.push_back(at);
            at += kSetFloats[(fvf >> (16 + 2 * s)) & 3];
        }
        stride_floats = at;

        // width, group and out_float grow in step, one entry per component. Their order is the
        // order of components in the stream, and mesh vertices are indexed by it too.
        for (unsigned i = 0; i < npos; ++i) {
            width.push_back(opt.qp);
            group.push_back(kGroupPosition);
            out_float.push_back(i);
        }
        for (unsigned i = 0; i < nnorm; ++i) {
            width.push_back(opt.qn);
            group.push_back(kGroupNormal);
            out_float.push_back(normal_slot + i);
        }
        for (unsigned i = 0; i < nblend; ++i) {
            width.push_back(opt.qb);
            group.push_back(kGroupBlend);
            out_float.push_back(position_floats + i);
        }
        for (unsigned s = 0; s < sets; ++s)
            for (unsigned i = 0; i < set_size[s]; ++i) {
                width.push_back(opt.qt);
                group.push_back(kGroupTexture);
                out_float.push_back(set_at.at(s) + i);
            }
    }

    void raw(uint32_t v, unsigned w) { body.push_back({v, static_cast<uint8_t>(w), -1}); }
    void coded(int slot, uint32_t v, unsigned w) {
        body.push_back({v, static_cast<uint8_t>(w), static_cast<int8_t>(slot)});
    }
    void raw_f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        raw(v, 32);
    }

    // Advances first and then stores, so ring_pos names the latest entry and distance 0 means that
    // entry. Reused vertices are pushed again without counting as created.
    void push_ring(uint32_t number, bool counting) {
        ring_pos = (ring_pos + 1) % ring.size();
        ring[ring_pos] = number;
        slot_of[number] = static_cast<uint32_t>(ring_pos);
        if (counting)
            ++created;
    }

    uint32_t new_number() {
        // Numbers stop at 65534, which keeps them within the 16-bit indices and apart from the
        // 0xFFFF that fills an unused ring slot.
        if (created >= 65535)
            throw std::length_error("too many vertices for one stream");
        decoded.emplace_back(ncomp, 0.0f);
        return created;
    }

    // Absolute code of x against [lo, hi] at `bits`; returns the decoded float.
    static float absolute(float x, float lo, float hi, unsigned bits, uint32_t& u) {
        const double maxcode = static_cast<double>((1ull << bits) - 1);
        const double ext = static_cast<double>(hi) - lo;
        // A box without extent codes 0 and decodes to lo. Otherwise, with 8 bits, 0.5 in [0, 1]
        // becomes 127.5, rounds to 128 in the default mode and decodes to about 0.502.
        double q = ext > 0 ? std::nearbyint((static_cast<double>(x) - lo) / ext * maxcode) : 0.0;
        q = std::clamp(q, 0.0, maxcode);
        u = static_cast<uint32_t>(q);
        return static_cast<float>(static_cast<double>(lo) + ((static_cast<double>(u) * ext) * inv_of(bits)));
    }

    // Records one subset: its bounds, its words, then its strips entry by entry, collecting
    // triangles from the decoder's numbers on the way. Strip references and vertex reuse stay
    // within the subset, as strip_numbers and number_of start empty here. It also raises the
    // maxima from which run derives field widths, so every subset must pass through before any
    // bits are written.
    void encode_subset(uint32_t s, const SubsetDesc& sub) {
        // The subset's box over the vertices its plain strips name.
        std::vector<float> lo(ncomp, 0.0f), hi(ncomp, 0.0f);
        bool first = true;
        for (const auto& st : sub.strips)
            if (!st.instanced)
                for (uint32_t id : st.vertices) {
                    const auto& v = mesh.vertices.at(id);
                    for (unsigned c = 0; c < ncomp; ++c) {
                        lo[c] = first ? v[c] : std::min(lo[c], v[c]);
                        hi[c] = first ? v[c] : std::max(hi[c], v[c]);
                    }
                    first = false;
                }
        for (unsigned c = 0; c < ncomp; ++c) {
            // A subset without texture stores no bounds for those components, so a reader must
            // know about it before reaching the box.
            if (group[c] == kGroupTexture && sub.no_texture) {
                lo[c] = hi[c] = 0.0f;
                continue;
            }
            raw_f32(lo[c]);
            raw_f32(hi[c]);
        }
        if (opt.version >= 2)
            for (int w : sub.words)
                raw(w < 0 ? 0xFFFFu : static_cast<uint32_t>(w), 16);
        std::array<int32_t, 3> words{-1, -1, -1};
        if (opt.version >= 2)
            words = {sub.words[0], sub.words[1], sub.words[2]};
        out.words.push_back(words);

        std::map<uint32_t, uint32_t> number_of; // mesh vertex id -> decoder number
        std::vector<std::vector<uint32_t>> strip_numbers;
        uint32_t entries = 0;
        for (const StripDesc& st : sub.strips) {
            std::vector<uint32_t> nums;
            size_t count;
            if (st.instanced) {
                // strip_numbers holds only finished strips of this subset, so a strip can refer
                // neither to itself nor to a later one.
                if (st.ref >= strip_numbers.size())
                    throw std::invalid_argument("instanced strip names a later strip");
                if (npos < 3)
                    throw std::invalid_argument("instanced strips need an XYZ position");
                count = strip_numbers[st.ref].size();
                // Length 0 marks an instanced strip. A plain strip stores its entry count minus
                // two, which is at least 1, so the two cannot be confused.
                coded(kStrip, 0, 0);
                raw(st.ref, 0);
                max_strip_field = std::max(max_strip_field, st.ref);
            } else {
                if (st.vertices.size() < 3)
                    throw std::invalid_argument("strip needs three vertices");
                count = st.vertices.size();
                coded(kStrip, static_cast<uint32_t>(count - 2), 0);
                max_len = std::max<uint32_t>(max_len, static_cast<uint32_t>(count - 2));
            }
            double m[3][3] = {}, t[3] = {};
            if (st.instanced) {
                // Masking keeps the low 14 bits, so negative components are stored in two's
                // complement. 8191 stands for 1.0 in the matrix below.
                for (int i = 0; i < 4; ++i)
                    raw(static_cast<uint32_t>(st.rotation[i]) & 0x3FFF, 14);
                for (int i = 0; i < 3; ++i)
                    raw(static_cast<uint32_t>(st.translation[i]) & ((1ull << opt.qp) - 1), opt.qp);
                raw(st.s1, 1);
                raw(st.s2, 1);
                raw(st.has_scale, 1);
                if (st.has_scale)
                    raw_f32(st.scale);
                const double a = st.rotation[0] / 8191.0, b = st.rotation[1] / 8191.0;
                const double c = st.rotation[2] / 8191.0, d = st.rotation[3] / 8191.0;
                // Two components of each of the first two rows are stored. The third follows from
                // unit length, with s1 and s2 giving its sign, and a value pushed below zero by
                // rounding counts as 0. The last row is their cross product. Rotation 8191, 0, 0,
                // 8191 gives the identity.
                const double k0 = 1.0 - a * a - b * b, k1 = 1.0 - c * c - d * d;
                double row0[3] = {a, b, k0 > 0 ? std::sqrt(k0) : 0.0};
                double row1[3] = {c, d, k1 > 0 ? std::sqrt(k1) : 0.0};
                if (st.s1)
                    row0[2] = -row0[2];
                if (st.s2)
                    row1[2] = -row1[2];
                const double row2[3] = {row0[1] * row1[2] - row0[2] * row1[1],
                                        row0[2] * row1[0] - row0[0] * row1[2],
                                        row0[0] * row1[1] - row0[1] * row1[0]};
                const double sc = st.has_scale ? static_cast<double>(st.scale) : 1.0;
                for (int i = 0; i < 3; ++i) {
                    m[0][i] = row0[i] * sc;
                    m[1][i] = row1[i] * sc;
                    m[2][i] = row2[i] * sc;
                }
                // The transform turns about the referenced strip's first vertex: t is set so that
                // this vertex ends at its old place plus the shift. One translation unit is twice
                // a position step of this subset's box. The reference must not be used after
                // new_number, which may reallocate decoded.
                const auto& anchor = decoded[strip_numbers[st.ref][0]];
                for (int i = 0; i < 3; ++i) {
                    const double shift = static_cast<double>(st.translation[i]) *
                                         (static_cast<double>(hi[i]) - static_cast<double>(lo[i])) * 2.0 *
                                         static_cast<double>(inv_of(opt.qp));
                    const double moved = static_cast<double>(anchor[0]) * m[0][i] +
                                         static_cast<double>(anchor[1]) * m[1][i] +
                                         static_cast<double>(anchor[2]) * m[2][i];
                    t[i] = (static_cast<double>(anchor[i]) + shift) - moved;
                }
            }
            for (size_t k = 0; k < count; ++k) {
                uint32_t use;
                if (st.instanced) {
                    // Each instanced entry spends one 0 bit and makes a new vertex. It is not
                    // entered in number_of, so later plain strips cannot reuse it.
                    raw(0, 1);
                    const uint32_t n = new_number();
                    decoded[n] = decoded[strip_numbers[st.ref][k]];
                    // The position is saved first because the loop overwrites it in place. Other
                    // components are copied unchanged.
                    const double x = decoded[n][0], y = decoded[n][1], z = decoded[n][2];
                    for (int i = 0; i < 3; ++i)
                        decoded[n][i] = static_cast<float>(x * m[0][i] + y * m[1][i] + z * m[2][i] + t[i]);
                    push_ring(n, true);
                    use = n;
                } else {
                    use = plain_entry(st.vertices[k], k, nums, number_of, sub.no_texture, lo, hi);
                }
                nums.push_back(use);
                if (k >= 2) {
                    const uint32_t p = nums[k - 2], q = nums[k - 1], r = nums[k];
                    // Triangles that repeat a decoder number are dropped. Odd ones swap their
                    // first two corners to keep the winding: numbers 0, 1, 2, 3 give (0, 1, 2) and
                    // (2, 1, 3).
                    if (p != q && q != r && p != r) {
                        if (k % 2 == 0)
                            out.indices.insert(out.indices.end(), {uint16_t(p), uint16_t(q), uint16_t(r)});
                        else
                            out.indices.insert(out.indices.end(), {uint16_t(q), uint16_t(p), uint16_t(r)});
                        out.face_subsets.push_back(s);
                        // Ends up one past the last subset that has a triangle; run trims the
                        // words to it.
                        out.numbered = s + 1;
                    }
                }
            }
            entries += static_cast<uint32_t>(count);
            strip_numbers.push_back(std::move(nums));
        }
        subset_counts.push_back({static_cast<uint32_t>(sub.strips.size()), entries});
        max_strip_field = std::max<uint32_t>(max_strip_field, static_cast<uint32_t>(sub.strips.size()));
        max_entries = std::max(max_entries, entries);
    }

    // Codes one entry of a plain strip and returns its decoder number. A vertex already seen in
    // the subset becomes a reference, through the ring if possible and otherwise by a 16-bit
    // distance back. A new one is predicted from nums or coded absolutely against the box. Each
    // path updates decoded, the ring and created as a decoder would, since later entries build on
    // them.
    uint32_t plain_entry(uint32_t id, size_t k, const std::vector<uint32_t>& nums,
                         std::map<uint32_t, uint32_t>& number_of, bool no_texture,
                         const std::vector<float>& lo, const std::vector<float>& hi) {
        auto known = number_of.find(id);
        if (known != number_of.end()) {
            const uint32_t n = known->second;
            const bool copy = opt.copies && (rng() % 4 == 0);
            // ring.size() means not found. slot_of may be out of date once the ring has wrapped,
            // so the slot's content is checked as well.
            size_t slot = ring.size();
            if (opt.ring && slot_of[n] < ring.size() && ring[slot_of[n]] == n)
                slot = slot_of[n];
            raw(1, 1);
            if (slot < ring.size()) {
                raw(0, 1);
                // Steps back from the latest entry: with 8 slots, ring_pos 2 and slot 7, the
                // distance is 3. The ring has 2^(ring_bits - 1) slots, which leaves the top bit
                // free for the copy flag.
                const uint32_t dist = static_cast<uint32_t>((ring_pos + ring.size() - slot) % ring.size());
                coded(kRing, dist | (copy ? 1u << (opt.ring_bits - 1) : 0u), opt.ring_bits);
            } else {
                raw(1, 1);
                raw(copy, 1);
                // A copy is counted before the distance is taken: number 3 with 10 created
                // vertices gives 7, or 8 when copying.
                const uint32_t counter = created + (copy ? 1 : 0);
                raw((counter - n) & 0xFFFF, 16);
            }
            ++out.references;
            uint32_t use = n;
            // The copy gets its own number and the same decoded values, but the ring and number_of
            // go on naming the original.
            if (copy) {
                use = new_number();
                decoded[use] = decoded[n];
                ++created;
                ++out.copies;
            }
            push_ring(n, false);
            return use;
        }
        raw(0, 1);
        const uint32_t n = new_number();
        const auto& target = mesh.vertices.at(id);
        bool absolute_code = k == 0 || !opt.predict;
        std::vector<uint32_t> residual(ncomp, 0);
        if (!absolute_code) {
            // Prediction from the strip's last three entries, as the decoder forms it.
            const uint32_t p1 = nums[k - 1], p2 = k >= 2 ? nums[k - 2] : p1, p3 = k >= 3 ? nums[k - 3] : p2;
            for (unsigned c = 0; c < ncomp; ++c) {
                if (group[c] == kGroupTexture && no_texture)
                    continue;
                const double a = decoded[p1][c], b = decoded[p2][c], d = decoded[p3][c];
                // The casts to float are part of the result: moving or dropping one changes the
                // rounding and so the expected vertices.
                const float pred =
                    (k % 2) ? static_cast<float>(static_cast<double>(static_cast<float>(b - d)) + a)
                            : static_cast<float>(static_cast<double>(static_cast<float>(a - b)) + d);
                const float step =
                    static_cast<float>((static_cast<double>(hi[c]) - lo[c]) * inv_of(width[c]));
                double r =
                    step > 0 ? std::nearbyint((static_cast<double>(target[c]) - pred) / (2.0 * step)) : 0.0;
                const double limit = std::ldexp(1.0, static_cast<int>(width[c]) - 1);
                // The residual must fit in two's complement, -128 to 127 for 8 bits. The negated
                // test also rejects NaN. One misfit sends the whole vertex to absolute codes;
                // nothing has been recorded yet, and the values already put in decoded are
                // overwritten below.
                if (!(r >= -limit && r < limit)) {
                    absolute_code = true;
                    break;
                }
                const int64_t ri = static_cast<int64_t>(r);
                // Masking to the component's width turns -1 at 8 bits into 0xFF.
                residual[c] = static_cast<uint32_t>(ri) & static_cast<uint32_t>((1ull << width[c]) - 1);
                const float delta =
                    static_cast<float>(static_cast<double>(ri) * static_cast<double>(step) * 2.0);
                decoded[n][c] = static_cast<float>(static_cast<double>(delta) + static_cast<double>(pred));
            }
            if (absolute_code) {
                // Stores how many vertices were predicted before this failure. Five predictions, a
                // failure, three more and another failure give 5 and 3.
                resets.push_back(since_reset);
                since_reset = 0;
                ++out.resets;
            } else {
                ++since_reset;
                ++out.predicted;
                const int table_of[4] = {kPos, kNorm, kTex, kBlend};
                for (unsigned c = 0; c < ncomp; ++c)
                    if (!(group[c] == kGroupTexture && no_texture))
                        coded(table_of[group[c]], residual[c], width[c]);
            }
        }
        if (absolute_code) {
            ++out.absolute;
            for (unsigned c = 0; c < ncomp; ++c) {
                if (group[c] == kGroupTexture && no_texture) {
                    decoded[n][c] = 0.0f;
                    continue;
                }
                uint32_t u;
                decoded[n][c] = absolute(target[c], lo[c], hi[c], width[c], u);
                raw(u, width[c]);
            }
        } else {
            for (unsigned c = 0; c < ncomp; ++c)
                if (group[c] == kGroupTexture && no_texture)
                    decoded[n][c] = 0.0f;
        }
        // Runs only after decoded[n] is complete, and raises created so that n is taken.
        push_ring(n, true);
        number_of[id] = n;
        return n;
    }

    // Builds the table for one slot from every item recorded for it, so body must be finished
    // first.
    CodeTable table_for(int slot, unsigned d) const {
        std::map<uint32_t, uint64_t> counts;
        for (const Op& op : body)
            if (op.slot == slot)
                counts[op.value]++;
        if (!opt.huffman)
            return CodeTable::Raw(d);
        // Splitting rounds up: 13 bits in two parts give 7-bit symbols. Strip lengths and ring
        // distances stay whole.
        const unsigned e = slot >= kPos ? std::max(1u, (d + opt.symbol_split - 1) / opt.symbol_split) : d;
        // The escape takes a symbol no value needs, so that common values keep codes of their own.
        std::map<uint32_t, uint64_t> symbols;
        for (const auto& [value, count] : counts)
            for (unsigned done = 0; done < d; done += e)
                symbols[static_cast<uint32_t>((uint64_t{value} >> done) &
                                              ((1ull << std::min(e, d - done)) - 1))] += count;
        // The search runs from the middle of the symbol range to its all-ones end, 8 to 15 for 4
        // bits. If none is free, the last symbol becomes the escape and its own uses cost extra
        // raw bits.
        uint32_t escape = e >= 32 ? 0x80000000u : 1u << (e - 1);
        while (symbols.count(escape) && escape != (e >= 32 ? 0xFFFFFFFFu : (1u << e) - 1))
            ++escape;
        return CodeTable::FromValues(e, d, counts, escape);
    }

    EncodedStream run() {
        layout();
        // With ring_bits 4 the ring has 8 slots.
        ring.assign(size_t{1} << (opt.ring_bits - 1), 0xFFFF);
        for (uint32_t s = 0; s < mesh.subsets.size(); ++s)
            encode_subset(s, mesh.subsets[s]);

        const unsigned len_width = bit_length(max_len);
        // One width serves both the strip counts of subsets and the strip references, so the
        // maximum covers both.
        const unsigned strip_width = std::max(1u, bit_length(max_strip_field));
        const unsigned entry_width = std::max(1u, bit_length(max_entries));
        for (Op& op : body) {
            if (op.slot == kStrip)
                op.width = static_cast<uint8_t>(len_width);
            if (op.slot == -1 && op.width == 0)
                op.width = static_cast<uint8_t>(strip_width); // strip references
        }
        uint32_t max_reset = 0;
        for (uint32_t r : resets)
            max_reset = std::max(max_reset, r);
        const unsigned reset_width = std::max(1u, bit_length(max_reset));

        bool no_tex = opt.no_texture_bits;
        // One subset without texture is enough to give every subset a flag bit.
        for (const auto& sub : mesh.subsets)
            no_tex = no_tex || sub.no_texture;

        uint32_t flags = 0x4;
        std::vector<Bytes> blocks;
        std::map<int, CodeTable> tables;
        // Blocks are stored in the order of these calls, which is not the numeric order of the
        // flags. Each flag must go with its block, as the blocks themselves carry only a length.
        auto add = [&](int slot, uint32_t flag, unsigned d) {
            tables.emplace(slot, table_for(slot, d));
            blocks.push_back(tables.at(slot).block());
            flags |= flag;
        };
        if (!resets.empty()) {
            std::map<uint32_t, uint64_t> counts;
            for (uint32_t r : resets)
                counts[r]++;
            tables.emplace(kReset, opt.huffman ? CodeTable::FromValues(reset_width, reset_width, counts,
                                                                       (1u << reset_width) - 1)
                                               : CodeTable::Raw(reset_width));
            blocks.push_back(tables.at(kReset).block());
            flags |= 0x2;
        }
        add(kStrip, 0x4, len_width);
        // Without the ring or prediction, plain_entry records no items for those slots, so the
        // tables can be left out.
        if (opt.ring)
            add(kRing, 0x8, opt.ring_bits);
        if (opt.predict) {
            add(kPos, 0x10, opt.qp);
            if (nnorm)
                add(kNorm, 0x200, opt.qn);
            if (nblend)
                add(kBlend, 0x20, opt.qb);
            if (ntex)
                add(kTex, 0x40, opt.qt);
        }
        if (no_tex)
            flags |= 0x1;

        BitWriter bits;
        // All reset counts go ahead of the subset counts and the body, although they were gathered
        // while the body was recorded.
        for (uint32_t r : resets)
            tables.at(kReset).put_value(bits, r);
        for (size_t s = 0; s < subset_counts.size(); ++s) {
            bits.put(subset_counts[s].first, strip_width);
            bits.put(subset_counts[s].second, entry_width);
            if (no_tex)
                bits.bit(mesh.subsets[s].no_texture ? 1 : 0);
        }
        for (const Op& op : body) {
            if (op.slot < 0)
                bits.put(op.value, op.width);
            else
                tables.at(op.slot).put_value(bits, op.value);
        }

        StreamHeader h;
        h.version = opt.version;
        h.table_flags = flags;
        h.fvf = opt.fvf;
        h.k = max_len;
        h.reset_count = static_cast<uint32_t>(resets.size());
        h.subsets = static_cast<uint16_t>(mesh.subsets.size());
        h.vertex_capacity = static_cast<uint16_t>(created);
        h.reset_width = static_cast<uint8_t>(reset_width);
        h.strip_width = static_cast<uint8_t>(strip_width);
        h.entry_width = static_cast<uint8_t>(entry_width);
        // Matches the 16-bit back distance that plain_entry writes.
        h.back_width = 16;
        h.qp = static_cast<uint8_t>(opt.qp);
        h.qb = static_cast<uint8_t>(opt.qb);
        h.qt = static_cast<uint8_t>(opt.qt);
        h.ring_bits = static_cast<uint8_t>(opt.ring_bits);
        h.qn = static_cast<uint8_t>(opt.qn);
        out.bytes = BuildStream(h, blocks, bits);

        // Expected vertices in FVF order; slots without coded values stay zero, normals only when carried.
        out.carries_normals = opt.predict && nnorm > 0;
        out.stride = stride_floats * 4;
        out.vertex_count = created;
        out.vertices.assign(size_t{created} * out.stride, 0);
        for (uint32_t v = 0; v < created; ++v)
            for (unsigned c = 0; c < ncomp; ++c) {
                // Without prediction there is no normal table, so the normals stay zero in the
                // expected vertices even though their absolute codes are in the stream.
                if (group[c] == kGroupNormal && !out.carries_normals)
                    continue;
                std::memcpy(out.vertices.data() + size_t{v} * out.stride + out_float[c] * 4, &decoded[v][c],
                            4);
            }
        out.words.resize(out.numbered);
        return std::move(out);
    }
};

} // namespace

// Counts components through layout, which reads only the options, so an empty mesh will do. It
// throws for formats layout rejects.
unsigned CodedComponents(uint32_t fvf, unsigned qn) {
    MeshDesc none;
    StreamOptions o;
    o.fvf = fvf;
    o.qn = qn;
    Encoder e(none, o);
    e.layout();
    return e.ncomp;
}

EncodedStream EncodeMeshStream(const MeshDesc& mesh, const StreamOptions& options) {
    Encoder e(mesh, options);
    return e.run();
}

// Writes a 38-byte header (six words, two 16-bit fields, ten bytes), then each table behind its
// length, then the bits, with a zero byte at the end if pad is set. Header fields are taken as
// given and not compared with the tables or bits, so the caller must keep them consistent.
Bytes BuildStream(const StreamHeader& h, const std::vector<Bytes>& tables, const BitWriter& bits, bool pad) {
    ByteWriter w;
    w.u32(h.version);
    w.u32(h.table_flags);
    w.u32(h.fvf);
    w.u32(h.k);
    w.u32(h.reset_count);
    w.u32(0);
    w.u16(h.subsets);
    w.u16(h.vertex_capacity);
    for (uint8_t b :
         {h.reset_width, h.strip_width, h.entry_width, h.back_width, h.qp, h.qb, h.qt, h.ring_bits, h.qn})
        w.u8(b);
    w.u8(0);
    for (const Bytes& t : tables) {
        w.u32(static_cast<uint32_t>(t.size()));
        w.append(t);
    }
    w.append(bits.bytes());
    if (pad)
        w.u8(0);
    return w.take();
}

} // namespace vi::geomw
