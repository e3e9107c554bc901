#pragma once
// Models from ZCO images (ZCO/LMO blobs, tagged containers) and from Q7K1 objects, which are converted into
// a ZCO image in its wide form first.

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "formats/blob/q7k_object.h"
#include "formats/blob/zco_blob.h"

namespace ZTX {

class Model_;
struct LoadedItemStruct_TYP;

struct ZcoModelInput {
    ZcoRecords records;             // texture_names: the image's section, or a tagged container's name list
    bool expanded = false;          // a converted Q7K1 image: no face-texture step, windings taken as given
    bool skip_name_loading = false; // textures come only from the embedded-texture table
    bool construction = false;      // one output vertex per ZCO vertex
    bool animated = false;          // set by the caller, or by an animation chunk among the descriptors
    const ZcoOptions* options = nullptr;
    std::span<const uint8_t> descriptor_base; // the bytes the descriptors point into
    std::vector<ZcoDescriptor> descriptors;
    LoadedItemStruct_TYP* item = nullptr;
};

// The model of a ZCO image with its materials, textures, subsets, light points, animation and extra chunks.
HRESULT BuildModelFromZCO(ZcoModelInput& input, Model_** out);

// The model of a parsed Q7K1 object: its image is made (input.records, input.expanded), built as above and
// the model named after the object. Texture names given in input.records stand for the object's.
HRESULT ConvertContainerObject(const Q7kObject& object, ZcoModelInput& input, Model_** out);

} // namespace ZTX
