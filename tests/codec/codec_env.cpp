#include "tests/codec/codec_env.h"

#include "tests/support/engine_env/engine_env.h"

namespace codec_test {

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

} // namespace

void RequireEngine() {
    ASSERT_TRUE(engine_env::EngineEnvironment::Started()) << "engine did not start";
}

bool ReadFile(CY3DReadCodec& reader, const vi::y3d::test::Bytes& file, unsigned long* wordA,
              unsigned long* wordB) {
    Accepted accepted;
    return reader.Read(file.data(), static_cast<unsigned long>(file.size()), wordA, wordB, accepted.list);
}

vi::y3d::test::Bytes FileOf(const vi::y3d::test::Bytes& chunks) {
    using namespace vi::y3d::test;
    return Concat({Header(), PlainBlock(chunks), EndBlock()});
}

} // namespace codec_test
