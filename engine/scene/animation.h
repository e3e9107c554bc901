#pragma once
// The part of a key-frame animation that models bind to: a reference count and the table that maps a
// subset's node id to a node of the hierarchy.

#include <cstdint>
#include <vector>

namespace ZTX {

class Animation_ {
  public:
    Animation_() = default;
    virtual ~Animation_() = default;
    Animation_(const Animation_&) = delete;
    Animation_& operator=(const Animation_&) = delete;

    int32_t AddRef() { return ++refCount_; }
    // Drops one reference; deletes the animation at zero.
    void Release() {
        if (--refCount_ <= 0)
            delete this;
    }
    int32_t RefCount() const { return refCount_; }

    // The node for a subset's node id, or null (id -1, past the table, or a table entry of -1).
    void* NodeForId(int32_t id) const {
        if (id < 0 || size_t(id) >= nodeIdTable.size())
            return nullptr;
        int32_t index = nodeIdTable[size_t(id)];
        if (index < 0 || size_t(index) >= nodes.size())
            return nullptr;
        return nodes[size_t(index)];
    }

    std::vector<int32_t> nodeIdTable; // per node id: index into nodes, or -1
    std::vector<void*> nodes;

  private:
    int32_t refCount_ = 1;
};

} // namespace ZTX
