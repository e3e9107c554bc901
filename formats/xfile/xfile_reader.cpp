/*
 * Reads a DirectX .x file held in memory and merges its meshes into one triangle list with a
 * material id per triangle. ReadXFile checks the 16-byte header, inflates a compressed body and
 * picks a text or binary lexer; ParseAndMerge runs the Parser over the tokens, then appends each
 * RawMesh through AppendMesh. Parsing finishes before merging starts, because material references
 * are resolved by name and may point to a Material later in the file. Failures travel up as a
 * plain false, with status and offset kept in the Parser. Some broken parts of a mesh are dropped
 * and counted instead of failing the file.
 */
#include "formats/xfile/xfile_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <span>
#include <string_view>

#include "formats/xfile/xfile_inflate.h"
#include "formats/xfile/xfile_lexer.h"

namespace vi::xfile {

namespace {

// Stands for "no normal assigned yet" and for "pair not found". Vertex and normal indices are
// checked to be below a 32-bit count before they are stored, so none of them can equal it.
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct MaterialSlot {
    XMaterial material;
    std::string reference; // the name of a top-level Material, when the slot refers to one
    // Kept apart from the name because a reference made of a GUID alone leaves the name empty and
    // must still be treated as a reference.
    bool is_reference = false;
};

// One Mesh object as the file gives it.
struct RawMesh {
    int32_t matrix = -1; // the placement of the mesh, -1 outside every frame
    uint32_t vertex_count = 0;
    std::vector<float> positions;       // three a vertex
    std::vector<uint32_t> face_start;   // first corner of each polygon, and the corner count at the end
    std::vector<uint32_t> corners;      // vertex index of each corner
    std::vector<float> normals;         // three a normal, empty without MeshNormals
    std::vector<uint32_t> normal_index; // normal of each corner
    std::vector<float> uvs;             // two a vertex, empty without MeshTextureCoords
    std::vector<std::pair<uint32_t, uint32_t>> colors; // (vertex, colour) entries of MeshVertexColors
    // Also set when the part held no usable entry; the vertices then come out white.
    bool has_colors = false;
    // One slot index per face; MaterialList fills this and materials together, so both are empty
    // or neither is stale.
    std::vector<uint32_t> face_materials;
    std::vector<MaterialSlot> materials; // empty without a material list

