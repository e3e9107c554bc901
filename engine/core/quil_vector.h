#pragma once
// List interface through which loaders hand lists back to the engine, and its implementation over a
// growable array. A loader built on its own needs nothing but the interface.

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace ZTX {

#pragma pack(push, 1)
// One detail level of a model: the name of the detail-level model and its size threshold.
struct LoaderLODStruct_TYP {
    const char* name;
    float key;
};

// One alternative of a resource: its name and the tag kept with it (for models, the variant mask).
struct LoaderAlternativeStruct_TYP {
    const char* name;
    uint32_t tag;
};
#pragma pack(pop)

// Visitor of IquilVector::ForEach: called with a pointer to each element, in order.
template <class T> class IquilVectorVisitor {
  public:
    virtual void Visit(T* element) = 0;

  protected:
    ~IquilVectorVisitor() = default;
};

template <class T> class IquilVector {
  public:
    virtual void Clear() = 0;
    virtual void Reserve(uint32_t n) = 0;
    virtual void PushBack(const T& element) = 0;
    virtual uint32_t Size() const = 0;
    // Bound-tested access; throws std::out_of_range("invalid vector<T> subscript").
    virtual const T* At(uint32_t i) const = 0;
    virtual T* At(uint32_t i) = 0;
    virtual const T* UncheckedAt(uint32_t i) const = 0;
    virtual T* UncheckedAt(uint32_t i) = 0;
    virtual void ForEach(IquilVectorVisitor<T>& visitor) = 0;
    // Unless append, clears first; then appends each element of other in order.
    virtual void Assign(const IquilVector<T>& other, bool append) = 0;

  protected:
    ~IquilVector() = default;
};

template <class T, class I = IquilVector<T>, class A = std::vector<T>>
class quilVector : public I, protected A {
  public:
    quilVector() = default;

    void Clear() override { A::clear(); }
    void Reserve(uint32_t n) override { A::reserve(n); }
    void PushBack(const T& element) override { A::push_back(element); }
    uint32_t Size() const override { return static_cast<uint32_t>(A::size()); }
    const T* At(uint32_t i) const override {
        if (i >= Size())
            throw std::out_of_range("invalid vector<T> subscript");
        return A::data() + i;
    }
    T* At(uint32_t i) override {
        if (i >= Size())
            throw std::out_of_range("invalid vector<T> subscript");
        return A::data() + i;
    }
    const T* UncheckedAt(uint32_t i) const override { return A::data() + i; }
    T* UncheckedAt(uint32_t i) override { return A::data() + i; }
    void ForEach(IquilVectorVisitor<T>& visitor) override {
        for (uint32_t i = 0; i < Size(); ++i)
            visitor.Visit(A::data() + i);
    }
    void Assign(const IquilVector<T>& other, bool append) override {
        if (static_cast<const IquilVector<T>*>(this) == &other) {
            // Assigning a list to itself: a plain assign keeps it; an append doubles it once.
            if (!append)
                return;
            const uint32_t n = Size();
            A::reserve(static_cast<size_t>(n) * 2);
            for (uint32_t i = 0; i < n; ++i)
                A::push_back(A::operator[](i));
            return;
        }
        if (!append)
            Clear();
        for (uint32_t i = 0; i < other.Size(); ++i)
            PushBack(*other.UncheckedAt(i));
    }
};

using LoaderLODList = quilVector<LoaderLODStruct_TYP>;
using LoaderAlternativeList = quilVector<LoaderAlternativeStruct_TYP>;

} // namespace ZTX
