#pragma once
// The executors of the streamed-read kind: command by command they take the stored forms of managed
// fields from a StreamedBinaryRead and put them straight into the memory of a script instance
// (values, strings, arrays, fixed buffers, wrapped engine values, object references, nested classes,
// arrays of classes and the OnAfterDeserialize callback). They register themselves as the kind's
// executor set; the converter table is built from it at scripting start-up.
//
// Bad data: every stored count is checked against the bytes left in the object before an array is
// made (count times the stored element size; at least one byte per element of variable size). A
// count that fails is logged once, the field keeps its value and the rest of the object reads as
// zeros. A Boolean stores 0 or 1 whatever byte was stored. A stored reference to an object whose
// wrapper is not of the field's class stores null.
//
// Threads: the reading thread, attached to the managed runtime: the main thread, or the loading
// thread with kTransferProduceUnreadTargets set (references are then resolved without loading).

#include <cstdint>

#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class StreamedBinaryRead;

const ConverterKindExecutors& GetStreamedReadExecutors();

// An array of a class whose elements store nothing (no serialized field, or only nested classes that
// store nothing) stores just its count, which the bytes left cannot bound: such counts are read up to
// this limit for the whole object (each element becomes a new instance; every such array of the object,
// nested ones included, takes from the same limit) and a count past what is left is refused, logged, as
// a count that does not fit. So one object makes at most this many instances from counts alone however
// many such arrays its class holds.
inline constexpr size_t kMaxStoredEmptyElementCount = 65536;

// The managed wrapper of the object with that instance ID, or null (0, no such object, or no
// wrapper for it). Without kTransferProduceUnreadTargets in transferFlags the object is loaded when
// needed; with it (a reading thread) nothing is read here: a live object or one being loaded is
// taken, else the object is produced unread in the same load (as a native reference's target is), so
// a reference to an object read later keeps its target. klass is not used (see
// ManagedReferenceOfClassOrNull for the class check).
ScriptingObjectPtr InstanceIDToManagedObject(int32_t instanceID, ScriptingClassPtr klass,
                                             uint32_t transferFlags);

// The managed object of each instance ID (InstanceIDToManagedObject, then the class check of
// ManagedReferenceOfClassOrNull against klass) into the array's element of the same index; the array
// holds at least count elements and its length does not change.
void IDListToObjectArray(const int32_t* instanceIDs, size_t count, ScriptingArrayPtr array, ScriptingClassPtr klass,
                         uint32_t transferFlags);

// Stream helpers (no counts are trusted: arrays are refused past the bytes left).
// A stored reference (32-bit file ID, 64-bit path ID) as an instance ID: with kTransferFileReferences
// the pair is resolved through the persistent manager, else the file ID is the instance ID.
void StreamReadPPtr(int32_t& instanceID, StreamedBinaryRead& reader);
void StreamReadByte(StreamedBinaryRead& reader, uint8_t& out);
void StreamReadDouble(StreamedBinaryRead& reader, double& out);
// 32-bit count, then count x 4 bytes; no alignment. False (array unchanged) for a bad count.
bool StreamReadFloatArray(StreamedBinaryRead& reader, dynamic_array<float>& out);
// Sixteen floats stored row by row (e00, e01, ... e33) into memory column by column (m00, m10, ...).
void StreamReadMatrix4x4(float out[16], StreamedBinaryRead& reader);
// Four bytes, then alignment.
void StreamReadPropertyName(int32_t& out, StreamedBinaryRead& reader);
// m_Left, m_Right, m_Top, m_Bottom; no alignment.
void StreamReadRectOffset(RectOffsetValues& out, StreamedBinaryRead& reader);
// 32-bit count, then 28 bytes per key. False (keys unchanged) for a bad count.
bool StreamReadKeyframeArray(StreamedBinaryRead& reader, dynamic_array<Keyframe>& out);
