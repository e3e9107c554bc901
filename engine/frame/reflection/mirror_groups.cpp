/*
 * Normalises all planes, then lets each plane without a group open one and collect the later
 * planes that match it.
 */
#include "engine/frame/reflection/mirror_groups.h"

#include <cmath>

namespace ZTX {

MirrorPlane NormalizedPlane(const MirrorPlane& p) {
    const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!(l > 0.0f))
        return p;
    return {p[0] / l, p[1] / l, p[2] / l, p[3] / l};
}

std::vector<int32_t> GroupMirrorPlanes(const std::vector<MirrorPlane>& planes,
                                       std::vector<MirrorPlane>* groupPlanes) {
    // 0 marks a plane without a group, which is why real numbers must not start there.
    std::vector<int32_t> group(planes.size(), 0);
    std::vector<MirrorPlane> unit;
    unit.reserve(planes.size());
    for (const MirrorPlane& p : planes)
        unit.push_back(NormalizedPlane(p));
    groupPlanes->clear();
    int32_t next = 2;
    for (size_t i = 0; i < planes.size(); ++i) {
        if (group[i])
            continue;
        group[i] = next;
        groupPlanes->push_back(unit[i]);
        // Matches are made with the group's first plane, not from member to member: with equal
        // normals, offsets 0, 0.008 and 0.016 get groups 2, 2 and 3. Planes facing opposite ways
        // stay apart.
        const MirrorPlane& a = unit[i];
        for (size_t j = i + 1; j < planes.size(); ++j) {
            const MirrorPlane& b = unit[j];
            if (!group[j] && a[0] * b[0] + a[1] * b[1] + a[2] * b[2] > 0.999f &&
                std::fabs(a[3] - b[3]) < 0.01f)
                group[j] = next;
        }
        ++next;
    }
    return group;
}

} // namespace ZTX
