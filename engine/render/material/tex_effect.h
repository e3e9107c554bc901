#pragma once
// Texture effects: small stateless objects that turn an animation phase in 0..1 and up to three parameters
// into a texture-coordinate matrix (row-vector convention), and the engine's table of them. Windows-free.

#include <cstdint>

namespace ZTX {

class CTexEffect {
  public:
    CTexEffect();
    virtual ~CTexEffect() = default;
    // out: 16 floats, row by row. extra: the record's extra word and byte (ignored by the effects here).
    virtual void ComputeMatrix(float phase, const float* params, const void* extra, float* out) const = 0;
    // For editors: the parameter count and arrays of defaults, minima and maxima; the last two outputs
    // are set to 0.
    virtual void GetParamInfo(uint32_t* count, const float** defaults, const float** minima,
                              const float** maxima, void** reserved0, void** reserved1) const = 0;
    // The identity transform of stages without a record.
    const float* Identity() const { return identity_; }

  private:
    float identity_[16];
};

// Scroll: row 3 = (u speed x phase, v speed x phase, 0, 1).
class CFloatingTexEffect : public CTexEffect {
  public:
    void ComputeMatrix(float phase, const float* params, const void* extra, float* out) const override;
    void GetParamInfo(uint32_t* count, const float** defaults, const float** minima, const float** maxima,
                      void** reserved0, void** reserved1) const override;
};

// Sprite sheet of columns x rows frames, stepped through over one cycle.
class CSubPicAnimTexEffect : public CTexEffect {
  public:
    void ComputeMatrix(float phase, const float* params, const void* extra, float* out) const override;
    void GetParamInfo(uint32_t* count, const float** defaults, const float** minima, const float** maxima,
                      void** reserved0, void** reserved1) const override;
};

// Spiral: turns, start zoom and end zoom.
class CSpiralEffect : public CTexEffect {
  public:
    void ComputeMatrix(float phase, const float* params, const void* extra, float* out) const override;
    void GetParamInfo(uint32_t* count, const float** defaults, const float** minima, const float** maxima,
                      void** reserved0, void** reserved1) const override;
};

// The table of the engine context: three effects in index order (scroll, sprite sheet, spiral).
// False, with an empty table, when it cannot be allocated.
bool CreateTexEffectTable(uint32_t* count, CTexEffect*** effects);
// Deletes every effect, then the array; count and pointer become 0.
void FreeTexEffectTable(uint32_t* count, CTexEffect*** effects);

// The phase of a running animation: elapsed = (now - origin) as an unsigned 32-bit difference, in seconds;
// u = speed x elapsed; the phase is u's fraction, reversed on odd cycles with ping-pong. A negative or
// non-finite product gives phase 0.
float TexAnimationPhase(uint32_t nowMs, uint32_t originMs, float speed, bool pingPong);

} // namespace ZTX
