// The model loader on a started engine: the formats it dispatches, sharing, failures, detail levels,
// alternatives and the texture directory during a load.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/core/core_globals.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/import/model_loader.h"
#include "tests/support/anim_writer/anim_writer.h"
#include "tests/engine/scene/import/model_files.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/memory_models/memory_models.h"

using namespace ZTX;
using memory_models::Upper;
using model_files::QuadContainer;
using model_files::TextX;

namespace {

// Runs during static initialisation, because the environment has to be registered before the tests
// start. GoogleTest takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

using Bytes = std::vector<uint8_t>;

// An animation of a single node with id 0, enough for the dispatch test to find a node on the
// first subset.
Bytes Ztan() {
    anim_writer::Ztan z;
    z.nodes.resize(1);
    z.ids = {0};
    return anim_writer::WriteZtan(z);
}

// The check on n keeps memcpy away from the null pointer an empty vector may return. data must not
// point into b, since the resize can move it.
void Append(Bytes& b, const void* data, size_t n) {
    const size_t at = b.size();
    b.resize(at + n);
    if (n)
        std::memcpy(b.data() + at, data, n);
}

// Does not grow the buffer: the caller has to provide at + 4 bytes.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The word at 12 stays zero, so the material part is empty and the geometry directly follows the
// animation.
Bytes Zt3d(const Bytes& animation, const Bytes& geometry) {
    Bytes b(20, 0);
    std::memcpy(b.data(), "ZT3D", 4);
    Put32(b, 8, uint32_t(animation.size()));
    Put32(b, 16, uint32_t(geometry.size()));
    Append(b, animation.data(), animation.size());
    Append(b, geometry.data(), geometry.size());
    return b;
}

// The parts are laid out as geometry, names, animation. The header gets no size for the animation;
// it is simply what remains after the names.
Bytes Q3dd(const Bytes& geometry, const std::string& names, const Bytes& animation) {
    Bytes b(20, 0);
    std::memcpy(b.data(), "Q3dD", 4);
    Put32(b, 12, uint32_t(names.size()));
    Put32(b, 16, uint32_t(geometry.size()));
    Append(b, geometry.data(), geometry.size());
    Append(b, names.data(), names.size());
    Append(b, animation.data(), animation.size());
    return b;
}

// Every test gets its own in-memory files and its own registered model loader, and gives back all
// models it loaded through Load.
class ModelLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
        // The loader works on this fixture's memory through the user pointer, so it must be
        // unregistered before the fixture is destroyed.
        LoaderCallbacksStruct_TYP cb{memory_models::LoadFile, memory_models::Release,       nullptr, &memory,
                                     memory_models::LevelsOf, memory_models::AlternativesOf};
        ASSERT_EQ(RegisterLoader(kKindModel, &cb, true, &handle), 0);
    }
    // The models are released first, while the loader that delivered them is still registered.
    void TearDown() override {
        for (Model_* m : held)
            m->Release();
        UnregisterLoader(&handle);
    }
    // Keeps whatever *out holds, without looking at the result code. This relies on LoadModel
    // clearing *out on failure; a leftover value would be released in TearDown.
    HRESULT Load(const char* name, Model_** out, uint8_t useCache = 1, uint8_t allow3DS = 1) {
        HRESULT hr = LoadModel(name, useCache, allow3DS, out);
        if (*out)
            held.push_back(*out);
        return hr;
    }
    Loader_* handle = nullptr;
    memory_models::Models memory;
    // One entry per reference, not per model: a shared model stands here twice and is released
    // twice.
    std::vector<Model_*> held;
};

} // namespace

TEST_F(ModelLoaderTest, AModelLoadedByNameIsBuiltOnceAndShared) {
    memory.files["QUAD.X"] = TextX();
    Model_* a = nullptr;
    Model_* b = nullptr;
    ASSERT_EQ(Load("quad.x", &a), S_OK);
    ASSERT_EQ(Load("QUAD.X", &b), S_OK);
    EXPECT_EQ(a, b);
    // One reference for each of the two Load calls; being findable by name adds none.
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(memory.loads["QUAD.X"], 1);
    // Without the cache every load is its own model.
    Model_* c = nullptr;
    ASSERT_EQ(Load("quad.x", &c, 0), S_OK);
    EXPECT_NE(c, a);
    EXPECT_EQ(memory.loads["QUAD.X"], 2);
}

