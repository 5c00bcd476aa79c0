#pragma once
// How every internal call is built: the receiver checks, string arguments, array views on managed
// storage, arrays the engine fills, array results, and exceptions handed back through an out slot.
//
// A binding is a plain function taking what the managed member passes (managed references, plain
// values, pointers to structures) and registered by name (IcallRegistry.h). Failures cross into
// managed code by raising (ThrowManagedException); the raise unwinds the binding's C++ frame, so every
// temporary here is an RAII object whose destructor frees what it holds on every exit. A binding that
// receives an exception object from the engine raises it only after its temporaries are gone
// (RaiseIfPending at the end of the outer scope).
//
// Threads: bindings run on the managed caller's thread; nothing here locks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;

// The parameter name of the owner-form receiver check.
inline constexpr const char* kOwnerReceiverParameterName = "_durez_self";
// Raised when an array result or write-back finds no managed class for its elements.
inline constexpr const char* kNoElementClassMessage =
    "Cannot unmarshal. No scripting class type for element!";

// ---- Receiver checks ----

// Engine-object form: the receiver's native object. A null receiver, or one whose m_CachedPtr is null
// (never bound, or its object destroyed), raises NullReferenceException without a message.
inline Object* EngineObjectReceiverOrThrow(ScriptingObjectPtr self)
{
    Object* native = NativePtrFromManagedObject(self);
    if (native == nullptr) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    return native;
}
template <class T>
T* EngineObjectReceiverOrThrow(ScriptingObjectPtr self)
{
    return static_cast<T*>(EngineObjectReceiverOrThrow(self));
}
// The same, and a receiver whose object is not a T (nor of a class derived from it) is refused the
// same way: a wrapper bound to an object of another class never reaches T's operations.
template <class T>
T& EngineObjectReceiverOfClassOrThrow(ScriptingObjectPtr self)
{
    Object* native = EngineObjectReceiverOrThrow(self);
    if (!native->template Is<T>()) [[unlikely]]
        ThrowManagedException(NewNullReferenceException());
    return *static_cast<T*>(native);
}

// Slot form: the member first stored the receiver (or an argument) in a local slot; an empty slot or
// one whose native pointer is null raises the same exception.
inline Object* ManagedRefToNativeOrThrow(const ScriptingObjectPtr& slot)
{
    return EngineObjectReceiverOrThrow(slot);
}

// An owner wrapper's m_OwnedPtr: the first field, where engine-object wrappers keep m_CachedPtr.
inline void* OwnedPtrOfManagedObject(ScriptingObjectPtr owner)
{
    return owner != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(owner) +
                                                        kScriptingFirstFieldOffset)
                            : nullptr;
}
inline void SetOwnedPtrOfManagedObject(ScriptingObjectPtr owner, void* block)
{
    if (owner != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(owner) + kScriptingFirstFieldOffset) =
            block;
}

// Owner form: the receiver's native block. A null receiver or a zero m_OwnedPtr raises
// ArgumentNullException for "_durez_self".
inline void* OwnerReceiverOrThrow(ScriptingObjectPtr self)
{
    void* block = OwnedPtrOfManagedObject(self);
    if (block == nullptr) [[unlikely]]
        ThrowManagedException(NewArgumentNullException(kOwnerReceiverParameterName));
    return block;
}
template <class T>
T* OwnerReceiverOrThrow(ScriptingObjectPtr self)
{
    return static_cast<T*>(OwnerReceiverOrThrow(self));
}

// A required engine-object argument: null, or a wrapper without a native object, raises
// ArgumentNullException naming the managed parameter.
inline Object* RequiredObjectArgumentOrThrow(ScriptingObjectPtr argument, const char* parameterName)
{
    Object* native = NativePtrFromManagedObject(argument);
    if (native == nullptr) [[unlikely]]
        ThrowManagedException(NewArgumentNullException(parameterName));
    return native;
}

// An optional engine-object argument: its native object when that is a T (or of a class derived from
// it); null for a null wrapper, one without a native object, or one of another class.
template <class T>
T* ObjectArgumentOfClass(ScriptingObjectPtr argument)
{
    Object* native = NativePtrFromManagedObject(argument);
    return native != nullptr && native->template Is<T>() ? static_cast<T*>(native) : nullptr;
}

// ---- Plain values ----

// Managed bools arrive as a byte; any non-zero value is true.
inline bool ManagedBoolToNative(uint8_t value)
{
    return value != 0;
}
inline uint8_t NativeBoolToManaged(bool value)
{
    return value ? 1 : 0;
}

// ---- Exceptions handed back by the engine ----

// Raises the exception the engine stored in an out slot, if any. Call it after the scope that holds the
// call's temporaries has closed.
inline void RaiseIfPending(ScriptingExceptionPtr exception)
{
    if (exception != nullptr) [[unlikely]]
        ThrowManagedException(exception);
}

// ---- Strings ----

