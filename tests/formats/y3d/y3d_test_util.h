#pragma once
// Shared helpers of the object-file tests.

#include <cstring>

#include <gtest/gtest.h>

#include "formats/y3d/y3d_container.h"
#include "tests/support/y3d_writer/y3d_writer.h"

namespace vi::y3d::test {

inline Guid ToGuid(const GuidBytes& b) {
    Guid g;
    std::memcpy(g.bytes, b.data(), 16);
    return g;
}

// The viewer's accepted list.
struct AcceptedList {
    Guid a = ToGuid(kViewerFormatA);
    Guid b = ToGuid(kViewerFormatB);
    const Guid* list[3] = {&a, &b, nullptr};
    operator const Guid* const*() const { return list; }
};

// A file of a valid header followed by the given blocks.
inline Bytes File(std::initializer_list<Bytes> blocks, const HeaderOptions& header = {}) {
    ByteSink s;
    s.bytes(Header(header));
    for (const Bytes& b : blocks)
        s.bytes(b);
    return s.take();
}

// A file with one plain block of the given chunks and an end block.
inline Bytes FileOfChunks(const Bytes& chunks) {
    return File({PlainBlock(chunks), EndBlock()});
}

inline Y3DContainerState ReadOk(const Bytes& file, Y3DReadReport* report = nullptr) {
    Y3DContainerState state;
    AcceptedList accepted;
    HeaderFault fault = ReadContainer(file, accepted, state, report);
    if (fault != HeaderFault::none)
        ADD_FAILURE() << "header refused: " << HeaderFaultName(fault);
    return state;
}

inline bool HasNotice(const Y3DReadReport& report, NoticeCode code) {
    for (const Y3DNotice& n : report.notices)
        if (n.code == code)
            return true;
    return false;
}

} // namespace vi::y3d::test
