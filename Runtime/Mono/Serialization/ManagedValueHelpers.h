#pragma once
// Helpers shared by the executors of the managed transfer kinds: the transfer flags they consult,
// stores of managed references into fields, the wrapped engine classes (AnimationCurve, Gradient,
// RectOffset: managed objects that own a native value through the pointer at their first field) and
// their copies to and from native values (the style class's are declared with its record in
// GUIStyleValues.h), and the class check of stored object references.
//
// Wrappers are made with their parameterless constructor run, which allocates the native value;
// a wrapper whose constructor left no native value is refused (logged) and its value is not copied.
//
// Threads: any thread attached to the managed runtime; nothing here keeps state.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

// Transfer option bits the managed executors consult besides kTransferFileReferences and
// kTransferProduceUnreadTargets (TransferOptions.h).
inline constexpr uint32_t kTransferDontInvokeSerializationCallbacks = 0x80;

// The native record of a managed RectOffset: four 32-bit integers in stream order.
struct RectOffsetValues
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
};
static_assert(sizeof(RectOffsetValues) == 16);

// Stored sizes of the wrapped values (the least bytes one element takes in a stream).
inline constexpr size_t kStoredGradientSize = 168;
inline constexpr size_t kStoredRectOffsetSize = 16;
// A curve without keys: the key count and the three 32-bit modes.
inline constexpr size_t kStoredMinAnimationCurveSize = 16;
inline constexpr size_t kStoredKeyframeSize = 28;
// A reference: 32-bit file ID, 64-bit path ID.
inline constexpr size_t kStoredPPtrSize = 12;

// ---- References in managed memory ----

inline ScriptingObjectPtr LoadManagedReference(const void* address)
{
    return *static_cast<ScriptingObjectPtr const*>(address);
}
inline void StoreManagedReference(void* address, ScriptingObjectPtr object)
{
    *static_cast<ScriptingObjectPtr*>(address) = object;
}

// The object when it is null or of the class (or derived from it); null otherwise, so that a typed
// field never holds a wrapper of another class. A null class accepts every object.
ScriptingObjectPtr ManagedReferenceOfClassOrNull(ScriptingObjectPtr object, ScriptingClassPtr klass);

// ---- Stored texts and managed strings ----

// Whether every byte of the text is below 0x80.
bool IsAsciiText(const char* text, size_t length);
// The length of the text up to its first NUL, and whether that part is ASCII.
size_t StoredTextLengthBeforeNul(const char* text, size_t length, bool& ascii);
// Whether the managed string holds exactly the ASCII text, unit for byte (null holds nothing). A
// reader keeps such a string instead of making an equal one: strings are immutable.
bool ManagedStringEqualsAscii(ScriptingStringPtr string, const char* text, size_t length);
// Whether the managed string is the text, the text being plain ASCII with no NUL: the common case
// of a reload that finds the string it made before, decided in one pass. False only says "not known
// to be equal"; the caller then takes the general path.
bool ManagedStringHoldsPlainAscii(ScriptingStringPtr string, const char* text, size_t length);
// A managed string of the UTF-8 text: ASCII texts of up to kStackWidenedTextBytes are widened on the
// stack; anything else goes through the bridge's converter.
inline constexpr size_t kStackWidenedTextBytes = 256;
ScriptingStringPtr NewManagedStringOfText(const char* text, size_t length, bool ascii);

// ---- Wrapped engine classes ----

// The native value the wrapper owns (the pointer at its first field); null for a null wrapper.
void* ManagedWrapperNativePtr(ScriptingObjectPtr wrapper);

// The wrapper in *slot, or, when the slot holds none, a new constructed instance of klass stored into
// it (a constructor exception is logged). Null (logged) when none can be made or it owns no value.
ScriptingObjectPtr GetOrCreateManagedWrapper(ScriptingClassPtr klass, ScriptingObjectPtr* slot);

// Copies the native value into the wrapper in *slot, creating it first as GetOrCreateManagedWrapper.
void AnimationCurveNativeToWrapper(ScriptingClassPtr klass, const AnimationCurve& native,
                                   ScriptingObjectPtr* slot);
void GradientNativeToWrapper(ScriptingClassPtr klass, const Gradient& native, ScriptingObjectPtr* slot);
void RectOffsetNativeToWrapper(ScriptingClassPtr klass, const RectOffsetValues& native,
                               ScriptingObjectPtr* slot);