    // Needs the closing entry of face_start: {0, 4, 7} means two faces, of 4 and 3 corners. On an
    // empty vector the subtraction would wrap.
    uint32_t FaceCount() const { return uint32_t(face_start.size() - 1); }
    // Triangles of the polygons as fans.
    size_t TriangleCount() const {
        size_t n = 0;
        for (uint32_t f = 0; f < FaceCount(); ++f) {
            const uint32_t corners = face_start[f + 1] - face_start[f];
            // Has to agree with the fan loop in AppendMesh, since limits and reserved sizes come
            // from this count. Faces of 4, 2 and 5 corners give 2 + 0 + 3 = 5 triangles.
            n += corners >= 3 ? corners - 2 : 0;
        }
        return n;
    }
};

// Takes red, green, blue, alpha and packs them as 0xAARRGGBB: (1, 0.5, 0, 1) becomes 0xFFFF8000,
// the half being 127.5 + 0.5 = 128.
uint32_t PackColor(const float c[4]) {
    auto channel = [](float v) {
        // The negated test also catches a NaN, whose conversion to uint32_t would be undefined.
        if (!(v > 0.0f))
            return 0u;
        if (v >= 1.0f)
            return 255u;
        return uint32_t(v * 255.0f + 0.5f);
    };
    return (channel(c[3]) << 24) | (channel(c[0]) << 16) | (channel(c[1]) << 8) | channel(c[2]);
}

// a * b for row-vector matrices (a point times a, then b).
void Multiply(const float* a, const float* b, float* out) {
    // The product is built aside because out may be one of the inputs: Frame passes its world
    // matrix as both b and out.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] +
                           a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
    std::memcpy(out, r, sizeof(r));
}

// Template and keyword names compare as Direct3D's parser compares them, without regard to case.
bool Is(std::string_view word, std::string_view name) {
    if (word.size() != name.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        const char a = word[i] >= 'A' && word[i] <= 'Z' ? char(word[i] - 'A' + 'a') : word[i];
        const char b = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        if (a != b)
            return false;
    }
    return true;
}

using Matrix = std::array<float, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Recursive descent over the tokens of a lexer L. A method that handles an object starts after the
// object's type word and, on success, has consumed its closing brace; on failure it returns false,
// and status_ and offset_ say why and where. The lexer and the limits are held by reference, so
// both must outlive the parser.
template <class L> class Parser {
  public:
    Parser(L& lex, const XLimits& limits) : lex_(lex), limits_(limits) {}

    bool Run() {
        for (;;) {
            Token t = Next();
            switch (t.kind) {
            case Tok::kEnd:
                return true;
            case Tok::kTemplate:
                if (!SkipTemplate())
                    return false;
                break;
            case Tok::kWord:
                if (!TopObject(t.text))
                    return false;
                break;
            // A braced reference outside every object has nothing to attach to, so it is checked
            // for syntax and discarded.
            case Tok::kOpen:
                if (!Reference(nullptr))
                    return false;
                break;
            default:
                return Unexpected(t);
            }
        }
    }

    XStatus status() const { return status_; }
    size_t offset() const { return offset_; }
    uint32_t dropped() const { return dropped_; }
    const std::vector<Matrix>& matrices() const { return matrices_; }
    std::vector<RawMesh>& meshes() { return meshes_; }
    const std::map<std::string, XMaterial, std::less<>>& named() const { return named_; }

  private:
    Token Peek() {
        // Asks the lexer directly and leaves depth_ alone. A brace is counted when Next hands it
        // out, so a peeked one is not counted twice.
        if (!has_peek_) {
            peek_ = lex_.Next();
            has_peek_ = true;
        }
        return peek_;
    }
    Token Next() {
        Token t = has_peek_ ? peek_ : lex_.Next();
        has_peek_ = false;
        // Braces are counted here and nowhere else, which keeps depth_ equal to the number of open
        // ones. The limit also bounds the recursion of Frame, since a nested frame has to open a
        // brace first. A refused brace is turned into kError so that callers stop through
        // Unexpected.
        if (t.kind == Tok::kOpen && ++depth_ > limits_.max_depth) {
            Fail(XStatus::kTooLarge);
            t.kind = Tok::kError;
        } else if (t.kind == Tok::kClose) {
            if (depth_ == 0) {
                Fail(XStatus::kMalformed); // a brace that closes nothing
                t.kind = Tok::kError;
            } else {
                --depth_;
            }
        }
        return t;
    }
    bool Fail(XStatus status) {
        // The first failure wins: one raised later, while callers unwind, changes neither the
        // status nor the offset.
        if (status_ == XStatus::kOk) {
            status_ = status;
            offset_ = lex_.offset();
        }
        return false;
    }
    // A token where another was needed.
    bool Unexpected(const Token& t) {
        if (t.kind == Tok::kError) {
            // An error token, from the lexer or from the brace checks in Next, rules out going on,
            // and fatal_ tells Optional so. If the lexer reports no error of its own, the status
            // already recorded by Next stands.
            fatal_ = true;
            return Fail(lex_.status() != XStatus::kOk ? lex_.status() : status_);
        }
        return Fail(t.kind == Tok::kEnd ? XStatus::kTruncated : XStatus::kMalformed);
    }
    bool U32(uint32_t& v) {
        const Token t = Next();
        return L::ToUint(t, v) || Unexpected(t);
    }
    bool F32(float& v) {
        const Token t = Next();
        return L::ToFloat(t, v) || Unexpected(t);
    }
    // What is left of the current binary list (none for text, or while a token is peeked).
    size_t ListLeft() const {
        // A peeked token comes before the rest of the list, so bulk reads wait until it is taken.
        // A lexer without ListLeft yields 0, which sends callers down the path of one token at a
        // time.
        if constexpr (requires(const L& l) { l.ListLeft(); })
            return has_peek_ ? 0 : lex_.ListLeft();
        return 0;
    }
    size_t TakeReals(float* v, size_t n) {
        if constexpr (requires(L & l) { l.TakeReals(v, n); })
            return has_peek_ ? 0 : lex_.TakeReals(v, n);
        return 0;
    }
    size_t TakeInts(uint32_t* v, size_t n) {
        if constexpr (requires(L & l) { l.TakeInts(v, n); })
            return has_peek_ ? 0 : lex_.TakeInts(v, n);
        return 0;
    }
    void GiveBack(size_t k) {
        if constexpr (requires(L & l) { l.GiveBack(k); })
            lex_.GiveBack(k);
    }
    // Alternates between taking what a list offers in bulk and reading one number as a token,
    // until n are stored. The caller provides the room, which suits small fixed counts such as the
    // 16 of a matrix.
    bool Floats(float* v, size_t n) {
        for (size_t i = 0; i < n;) {
            i += TakeReals(v + i, n - i);
            if (i < n && !F32(v[i++]))
                return false;
        }
        return true;
    }
    // n numbers appended to out as they are read: the storage follows what the file holds, not the count
    // it states (a binary list's numbers are in the bytes, so the part of it that is needed is taken at
    // once).
    bool AppendFloats(std::vector<float>& out, size_t n) {
        for (size_t done = 0; done < n;) {
            // Growth is tied to the numbers at hand: if a million are wanted and the list holds
            // 30, the vector grows by 30.
            if (const size_t listed = std::min(n - done, ListLeft())) {
                const size_t at = out.size();
                out.resize(at + listed);
                done += TakeReals(out.data() + at, listed);
                continue;
            }
            float v = 0;
            if (!F32(v))
                return false;
            out.push_back(v);
            ++done;
            // The number just read may be the start of a list. Reserving for its remainder lets
            // the next round append it without another reallocation.
            if (const size_t listed = std::min(n - done, ListLeft()))
                out.reserve(out.size() + listed);
        }
        return true;
    }
    // n indices appended to out, each below bound; a wrong one fails where it stands in the file.
    bool AppendIndices(std::vector<uint32_t>& out, uint32_t n, uint32_t bound) {
        for (uint32_t done = 0; done < n;) {
            if (const size_t listed = std::min<size_t>(n - done, ListLeft())) {
                const size_t at = out.size();
                out.resize(at + listed);
                const size_t got = TakeInts(out.data() + at, listed);
                for (size_t j = 0; j < got; ++j)
                    if (out[at + j] >= bound) {
                        // Hands back the indices after the wrong one before Fail notes the offset:
                        // with 10 taken and the wrong one at j = 3, 6 go back. The vector is then
                        // cut to the valid indices before it.
                        GiveBack(got - j - 1);
                        out.resize(at + j);
                        return Fail(XStatus::kMalformed);
                    }
                // Fewer may arrive than were asked for, so the vector is cut to what came. If
                // nothing came, the code below reads a single token, so each round either advances
                // or fails.
                out.resize(at + got);
                done += uint32_t(got);
                if (got)
                    continue;
            }
            uint32_t index = 0;
            if (!U32(index))
                return false;
            if (index >= bound)
                return Fail(XStatus::kMalformed);
            out.push_back(index);
            ++done;
        }
        return true;
    }
    // A count of items of `numbers` numbers each, bounded by the bytes that remain.
    bool Count(uint32_t& n, size_t numbers) {
        if (!U32(n))
            return false;
        // Dividing rather than multiplying keeps the test free of overflow. With 120 bytes left, 3
        // numbers an item and a kNumberBytes of 4, up to 10 items pass. The kTruncated given here
        // is not a status that Optional recovers from.
        if (n > lex_.remaining() / (numbers * L::kNumberBytes))
            return Fail(XStatus::kTruncated);
        return true;
    }

    // After a data object's type: [name] '{' [GUID].
    bool Open(std::string* name) {
        Token t = Next();
        if (t.kind == Tok::kWord) {
            // An unnamed object leaves the string as it was, so a caller passes an empty one and
            // tests it afterwards.
            if (name)
                name->assign(t.text);
            t = Next();
        }
        if (t.kind == Tok::kGuid)
            t = Next();
        if (t.kind != Tok::kOpen)
            return Unexpected(t);
        // Peeked first, because anything but a GUID is already the object's first item and must be
        // left for the caller.
        if (Peek().kind == Tok::kGuid)
            Next();
        return true;
    }
    // Skips to the brace that closes the object whose contents are being read.
    bool SkipRest() {
        // The object's own brace has already been counted, so depth_ is at least 1 here. Started
        // at depth 3, the loop reads until depth 2, passing over nested objects on the way.
        const uint32_t outer = depth_ - 1;
        while (depth_ > outer) {
            const Token t = Next();
            if (t.kind == Tok::kEnd || t.kind == Tok::kError)
                return Unexpected(t);
        }
        return true;
    }
    bool SkipObject() { return Open(nullptr) && SkipRest(); }
    bool SkipTemplate() {
        const Token name = Next();
        if (name.kind != Tok::kWord)
            return Unexpected(name);
        const Token open = Next();
        return open.kind == Tok::kOpen ? SkipRest() : Unexpected(open);
    }
    // After '{': a reference, a name or a GUID or both, up to '}'.
    bool Reference(std::string* name) {
        for (;;) {
            const Token t = Next();
            if (t.kind == Tok::kClose)
                return true;
            if (t.kind == Tok::kWord) {
                // The first word becomes the name; further words are accepted and ignored.
                if (name && name->empty())
                    name->assign(t.text);
            } else if (t.kind != Tok::kGuid) {
                return Unexpected(t);
            }
        }
    }
    // The rest of an object: children by type through on_child, references through on_reference; data
    // beyond what the object's template reads is skipped.
    template <class Child, class Ref> bool Rest(Child on_child, Ref on_reference) {
        for (;;) {
            const Token t = Next();
            switch (t.kind) {
            case Tok::kClose:
                return true;
            case Tok::kWord:
                // A word that the lexer takes for a number is leftover data, not a child's type.
                // Passed to on_child, it would make the parser look for a brace that is not there.
                if (L::IsNumberWord(t.text))
                    break;
                // The callback has to consume the child through its closing brace, or that brace
                // would be taken for the end of this object.
                if (!on_child(t.text))
                    return false;
                break;
            case Tok::kOpen: {
                std::string name;
                if (!Reference(&name) || !on_reference(name))
                    return false;
                break;
            }
            case Tok::kInt:
            case Tok::kReal:
            case Tok::kString:
            case Tok::kGuid:
                break;
            default:
                return Unexpected(t);
            }
        }
    }
    bool RestSkipped() {
        return Rest([this](std::string_view) { return SkipObject(); },
                    [](const std::string&) { return true; });
    }

    bool TopObject(std::string_view type) {
        if (Is(type, "Frame"))
            return Frame(kIdentity);
        if (Is(type, "Mesh"))
            return Mesh(nullptr);
        if (Is(type, "Material")) {
            std::string name;
            XMaterial m;
            if (!Open(&name) || !MaterialBody(m))
                return false;
            // A repeated name replaces the earlier material. An unnamed one is parsed and
            // discarded, as no reference could reach it. These names compare with regard to case,
            // unlike the type words.
            if (!name.empty())
                named_[name] = m;
            return true;
        }
        return SkipObject();
    }

    // A frame's matrices apply to what follows them in the frame, each inside the ones before it and all
    // inside the parent's placement, as the merging loader accumulates them.
    bool Frame(const Matrix& parent) {
        if (!Open(nullptr))
            return false;
        // Each frame works on its own copy, so its matrices reach its later children but not its
        // siblings.
        Matrix world = parent;
        return Rest(
            [&](std::string_view type) {
                if (Is(type, "FrameTransformMatrix")) {
                    float m[16];
                    if (!Open(nullptr) || !Floats(m, 16) || !RestSkipped())
                        return false;
                    // The new matrix goes on the left, so points pass through it before the
                    // placement built so far. A move by (1, 0, 0) inside a parent that scales by 2
                    // takes the origin to (2, 0, 0).
                    Multiply(m, world.data(), world.data());
                    return true;
                }
                if (Is(type, "Frame"))
                    return Frame(world);
                if (Is(type, "Mesh"))
                    return Mesh(&world);
                return SkipObject();
            },
            [](const std::string&) { return true; });
    }

    bool Mesh(const Matrix* world) {
        if (!Open(nullptr))
            return false;
        RawMesh m;
        if (world) {
            // An index stays valid while matrices_ grows, where a pointer would not. The placement
            // is copied as it stands now, so a frame matrix that follows the mesh does not affect
            // it.
            m.matrix = int32_t(matrices_.size());
            matrices_.push_back(*world);
        }
        uint32_t nv = 0, nf = 0;
        if (!Count(nv, 3))
            return false;
        m.vertex_count = nv;
        if (!AppendFloats(m.positions, size_t(nv) * 3) || !Count(nf, 1))
            return false;
        for (uint32_t f = 0; f < nf; ++f) {
            m.face_start.push_back(uint32_t(m.corners.size()));
            uint32_t n = 0;
            if (!Count(n, 1))
                return false;
            // Bounds the corners while faces are still being read, before triangles are counted. A
            // face of n >= 3 corners makes n - 2 triangles, and n <= 3 * (n - 2), so a mesh of
            // such faces that fits the triangle limit passes here too.
            if (m.corners.size() + n > limits_.max_triangles * 3)
                return Fail(XStatus::kTooLarge);
            if (!AppendIndices(m.corners, n, nv))
                return false;
        }
        // Closes the last face. This has to come before the children are read, because Normals and
        // MaterialList call FaceCount, and Normals compares neighbouring entries.
        m.face_start.push_back(uint32_t(m.corners.size()));
        if (!Rest(
                [&](std::string_view type) {
                    if (Is(type, "MeshNormals"))
                        return Optional(m, &Parser::Normals);
                    if (Is(type, "MeshTextureCoords"))
                        return Optional(m, &Parser::TexCoords);
                    if (Is(type, "MeshVertexColors"))
                        return Optional(m, &Parser::Colors);
                    if (Is(type, "MeshMaterialList"))
                        return Optional(m, &Parser::MaterialList);
                    return SkipObject();
                },
                [](const std::string&) { return true; }))
            return false;
        meshes_.push_back(std::move(m));
        return true;
    }

    // A part of a mesh that the mesh can do without: when its data breaks the format (but the tokens
    // still make sense), it is left out and reading goes on after it.
    bool Optional(RawMesh& m, bool (Parser::*part)(RawMesh&)) {
        // Taken before the part opens its own brace. If the part fails two braces deep, depth_ is
        // outer + 2, and tokens are skipped until it is back at outer, just past the part.
        const uint32_t outer = depth_;
        if ((this->*part)(m))
            return true;
        // Truncation, exceeded limits and errors marked fatal are passed on. Recovery works
        // because the parts build into locals and store into m as their last step, so a failed one
        // leaves no half-filled arrays behind.
        if (status_ != XStatus::kMalformed || fatal_)
            return false;
        // Cleared so that a later failure can be recorded, as Fail keeps the first status it is
        // given.
        status_ = XStatus::kOk;
        ++dropped_;
        while (depth_ > outer) {
            const Token t = Next();
            if (t.kind == Tok::kEnd || t.kind == Tok::kError)
                return Unexpected(t);
        }
        return true;
    }

    bool Normals(RawMesh& m) {
        if (!Open(nullptr))
            return false;
        uint32_t nn = 0, nf = 0;
        if (!Count(nn, 3))
            return false;
        std::vector<float> normals;
        if (!AppendFloats(normals, size_t(nn) * 3) || !Count(nf, 1))
            return false;
        // AppendMesh looks up normal_index by corner position, so the normals must describe the
        // same polygons as the mesh, face by face. A mismatch is reported as malformed, which
        // makes Optional drop the normals and keep the mesh.
        if (nf != m.FaceCount())
            return Fail(XStatus::kMalformed);
        // Corners come in face order, so each index is appended at its corner's place.
        std::vector<uint32_t> index;
        for (uint32_t f = 0; f < nf; ++f) {
            uint32_t n = 0;
            if (!U32(n))
                return false;
            if (n != m.face_start[f + 1] - m.face_start[f])
                return Fail(XStatus::kMalformed);
            if (!AppendIndices(index, n, nn))
                return false;
        }
        if (!RestSkipped())
            return false;
        m.normals = std::move(normals);
        m.normal_index = std::move(index);
        return true;
    }

    bool TexCoords(RawMesh& m) {
        uint32_t n = 0;
        if (!Open(nullptr) || !Count(n, 2))
            return false;
        // Coordinates that do not match the vertices are read past and left out.
        const bool matches = n == m.vertex_count;
        std::vector<float> uvs;
        float skipped[2];
        for (uint32_t i = 0; i < n; ++i)
            if (matches ? !AppendFloats(uvs, 2) : !Floats(skipped, 2))
                return false;
        if (!RestSkipped())
            return false;
        // Counted here because returning true means that Optional will not count it.
        if (!matches) {
            ++dropped_;
            return true;
        }
        m.uvs = std::move(uvs);
        return true;
    }

    bool Colors(RawMesh& m) {
        uint32_t n = 0;
        if (!Open(nullptr) || !Count(n, 5))
            return false;
        // The entries as read; the per-vertex table is made once, when the mesh is merged.
        std::vector<std::pair<uint32_t, uint32_t>> colors;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t index = 0;
            float c[4];
            if (!U32(index) || !Floats(c, 4))
                return false;
            // Entries for vertices the mesh does not have are passed over and not counted as
            // dropped. AppendMesh relies on this bound when it writes its colour table.
            if (index < m.vertex_count)
                colors.emplace_back(index, PackColor(c));
        }
        if (!RestSkipped())
            return false;
        m.colors = std::move(colors);
        m.has_colors = true;
        return true;
    }

