// The executable exports zlib's decompression interface under zlib's own names: the inflate functions,
// the adler32 and crc32 checksums, and the version and error functions. Each name gets an export
// directive of its own (as a dllexport would give), so nothing else is exported with them; the table
// makes the linker take the functions from the static zlib.
#include <zlib.h>

#define VI_EXPORT_ZLIB(name) __asm__(".section .drectve\n\t.ascii \" -export:" #name "\"\n\t.text");

VI_EXPORT_ZLIB(zlibVersion)
VI_EXPORT_ZLIB(zError)
VI_EXPORT_ZLIB(inflateInit_)
VI_EXPORT_ZLIB(inflateInit2_)
VI_EXPORT_ZLIB(inflate)
VI_EXPORT_ZLIB(inflateEnd)
VI_EXPORT_ZLIB(inflateReset)
VI_EXPORT_ZLIB(inflateReset2)
VI_EXPORT_ZLIB(inflateResetKeep)
VI_EXPORT_ZLIB(inflateSetDictionary)
VI_EXPORT_ZLIB(inflateGetDictionary)
VI_EXPORT_ZLIB(inflateSync)
VI_EXPORT_ZLIB(inflateSyncPoint)
VI_EXPORT_ZLIB(inflateCopy)
VI_EXPORT_ZLIB(inflatePrime)
VI_EXPORT_ZLIB(inflateMark)
VI_EXPORT_ZLIB(inflateGetHeader)
VI_EXPORT_ZLIB(inflateBackInit_)
VI_EXPORT_ZLIB(inflateBack)
VI_EXPORT_ZLIB(inflateBackEnd)
VI_EXPORT_ZLIB(inflateUndermine)
VI_EXPORT_ZLIB(inflateValidate)
VI_EXPORT_ZLIB(inflateCodesUsed)
VI_EXPORT_ZLIB(adler32)
VI_EXPORT_ZLIB(adler32_z)
VI_EXPORT_ZLIB(adler32_combine)
VI_EXPORT_ZLIB(crc32)
VI_EXPORT_ZLIB(crc32_z)
VI_EXPORT_ZLIB(crc32_combine)
VI_EXPORT_ZLIB(get_crc_table)

extern "C" __attribute__((used)) const void* const vi_zlib_exported_functions[] = {
    reinterpret_cast<const void*>(&zlibVersion),
    reinterpret_cast<const void*>(&zError),
    reinterpret_cast<const void*>(&inflateInit_),
    reinterpret_cast<const void*>(&inflateInit2_),
    reinterpret_cast<const void*>(&inflate),
    reinterpret_cast<const void*>(&inflateEnd),
    reinterpret_cast<const void*>(&inflateReset),
    reinterpret_cast<const void*>(&inflateReset2),
    reinterpret_cast<const void*>(&inflateResetKeep),
    reinterpret_cast<const void*>(&inflateSetDictionary),
    reinterpret_cast<const void*>(&inflateGetDictionary),
    reinterpret_cast<const void*>(&inflateSync),
    reinterpret_cast<const void*>(&inflateSyncPoint),
    reinterpret_cast<const void*>(&inflateCopy),
    reinterpret_cast<const void*>(&inflatePrime),
    reinterpret_cast<const void*>(&inflateMark),
    reinterpret_cast<const void*>(&inflateGetHeader),
    reinterpret_cast<const void*>(&inflateBackInit_),
    reinterpret_cast<const void*>(&inflateBack),
    reinterpret_cast<const void*>(&inflateBackEnd),
    reinterpret_cast<const void*>(&inflateUndermine),
    reinterpret_cast<const void*>(&inflateValidate),
    reinterpret_cast<const void*>(&inflateCodesUsed),
    reinterpret_cast<const void*>(&adler32),
    reinterpret_cast<const void*>(&adler32_z),
    reinterpret_cast<const void*>(&adler32_combine),
    reinterpret_cast<const void*>(&crc32),
    reinterpret_cast<const void*>(&crc32_z),
    reinterpret_cast<const void*>(&crc32_combine),
    reinterpret_cast<const void*>(&get_crc_table),
};
