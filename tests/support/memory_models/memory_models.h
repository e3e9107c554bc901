// Model files, companion chunk lists, detail levels and alternatives served from memory by name, for tests
// that load models on a started engine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/resource_manager.h"
#include "engine/scene/scene_records.h"

namespace memory_models {

using Bytes = std::vector<uint8_t>;

// Upper-cases ASCII letters.
std::string Upper(std::string s);

// Everything is keyed by upper-cased name; loads and the texture directory seen during each load are
// recorded.
struct Models {
    std::map<std::string, Bytes> files;
    std::map<std::string, std::vector<ZTX::ModelChunkStruct_TYP>> companions;
    std::map<std::string, std::vector<std::pair<std::string, float>>> levels;
    std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> alternatives;
    std::map<std::string, int> loads;
    std::map<std::string, std::string> textureDirDuringLoad;
};

// Loader callbacks; the request's user is the Models.
int32_t LoadFile(const ZTX::LoaderRequestStruct_TYP* r, void** bytes, uint32_t* size, char** resolved,
                 void** cookie);
// Kind 4: the record {u32 count, pointer to the entries}.
int32_t LoadCompanion(const ZTX::LoaderRequestStruct_TYP* r, void** bytes, uint32_t* size, char** resolved,
                      void** cookie);
void Release(void*, void* bytes, char* name, void*, ZTX::LoadedPart_*);
int32_t LevelsOf(void* user, const char* name, ZTX::IquilVector<ZTX::LoaderLODStruct_TYP>* list);
int32_t AlternativesOf(void* user, const char* name,
                       ZTX::IquilVector<ZTX::LoaderAlternativeStruct_TYP>* list);

} // namespace memory_models