    bool MaterialList(RawMesh& m) {
        uint32_t nm = 0, ni = 0;
        if (!Open(nullptr) || !Count(nm, 1) || !Count(ni, 1))
            return false;
        std::vector<uint32_t> ids;
        uint32_t used = 0; // one past the highest material a face names
        for (uint32_t k = 0; k < ni; ++k) {
            uint32_t id = 0;
            if (!U32(id))
                return false;
            // With nm == 0 any index fails, so a list without materials gets past this loop only
            // when ni is 0 as well. fatal_ makes Optional pass the failure on instead of dropping
            // the list.
            if (id >= nm) {
                fatal_ = true; // faces that name no material: the file is refused
                return Fail(XStatus::kMalformed);
            }
            ids.push_back(id);
            used = std::max(used, id + 1);
        }
        std::vector<MaterialSlot> slots;
        if (!Rest(
                [&](std::string_view type) {
                    if (!Is(type, "Material"))
                        return SkipObject();
                    MaterialSlot slot;
                    if (!Open(nullptr) || !MaterialBody(slot.material))
                        return false;
                    slots.push_back(std::move(slot));
                    return true;
                },
                [&](const std::string& name) {
                    MaterialSlot slot;
                    slot.reference = name;
                    slot.is_reference = true;
                    slots.push_back(std::move(slot));
                    return true;
                }))
            return false;
        if (nm == 0)
            return true; // no materials: as without a list
        // Fewer records than materials: the rest get the default one. Slots past both the records and the
        // materials faces name would be faceless defaults, which nothing can tell apart; the count is the
        // file's to raise, so they are not made.
        const size_t kept = std::min<size_t>(nm, std::max<size_t>(slots.size(), ni ? used : 1));
        slots.resize(kept, MaterialSlot{DefaultXMaterial(), {}, false});
        const uint32_t faces = m.FaceCount();
        m.face_materials.resize(faces);
        // Faces past the end of the id list take its last id: ids {0, 2} on 4 faces give 0, 2, 2,
        // 2. Without ids, each face uses slot 0.
        for (uint32_t f = 0; f < faces; ++f)
            m.face_materials[f] = f < ni ? ids[f] : (ni ? ids[ni - 1] : 0);
        m.materials = std::move(slots);
        return true;
    }

