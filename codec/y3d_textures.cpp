// Embedded textures of an object file: found by name among the engine's textures, else decoded from the
// chunk's image, else from a JPEG-2000 code stream handed to the engine through the temporary loader.
#include <algorithm>

#include "codec/temp_blob_loader.h"
#include "codec/y3d_codec.h"
#include "engine/render/texture/texture.h"
#include "formats/jpeg2000/j2k_image.h"
#include "formats/y3d/y3d_handout.h"

bool CY3DReadCodec::DecodeTextureChunk(bool noFlagsWord, vi::y3d::BlobStorageData& chunk, unsigned long size,
                                       ZTX::Texture_*& texture) {
    texture = nullptr;
    // A declared size larger than what is left in the chunk is cut to the remainder, so the
    // subspan stays within the bytes.
    const size_t payload = std::min<size_t>(size, chunk.remaining());
    const std::optional<vi::y3d::Y3DTextureData> parsed =
        vi::y3d::ParseTextureChunk(chunk.bytes().subspan(chunk.position(), payload), !noFlagsWord);
    // Skips the payload before the parse result is looked at, so the reader stands behind this
    // texture even if it was malformed.
    chunk.Skip(payload);
    return parsed && DecodeTexture(*parsed, texture);
}

bool CY3DReadCodec::DecodeTexture(const vi::y3d::Y3DTextureData& tex, ZTX::Texture_*& texture) {
    texture = nullptr;
    CTempBlobLoader* loader = AcquireTempBlobLoader(m_blobSlot);
    // The loader may be null; the first two attempts still run, and only the JPEG-2000 one is left
    // out.
    if (loader)
        loader->ClearBlob();
    const ZTX::TextureParamsStruct_TYP params = ZTX::DefaultTextureParams();
    const char* name = tex.name.c_str();
    const uint32_t imageSize = uint32_t(std::min<size_t>(tex.image.size(), UINT32_MAX));

    if (ZTX::LoadTexture(name, &params, &texture) != S_OK || !texture) {
        texture = nullptr;
        if (imageSize == 0 ||
            ZTX::LoadTextureFromMemory(tex.image.data(), imageSize, &params, &texture, name) != S_OK) {
            texture = nullptr;
            vi::jpeg2000::Image image;
            if (loader && imageSize != 0 &&
                vi::jpeg2000::DecodeCodeStream(tex.image, image) == vi::jpeg2000::J2kFault::none) {
                const std::vector<uint8_t> png = vi::jpeg2000::BuildPng(image);
                if (!png.empty()) {
                    // The blob is set under the texture's name, so the load by that name can now
                    // find the PNG. It is cleared before png goes out of scope, and later loads do
                    // not meet it.
                    loader->SetBlob(name, png.data(), uint32_t(png.size()));
                    if (ZTX::LoadTexture(name, &params, &texture) != S_OK)
                        texture = nullptr;
                    loader->ClearBlob();
                }
            }
        }
    }
    // Stands before the failure return so that the acquired loader is released on both outcomes.
    if (loader)
        loader->Release();
    if (!texture)
        return false;
    if (tex.flags & 1)
        ZTX::SetTextureFlag(texture, 1);
    // Reached only with a texture in hand; a failed decode marks no change.
    SetMatChanges();
    return true;
}