// A string argument for the duration of one call: converted (UTF-16 to UTF-8) on the first use and
// only then; a null source reads as "". Texts of up to kMarshalledStringInlineUnits units convert into
// a buffer inside the record (no allocation); longer ones, and Get(), use an engine string (label
// "String") whose heap storage, if any, is freed when the record goes out of scope, by a raise
// included. An unpaired surrogate becomes U+FFFD, as the engine's converter writes it. Lives on the
// stack (it holds a managed reference the collector finds there).
inline constexpr size_t kMarshalledStringInlineUnits = 80;

class MarshalledString
{
public:
    explicit MarshalledString(ScriptingStringPtr source) : m_Source(source) {}
    ~MarshalledString() { Destroy(); }
    MarshalledString(const MarshalledString&) = delete;
    MarshalledString& operator=(const MarshalledString&) = delete;

    // The NUL-terminated text; "" for a null source.
    const char* CStr()
    {
        Convert();
        if (m_InlineSize != kNotInline)
            return m_Inline;
        return m_HasText ? TextStorage().c_str() : "";
    }
    // Its byte count.
    size_t Size()
    {
        Convert();
        if (m_InlineSize != kNotInline)
            return m_InlineSize;
        return m_HasText ? TextStorage().size() : 0;
    }
    // MarshalledStringGet: the text as an engine string.
    const core::string& Get()
    {
        Convert();
        core::string& text = Text();
        if (m_InlineSize != kNotInline)
        {
            text.assign(m_Inline, m_InlineSize);
            m_InlineSize = kNotInline;
        }
        return text;
    }
    // The NUL-terminated text, or null for a null source (members that pass "no text" for null).
    const char* CStrOrNull() { return m_Source != nullptr ? CStr() : nullptr; }
    bool IsNull() const { return m_Source == nullptr; }
    bool IsConverted() const { return m_Converted; }
    ScriptingStringPtr Source() const { return m_Source; }

private:
    static constexpr size_t kNotInline = ~size_t(0);
    // MarshalledStringDestroy: frees the text's heap storage, if any (every exit of a call).
    void Destroy()
    {
        if (m_HasText)
            TextStorage().~basic_string();
        m_HasText = false;
    }
    void Convert()
    {
        if (m_Converted || m_Source == nullptr)
            return;
        m_Converted = true;
        if (!ConvertInline())
            ManagedStringToUtf8(Text(), m_Source);
    }
    bool ConvertInline();
    // The engine string is made only when a text needs one (longer texts, Get()), so the common
    // inline case sets up and tears down nothing but the record's flags.
    core::string& Text()
    {
        if (!m_HasText)
        {
            new (m_TextStorage) core::string(kMemString);
            m_HasText = true;
        }
        return TextStorage();
    }
    core::string& TextStorage() { return *std::launder(reinterpret_cast<core::string*>(m_TextStorage)); }

    bool m_Converted = false;
    bool m_HasText = false;
    size_t m_InlineSize = kNotInline;
    ScriptingStringPtr m_Source;
    alignas(core::string) unsigned char m_TextStorage[sizeof(core::string)];
    alignas(16) char m_Inline[kMarshalledStringInlineUnits * 3 + 1];
};

inline const core::string& MarshalledStringGet(MarshalledString& string)
{
    return string.Get();
}

// ---- Arrays, managed to native ----

// Element size of a managed array's class, 0 for null.
size_t ManagedArrayElementSize(ScriptingArrayPtr array);

// Makes `out` a view on the managed elements (data: element 0; size and capacity: the managed length;
// the not-owned bit set), freeing what `out` owned first. A null or empty array gives an empty
// array. A managed element size other than sizeof(T) is refused (logged): `out` stays empty rather
// than misreading the elements. Nothing is copied; the engine must not keep the view after the call.
template <class T, size_t Align>
bool ManagedArrayToNativeBorrow(ScriptingArrayPtr array, dynamic_array<T, Align>& out)
{
    static_assert(std::is_trivially_copyable_v<T>, "views are on plain elements");
    out.clear();
    const size_t length = GetArrayLengthSafe(array);
    if (length == 0)
        return true;
    const size_t elementSize = ManagedArrayElementSize(array);
    if (elementSize != sizeof(T))
    {
        ErrorStringMsg("Cannot view a managed array of %zu-byte elements as %zu-byte elements", elementSize,
                       sizeof(T));
        return false;
    }
    T* first = static_cast<T*>(ManagedArrayElementAddress(array, 0, sizeof(T)));
    return out.assign_external(first, first + length);
}

// A native array argument: an empty `DynamicArray` array made a view on the managed elements.
template <class T>
class NativeArrayViewOfManaged
{
public:
    explicit NativeArrayViewOfManaged(ScriptingArrayPtr array) : m_Array(kMemDynamicArray)
    {
        ManagedArrayToNativeBorrow(array, m_Array);
    }
    dynamic_array<T>& Get() { return m_Array; }
    const T* data() const { return m_Array.data(); }
    size_t size() const { return m_Array.size(); }
    bool empty() const { return m_Array.empty(); }
    const T& operator[](size_t index) const { return m_Array[index]; }

private:
    dynamic_array<T> m_Array;
};

