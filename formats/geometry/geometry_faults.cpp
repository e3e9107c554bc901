/*
 * Turns a fault code into constant text for reports, spelled exactly as its enumerator. The
 * function is one switch over the enumeration with no state and no allocation, so it can be called
 * at any point, including after a fault that reports exhausted memory.
 */
#include "formats/geometry/geometry_records.h"

namespace vi::geometry {

// The result points to a string literal: it stays valid for the whole run, is not null, and must
// not be freed or written to by the caller.
const char* GeometryFaultName(GeometryFault fault) {
    // The switch has no default case, so a compiler that warns about unhandled enumerators can
    // point out a fault added to the enum but not here. Keep it that way, and add the new case
    // together with the enumerator.
    switch (fault) {
    case GeometryFault::none:
        return "none";
    case GeometryFault::container_too_short:
        return "container_too_short";
    case GeometryFault::container_magic:
        return "container_magic";
    case GeometryFault::container_total_size:
        return "container_total_size";
    case GeometryFault::container_header_truncated:
        return "container_header_truncated";
    case GeometryFault::table_too_short:
        return "table_too_short";
    case GeometryFault::table_magic:
        return "table_magic";
    case GeometryFault::table_version:
        return "table_version";
    case GeometryFault::table_symbol_width:
        return "table_symbol_width";
    case GeometryFault::table_value_width:
        return "table_value_width";
    case GeometryFault::table_tree_nodes:
        return "table_tree_nodes";
    case GeometryFault::table_tree_bits:
        return "table_tree_bits";
    case GeometryFault::stream_too_short:
        return "stream_too_short";
    case GeometryFault::stream_version:
        return "stream_version";
    case GeometryFault::vertex_format:
        return "vertex_format";
    case GeometryFault::field_width:
        return "field_width";
    case GeometryFault::quantisation_width:
        return "quantisation_width";
    case GeometryFault::ring_bits:
        return "ring_bits";
    case GeometryFault::strip_table_missing:
        return "strip_table_missing";
    case GeometryFault::table_beyond_stream:
        return "table_beyond_stream";
    case GeometryFault::table_refused:
        return "table_refused";
    case GeometryFault::counts_truncated:
        return "counts_truncated";
    case GeometryFault::bits_ended:
        return "bits_ended";
    case GeometryFault::vertex_capacity:
        return "vertex_capacity";
    case GeometryFault::reference_not_created:
        return "reference_not_created";
    case GeometryFault::ring_table_missing:
        return "ring_table_missing";
    case GeometryFault::residual_table_missing:
        return "residual_table_missing";
    case GeometryFault::strips_overrun_entries:
        return "strips_overrun_entries";
    case GeometryFault::strip_reference:
        return "strip_reference";
    case GeometryFault::face_limit:
        return "face_limit";
    case GeometryFault::no_faces:
        return "no_faces";
    case GeometryFault::out_of_memory:
        return "out_of_memory";
    }
    // Reached only by a value that matches no enumerator, for example 200 cast to the one-byte
    // enum.
    return "unknown";
}

} // namespace vi::geometry
