// Merging change materials into subset and object materials.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/context/all_globals.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/model/material_merge.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/object/object.h"
#include "tests/engine/scene/scene_env.h"

using namespace ZTX;
using namespace scene_wine;

namespace {

// A texture without image or name: materials share it on cloning.
Texture_* FakeTexture() {
    // The caller owns the one reference it starts with, so a count of 1 at the end of a test means
    // that nobody else still holds the texture.
    return new Texture_(nullptr, nullptr, nullptr, 96.0f, 96.0f);
}

// Carries no merge rules: used as a change, such a material replaces the target instead of being
// merged into it.
Material_* Color(float r, float g, float b, float a) {
    return new Material_(r, g, b, a, false);
}

using Rules = std::vector<std::pair<int, int32_t>>;

// A change material whose rules leave every group alone (mode 1) except the ones given.
Material_* Change(const Rules& rules, float r = 0.2f, float g = 0.3f, float b = 0.4f, float a = 0.5f) {
    Material_* c = Color(r, g, b, a);
    c->mergeRules = new int32_t[kMergeRuleCount];
    for (int i = 0; i < kMergeRuleCount; ++i)
        c->mergeRules[i] = 1;
    // Runs after the fill with 1, so a listed rule wins; for a group listed twice the later mode
    // counts.
    for (const auto& rule : rules)
        c->mergeRules[rule.first] = rule.second;
    // Announces the rule array, which sets this material apart from one made by Color alone.
    c->flags |= kMatFlagMergeRules;
    return c;
}

// Gives the slot a reference of its own. What the slot held before is not released, so it has to
// be empty.
void SetTexture(Texture_** slot, Texture_* texture) {
    if (texture)
        texture->AddRef();
    *slot = texture;
}

// Which texture a slot ends with: the target's own, the change's, or none.
enum Tex : char { kNone = '0', kOwn = 'T', kTheirs = 'C' };

// One row of the texture test. The three strings are read by position, so "110" is a material with
// base and bump but no reflection, and "TC0" means it kept its base, took the change's bump and
// has no reflection.
struct TextureCase {
    const char* name;
    std::string target; // base, bump, reflection present: "101"
    std::string change;
    Rules rules;
    std::string expect; // base, bump, reflection: '0', 'T' or 'C'
};

} // namespace

