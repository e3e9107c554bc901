#pragma once
// Floating-point state for the geometry decoders: rounding to nearest, every exception masked, no flushing of
// denormals; the caller's state is restored when the guard ends.

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#define VI_GEOM_HAVE_MXCSR 1
#endif

namespace vi::geometry {

class FpEnvGuard {
  public:
    FpEnvGuard() {
        std::fegetenv(&saved_);
#ifdef VI_GEOM_HAVE_MXCSR
        saved_csr_ = _mm_getcsr();
        // All exceptions masked (bits 7-12), round to nearest (13-14 clear), no FTZ (15) or DAZ (6).
        _mm_setcsr((saved_csr_ | 0x1F80u) & ~(0x6000u | 0x8000u | 0x0040u | 0x003Fu));
#endif
        std::feholdexcept(&held_); // masks exceptions and clears the flags
        std::fesetround(FE_TONEAREST);
    }
    ~FpEnvGuard() {
        std::fesetenv(&saved_);
#ifdef VI_GEOM_HAVE_MXCSR
        _mm_setcsr(saved_csr_);
#endif
    }
    FpEnvGuard(const FpEnvGuard&) = delete;
    FpEnvGuard& operator=(const FpEnvGuard&) = delete;

  private:
    std::fenv_t saved_{};
    std::fenv_t held_{};
#ifdef VI_GEOM_HAVE_MXCSR
    unsigned saved_csr_ = 0;
#endif
};

} // namespace vi::geometry

