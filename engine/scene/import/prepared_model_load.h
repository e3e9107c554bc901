#pragma once
// A model file's load prepared ahead, before or while the engine starts: for the formats that have a
// device-free part worth doing early (3D Studio and .x files), the bytes read and the model build prepared
// without touching the engine. The file's own load takes it when the bytes it loads are the ones prepared;
// any other load, and any file it could not prepare, loads as without it.

#include <windows.h>

#include <cstdint>
#include <memory>

namespace ZTX {

class Model_;
class Prepared3DSModel;
class PreparedXModel;
struct LoadedItemStruct_TYP;

class PreparedModelLoad {
  public:
    PreparedModelLoad();
    ~PreparedModelLoad();
    PreparedModelLoad(const PreparedModelLoad&) = delete;
    PreparedModelLoad& operator=(const PreparedModelLoad&) = delete;

    // Prepares the bytes, which must stay alive and unchanged while this holds them. Needs no engine and
    // runs on any thread. False when nothing was prepared (another format, or bytes no reader takes).
    bool Prepare(const uint8_t* bytes, uint32_t size);
    bool Ready() const;
    // Whether the bytes are the ones prepared.
    bool Holds(const uint8_t* bytes, uint32_t size) const;
    // The prepared 3D Studio model, or null.
    Prepared3DSModel* Studio() const { return studio_.get(); }
    // The prepared .x model, or null.
    PreparedXModel* XFile() const { return xfile_.get(); }
    // Drops what was prepared.
    void Clear();

  private:
    const uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
    std::unique_ptr<Prepared3DSModel> studio_;
    std::unique_ptr<PreparedXModel> xfile_;
};

// LoadModel, with the name's own model built from the prepared load when the loaded file holds its bytes
// (detail levels and alternatives load as usual). The prepared load serves once; null prepared: LoadModel.
HRESULT LoadModelPrepared(const char* name, uint8_t useCache, uint8_t allow3DS, PreparedModelLoad* prepared,
                          Model_** out);

} // namespace ZTX
