// Material libraries turned into materials.

#include <vector>

#include "engine/core/guarded_call.h"
#include "engine/render/render_globals.h"
#include "engine/render/material/material.h"
#include "formats/material/material_library.h"

namespace ZTX {

// References are counted so that only slots hold them in the end: a material starts with one held
// by records, gains one per slot and loses the first. Used by two slots it ends at 1 + 2 - 1 = 2;
// used by none it reaches 0.
HRESULT LoadMaterialLibrary(const void* blob, size_t size, Material_*** materials, uint32_t* slotCount,
                            uint32_t* consumed) {
    if (materials)
        *materials = nullptr;
    if (slotCount)
        *slotCount = 0;
    if (consumed)
        *consumed = 0;
    if (!blob || !materials || !slotCount)
        return E_INVALIDARG;
    MaterialLibraryReader reader;
    if (reader.open(blob, size) != kMatOk)
        return E_FAIL;

    // One material per record that decodes; bad records stay empty and are stepped over.
    std::vector<Material_*> records;
    // Declared outside the guarded body so that a description left over when that body is cut
    // short can still be freed below.
    MaterialDescStruct_TYP* desc = nullptr;
    auto releaseRecords = [&records] {
        for (Material_* material : records)
            if (material)
                material->Release();
        records.clear();
    };
    const HRESULT hr = GuardedCall([&]() -> HRESULT {
        while (reader.next(&desc)) {
            Material_* material = nullptr;
            if (desc && FAILED(CreateMaterialFromDesc(desc, &material)))
                material = nullptr;
            FreeMaterialDesc(&desc);
            // Until push_back succeeds nothing else holds the material, so a throw must release it
            // here. Nulls are pushed too, because slots refer to records by position.
            try {
                records.push_back(material);
            } catch (...) {
                if (material)
                    material->Release();
                throw;
            }
        }
        const uint32_t slots = reader.slot_count();
        // The empty parentheses zero the array, so a slot whose record is out of range or failed
        // stays null.
        Material_** array = slots ? new Material_*[slots]() : nullptr;
        for (uint32_t s = 0; s < slots; ++s) {
            const uint32_t index = reader.slot_record(s);
            if (index < records.size() && records[index]) {
                records[index]->AddRef();
                array[s] = records[index];
            }
        }
        *materials = array;
        *slotCount = slots;
        return S_OK;
    });
    // Materials used by no slot disappear; shared ones keep one reference per slot.
    releaseRecords();
    FreeMaterialDesc(&desc);
    if (FAILED(hr))
        return hr;
    if (consumed)
        *consumed = uint32_t(reader.consumed());
    return S_OK;
}

} // namespace ZTX
