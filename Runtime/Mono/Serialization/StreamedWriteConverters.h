#pragma once
// The executors of the streamed-write kind: command by command they move a script instance's fields
// into a StreamedBinaryWrite in their stored forms (values, strings, arrays and lists, fixed buffers,
// wrapped engine values, object references, nested classes, arrays of classes) and run
// OnBeforeSerialize before a class's fields. They register themselves as the kind's executor set; the
// converter table is built from it at scripting start-up.
//
// Nulls are written as values: a null string as "", a null array or list as an empty one (the field
// stays null), a null wrapped value as that of a newly constructed instance, a null or unbound
// reference as instance ID 0. A write changes managed state only where a null field of a
// serializable class, or a null slot of an array of one, receives a constructed instance. A Boolean
// is written as 0 or 1.
//
// Threads: the writing thread, attached to the managed runtime (constructors and callbacks run).

#include <cstdint>

#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"

class StreamedBinaryWrite;

const ConverterKindExecutors& GetStreamedWriteExecutors();

// A reference as (file ID, path ID): with kTransferFileReferences the persistent manager's pair for
// the instance ID, else the instance ID and path ID 0.
void PPtrTransferWrite(int32_t instanceID, StreamedBinaryWrite& writer);
// Sixteen floats of a column-major matrix written row by row (e00, e01, ... e33).
void Matrix4x4fTransferWrite(const float matrix[16], StreamedBinaryWrite& writer);
// The curve's keys (count, 28 bytes each), alignment, then its three 32-bit modes.
void AnimationCurveTransferWrite(const AnimationCurve& curve, StreamedBinaryWrite& writer);
void StreamWriteRectOffset(const RectOffsetValues& offset, StreamedBinaryWrite& writer);