// The rows spell out the modes of a texture rule: 0 takes the change's slot even when that is
// empty, 1 leaves the target's, 2 fills an empty slot only, 3 replaces a filled one only, 4 lets a
// bump in when the target has a base texture, and 5 ties bump and reflection to each other's
// decision.
TEST(MaterialMerge, TextureRules) {
    const TextureCase cases[] = {
        {"base 0 takes the change's", "100", "100", {{kMergeBaseTexture, 0}}, "C00"},
        {"base 0 takes the change's none", "100", "000", {{kMergeBaseTexture, 0}}, "000"},
        {"base 2 keeps an existing one", "100", "100", {{kMergeBaseTexture, 2}}, "T00"},
        {"base 2 fills a missing one", "000", "100", {{kMergeBaseTexture, 2}}, "C00"},
        {"base 3 needs one on the target", "000", "100", {{kMergeBaseTexture, 3}}, "000"},
        {"base 3 replaces an existing one", "100", "100", {{kMergeBaseTexture, 3}}, "C00"},
        {"bump 5 follows reflection 0 (change has one)",
         "011",
         "011",
         {{kMergeBumpTexture, 5}, {kMergeReflectionTexture, 0}},
         "0CC"},
        {"bump 5 follows reflection 0 (change has none)",
         "011",
         "010",
         {{kMergeBumpTexture, 5}, {kMergeReflectionTexture, 0}},
         "0T0"},
        {"both 5 replace both with none",
         "011",
         "000",
         {{kMergeBumpTexture, 5}, {kMergeReflectionTexture, 5}},
         "000"},
        {"both 5 replace both", "011", "011", {{kMergeBumpTexture, 5}, {kMergeReflectionTexture, 5}}, "0CC"},
        {"reflection 5 follows bump 2",
         "000",
         "011",
         {{kMergeBumpTexture, 2}, {kMergeReflectionTexture, 5}},
         "0CC"},
        {"reflection 5 follows a refused bump 3",
         "000",
         "011",
         {{kMergeBumpTexture, 3}, {kMergeReflectionTexture, 5}},
         "000"},
        {"bump 4 with a base texture", "110", "010", {{kMergeBumpTexture, 4}}, "TC0"},
        {"bump 4 without a base texture", "010", "010", {{kMergeBumpTexture, 4}}, "0T0"},
        {"reflection 2 fills a missing one", "100", "001", {{kMergeReflectionTexture, 2}}, "T0C"},
        {"mode 1 leaves everything",
         "111",
         "111",
         {{kMergeBaseTexture, 1}, {kMergeBumpTexture, 1}, {kMergeReflectionTexture, 1}},
         "TTT"},
    };
    for (const TextureCase& k : cases) {
        SCOPED_TRACE(k.name);
        // All six textures exist even where a row leaves slots empty. Being separate objects, they
        // show by their address which side a slot ended with.
        Texture_* own[3] = {FakeTexture(), FakeTexture(), FakeTexture()};
        Texture_* theirs[3] = {FakeTexture(), FakeTexture(), FakeTexture()};
        Material_* t = Color(1, 1, 1, 1);
        Material_* c = Change(k.rules);
        // Arrays of slot addresses let the characters of a row's strings index the three textures
        // in the order base, bump, reflection.
        Texture_** tSlots[3] = {&t->baseTexture, &t->bumpTexture, &t->reflectionTexture};
        Texture_** cSlots[3] = {&c->baseTexture, &c->bumpTexture, &c->reflectionTexture};
        for (int i = 0; i < 3; ++i) {
            SetTexture(tSlots[i], k.target[i] == '1' ? own[i] : nullptr);
            SetTexture(cSlots[i], k.change[i] == '1' ? theirs[i] : nullptr);
        }
        Material_* slot = t;
        MergeMaterial(&slot, c);
        // The merge takes the address of the pointer because it may put another material there.
        // With rules on the change it edits the target in place, so the pointer must be the same.
        ASSERT_EQ(slot, t);
        for (int i = 0; i < 3; ++i) {
            // Any character other than 'T' and 'C' stands for an empty slot.
            Texture_* want = k.expect[i] == kOwn ? own[i] : k.expect[i] == kTheirs ? theirs[i] : nullptr;
            EXPECT_EQ(*tSlots[i], want) << "slot " << i;
        }
        // A merge by rules copies from the change and keeps no reference to the change itself.
        EXPECT_EQ(c->RefCount(), 1);
        t->Release();
        c->Release();
        // Every reference taken by the merge went back with the materials.
        for (int i = 0; i < 3; ++i) {
            // The 1 is the reference from FakeTexture. A higher count would mean that a texture
            // replaced in a slot was not released.
            EXPECT_EQ(own[i]->RefCount(), 1) << "own " << i;
            EXPECT_EQ(theirs[i]->RefCount(), 1) << "theirs " << i;
            own[i]->Release();
            theirs[i]->Release();
        }
    }
}

