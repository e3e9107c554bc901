// Key-frame track evaluation: Kochanek-Bartels tangents, Hermite segments and the out-of-range modes.

#include <cmath>

#include "engine/scene/anim/animation.h"

namespace ZTX {

using amath::Vec4;

namespace {

// Turns a track's sorted keys into a value for a given time. Prepare fills in missing key tangents
// and the tangents used across the seam of a cycle, then caches the values at both ends of the
// range; SetClipRange switches the range and modes and refreshes that cache. Evaluate only reads
// this state: it wraps the time, finds the segment with FindKey and blends its two keys, so
// Prepare has to run first.
constexpr float kSegmentEpsilon = 0.00001f;
// Repetition counts beyond this are not told apart; the time is taken as the start of the range.
constexpr double kMaxRepetitions = 1e9;

struct Weights {
    float a1, a2, b1, b2;
};

// a1 and a2 weigh the differences before and after the key for the incoming tangent, b1 and b2 for
// the outgoing one. With all three parameters 0 each weight is 0.5: values 0, 2, 6 give the middle
// key the tangent 3.
Weights TcbWeights(const AnimKeyStruct_TYP& k) {
    float t = 1.0f - k.tension;
    return {t * (1.0f - k.continuity) * (1.0f + k.bias) * 0.5f,
            t * (1.0f + k.continuity) * (1.0f - k.bias) * 0.5f,
            t * (1.0f + k.continuity) * (1.0f + k.bias) * 0.5f,
            t * (1.0f - k.continuity) * (1.0f - k.bias) * 0.5f};
}

Vec4 Blend(float wa, Vec4 a, float wb, Vec4 b) {
    return amath::Add(amath::Scale(a, wa), amath::Scale(b, wb));
}

bool Wraps(uint32_t mode) {
    return mode == kAnimRepeat || mode == kAnimCycle || mode == kAnimPingPong || mode == kAnimRepeatOffset;
}

} // namespace

// Binary search for the last key at or before t. Among equal times the last one wins: times 0, 1,
// 1, 2 with t = 1 give index 2. Times outside the keys clamp to the first or last index.
uint32_t AnimTrack_::FindKey(float t) const {
    uint32_t n = uint32_t(keys.size());
    if (n == 0 || t < keys[0].time)
        return 0;
    if (t > keys[n - 1].time)
        return n - 1;
    uint32_t lo = 0, hi = n - 1;
    while (lo + 1 < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (t < keys[mid].time)
            hi = mid;
        else
            lo = mid;
    }
    if (t >= keys[hi].time)
        return hi;
    return hi == 0 ? 0 : hi - 1;
}

void AnimTrack_::Prepare() {
    size_t n = keys.size();
    if (n < 2)
        return;
    auto diff = [&](size_t i) { // D_i; D_{n-1} = 0
        return i + 1 < n ? amath::Sub(keys[i + 1].value, keys[i].value) : Vec4{};
    };
    for (size_t i = 0; i < n; ++i) {
        AnimKeyStruct_TYP& k = keys[i];
        // Stored tangents are kept, and computed ones are marked final below, so a second call
        // leaves them alone.
        if (k.hasTangents)
            continue;
        Weights w = TcbWeights(k);
        Vec4 before = i > 0 ? diff(i - 1) : Vec4{};
        Vec4 after = diff(i);
        k.inTangent = Blend(w.a1, before, w.a2, after);
        k.outTangent = Blend(w.b1, before, w.b2, after);
        k.hasTangents = 1;
    }
    const Vec4 v0 = keys[0].value, v1 = keys[1].value;
    const Vec4 vl = keys[n - 1].value, vp = keys[n - 2].value;
    Weights f = TcbWeights(keys[0]);
    // For the cycle the last key counts as the neighbour before the first, so the difference
    // before it is v0 - vl.
    firstIn = Blend(f.a1, amath::Sub(v0, vl), f.a2, amath::Sub(v1, v0));
    firstOut = Blend(f.b1, amath::Sub(v0, vl), f.b2, amath::Sub(v1, v0));
    Weights l = TcbWeights(keys[n - 1]);
    lastIn = Blend(l.a1, amath::Sub(vl, vp), l.a2, amath::Sub(v0, vl));
    lastOut = Blend(l.b1, amath::Sub(vl, vp), l.b2, amath::Sub(v0, vl));
    valueAtStart = Evaluate(start);
    valueAtEnd = Evaluate(end);
}

void AnimTrack_::SetRange(float s, float e, uint32_t before, uint32_t after) {
    start = s;
    end = e;
    modeBefore = before;
    modeAfter = after;
    if (end <= start)
        end = start + 0.00001f;
    valueAtStart = Evaluate(start);
    valueAtEnd = Evaluate(end);
}

void AnimTrack_::SetClipRange(const AnimClipStruct_TYP* clip) {
    if (clip)
        SetRange(clip->start, clip->end, clip->modeBefore, clip->modeAfter);
    else
        SetRange(defaultStart, defaultEnd, defaultModeBefore, defaultModeAfter);
}

Vec4 AnimTrack_::Evaluate(float t) const {
    const uint32_t n = uint32_t(keys.size());
    if (n == 0)
        return {};
    const float s = start, e = end, len = e - s;
    if (n == 1 || !(len > 0.0f) || !std::isfinite(len))
        return keys[0].value;
    if (!std::isfinite(t))
        t = s;

    // Wrapping into the range.
    double k = 0.0;
    uint32_t wrapMode = kAnimHold;
    if (t < s && Wraps(modeBefore))
        wrapMode = modeBefore;
    else if (t > e && Wraps(modeAfter))
        wrapMode = modeAfter;
    if (wrapMode != kAnimHold) {
        // Whole range lengths to take off. With a range of 0 to 10, t = 25 gives k = 2 and time 5;
        // t = -3 gives k = -1 and time 7, which ping-pong mirrors to 3.
        k = std::floor((double(t) - e) / len) + 1.0;
        if (!(std::fabs(k) <= kMaxRepetitions)) {
            k = 0.0;
            t = s;
        } else {
            t = float(double(t) - k * len);
            if (wrapMode == kAnimPingPong && std::fmod(k, 2.0) != 0.0)
                t = e - (t - s);
        }
        // Only repeat-offset keeps k, to add the range's net change per repetition at the end.
        if (wrapMode != kAnimRepeatOffset)
            k = 0.0;
    }

    // The cycle rule joins the last key to the first.
    uint32_t m = t >= s + len * 0.5f ? modeAfter : modeBefore;
    bool cycle = false;
    if (m == kAnimCycle && (t < keys[1].time || t > keys[n - 2].time)) {
        cycle = true;
        // Moves the time past the last key so that FindKey picks the closing segment: with range 0
        // to 10 and keys at 1, 4 and 8, t = 0.5 becomes 10.5.
        if (t < keys[0].time)
            t += len;
    }

    uint32_t i = FindKey(t);
    uint32_t j;
    Vec4 ti, tj, result;
    bool segment = true;
    if (!cycle) {
        if (t < s) {
            result = valueAtStart;
            if (modeBefore == kAnimLinear)
                result = amath::Add(result, amath::Scale(keys[i].outTangent, t - s));
            segment = false;
        } else if (t > e) {
            result = valueAtEnd;
            uint32_t jj = i < n - 1 ? i + 1 : i;
            if (modeAfter == kAnimLinear)
                result = amath::Add(result, amath::Scale(keys[jj].inTangent, t - e));
            segment = false;
        }
        j = i < n - 1 ? i + 1 : i;
        ti = keys[i].outTangent;
        tj = keys[j].inTangent;
    } else {
        j = i < n - 1 ? i + 1 : 0;
        ti = keys[i].outTangent;
        tj = keys[j].inTangent;
        if (i == n - 1) {
            ti = lastOut;
            tj = firstIn;
        } else {
            if (i == 0)
                ti = firstOut;
            if (j == n - 1)
                tj = lastIn;
        }
    }

    if (segment) {
        float d = keys[j].time - keys[i].time;
        // Only the closing segment has a negative span; for those keys it is 1 - 8 + 10 = 3.
        if (d < 0.0f)
            d += len;
        if (d == 0.0f) {
            result = keys[i].value;
        } else {
            float u = (t - keys[i].time) / d;
            if (!(u >= kSegmentEpsilon))
                result = keys[i].value;
            else if (u > 1.0f - kSegmentEpsilon)
                result = keys[j].value;
            else {
                result = amath::Hermite(keys[i].value, ti, keys[j].value, tj, u);
                if (quaternion)
                    result = amath::QuaternionNormalize(result);
            }
        }
    }

    if (k != 0.0)
        result = amath::Add(result, amath::Scale(amath::Sub(valueAtEnd, valueAtStart), float(k)));
    return result;
}

} // namespace ZTX
