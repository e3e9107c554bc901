#pragma once
// The compressed encodings of .x files: after the 16-byte header a u32 size of the inflated file, then
// blocks of {u16 inflated size, u16 stored size, stored bytes "CK" + raw deflate}. Each block's deflate data
// may refer back into the output of the blocks before it (up to 32 KiB), as MSZIP does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/xfile/xfile_reader.h"

namespace vi::xfile {

// Inflates the blocks that follow the header (bytes starting at the size word) into out. A block that
// inflates past its stated size, a block without its "CK" mark, data that ends inside a block, or more than
// max_inflated bytes fail; offset then tells where, in bytes.
XStatus InflateXBlocks(const uint8_t* bytes, size_t size, size_t max_inflated, std::vector<uint8_t>& out,
                       size_t* offset);

} // namespace vi::xfile