    // After a Material's '{'.
    bool MaterialBody(XMaterial& m) {
        float face[4], power = 0, specular[3], emissive[3];
        if (!Floats(face, 4) || !F32(power) || !Floats(specular, 3) || !Floats(emissive, 3))
            return false;
        m = XMaterial{};
        std::memcpy(m.diffuse, face, sizeof(face));
        m.ambient[3] = 1.0f;
        m.power = power;
        std::memcpy(m.specular, specular, sizeof(specular));
        std::memcpy(m.emissive, emissive, sizeof(emissive));
        return Rest(
            [&](std::string_view type) {
                if (!Is(type, "TextureFilename"))
                    return SkipObject();
                if (!Open(nullptr))
                    return false;
                const Token t = Next();
                // Another kind of token is malformed here. Inside a mesh that drops the whole
                // material list; in a top-level Material it fails the file.
                if (t.kind != Tok::kString)
                    return Unexpected(t);
                m.texture.assign(t.text);
                return RestSkipped();
            },
            [](const std::string&) { return true; });
    }

    L& lex_;
    const XLimits& limits_;
    Token peek_;
    bool has_peek_ = false;
    uint32_t depth_ = 0;
    XStatus status_ = XStatus::kOk;
    bool fatal_ = false; // the lexer failed: nothing after it can be read
    // Set together with status_ by Fail. Optional does not clear it, but the next recorded failure
    // overwrites it.
    size_t offset_ = 0;
    uint32_t dropped_ = 0;
    std::vector<Matrix> matrices_; // placements of the meshes in frames
    std::vector<RawMesh> meshes_;
    std::map<std::string, XMaterial, std::less<>> named_;
};

bool IsIdentity(const float* m) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Compares bytes, so a matrix holding -0.0 does not count as the identity and takes the
    // general path.
    return std::memcmp(m, kIdentity, sizeof(kIdentity)) == 0;
}

