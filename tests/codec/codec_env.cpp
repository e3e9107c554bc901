/*
 * Starts GDI+ and then the engine once for the whole test program and stops them in reverse order.
 * The start result stays in a static flag that RequireEngine checks. The other helpers wrap chunks
 * as a file and read it.
 */
#include "tests/codec/codec_env.h"

#include <objidl.h>
#include <gdiplus.h>

#include "engine/context/engine.h"

namespace codec_test {

namespace {

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        // A failed GDI+ start returns from SetUp before this line, so the flag then stays false.
        started = ZTX::ZXStart(nullptr) == 0;
    }
    void TearDown() override {
        ZTX::ZXStop();
        Gdiplus::GdiplusShutdown(token_);
    }
    static inline bool started = false;

  private:
    ULONG_PTR token_ = 0;
};

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

void RequireEngine() {
    ASSERT_TRUE(Environment::started) << "engine did not start";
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