// A row describes the target by its base texture, flags and blue emissive, and the change by its
// rules and flags. The other values are fixed in the loop: the target is 0.9 throughout, the
// change has its own ambient, emissive, power, reflectivity and strengths, so a check can tell
// from a number which side it came from.
TEST(MaterialMerge, ColourAndFlagRules) {
    struct Case {
        const char* name;
        Rules rules;
        bool targetBase;
        uint32_t targetFlags, changeFlags;
        float targetEmissive;
        // A plain function pointer, so a row's lambda cannot capture anything and judges by the
        // merged target alone.
        void (*check)(const Material_& t);
    };
    const Case cases[] = {
        {"ambient, own diffuse and power taken",
         {{kMergeAmbient, 0}, {kMergeOwnDiffuseRgb, 0}, {kMergePower, 0}},
         false,
         0,
         0,
         0.0f,
         [](const Material_& t) {
             EXPECT_FLOAT_EQ(t.colors.Ambient.g, 0.7f);
             // 0.2 is the default red of Change, against 0.9 on the target.
             EXPECT_FLOAT_EQ(t.ownDiffuse.r, 0.2f);
             EXPECT_FLOAT_EQ(t.ownDiffuse.a, 0.9f); // alpha has its own word
             // The effective diffuse follows the own diffuse as long as there is no base texture.
             EXPECT_FLOAT_EQ(t.colors.Diffuse.r, 0.2f);
             EXPECT_FLOAT_EQ(t.colors.Power, 33.0f);
         }},
        {"own alpha only",
         {{kMergeOwnDiffuseAlpha, 0}},
         false,
         0,
         0,
         0.0f,
         [](const Material_& t) {
             // The colour words are at mode 1, so red stays at the target's 0.9 while alpha takes
             // the 0.5 that Change uses by default.
             EXPECT_FLOAT_EQ(t.ownDiffuse.r, 0.9f);
             EXPECT_FLOAT_EQ(t.colors.Diffuse.a, 0.5f);
         }},
        {"emissive 2 on a dark target",
         {{kMergeEmissive, 2}},
         false,
         0,
         0,
         0.0f,
         [](const Material_& t) { EXPECT_FLOAT_EQ(t.colors.Emissive.b, 0.6f); }},
        {"emissive 2 on a glowing target",
         {{kMergeEmissive, 2}},
         false,
         0,
         0,
         0.1f,
         [](const Material_& t) { EXPECT_FLOAT_EQ(t.colors.Emissive.b, 0.1f); }},
        {"emissive 3 on a glowing target",
         {{kMergeEmissive, 3}},
         false,
         0,
         0,
         0.1f,
         [](const Material_& t) { EXPECT_FLOAT_EQ(t.colors.Emissive.b, 0.6f); }},
        {"textured target turns white with its own alpha",
         {},
         true,
         0,
         0,
         0.0f,
         [](const Material_& t) {
             // The effective colour is worked out anew from the own diffuse in a merge, even when
             // no rule applies. With a base texture and no kMatFlagKeepColor, red becomes 1 and
             // alpha stays 0.9; the next row sets the flag and red stays 0.9 too.
             EXPECT_FLOAT_EQ(t.colors.Diffuse.r, 1.0f);
             EXPECT_FLOAT_EQ(t.colors.Diffuse.a, 0.9f);
         }},
        {"textured target keeping its colour",
         {},
         true,
         kMatFlagKeepColor,
         0,
         0.0f,
         [](const Material_& t) { EXPECT_FLOAT_EQ(t.colors.Diffuse.r, 0.9f); }},
        {"keep colour 2 needs a base texture",
         {{kMergeKeepColor, 2}},
         false,
         0,
         kMatFlagKeepColor,
         0.0f,
         [](const Material_& t) { EXPECT_EQ(t.flags & kMatFlagKeepColor, 0u); }},
        {"keep colour 2 with a base texture",
         {{kMergeKeepColor, 2}},
         true,
         0,
         kMatFlagKeepColor,
         0.0f,
         [](const Material_& t) {
             // Mode 2 of this group looks at the target's base texture, not at whether the flag is
             // already there. Once the flag has arrived, the colour stays 0.9 instead of turning
             // white, so the flag must be settled before the colour.
             EXPECT_NE(t.flags & kMatFlagKeepColor, 0u);
             EXPECT_FLOAT_EQ(t.colors.Diffuse.r, 0.9f);
         }},
        {"alpha test and two-sided cleared by 0",
         {{kMergeAlphaTest, 0}, {kMergeTwoSided, 0}},
         false,
         kMatFlagAlphaTest | kMatFlagTwoSided,
         0,
         0.0f,
         [](const Material_& t) { EXPECT_EQ(t.flags & (kMatFlagAlphaTest | kMatFlagTwoSided), 0u); }},
        {"mirror 0 takes bit and reflectivity",
         {{kMergeMirror, 0}},
         false,
         0,
         kMatFlagMirror,
         0.0f,
         [](const Material_& t) {
             EXPECT_NE(t.flags & kMatFlagMirror, 0u);
             // The reflectivity has no rule of its own in these rows; it travels with the mirror
             // bit.
             EXPECT_FLOAT_EQ(t.mirrorReflectivity, 0.25f);
         }},
        {"mirror 3 needs the bit on the target",
         {{kMergeMirror, 3}},
         false,
         0,
         kMatFlagMirror,
         0.0f,
         [](const Material_& t) {
             EXPECT_EQ(t.flags & kMatFlagMirror, 0u);
             // A refused mirror rule leaves the reflectivity behind as well: 0.5 is what the new
             // material started with, not the change's 0.25.
             EXPECT_FLOAT_EQ(t.mirrorReflectivity, 0.5f);
         }},
        {"height blend 2 on a clear target, variant and vector by 0",
         {{kMergeHeightBlend, 2}, {kMergeHeightBlendVariant, 0}, {kMergeReflectionVector, 0}},
         false,
         0,
         kMatFlagHeightBlend | kMatFlagHeightBlendVariant | kMatFlagReflectionVector,
         0.0f,
         [](const Material_& t) { EXPECT_EQ(t.flags & 0xE0000u, 0xE0000u); }},
        {"additive reflection always follows the change",
         {},
         false,
         kMatFlagAdditiveReflection,
         0,
         0.0f,
         [](const Material_& t) { EXPECT_EQ(t.flags & kMatFlagAdditiveReflection, 0u); }},
        {"strengths: 0 always, 2 only with the texture",
         {{kMergeReflectionStrength, 0}, {kMergeBumpStrength, 2}},
         false,
         0,
         0,
         0.0f,
         [](const Material_& t) {
             EXPECT_FLOAT_EQ(t.reflectionStrength, 3.0f);
             // The target has no bump texture, so mode 2 keeps the 1.0 it was created with and the
             // change's 4.0 is refused.
             EXPECT_FLOAT_EQ(t.bumpStrength, 1.0f);
         }},
    };
    // One image serves all rows. Each target adds a reference and gives it back on release, which
    // the count after the loop confirms.
    Texture_* image = FakeTexture();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Material_* t = Color(0.9f, 0.9f, 0.9f, 0.9f);
        t->flags = k.targetFlags;
        // Blue decides between a dark target (0) and a glowing one (0.1). Alpha is 1 in both, so
        // it must not count as glow.
        t->colors.Emissive = {0.0f, 0.0f, k.targetEmissive, 1.0f};
        if (k.targetBase)
            SetTexture(&t->baseTexture, image);
        Material_* c = Change(k.rules);
        // Or-ed in, since an assignment would wipe the kMatFlagMergeRules that Change has set.
        c->flags |= k.changeFlags;
        c->colors.Ambient = {0.7f, 0.7f, 0.7f, 1.0f};
        c->colors.Emissive = {0.6f, 0.6f, 0.6f, 1.0f};
        c->colors.Power = 33.0f;
        c->mirrorReflectivity = 0.25f;
        c->reflectionStrength = 3.0f;
        c->bumpStrength = 4.0f;
        Material_* slot = t;
        MergeMaterial(&slot, c);
        k.check(*t);
        t->Release();
        c->Release();
    }
    EXPECT_EQ(image->RefCount(), 1);
    image->Release();
}

