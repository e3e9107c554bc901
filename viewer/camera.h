#pragma once
// The view window's camera operations as arithmetic on its view description: home view, show all, pan,
// orbit and look-around, zooms, eye distance and height, walking, stored viewpoints, auto-rotation and the
// fit of the view window to the back buffer. Each operation says how the view is to be told (the eye and
// target only, or the whole description). Windows-free.

#include <cstdint>

#include "engine/render/view/view.h"

namespace vi::viewer {

using ZTX::ViewDescStruct_TYP;

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

struct SceneBounds {
    Vec3f min, max;
};

// How a changed description reaches the view.
enum class ViewUpdate {
    kNone,     // nothing changed
    kEyeAtUp,  // eye and target only (near and far as the view keeps them)
    kWholeDesc // the whole description
};

// Eye and target as vectors.
Vec3f Eye(const ViewDescStruct_TYP& d);
Vec3f Target(const ViewDescStruct_TYP& d);
float VectorLength(float x, float y, float z);

// Eye along (-3, 0, 2) from the scene's centre, window 1.5 eye distances wide with the client's aspect,
// then ShowAll. Nothing changes for a client without area.
ViewUpdate HomeView(ViewDescStruct_TYP& d, const SceneBounds& bounds, int clientWidth, int clientHeight);
// Target at the centre, eye 1.5 box diagonals away along the current direction, the window one diagonal
// on its shorter side.
ViewUpdate ShowAll(ViewDescStruct_TYP& d, const SceneBounds& bounds);
// dx, dy: fractions of the view window.
ViewUpdate Pan(ViewDescStruct_TYP& d, float dx, float dy);
// Angles as fractions of pi: yaw about the z axis, pitch about the horizontal side axis. Refused
// (kNone) when the camera would tip over the top or look straight along the up axis.
ViewUpdate Rotate(ViewDescStruct_TYP& d, float yaw, float pitch, bool aroundEye);
// Factors strictly between 0.01 and 100; others change nothing.
bool ZoomFactorAccepted(float factor);
ViewUpdate ZoomCentered(ViewDescStruct_TYP& d, float factor);
ViewUpdate ScaleEyeDistance(ViewDescStruct_TYP& d, float factor);
ViewUpdate RaiseEye(ViewDescStruct_TYP& d, float fraction, bool withTarget);
ViewUpdate Walk(ViewDescStruct_TYP& d, float sideways, float backwards);

// Where the plane through point, normal to the view direction, meets the line through eye and target.
bool ProjectOntoViewAxis(Vec3f eye, Vec3f target, Vec3f point, Vec3f* out);

// Zoom toward (factor <= 1) or away from a picked world point: eye and target move along the ray to it,
// the view window keeps the angle of view.
ViewUpdate ZoomTowardHit(ViewDescStruct_TYP& d, float factor, Vec3f hit);
// Zoom about the cursor without a hit: pan the cursor to the centre, zoom, pan back; cursor in client
// pixels of a client of clientWidth x clientHeight.
ViewUpdate ZoomWithoutHit(ViewDescStruct_TYP& d, float factor, int cursorX, int cursorY, int clientWidth,
                          int clientHeight);

// Walk-through zones of the client rectangle: 3 x row + column, with the factors that grow toward the
// window's outer edges (1 there, 0 at the inner borders of the outer zones).
int GetWalkZone(int width, int height, int x, int y, float* horizontal, float* vertical);
// The cursor id of a walk zone (801 to 809).
uint32_t WalkZoneCursor(int zone);
// One walk step in a zone with factors already scaled for the step's time.
ViewUpdate WalkZoneStep(ViewDescStruct_TYP& d, int zone, float horizontal, float vertical);

// A stored viewpoint: target, eye and the view value (the window's half width is the eye distance times
// atan of it).
struct Viewpoint {
    float target[3];
    float eye[3];
    float viewValue;
};
// Eye and target of the viewpoint, the window from its view value and the back buffer's aspect; kNone
// for a back buffer without width. The up vector stays.
ViewUpdate ApplyViewpoint(ViewDescStruct_TYP& d, const Viewpoint& vp, int32_t bufferWidth,
                          int32_t bufferHeight);
// The eye turned about the z axis through the target by angle radians.
ViewUpdate AutoRotate(ViewDescStruct_TYP& d, float angle);
// After a resize: the window keeps its horizontal extent and gets height h about its vertical middle.
ViewUpdate FitWindowHeight(ViewDescStruct_TYP& d, float height);

} // namespace vi::viewer
