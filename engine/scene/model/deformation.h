#pragma once
// Plane-stretch deformation of vertex arrays (format 0x212, 40 bytes a vertex).

#include <cstdint>

#include "engine/scene/scene_records.h"

namespace ZTX {

// Copies n vertices from in to out and moves each position by the record: the slab of the record's width
// around its plane takes the new width, points beyond it move rigidly by half the difference. The plane
// test uses the positions of test (the undeformed vertices). A record with a zero or non-finite normal, or
// non-finite values, moves nothing; a width of 0 or less is a plane without slab (points move by half the
// new width on their side, points on the plane stay). in and out may be the same array.
void ApplyDeformation(const DeviceVertexStruct_TYP* in, const DeviceVertexStruct_TYP* test, uint32_t n,
                      const DeformationStruct_TYP& record, DeviceVertexStruct_TYP* out);

// Applies every record of a list in order, each testing the undeformed positions of source.
void ApplyDeformationList(const DeviceVertexStruct_TYP* source, uint32_t n, const DeformationStruct_TYP* list,
                          uint32_t count, DeviceVertexStruct_TYP* out);

// Same length and every record equal field by field.
bool DeformationListsEqual(const DeformationStruct_TYP* a, uint32_t na, const DeformationStruct_TYP* b,
                           uint32_t nb);

} // namespace ZTX
