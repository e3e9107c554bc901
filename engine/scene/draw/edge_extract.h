#pragma once
// The edge lists of the line display modes on a model's subsets, built from its bucket meshes for the
// model's current object as seen from a view, and freed after that object's draw.

#include <cstdint>

namespace ZTX {

class Model_;
class Object_;
class View_;

// Line lists (wire-frame) of every subset with faces. False, with nothing built, without device data,
// bucket meshes or adjacency, or when a buffer cannot be locked.
bool ExtractSilhouetteEdges(Model_* model, View_* view, bool silhouettes);
// Face-edge lists (hidden edges, shaded with edges) of every subset with faces; false as above.
bool ExtractFaceEdges(Model_* model, View_* view, bool silhouettes);
void FreeSilhouetteEdges(Model_* model);
void FreeFaceEdges(Model_* model);

// For the draw of one object in a line mode: makes the object the model's current one (with its variant)
// and builds the lists the mode draws; frees them when the scope ends. Nothing in other modes.
class ObjectEdgeLists {
  public:
    ObjectEdgeLists(Model_* model, Object_* object, View_* view, uint32_t mode);
    ~ObjectEdgeLists();
    ObjectEdgeLists(const ObjectEdgeLists&) = delete;
    ObjectEdgeLists& operator=(const ObjectEdgeLists&) = delete;

  private:
    Model_* model_ = nullptr;
    bool lines_ = false;
    bool faces_ = false;
};

} // namespace ZTX
