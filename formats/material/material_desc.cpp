/*
 * Creates, copies and frees material descriptions together with the strings they own. Allocations
 * return null on failure and do not throw, so callers test the result. A name stored in a
 * description must come from AllocDescString, because FreeMaterialDesc releases it with delete[].
 */
#include "formats/material/material_records.h"

#include <cstring>
#include <new>

namespace ZTX {

void SetDefaultTexTraf(TexTrafStruct_TYP& t) {
    std::memset(&t, 0, sizeof t);
    for (int i = 0; i < 4; ++i)
        t.matrix[i][i] = 1.0f;
    t.addressU = 1;
    t.addressV = 1;
}

MaterialDescStruct_TYP* AllocMaterialDesc() {
    auto* d = new (std::nothrow) MaterialDescStruct_TYP;
    if (!d)
        return nullptr;
    // The raw clear gives null names, so a new description can go to FreeMaterialDesc at once; it
    // also demands that the struct stay trivially copyable.
    std::memset(d, 0, sizeof *d);
    SetDefaultTexTraf(d->baseTransform);
    SetDefaultTexTraf(d->bumpTransform);
    SetDefaultTexTraf(d->reflectionTransform);
    return d;
}

char* AllocDescString(const char* s) {
    if (!s)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char* c = new (std::nothrow) char[n];
    if (c)
        std::memcpy(c, s, n);
    return c;
}

// s need not be terminated and may be null when n is 0, which gives an empty string, not null.
char* AllocDescString(const char* s, size_t n) {
    char* c = new (std::nothrow) char[n + 1];
    if (!c)
        return nullptr;
    if (n)
        std::memcpy(c, s, n);
    c[n] = 0;
    return c;
}

void FreeDescString(char* s) {
    delete[] s;
}

int32_t FreeMaterialDesc(MaterialDescStruct_TYP** desc) {
    if (!desc)
        return kMatInvalidArg;
    if (MaterialDescStruct_TYP* d = *desc) {
        FreeDescString(d->name);
        FreeDescString(d->baseTextureName);
        FreeDescString(d->bumpTextureName);
        FreeDescString(d->reflectionTextureName);
        d->name = d->baseTextureName = d->bumpTextureName = d->reflectionTextureName = nullptr;
        delete d;
        *desc = nullptr;
    }
    return kMatOk;
}

MaterialDescStruct_TYP* CloneMaterialDesc(const MaterialDescStruct_TYP& src) {
    MaterialDescStruct_TYP* d = AllocMaterialDesc();
    if (!d)
        return nullptr;
    std::memcpy(d, &src, sizeof *d);
    // The copied bytes include src's string pointers. They must be gone before FreeMaterialDesc
    // can run on d, or src's strings would be deleted.
    d->name = d->baseTextureName = d->bumpTextureName = d->reflectionTextureName = nullptr;
    d->name = AllocDescString(src.name);
    d->baseTextureName = AllocDescString(src.baseTextureName);
    d->bumpTextureName = AllocDescString(src.bumpTextureName);
    d->reflectionTextureName = AllocDescString(src.reflectionTextureName);
    // A null copy is a failure just where the source has a name.
    if ((src.name && !d->name) || (src.baseTextureName && !d->baseTextureName) ||
        (src.bumpTextureName && !d->bumpTextureName) ||
        (src.reflectionTextureName && !d->reflectionTextureName)) {
        FreeMaterialDesc(&d);
        return nullptr;
    }
    return d;
}

} // namespace ZTX
