// The byte stream and the checksums.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/y3d/blob_storage.h"
#include "formats/y3d/y3d_checksums.h"
#include "tests/formats/y3d/y3d_test_util.h"

namespace vi::y3d::test {
namespace {

// Rewinds after appending so that reads start at byte 0.
BlobStorageData StreamOf(const Bytes& bytes) {
    BlobStorageData s;
    s.Append(bytes.data(), bytes.size());
    s.Rewind();
    return s;
}

TEST(Y3DChecksums, SignatureAndCrc) {
    uint8_t signature[16];
    ComputeSignature(signature);
    EXPECT_EQ(std::memcmp(signature, kSignature.data(), 16), 0);
    const char* check = "123456789";
    // CRC-32 of these nine digits is the standard check value for the algorithm, so a wrong
    // polynomial, bit order or final inversion shows up here.
    EXPECT_EQ(vi::y3d::Crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(vi::y3d::Crc32(nullptr, 0), 0u);
    const Bytes some = {1, 2, 3, 250, 0, 7};
    EXPECT_EQ(vi::y3d::Crc32(some.data(), some.size()), test::Crc32(some)); // against zlib
}

TEST(Y3DStream, ReadsAreBoundedAndLeaveThePositionOnFailure) {
    BlobStorageData empty;
    EXPECT_FALSE(empty.Append(nullptr, 0));

    // The first read takes four of the six bytes, low byte first, which gives 1. The second finds
    // only two left, so it must fail and leave the position at 4.
    BlobStorageData s = StreamOf({1, 0, 0, 0, 2, 3});
    uint32_t v = 0;
    EXPECT_TRUE(s.ReadU32(v));
    EXPECT_EQ(v, 1u);
    EXPECT_FALSE(s.ReadU32(v));
    EXPECT_EQ(s.position(), 4u);
    EXPECT_FALSE(s.Skip(3));
    EXPECT_TRUE(s.Skip(2));
    EXPECT_EQ(s.remaining(), 0u);
    uint8_t b[2];
    // At the end of the data one byte is refused, but a read of zero bytes still succeeds.
    EXPECT_FALSE(s.Read(b, 1));
    EXPECT_TRUE(s.Read(b, 0));
}

TEST(Y3DStream, TakeSubStream) {
    BlobStorageData source = StreamOf({1, 2, 3, 4, 5});
    source.Skip(1);
    BlobStorageData sub = StreamOf({9, 9});
    EXPECT_FALSE(sub.TakeSubStream(source, 5)); // more than remains: neither changes
    EXPECT_EQ(source.position(), 1u);
    EXPECT_EQ(sub.size(), 2u);
    // Taking three bytes from position 1 yields 2, 3, 4 and moves the source to 4. The old content
    // {9, 9} is replaced, not extended, and the new stream starts at 0.
    EXPECT_TRUE(sub.TakeSubStream(source, 3));
    EXPECT_EQ(source.position(), 4u);
    EXPECT_EQ(sub.position(), 0u);
    EXPECT_EQ(Bytes(sub.bytes().begin(), sub.bytes().end()), (Bytes{2, 3, 4}));
    EXPECT_TRUE(sub.TakeSubStream(source, 0));
    EXPECT_EQ(sub.size(), 0u);
    // Starts at 1 so that the 0 expected for an empty stream must have been written by the call.
    uint32_t crc = 1;
    EXPECT_TRUE(sub.ComputeCRC32(crc));
    EXPECT_EQ(crc, 0u);
}

TEST(Y3DStream, ExpandBzip2KeepsAZeroTailAndRefusesHugeSizes) {
    const Bytes raw = {1, 2, 3, 4, 5, 6, 7, 8};
    BlobStorageData s = StreamOf(Bzip2Compress(raw));
    int rc = 0;
    // Eight bytes expanded to a size of 12 leave four zeros at the end, and the call still returns
    // true.
    ASSERT_TRUE(s.ExpandBzip2(12, &rc));
    EXPECT_EQ(s.position(), 0u);
    EXPECT_EQ(Bytes(s.bytes().begin(), s.bytes().end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));

    BlobStorageData shortOut = StreamOf(Bzip2Compress(raw));
    ASSERT_TRUE(shortOut.ExpandBzip2(3));
    EXPECT_EQ(Bytes(shortOut.bytes().begin(), shortOut.bytes().end()), (Bytes{1, 2, 3}));

    BlobStorageData garbage = StreamOf({1, 2, 3});
    // True here does not mean the data was sound: the bzip2 result comes back only through rc, and
    // the output is all zeros at the requested size.
    ASSERT_TRUE(garbage.ExpandBzip2(16, &rc));
    EXPECT_NE(rc, 0);
    EXPECT_EQ(Bytes(garbage.bytes().begin(), garbage.bytes().end()), Bytes(16, 0));

    BlobStorageData zero = StreamOf(Bzip2Compress(raw));
    ASSERT_TRUE(zero.ExpandBzip2(0));
    EXPECT_EQ(zero.size(), 0u);

    BlobStorageData huge = StreamOf(Bzip2Compress(raw));
    const size_t before = huge.size();
    // Unlike bad data, a size over the limit returns false, and the compressed bytes stay in
    // place.
    EXPECT_FALSE(huge.ExpandBzip2(0xFFFFFFFFu));
    EXPECT_EQ(huge.size(), before);
    EXPECT_EQ(MaxExpandedSize(20), limits::kExpansionFloor);
    EXPECT_EQ(MaxExpandedSize(size_t{1} << 30), limits::kMaxExpandedBlock);
}

} // namespace
} // namespace vi::y3d::test