// The phases build on each other: the same target and slot run through to the end, and only the
// change is replaced. Moving a block would alter what the later ones start from, above all the
// reference counts of the image.
TEST(MaterialMerge, TransformsReflectionOnlyAndBumpFromBase) {
    // Base transform: 0 copies the change's (or frees the target's), 2 keeps an existing one.
    TexTrafStruct_TYP traf{};
    // The address mode serves as a marker here: 3 for the first copy, 7 for the later edit of the
    // change.
    traf.addressU = 3;
    Material_* t = Color(1, 1, 1, 1);
    Material_* c = Change({{kMergeBaseTransform, 0}});
    c->baseTransform = new TexTrafStruct_TYP(traf);
    Material_* slot = t;
    MergeMaterial(&slot, c);
    ASSERT_NE(t->baseTransform, nullptr);
    // The target gets a copy of its own, which lets either material free its transform without
    // touching the other's.
    EXPECT_NE(t->baseTransform, c->baseTransform);
    EXPECT_EQ(t->baseTransform->addressU, 3u);
    EXPECT_NE(t->flags & kMatFlagBaseTransform, 0u);
    c->baseTransform->addressU = 7;
    c->mergeRules[kMergeBaseTransform] = 2;
    MergeMaterial(&slot, c);
    // Still 3 for two reasons: mode 2 keeps an existing transform, and the edit to 7 did not reach
    // the copy.
    EXPECT_EQ(t->baseTransform->addressU, 3u);
    delete c->baseTransform;
    // Must be null before the next merge and the release, as both would otherwise work with freed
    // memory. It also makes this a change without a transform.
    c->baseTransform = nullptr;
    c->mergeRules[kMergeBaseTransform] = 0;
    MergeMaterial(&slot, c);
    EXPECT_EQ(t->baseTransform, nullptr);
    // Pointer and flag go together: both appeared with the copy and both are gone now.
    EXPECT_EQ(t->flags & kMatFlagBaseTransform, 0u);
    c->Release();

    // A change that treats its texture as a reflection map moves the target's base texture there.
    Texture_* image = FakeTexture();
    SetTexture(&t->baseTexture, image);
    c = Change({});
    // No rule governs this field: all groups are at mode 1 and the texture moves all the same.
    c->reflectionOnly = 1;
    MergeMaterial(&slot, c);
    EXPECT_EQ(t->baseTexture, nullptr);
    EXPECT_EQ(t->reflectionTexture, image);
    EXPECT_EQ(t->reflectionOnly, 1);
    // Without the mode the texture goes back to the base slot, so the move can be undone by a
    // later change.
    c->reflectionOnly = 0;
    MergeMaterial(&slot, c);
    EXPECT_EQ(t->baseTexture, image);
    EXPECT_EQ(t->reflectionTexture, nullptr);
    // One reference for the test and one for the base slot. The two moves between slots must leave
    // the count where it was.
    EXPECT_EQ(image->RefCount(), 2);
    c->Release();

    // Bump made from the base: the base texture also fills the bump slot; dropping the mode later
    // removes that stale bump again.
    c = Change({{kMergeBumpTexture, 2}});
    c->flags |= kMatFlagBumpFromBase;
    MergeMaterial(&slot, c);
    // The change has no texture at all; the bump comes from the target's own base.
    EXPECT_EQ(t->bumpTexture, image);
    EXPECT_NE(t->flags & kMatFlagBumpFromBase, 0u);
    // The test, the base slot and the bump slot hold one reference each.
    EXPECT_EQ(image->RefCount(), 3);
    c->mergeRules[kMergeBumpTexture] = 1;
    // The change still carries kMatFlagBumpFromBase. It is the rule going from 2 to 1 that ends
    // the mode, and the bump slot gives its reference back.
    MergeMaterial(&slot, c);
    EXPECT_EQ(t->flags & kMatFlagBumpFromBase, 0u);
    EXPECT_EQ(t->bumpTexture, nullptr);
    EXPECT_EQ(image->RefCount(), 2);
    c->Release();

    // Bump word 5 follows the reflection decision also for bump from base.
    c = Change({{kMergeBumpTexture, 5}, {kMergeReflectionTexture, 2}});
    c->flags |= kMatFlagBumpFromBase;
    MergeMaterial(&slot, c);
    // The reflection slot is empty, so mode 2 would fill it, and the bump goes along although the
    // change has no reflection texture to give.
    EXPECT_NE(t->flags & kMatFlagBumpFromBase, 0u);
    EXPECT_EQ(t->bumpTexture, image);
    c->Release();
    t->Release();
    // The release of the target returned the references of both its slots.
    EXPECT_EQ(image->RefCount(), 1);
    image->Release();
}