// Frees a native array's owned storage (with its label) and clears its data pointer; a view is only
// dropped.
template <class T, size_t Align>
void DynamicArrayFreeStorage(dynamic_array<T, Align>& array)
{
    array.clear();
}

// ---- Arrays, native to managed ----

// A new managed array of `count` elements of the class, filled by one block copy of count ×
// elementSize bytes. A null class raises ArgumentException kNoElementClassMessage. Null (logged)
// when the array cannot be made.
ScriptingArrayPtr NativeBlockToManagedArray(ScriptingClassPtr elementClass, const void* data, size_t count,
                                            size_t elementSize);
// Keyframes (28 bytes each) as a managed RazezAraruz.Keyframe[].
inline constexpr size_t kManagedKeyframeSize = 28;
ScriptingArrayPtr NativeKeyframesToManagedArray(const void* keyframes, size_t count);
// Engine strings as a managed string[] (each made from its bytes and size). Without the common string
// class (no domain loaded), ArgumentException kNoElementClassMessage.
ScriptingArrayPtr CoreStringsToManagedStringArray(const core::string* strings, size_t count);
// The same for a contiguous list of engine strings (std::vector, dynamic_array): one element per
// string, in order.
template <class StringList>
ScriptingArrayPtr StringVectorToManagedStringArray(const StringList& strings)
{
    return CoreStringsToManagedStringArray(strings.data(), strings.size());
}

// ---- Arrays the engine fills ----

enum class OutArrayElementKind
{
    kValue,        // plain structures (Vector3): the list starts as a view on the managed elements
    kEngineObject, // engine objects: the list holds native pointers, written back as wrappers
};

// The record behind an array argument that the engine fills. Construction makes the native list (its
// record under `TempAlloc`, 16-byte aligned; its storage `DynamicArray`) from the managed array; the
// engine then fills List(); when the record leaves scope (normally or by a raise) the write-back copies
// the list into the managed array, never past its length (elements past the list's size keep their
// values), and the list is freed. For values the write-back copies only when the engine moved the list
// off the managed storage. The element class is checked before the engine runs (a missing class
// raises ArgumentException kNoElementClassMessage then), so the write-back itself never raises.
template <class T, OutArrayElementKind Kind>
class OutArrayMarshaller
{
    static_assert(Kind == OutArrayElementKind::kValue ? std::is_trivially_copyable_v<T>
                                                      : std::is_same_v<T, Object*>,
                  "value lists hold plain structures, engine-object lists native pointers");

public:
    using List = dynamic_array<T>;

    // elementClass: the managed element class the write-back needs (null raises, see above).
    OutArrayMarshaller(ScriptingArrayPtr managed, ScriptingClassPtr elementClass) : m_Managed(managed)
    {
        if (elementClass == nullptr)
            ThrowArgumentException("%s", kNoElementClassMessage);
        void* memory = MALLOC_ALIGNED(kMemTempAlloc, sizeof(List), 16);
        m_List = new (memory) List(kMemDynamicArray);
        const size_t length = GetArrayLengthSafe(managed);
        if constexpr (Kind == OutArrayElementKind::kValue)
        {
            ManagedArrayToNativeBorrow(managed, *m_List);
            m_ManagedStorage = m_List->data();
        }
        else
        {
            for (size_t i = 0; i < length; ++i)
            {
                ScriptingObjectPtr element =
                    *static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(managed, i, sizeof(void*)));
                if (m_List->size() == m_List->capacity())
                    m_List->reserve(m_List->capacity() == 0 ? 1 : m_List->capacity() * 2);
                m_List->push_back(NativePtrFromManagedObject(element));
            }
        }
    }
    ~OutArrayMarshaller()
    {
        WriteBack();
        m_List->~List();
        FREE_WITH_LABEL(kMemTempAlloc, m_List);
    }
    OutArrayMarshaller(const OutArrayMarshaller&) = delete;
    OutArrayMarshaller& operator=(const OutArrayMarshaller&) = delete;

    List& Get() { return *m_List; }

private:
    void WriteBack()
    {
        const size_t length = GetArrayLengthSafe(m_Managed);
        const size_t count = m_List->size() < length ? m_List->size() : length;
        if constexpr (Kind == OutArrayElementKind::kValue)
        {
            if (count != 0 && m_List->data() != m_ManagedStorage)
                std::memcpy(ManagedArrayElementAddress(m_Managed, 0, sizeof(T)), m_List->data(),
                            count * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
                ManagedArraySetReference(m_Managed, i, ManagedObjectForNative((*m_List)[i]));
        }
    }

    ScriptingArrayPtr m_Managed;
    List* m_List = nullptr;
    const T* m_ManagedStorage = nullptr;
};