// Where a mesh's vertices and normals go under a frame matrix: points by the matrix (with the
// perspective divide), normals by the inverse transpose of its upper 3x3, normalised.
struct Placement {
    float m[16];
    double n[9];
    // Lets Point and Normal copy the file's values bit for bit; normals then keep the length the
    // file gave them.
    bool identity;

    explicit Placement(const float* matrix) {
        std::memcpy(m, matrix, sizeof(m));
        identity = IsIdentity(m);
        // Worked in double because a product of three floats can leave the range of float but not
        // that of double. So det is non-finite only if the matrix itself holds an infinity or a
        // NaN.
        const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9],
                     i = m[10];
        // Cofactors: n[row * 3 + col] of the 3x3; its inverse transpose is the cofactor matrix / det.
        n[0] = e * i - f * h;
        n[1] = -(d * i - f * g);
        n[2] = d * h - e * g;
        n[3] = -(b * i - c * h);
        n[4] = a * i - c * g;
        n[5] = -(a * h - b * g);
        n[6] = b * f - c * e;
        n[7] = -(a * f - c * d);
        n[8] = a * e - b * d;
        const double det = a * n[0] + b * n[1] + c * n[2];
        // Normal rescales its result to unit length, so the division by det is left out and just
        // its sign matters. Without the flip, a mirroring matrix would turn normals the wrong way.
        // For a scale of x by 2 the diagonal cofactors are 1, 2, 2, and (1, 1, 0) becomes (1, 2,
        // 0) before rescaling.
        if (det < 0)
            for (double& v : n)
                v = -v;
        // There is no inverse when det is 0, as for a matrix that flattens z, so normals then go
        // through the matrix's own 3x3.
        if (det == 0 || !std::isfinite(det))
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col)
                    n[r * 3 + col] = m[r * 4 + col];
    }
    void Point(const float* p, float* out) const {
        if (identity) {
            std::memcpy(out, p, 12);
            return;
        }
        float r[4];
        for (int j = 0; j < 4; ++j)
            r[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
        // With a w of 0 there is nothing to divide by, and the coordinates are used undivided.
        const float w = r[3] != 0.0f ? 1.0f / r[3] : 1.0f;
        out[0] = r[0] * w;
        out[1] = r[1] * w;
        out[2] = r[2] * w;
    }
    void Normal(const float* v, float* out) const {
        if (identity) {
            std::memcpy(out, v, 12);
            return;
        }
        double r[3];
        for (int j = 0; j < 3; ++j)
            r[j] = v[0] * n[j] + v[1] * n[3 + j] + v[2] * n[6 + j];
        const double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // A zero-length result stays a zero vector instead of turning into NaN.
        const double s = len > 0 ? 1.0 / len : 0.0;
        for (int j = 0; j < 3; ++j)
            out[j] = float(r[j] * s);
    }
};