TEST(MaterialMerge, NullTargetsChangesAndMirrorAlpha) {
    // Null target: the slot shares the change; a change without rules replaces the target.
    Material_* plain = Color(0, 1, 0, 1);
    Material_* slot = nullptr;
    MergeMaterial(&slot, plain);
    EXPECT_EQ(slot, plain);
    // One reference for the test and one for the slot: the change is shared, not copied.
    EXPECT_EQ(plain->RefCount(), 2);
    Material_* other = Color(1, 0, 0, 1);
    MergeMaterial(&slot, other); // releases plain
    EXPECT_EQ(slot, other);
    EXPECT_EQ(plain->RefCount(), 1);
    EXPECT_EQ(other->RefCount(), 2);
    // A null change empties the slot and drops the reference it held.
    MergeMaterial(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(other->RefCount(), 1);
    plain->Release();
    other->Release();

    // With mirrors kept opaque, a mirror change makes the target opaque and leaves the change alone.
    uint8_t option = 0;
    // The call swaps: it stores the 0 and hands back the previous setting in the same variable,
    // which the last line of the test uses to restore it for later tests.
    ExchangeTranslucentMirrorOption(&option);
    for (uint8_t translucent : {0, 1}) {
        // A copy, because the call overwrites its argument with the old setting, and the expected
        // alpha below still needs the loop's value.
        uint8_t set = translucent;
        ExchangeTranslucentMirrorOption(&set);
        Material_* t = Color(1, 1, 1, 0.3f);
        Material_* c = Change({{kMergeMirror, 0}}, 1, 1, 1, 0.4f);
        c->flags |= kMatFlagMirror;
        slot = t;
        MergeMaterial(&slot, c);
        // No alpha rule is set, so a translucent mirror keeps the target's 0.3. With the option at
        // 0 the merge raises it to 1.
        EXPECT_FLOAT_EQ(t->colors.Diffuse.a, translucent ? 0.3f : 1.0f);
        // A merge that made the change opaque instead would spoil it for its next target.
        EXPECT_FLOAT_EQ(c->colors.Diffuse.a, 0.4f);
        t->Release();
        c->Release();
    }
    ExchangeTranslucentMirrorOption(&option);
}

namespace {

// Three subsets of two faces each; subsets 0 and 2 share `shared`, subset 1 has none.
Model_* ThreeSubsets(Material_* shared) {
    auto g = Grid(3, 1);
    SubsetStruct_TYP s[3] = {S(0, 2), S(2, 2), S(4, 2)};
    // Plain pointers without a reference. The model takes one for each subset, so the shared
    // material counts 3: its maker and two subsets.
    s[0].material = shared;
    s[2].material = shared;
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), 6, nullptr, 0, s,
                           3, nullptr, nullptr, &hr, 0, 0, nullptr, 0, 1);
    // EXPECT, not ASSERT, which GoogleTest allows only in functions that return void.
    EXPECT_EQ(hr, S_OK);
    return m;
}

} // namespace

