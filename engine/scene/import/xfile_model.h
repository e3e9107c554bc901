#pragma once
// DirectX .x files as models (the Model_ constructor from bytes), and the same model's load prepared ahead.

#include <windows.h>

#include <cstdint>
#include <memory>

namespace ZTX {

class Model_;
struct LoadedItemStruct_TYP;

// A .x file read, turned into the array build's input and its build prepared ahead without the engine (on
// any thread); Build then makes the model the constructor from the same bytes makes, with the device work
// (and the materials and their textures) alone.
class PreparedXModel {
  public:
    PreparedXModel();
    ~PreparedXModel();
    PreparedXModel(const PreparedXModel&) = delete;
    PreparedXModel& operator=(const PreparedXModel&) = delete;

    // False when the bytes cannot be read or their build cannot be planned: nothing is kept.
    bool Prepare(const uint8_t* bytes, uint32_t size);
    bool Ready() const { return state_ != nullptr; }
    // Materials and the model on the started engine's device; once (E_FAIL when not ready).
    HRESULT Build(LoadedItemStruct_TYP* item, Model_** out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ZTX