// The (vertex, normal) pairs beyond each vertex's first normal, as an open-addressing table.
class SplitTable {
  public:
    uint32_t Find(uint32_t vertex, uint32_t normal) const {
        if (slots_.empty())
            return kNone;
        const uint64_t key = Key(vertex, normal);
        // The slot count is a power of two, so the mask wraps the index. The search ends because
        // Insert keeps at least half of the slots empty.
        for (size_t i = Hash(key) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == kEmpty)
                return kNone;
            if (slots_[i].key == key)
                return slots_[i].value;
        }
    }
    // The pair must not be in the table yet, since Place does not look for an equal key;
    // AppendMesh calls Find first.
    void Insert(uint32_t vertex, uint32_t normal, uint32_t value) {
        // The first insert finds no slots and allocates 64. From then on the table doubles before
        // it would be more than half full, so the 33rd entry takes it to 128.
        if ((used_ + 1) * 2 > slots_.size())
            Grow();
        Place(Key(vertex, normal), value);
        ++used_;
    }

  private:
    // No real key has this value: it would need both indices to be 0xFFFFFFFF, and each is below a
    // 32-bit count.
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    struct Slot {
        uint64_t key;
        uint32_t value;
    };
    static uint64_t Key(uint32_t v, uint32_t n) { return (uint64_t(v) << 32) | n; }
    static size_t Hash(uint64_t k) {
        k *= 0x9E3779B97F4A7C15ull;
        // Folds high bits of the product into the low ones, which are the bits the mask keeps.
        return size_t(k ^ (k >> 31));
    }
    void Place(uint64_t key, uint32_t value) {
        size_t i = Hash(key) & (slots_.size() - 1);
        while (slots_[i].key != kEmpty)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = {key, value};
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{kEmpty, 0});
        // An entry's slot depends on the table size, so entries are placed afresh rather than
        // copied across.
        for (const Slot& s : old)
            if (s.key != kEmpty)
                Place(s.key, s.value);
    }
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// Appends the mesh; its material ids count from first_material of the merged materials.
XStatus AppendMesh(const RawMesh& m, const Placement& place, uint32_t first_material, const XLimits& limits,
                   XMesh& out) {
    const uint32_t nv = m.vertex_count;
    // Tests the indices, not the normals: a mesh without corners has no index and counts as having
    // no normals.
    const bool normals = !m.normal_index.empty();
    // Each corner's output vertex: the vertex itself with its first normal, or a copy for a further one.
    std::vector<uint32_t> corner_vertex(m.corners.size());
    std::vector<uint32_t> first_normal(normals ? nv : 0, kNone);
    std::vector<uint32_t> copy_source, copy_normal;
    SplitTable table;
    for (size_t c = 0; c < m.corners.size(); ++c) {
        const uint32_t v = m.corners[c];
        if (!normals) {
            corner_vertex[c] = v;
            continue;
        }
        const uint32_t n = m.normal_index[c];
        // The first normal met claims the vertex itself. In a mesh of 8 vertices, corners that use
        // vertex 5 with normals 2, 7, 2, 7 map to 5, 8, 5, 8: the second makes copy 8 and the
        // fourth finds it in the table.
        if (first_normal[v] == kNone)
            first_normal[v] = n;
        if (first_normal[v] == n) {
            corner_vertex[c] = v;
            continue;
        }
        uint32_t copy = table.Find(v, n);
        if (copy == kNone) {
            copy = nv + uint32_t(copy_source.size());
            copy_source.push_back(v);
            copy_normal.push_back(n);
            table.Insert(v, n, copy);
        }
        corner_vertex[c] = copy;
    }
    const size_t base = out.vertices.size();
    const size_t added = size_t(nv) + copy_source.size();
    const size_t triangles = m.TriangleCount();
    // Checked before out is changed. Copies made for extra normals count towards the vertex limit,
    // so the total is known only after the corner pass.
    if (base + added > limits.max_vertices || out.attributes.size() + triangles > limits.max_triangles)
        return XStatus::kTooLarge;

    std::vector<uint32_t> colors;
    if (m.has_colors) {
        // Vertices without an entry stay opaque white, and of several entries for one vertex the
        // last holds.
        colors.assign(nv, 0xFFFFFFFFu);
        for (const auto& [vertex, colour] : m.colors)
            colors[vertex] = colour;
    }
    out.vertices.resize(base + added);
    // A copy differs from its source vertex in the normal alone; position, texture coordinates and
    // colour are taken from v.
    auto fill = [&](XVertex& x, uint32_t v, uint32_t normal) {
        place.Point(&m.positions[size_t(v) * 3], x.position);
        if (normal != kNone)
            place.Normal(&m.normals[size_t(normal) * 3], x.normal);
        else
            x.normal[0] = x.normal[1] = x.normal[2] = 0.0f;
        if (!m.uvs.empty()) {
            x.uv[0] = m.uvs[size_t(v) * 2];
            x.uv[1] = m.uvs[size_t(v) * 2 + 1];
        } else {
            x.uv[0] = x.uv[1] = 0.0f;
        }
        x.color = colors.empty() ? 0xFFFFFFFFu : colors[v];
    };
    // The order is the one corner_vertex assumes: originals at base + v, then copies at base + nv
    // + i. A vertex that no corner uses still has kNone as its first normal and gets a zero
    // normal.
    for (uint32_t v = 0; v < nv; ++v)
        fill(out.vertices[base + v], v, normals ? first_normal[v] : kNone);
    for (size_t i = 0; i < copy_source.size(); ++i)
        fill(out.vertices[base + nv + i], copy_source[i], copy_normal[i]);

    for (uint32_t f = 0; f < m.FaceCount(); ++f) {
        const uint32_t s = m.face_start[f], n = m.face_start[f + 1] - s;
        const uint32_t material = first_material + (m.face_materials.empty() ? 0 : m.face_materials[f]);
        // Fans out from the first corner: a quad 0 1 2 3 gives (0, 1, 2) and (0, 2, 3). Comparing
        // k + 1 with n, not k with n - 1, keeps a face of 0 corners from wrapping the unsigned
        // value.
        for (uint32_t k = 1; k + 1 < n; ++k) {
            out.indices.push_back(uint32_t(base + corner_vertex[s]));
            out.indices.push_back(uint32_t(base + corner_vertex[s + k]));
            out.indices.push_back(uint32_t(base + corner_vertex[s + k + 1]));
            out.attributes.push_back(material);
        }
    }
    // The flags gather over the merged meshes, so a set flag can cover vertices that hold just the
    // zero or white filler of a mesh without that part.
    out.has_normals |= normals;
    out.has_texcoords |= !m.uvs.empty();
    out.has_colors |= m.has_colors;
    return XStatus::kOk;
}

