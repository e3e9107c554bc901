#pragma once
// One reference of a COM interface held by scope: released on every path out. Attach takes over a
// reference, Detach hands it on, Out gives the address for a call's out parameter.

#include <utility>

namespace ZTX {

template <class T> class ComRef {
  public:
    ComRef() = default;
    // Takes over the caller's reference.
    explicit ComRef(T* p) : p_(p) {}
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : p_(other.Detach()) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Releases the interface held and takes over p's reference.
    void Attach(T* p) {
        T* old = p_;
        p_ = p;
        if (old)
            old->Release();
    }
    // Hands the reference to the caller; the holder is empty afterwards.
    T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() { Attach(nullptr); }
    // For an out parameter: releases what is held and gives the slot the call fills.
    T** Out() {
        Reset();
        return &p_;
    }

  private:
    T* p_ = nullptr;
};

} // namespace ZTX