// A subset's material may be shared, so a change is merged into a clone that then replaces it.
// Merging in place would recolour subset 2 along with subset 0.
TEST(SubsetMaterial, ModelSubsetsGetPrivateCopies) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    Material_* shared = Color(0.5f, 0.5f, 0.5f, 1.0f);
    Model_* m = ThreeSubsets(shared);
    ASSERT_EQ(m->subsetCount, 3u);
    EXPECT_EQ(shared->RefCount(), 3);
    uint32_t count = 0;
    EXPECT_EQ(GetModelSubsetCount(m, &count), S_OK);
    EXPECT_EQ(count, 3u);

    Material_* red = Change({{kMergeOwnDiffuseRgb, 0}}, 1, 0, 0, 1);
    ASSERT_EQ(SetModelSubsetMaterial(m, 0, red), S_OK);
    Material_* first = m->subsets[0].material;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, shared);
    // Nor is it the change: red has rules, so its colour is merged into the clone and red keeps
    // just the test's reference.
    EXPECT_NE(first, red);
    EXPECT_FLOAT_EQ(first->colors.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(first->colors.Diffuse.g, 0.0f);
    // The shared material is untouched and lost one user.
    EXPECT_FLOAT_EQ(shared->colors.Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(shared->colors.Diffuse.g, 0.5f);
    // Left are the test and subset 2.
    EXPECT_EQ(shared->RefCount(), 2);
    EXPECT_EQ(m->subsets[2].material, shared);
    EXPECT_EQ(red->RefCount(), 1);
    // A second change clones the private copy again; the old copy goes.
    first->AddRef();
    // The reference added to the old copy keeps it alive across the swap, so that its count can
    // still be read: 1 means the model let go of it.
    ASSERT_EQ(m->SetSubsetMaterial(red, 0), S_OK);
    EXPECT_NE(m->subsets[0].material, first);
    EXPECT_EQ(first->RefCount(), 1);
    first->Release();

    // A subset without material shares the change itself.
    ASSERT_EQ(SetModelSubsetMaterial(m, 1, red), S_OK);
    EXPECT_EQ(m->subsets[1].material, red);
    // The test and subset 1. With no material to merge into, the rules of the change play no part.
    EXPECT_EQ(red->RefCount(), 2);

    // Starts as a bogus pointer, so that a result the call fails to write would be noticed.
    Material_* got = reinterpret_cast<Material_*>(1);
    EXPECT_EQ(GetModelSubsetMaterial(m, 2, &got), S_OK);
    EXPECT_EQ(got, shared);
    // The getter returns a reference that the caller has to release, here the third besides the
    // test's and subset 2's.
    EXPECT_EQ(shared->RefCount(), 3);
    shared->Release();

    // Out of range: E_FAIL without change, also from the model itself at index == count.
    got = reinterpret_cast<Material_*>(1);
    EXPECT_EQ(GetModelSubsetMaterial(m, 3, &got), E_FAIL);
    // A failed lookup still writes the output, as null, so the caller is not left with a stale
    // pointer.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(m->GetSubsetMaterial(3), nullptr);
    EXPECT_EQ(SetModelSubsetMaterial(m, 3, red), E_FAIL);
    EXPECT_EQ(m->SetSubsetMaterial(red, 3), E_FAIL);
    // A null model is an argument error, unlike an index out of range, which gives E_FAIL.
    EXPECT_EQ(SetModelSubsetMaterial(nullptr, 0, red), E_INVALIDARG);
    EXPECT_EQ(GetModelSubsetCount(m, nullptr), E_INVALIDARG);
    // Still the test and subset 1: the refused calls took no reference.
    EXPECT_EQ(red->RefCount(), 2);

    m->Release();
    EXPECT_EQ(shared->RefCount(), 1);
    EXPECT_EQ(red->RefCount(), 1);
    shared->Release();
    red->Release();
}

TEST(SubsetMaterial, SetModelSubsetMaterialsAndEmptySubsets) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    Material_* shared = Color(0.5f, 0.5f, 0.5f, 1.0f);
    Model_* m = ThreeSubsets(shared);
    Material_* got = reinterpret_cast<Material_*>(1);
    // A subset without a material is a success with a null result, not an error.
    EXPECT_EQ(GetModelSubsetMaterial(m, 1, &got), S_OK);
    EXPECT_EQ(got, nullptr); // no material, no reference

    // Four entries for three subsets: the null in third place clears subset 2, and the fourth is
    // ignored.
    Material_* list[4] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), nullptr, Color(0, 0, 1, 1)};
    EXPECT_EQ(SetModelSubsetMaterials(nullptr, list, 4), E_INVALIDARG);
    EXPECT_EQ(SetModelSubsetMaterials(m, nullptr, 4), E_INVALIDARG);
    // A count of zero is refused, not treated as nothing to do.
    EXPECT_EQ(SetModelSubsetMaterials(m, list, 0), E_INVALIDARG);
    ASSERT_EQ(SetModelSubsetMaterials(m, list, 4), S_OK);
    EXPECT_EQ(m->subsets[0].material, list[0]); // no merge rules: replaced outright
    EXPECT_EQ(m->subsets[1].material, list[1]);
    EXPECT_EQ(m->subsets[2].material, nullptr);
    EXPECT_EQ(list[3]->RefCount(), 1); // beyond the subsets
    // Both subsets that used the shared material have given it back, one to a replacement and one
    // to the null entry.
    EXPECT_EQ(shared->RefCount(), 1);
    m->Release();
    for (Material_* material : list)
        if (material) {
            // With the model gone, only the references held by the list remain.
            EXPECT_EQ(material->RefCount(), 1);
            material->Release();
        }
    shared->Release();
}