template <class L> XStatus ParseAndMerge(L& lex, const XLimits& limits, XMesh& out, XReadInfo& info) {
    Parser<L> parser(lex, limits);
    const bool parsed = parser.Run();
    info.offset = parsed ? lex.offset() : parser.offset();
    info.dropped_parts = parser.dropped();
    if (!parsed)
        return parser.status();
    // The merged arrays are sized once: a reserve per mesh would copy them again for every mesh.
    size_t triangles = 0;
    for (const RawMesh& m : parser.meshes())
        triangles += m.TriangleCount();
    // The sum over the meshes is checked before the reserves below, so their size stays within the
    // limit.
    if (triangles > limits.max_triangles)
        return XStatus::kTooLarge;
    out.indices.reserve(triangles * 3);
    out.attributes.reserve(triangles);
    // Meshes without a material list share one default material, made where the first of them needs it.
    int64_t default_material = -1;
    for (const RawMesh& m : parser.meshes()) {
        uint32_t first_material = uint32_t(out.materials.size());
        if (m.materials.empty()) {
            // With meshes of 2, 0, 1 and 0 materials, the merged list is two own, the default at
            // 2, then one own at 3; the second and fourth mesh both use id 2.
            if (default_material < 0) {
                default_material = int64_t(out.materials.size());
                out.materials.push_back(DefaultXMaterial());
            }
            first_material = uint32_t(default_material);
        }
        for (const MaterialSlot& slot : m.materials) {
            if (!slot.is_reference) {
                out.materials.push_back(slot.material);
                continue;
            }
            // A reference without a name arrives as an empty string, which the map does not hold,
            // so it too gets the default material and counts as dropped.
            auto found = parser.named().find(slot.reference);
            out.materials.push_back(found != parser.named().end() ? found->second : DefaultXMaterial());
            if (found == parser.named().end())
                ++info.dropped_parts;
        }
        const Placement place(m.matrix >= 0 ? parser.matrices()[size_t(m.matrix)].data() : kIdentity.data());
        const XStatus status = AppendMesh(m, place, first_material, limits, out);
        if (status != XStatus::kOk)
            return status;
    }
    // One attribute is stored per triangle, so meshes whose faces all have fewer than 3 corners
    // are reported as no mesh.
    return out.attributes.empty() ? XStatus::kNoMesh : XStatus::kOk;
}

} // namespace

