#include "formats/common/byte_reader.h"

#include <gtest/gtest.h>

using vi::fmt::ByteReader;

TEST(ByteReader, ReadsLittleEndianAndStopsAtTheEnd) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    ByteReader r(bytes, sizeof bytes);
    uint32_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0xBEEF;
    ASSERT_TRUE(r.u32(a));
    EXPECT_EQ(a, 0x04030201u);
    ASSERT_TRUE(r.u16(b));
    EXPECT_EQ(b, 0x0605);
    EXPECT_FALSE(r.u16(c)); // one byte left
    EXPECT_EQ(c, 0xBEEF);   // output untouched
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.remaining(), 1u);
}

TEST(ByteReader, SubReaderAndSeekAreBounded) {
    const uint8_t bytes[8] = {};
    ByteReader r(bytes, sizeof bytes);
    ByteReader s;
    EXPECT_FALSE(r.sub(9, s));
    ByteReader r2(bytes, sizeof bytes);
    ASSERT_TRUE(r2.sub(3, s));
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(r2.pos(), 3u);
    EXPECT_TRUE(r2.seek(8));
    EXPECT_FALSE(r2.seek(9));
    EXPECT_FALSE(r2.skip(SIZE_MAX));
}