TEST(SubsetMaterial, ObjectSlotMaterialOverrides) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    Material_* shared = Color(0.5f, 0.5f, 0.5f, 1.0f);
    Model_* m = ThreeSubsets(shared);
    // Subsets 0 and 2 share slot 0, so one call for that slot has to reach both. The overrides are
    // indexed by subset, not by slot.
    m->subsets[0].materialSlot = 0;
    m->subsets[1].materialSlot = 1;
    m->subsets[2].materialSlot = 0;
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(m, &o, nullptr), S_OK);
    Texture_* impostor = FakeTexture();
    impostor->AddRef();
    // Set by hand to watch what happens to it: a refused call must leave the impostor alone, and
    // an accepted override discards it. The added reference belongs to the object.
    o->impostorTexture = impostor;

    Material_* green = Change({{kMergeOwnDiffuseRgb, 0}}, 0, 1, 0, 1);
    EXPECT_EQ(SetObjectSlotMaterial(o, 3, green), E_FAIL);
    EXPECT_EQ(SetObjectSlotMaterial(nullptr, 0, green), E_INVALIDARG);
    EXPECT_EQ(o->impostorTexture, impostor);
    EXPECT_EQ(SetObjectSlotMaterial(o, 2, green), S_OK); // in range, no subset uses it
    // No subset uses slot 2, so the call succeeds without creating an override.
    EXPECT_EQ(o->overrides[0], nullptr);

    ASSERT_EQ(SetObjectSlotMaterial(o, 0, green), S_OK);
    ASSERT_NE(o->overrides[0], nullptr);
    ASSERT_NE(o->overrides[2], nullptr);
    EXPECT_NE(o->overrides[0], o->overrides[2]); // one private copy each
    EXPECT_EQ(o->overrides[1], nullptr);
    EXPECT_FLOAT_EQ(o->overrides[2]->colors.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(o->overrides[2]->colors.Diffuse.r, 0.0f);
    EXPECT_EQ(m->subsets[0].material, shared); // the model is untouched
    EXPECT_FLOAT_EQ(shared->colors.Diffuse.g, 0.5f);
    // The overrides are clones, so the model's two references and the test's one are unchanged.
    EXPECT_EQ(shared->RefCount(), 3);
    EXPECT_EQ(o->impostorTexture, nullptr);
    // The object gave back its reference when it dropped the impostor.
    EXPECT_EQ(impostor->RefCount(), 1);

    // A further change merges into a copy of the override: earlier changes stay.
    Material_* clear = Change({{kMergeOwnDiffuseAlpha, 0}}, 1, 1, 1, 0.25f);
    // This method takes a subset index, so the override of subset 2 stays as it is although both
    // use slot 0.
    ASSERT_EQ(o->SetSubsetMaterial(clear, 0), S_OK);
    EXPECT_FLOAT_EQ(o->overrides[0]->colors.Diffuse.g, 1.0f);
    // The change brings alpha alone: its white is at mode 1, green remains, and 0.25 makes the
    // object count as transparent.
    EXPECT_FLOAT_EQ(o->overrides[0]->colors.Diffuse.a, 0.25f);
    EXPECT_TRUE(o->HasTransparency());
    // Starts at 1 so that the 0 below must have been written by the call.
    uint8_t fromModel = 1;
    Material_* got = o->GetSubsetMaterial(0, &fromModel);
    EXPECT_EQ(fromModel, 0);
    EXPECT_EQ(got, o->overrides[0]);
    // This getter adds a reference too; without the release the override would outlive the object.
    got->Release();
    // Subset 1 has no material anywhere: the override is the change itself.
    ASSERT_EQ(SetObjectSlotMaterial(o, 1, green), S_OK);
    EXPECT_EQ(o->overrides[1], green);
    EXPECT_EQ(o->SetSubsetMaterial(green, 3), E_FAIL);

    // The test and the override of subset 1; the merges for slot 0 and the refused call kept none.
    EXPECT_EQ(green->RefCount(), 2);
    ReleaseObject(&o);
    EXPECT_EQ(green->RefCount(), 1);
    EXPECT_EQ(clear->RefCount(), 1);
    // Releasing the object frees its overrides but not the model's materials, since the test still
    // holds the model.
    EXPECT_EQ(shared->RefCount(), 3);
    m->Release();
    EXPECT_EQ(shared->RefCount(), 1);
    green->Release();
    clear->Release();
    shared->Release();
    impostor->Release();
}