const char* XStatusText(XStatus status) {
    switch (status) {
    case XStatus::kOk:
        return "ok";
    case XStatus::kNotXFile:
        return "not an x file";
    case XStatus::kUnsupported:
        return "unsupported encoding";
    case XStatus::kTruncated:
        return "truncated";
    case XStatus::kMalformed:
        return "malformed";
    case XStatus::kTooLarge:
        return "too large";
    case XStatus::kNoMesh:
        return "no mesh";
    }
    return "?";
}

XMaterial DefaultXMaterial() {
    XMaterial m;
    m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = 0.5f;
    m.specular[0] = m.specular[1] = m.specular[2] = 0.5f;
    m.specular[3] = m.emissive[3] = 0.0f;
    m.is_default = true;
    return m;
}

XStatus ReadXFile(const uint8_t* bytes, size_t size, XMesh& out, const XLimits& limits, XReadInfo* info) {
    out = XMesh{};
    XReadInfo local;
    // Gives the code below one place to write to, whether or not the caller passed an info.
    XReadInfo& i = info ? *info : local;
    i = XReadInfo{};
    auto finish = [&](XStatus status) {
        i.status = status;
        // Merging may have appended several meshes before a limit stopped it; the caller gets an
        // empty mesh, not a partial one.
        if (status != XStatus::kOk)
            out = XMesh{};
        return status;
    };
    // The size test covers the whole header, so the reads at 8 and 12 below stay inside the
    // buffer.
    if (!bytes || size < 16 || std::memcmp(bytes, "xof ", 4) != 0)
        return finish(XStatus::kNotXFile);
    const std::string_view format(reinterpret_cast<const char*>(bytes) + 8, 4);
    const std::string_view floats(reinterpret_cast<const char*>(bytes) + 12, 4);
    const bool text = format == "txt " || format == "tzip";
    const bool compressed = format == "tzip" || format == "bzip";
    // The float width is checked for text as well, although the binary lexer alone is told which
    // one it is.
    if ((!text && format != "bin " && format != "bzip") || (floats != "0032" && floats != "0064"))
        return finish(XStatus::kUnsupported);
    std::span<const uint8_t> body = std::span<const uint8_t>(bytes, size).subspan(16);
    // Declared outside the branch because body becomes a view into it, which the lexer reads until
    // the end of the call.
    std::vector<uint8_t> inflated;
    if (compressed) {
        size_t at = 0;
        const XStatus s = InflateXBlocks(body.data(), body.size(), limits.max_inflated, inflated, &at);
        if (s != XStatus::kOk) {
            // The header was cut off before inflating, so its 16 bytes are added back to give a
            // position in the file.
            i.offset = 16 + at;
            return finish(s);
        }
        body = inflated;
    }
    try {
        if (text) {
            TextLexer lex(body);
            return finish(ParseAndMerge(lex, limits, out, i));
        }
        BinaryLexer lex(body, floats == "0064");
        return finish(ParseAndMerge(lex, limits, out, i));
    } catch (const std::bad_alloc&) {
        // Running out of memory while parsing or merging is reported like an exceeded limit, and
        // finish clears whatever had been built.
        return finish(XStatus::kTooLarge);
    }
}

} // namespace vi::xfile
