#pragma once
// Where the readers of the model loader's formats plug in: ZT3D and Q3DD models, 3D Studio files, q7k! object
// containers, ZCO/LMO blobs and tagged containers. Each builder makes the model with the item (so the model
// is attached to it whatever the outcome) and returns its result.

#include <windows.h>

#include <cstdint>
#include <span>

#include "engine/scene/scene_records.h"

namespace ZTX {

class AllLoaders_;
class Model_;
struct LoadedItemStruct_TYP;

struct ModelBuildRequest {
    const uint8_t* bytes;
    uint32_t size;
    uint8_t constructionFlag;
    LoadedItemStruct_TYP* item;
    // Tagged containers: the parts of the container and the companion chunks (possibly none).
    uint32_t word8;
    std::span<const uint8_t> textureNames;
    std::span<const uint8_t> payload;
    const ModelChunkStruct_TYP* chunks;
    uint32_t chunkCount;
};

HRESULT BuildZT3DModel(const ModelBuildRequest& request, Model_** out);
// Q3DD models also take the companion chunks of their name, loaded once the model's parts are read.
HRESULT BuildQ3DDModel(AllLoaders_& loaders, const char* name, bool useCache,
                       const ModelBuildRequest& request, Model_** out);
HRESULT Build3DSModelFromBytes(const ModelBuildRequest& request, Model_** out);
bool ProbeObjectContainer(const void* bytes, uint32_t size);
HRESULT BuildObjectContainerModel(const ModelBuildRequest& request, Model_** out);
bool IsZCOBlob(const void* bytes, uint32_t size);
HRESULT BuildZCOBlobModel(const ModelBuildRequest& request, Model_** out);
HRESULT BuildTaggedContainerModel(const ModelBuildRequest& request, Model_** out);

} // namespace ZTX
