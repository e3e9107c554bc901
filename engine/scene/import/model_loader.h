#pragma once
// The model loader: a model name to a Model_, through the resource manager's kind-2 loaders and the format
// readers, with the model's detail levels and alternatives.

#include <windows.h>

#include <cstdint>

namespace ZTX {

class Model_;

// LoadModelEx(name, useCache, allow3DS, 0, out, 0, 0).
HRESULT LoadModel(const char* name, uint8_t useCache, uint8_t allow3DS, Model_** out);
// 0 with the model (one reference for the caller); E_FAIL before engine start, for an empty name or a
// format no reader takes; E_INVALIDARG for a null name or out; -2 for a 3D Studio file when allow3DS is 0;
// a loader's or reader's error otherwise. The name is the caller's own: it may be opened as a path as it
// stands, unlike the names of detail levels and alternatives.
HRESULT LoadModelEx(const char* name, uint8_t useCache, uint8_t allow3DS, uint8_t constructionFlag,
                    Model_** out, uint8_t skipDetailLevels, uint8_t skipAlternatives);

} // namespace ZTX