// Copies the wrapper's value into native. A null wrapper gives the value of a newly constructed
// instance of klass (which is not stored anywhere); the native value keeps its state when even that
// cannot be made.
void AnimationCurveWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass,
                                   AnimationCurve& native);
void GradientWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, Gradient& native);
void RectOffsetWrapperToNative(ScriptingObjectPtr wrapper, ScriptingClassPtr klass, RectOffsetValues& native);

// The native list of a managed array of wrappers: one element per slot, the native value of each
// non-null slot copied in, null slots keeping the default value. A null array gives an empty list.
void AnimationCurveManagedArrayToList(dynamic_array<AnimationCurve>& out, ScriptingArrayPtr array,
                                      size_t length);
void GradientManagedArrayToList(dynamic_array<Gradient>& out, ScriptingArrayPtr array, size_t length);
void RectOffsetManagedArrayToList(dynamic_array<RectOffsetValues>& out, ScriptingArrayPtr array,
                                  size_t length);

// The native list into a managed array of wrappers: element i of the array takes list value i, a new
// wrapper of elementClass being stored where the element is null. Elements past the shorter of the two
// lengths are left alone; a null array takes nothing.
void AnimationCurveListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<AnimationCurve>& list,
                                      ScriptingArrayPtr array);
void GradientListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<Gradient>& list,
                                ScriptingArrayPtr array);
void RectOffsetListToManagedArray(ScriptingClassPtr elementClass, const dynamic_array<RectOffsetValues>& list,
                                  ScriptingArrayPtr array);

// The value of a new native curve (no keys, infinity modes 2, rotation order 4).
void ResetAnimationCurve(AnimationCurve& curve);

// How the streamed kinds move a value row's bytes.
enum class StreamedValueForm : uint8_t
{
    kRaw,          // the stored bytes are the managed bytes
    kBoolean,      // one byte, stored as 0 or 1
    kMatrix,       // sixteen floats, row by row in the stream, column by column in memory
    kPropertyName, // four bytes, then alignment (per element too)
};

// The converter rows whose values are plain bytes in managed memory: (row, stored size, the streamed
// kinds' form). Every kind's table takes them from here; PRIMITIVE rows may also be fixed buffers,
// VALUE rows may not.
#define MANAGED_VALUE_ROWS(PRIMITIVE, VALUE)                                                                 \
    PRIMITIVE(kInt32, 4, kRaw)                                                                               \
    PRIMITIVE(kBoolean, 1, kBoolean)                                                                         \
    PRIMITIVE(kSingle, 4, kRaw)                                                                              \
    PRIMITIVE(kByte, 1, kRaw)                                                                                \
    PRIMITIVE(kInt16, 2, kRaw)                                                                               \
    PRIMITIVE(kInt64, 8, kRaw)                                                                               \
    PRIMITIVE(kChar, 2, kRaw)                                                                                \
    PRIMITIVE(kSByte, 1, kRaw)                                                                               \
    PRIMITIVE(kUInt16, 2, kRaw)                                                                              \
    PRIMITIVE(kUInt32, 4, kRaw)                                                                              \
    PRIMITIVE(kUInt64, 8, kRaw)                                                                              \
    PRIMITIVE(kDouble, 8, kRaw)                                                                              \
    VALUE(kVector3, 12, kRaw)                                                                                \
    VALUE(kVector3Int, 12, kRaw)                                                                             \
    VALUE(kVector2, 8, kRaw)                                                                                 \
    VALUE(kVector2Int, 8, kRaw)                                                                              \
    VALUE(kQuaternion, 16, kRaw)                                                                             \
    VALUE(kColor, 16, kRaw)                                                                                  \
    VALUE(kBounds, 24, kRaw)                                                                                 \
    VALUE(kBoundsInt, 24, kRaw)                                                                              \
    VALUE(kVector4, 16, kRaw)                                                                                \
    VALUE(kRect, 16, kRaw)                                                                                   \
    VALUE(kRectInt, 16, kRaw)                                                                                \
    VALUE(kMatrix4x4, 64, kMatrix)                                                                           \
    VALUE(kColor32, 4, kRaw)                                                                                 \
    VALUE(kLayerMask, 4, kRaw)                                                                               \
    VALUE(kPropertyName, 4, kPropertyName)