TEST_F(ModelLoaderTest, EachFormatIsDispatchedOrRefused) {
    Bytes threeDs(16, 0);
    threeDs[0] = 0x4D;
    threeDs[1] = 0x4D;
    Put32(threeDs, 2, 16);
    // A header with two empty parts is exactly 20 bytes, so this cuts off its last byte.
    Bytes zt3dShort = Zt3d({}, {});
    zt3dShort.resize(19);
    memory.files["ZT3D.BIN"] = Zt3d(Ztan(), QuadContainer());
    memory.files["ZT3D_NO_GEOMETRY.BIN"] = Zt3d(Ztan(), {});
    memory.files["ZT3D_19.BIN"] = zt3dShort;
    // The length of 18 counts the 16 letters of the name and both closing zeros, which a plain
    // literal would lose.
    memory.files["Q3DD.BIN"] = Q3dd(QuadContainer(), std::string("NO_SUCH_MATERIAL\0\0", 18), Ztan());
    // Animation chunks whose size word is wrong: the word is only handed on, the animation stays.
    Bytes wrongWord = Ztan();
    // Only the word inside the animation chunk is wrong. Zt3d and Q3dd still place the chunk by
    // its real size, so the container itself stays consistent.
    Put32(wrongWord, 8, uint32_t(wrongWord.size()) + 100);
    memory.files["ZT3D_WORD.BIN"] = Zt3d(wrongWord, QuadContainer());
    Put32(wrongWord, 8, 0);
    memory.files["Q3DD_WORD.BIN"] = Q3dd(QuadContainer(), std::string("NO_SUCH_MATERIAL\0\0", 18), wrongWord);
    memory.files["MODEL.3DS"] = threeDs;
    memory.files["UNKNOWN.BIN"] = Bytes(64, 0x55);
    // Starts with the .x magic but has no usable header after it.
    memory.files["BROKEN.X"] = Bytes{'x', 'o', 'f', ' ', '!'};
    struct Case {
        const char* name;
        uint8_t allow3DS;
        HRESULT expected;
        bool animated;
    } cases[] = {
        {"ZT3D.BIN", 1, S_OK, true},       {"ZT3D_NO_GEOMETRY.BIN", 1, E_FAIL, false},
        {"ZT3D_19.BIN", 1, E_FAIL, false}, {"Q3DD.BIN", 1, S_OK, true},
        {"ZT3D_WORD.BIN", 1, S_OK, true},  {"Q3DD_WORD.BIN", 1, S_OK, true},
        {"MODEL.3DS", 0, -2, false},       {"MODEL.3DS", 1, E_FAIL, false}, // a main chunk without meshes
        {"UNKNOWN.BIN", 1, E_FAIL, false},
    };
    for (const Case& c : cases) {
        // Starts as a non-null junk value, so finding null after a failure proves that the call
        // wrote it.
        Model_* m = reinterpret_cast<Model_*>(1);
        EXPECT_EQ(Load(c.name, &m, 1, c.allow3DS), c.expected) << c.name;
        if (c.expected != S_OK) {
            EXPECT_EQ(m, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_GE(m->subsetCount, 1u) << c.name;
        EXPECT_EQ(m->animation != nullptr, c.animated) << c.name;
        if (c.animated) {
            EXPECT_NE(m->subsets[0].animationNode, nullptr) << c.name;
        }
    }
    // A failed name was given back: the next request asks the loader again.
    Model_* m = nullptr;
    EXPECT_NE(Load("BROKEN.X", &m), S_OK);
    EXPECT_NE(Load("BROKEN.X", &m), S_OK);
    // Two requests, two loads: a failure is not remembered under the name.
    EXPECT_EQ(memory.loads["BROKEN.X"], 2);
    // A refused file is fetched just once; no second attempt follows within the same call.
    EXPECT_EQ(memory.loads["UNKNOWN.BIN"], 1);
}

TEST_F(ModelLoaderTest, DetailLevelsAndAlternativesAreLoadedOnce) {
    for (const char* n : {"BASE.X", "L1.X", "L1B.X", "L2.X", "ALT.X", "L3.X"})
        memory.files[n] = TextX();
    // Given out of order and with 10 twice. The finished list is ascending, 10 then 20, and L1B.X
    // is dropped before it is even requested.
    memory.levels["BASE.X"] = {{"L2.X", 20.0f}, {"L1.X", 10.0f}, {"L1B.X", 10.0f}};
    memory.alternatives["BASE.X"] = {{"ALT.X", 5}};
    memory.levels["ALT.X"] = {{"L3.X", 1.0f}};
    // BASE.X and ALT.X name each other, so following this entry would lead back to the model being
    // built.
    memory.alternatives["ALT.X"] = {{"BASE.X", 9}}; // an alternative gets no alternatives of its own
    Model_* base = nullptr;
    ASSERT_EQ(Load("BASE.X", &base), S_OK);
    ASSERT_EQ(base->sizeList.size(), 2u);
    EXPECT_EQ(base->sizeList[0].sizeThreshold, 10.0f);
    EXPECT_EQ(base->sizeList[1].sizeThreshold, 20.0f);
    EXPECT_EQ(memory.loads["L1B.X"], 0) << "of two levels with one key only the first";
    ASSERT_EQ(base->variantList.size(), 1u);
    EXPECT_EQ(base->variantList[0].mask, 5u);
    Model_* alt = base->variantList[0].model;
    // An alternative does get its own detail levels (L3.X); only its alternatives are left out.
    EXPECT_EQ(alt->sizeList.size(), 1u);
    EXPECT_TRUE(alt->variantList.empty());
    EXPECT_TRUE(base->sizeList[0].model->sizeList.empty());
    // Found again among the loaded models: the lists do not grow.
    Model_* again = nullptr;
    // A cache hit returns the same model and must not append the levels and alternatives a second
    // time.
    ASSERT_EQ(Load("BASE.X", &again), S_OK);
    EXPECT_EQ(again, base);
    EXPECT_EQ(base->sizeList.size(), 2u);
    EXPECT_EQ(base->variantList.size(), 1u);
}

TEST_F(ModelLoaderTest, TexturesAreLookedForBesideTheModelWhileItLoads) {
    memory.files["MODELS\\SUB\\QUAD.X"] = TextX();
    memory.files["PLAIN.X"] = TextX();
    memory.files["*STAR.X"] = TextX();
    Model_* m = nullptr;
    ASSERT_EQ(Load("models\\sub\\quad.x", &m), S_OK);
    // The directory is the name up to its last backslash, without the backslash. The in-memory
    // loader records it during the load, since it is no longer set afterwards.
    EXPECT_EQ(memory.textureDirDuringLoad["MODELS\\SUB\\QUAD.X"], "MODELS\\SUB");
    // Reusing m loses nothing: held still has the earlier model.
    ASSERT_EQ(Load("plain.x", &m), S_OK);
    char current[260];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(current), current), 0u);
    // A name without a directory falls back to the current directory of the process.
    EXPECT_EQ(memory.textureDirDuringLoad["PLAIN.X"], Upper(current));
    ASSERT_EQ(Load("*star.x", &m), S_OK);
    // A name starting with an asterisk gets an empty directory instead of the current one.
    EXPECT_EQ(memory.textureDirDuringLoad["*STAR.X"], "");
    // The directory is set for one load only; both the texture and the material loader must be
    // back to none, or later loads would search there.
    EXPECT_EQ(CurrentCoreContext()->FileLoaderFor(kKindTexture)->secondaryDir, nullptr);
    EXPECT_EQ(CurrentCoreContext()->FileLoaderFor(kKindMaterial)->secondaryDir, nullptr);
}

TEST_F(ModelLoaderTest, ArgumentsAndNamesNoLoaderDelivers) {
    Model_* m = reinterpret_cast<Model_*>(1);
    // Calls LoadModel directly, because the fixture's Load dereferences out and could not pass a
    // null one.
    EXPECT_EQ(LoadModel(nullptr, 1, 1, &m), E_INVALIDARG);
    EXPECT_EQ(LoadModel("A.X", 1, 1, nullptr), E_INVALIDARG);
    // An empty name is a failed load rather than an invalid argument, and the junk in m is
    // cleared.
    EXPECT_EQ(LoadModel("", 1, 1, &m), E_FAIL);
    EXPECT_EQ(m, nullptr);
    // The in-memory loader has no such file, so the request passes on and the answer is -1,
    // distinct from the E_FAIL above.
    EXPECT_EQ(LoadModel("NOT_THERE_ANYWHERE.X", 1, 1, &m), -1); // the default file loader's not found
    EXPECT_EQ(m, nullptr);
}
