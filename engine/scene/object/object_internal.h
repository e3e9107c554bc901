#pragma once
// Steps that an object's bounds, draw and ray test share.

#include "engine/core/scene_math.h"

namespace ZTX {

class Model_;
class Object_;
class View_;
struct SubsetStruct_TYP;

// The model's buffers and current boxes follow its current object: make it this one and select its variant.
void MakeCurrentObject(Model_* model, Object_* object);
// The world transform of a subset: its animation node's matrix at the object's clip and time times the world
// matrix, or the world matrix.
smath::Mat4 SubsetWorldTransform(Model_* model, Object_* object, const SubsetStruct_TYP& subset);

// Turns a billboard object toward the view for a scope and puts its matrices back afterwards (nothing for
// other objects or without a view).
class BillboardSwap {
  public:
    BillboardSwap(Object_* object, View_* view);
    ~BillboardSwap();
    BillboardSwap(const BillboardSwap&) = delete;
    BillboardSwap& operator=(const BillboardSwap&) = delete;

  private:
    Object_* object;
    bool active = false;
    smath::Mat4 world{}, inverse{};
    float determinant = 0.0f;
};

} // namespace ZTX
