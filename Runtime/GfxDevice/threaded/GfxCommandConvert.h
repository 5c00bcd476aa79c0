#pragma once
// The conversions between a device operation's arguments and its command record's fields, by their
// types, from which the generated commands of the table (GfxCommandTable.h, rows G, M and K) make
// the client's recorder and the worker's execution: the record's fields are converted from the
// arguments, and the arguments back from the fields, so neither end is written by hand.

#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"

template <class T>
inline constexpr bool kGfxIsStdArray = false;
template <class T, size_t N>
inline constexpr bool kGfxIsStdArray<std::array<T, N>> = true;

// One value between an argument's type and its record field's type: pointers as the 8-byte pointer
// field (constness is the stream's, not the caller's), function pointers by their bytes, integers,
// enums and flags by value, a byte value in its 4-byte slot, identifiers kept in pointer fields
// widened and narrowed without loss of the 32 bits they have, a value of fixed size (matrix, vector,
// colour, rectangle) as the array of its parts, an object passed by reference as its address, the
// record a pointer names as its copy, records of the same type copied.
template <class To, class From>
To GfxCommandConvert(const From& value)
{
    using F = std::remove_cv_t<From>;
    constexpr bool toFunction = std::is_pointer_v<To> && std::is_function_v<std::remove_pointer_t<To>>;
    constexpr bool fromFunction = std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>;
    if constexpr (std::is_same_v<To, F>)
        return value;
    else if constexpr (toFunction || fromFunction)
    {
        static_assert(sizeof(To) == sizeof(F), "a function pointer travels as a pointer field");
        To out;
        std::memcpy(static_cast<void*>(&out), static_cast<const void*>(&value), sizeof(out));
        return out;
    }
    else if constexpr (kGfxIsStdArray<To> || kGfxIsStdArray<F>)
    {
        if constexpr (std::is_pointer_v<F>)
        {
            // An array argument (a pointer to its first element) into its whole field.
            To out{};
            std::memcpy(static_cast<void*>(&out), static_cast<const void*>(value), sizeof(out));
            return out;
        }
        else
        {
            static_assert(sizeof(To) == sizeof(F) && std::is_trivially_copyable_v<F>,
                          "a value travels as the array of its parts");
            To out;
            std::memcpy(static_cast<void*>(&out), static_cast<const void*>(&value), sizeof(out));
            return out;
        }
    }
    else if constexpr (std::is_same_v<F, GfxByteSlot>)
        return static_cast<To>(value.value);
    else if constexpr (std::is_same_v<To, GfxByteSlot>)
        return GfxByteSlot{static_cast<uint8_t>(value), {}};
    else if constexpr (std::is_pointer_v<To> && std::is_pointer_v<F>)
        return static_cast<To>(const_cast<void*>(static_cast<const void*>(value)));
    else if constexpr (std::is_pointer_v<To> && std::is_class_v<F>)
        return static_cast<To>(const_cast<void*>(static_cast<const void*>(&value)));
    else if constexpr (std::is_pointer_v<F> && std::is_class_v<To>)
        return *value;
    else if constexpr (std::is_pointer_v<To>)
        return reinterpret_cast<To>(static_cast<intptr_t>(value));
    else if constexpr (std::is_pointer_v<F>)
        return static_cast<To>(reinterpret_cast<intptr_t>(value));
    else
        return static_cast<To>(value);
}

// One argument into its field: a value of fixed size (or the array a pointer argument starts) is
// copied straight into the array field, with no copy between; anything else is converted first.
template <class Field, class Record, class Arg>
void GfxStoreArgument(Record& record, const Arg& arg)
{
    using Value = typename GfxFieldValue<typename Field::Type>::Type;
    unsigned char* target = reinterpret_cast<unsigned char*>(&record) + Field::kOffset;
    if constexpr (kGfxIsStdArray<Value> && std::is_pointer_v<Arg>)
        std::memcpy(target, static_cast<const void*>(arg), sizeof(Value));
    else if constexpr (kGfxIsStdArray<Value> && !kGfxIsStdArray<Arg>)
    {
        static_assert(sizeof(Arg) == sizeof(Value) && std::is_trivially_copyable_v<Arg>,
                      "a value travels as the array of its parts");
        std::memcpy(target, static_cast<const void*>(&arg), sizeof(Value));
    }
    else
        GfxStoreField<Field>(record, GfxCommandConvert<Value>(arg));
}

// The record of a generated command made from the operation's arguments.
template <class Record, size_t... I, class... Args>
Record MakeGfxPlainRecordAt(std::index_sequence<I...>, const Args&... args)
{
    using Fields = typename GfxRecordLayout<Record>::Fields;
    static_assert(std::tuple_size_v<Fields> == sizeof...(Args),
                  "a generated command's record holds exactly its operation's arguments");
    Record record;
    (GfxStoreArgument<std::tuple_element_t<I, Fields>>(record, args), ...);
    return record;
}
template <class Record, class... Args>
Record MakeGfxPlainRecord(const Args&... args)
{
    if constexpr (sizeof...(Args) == 0)
        return Record{};
    else
        return MakeGfxPlainRecordAt<Record>(std::index_sequence_for<Args...>{}, args...);
}

// One argument of the operation made back from its field and passed through toReal (which turns
// the client's stand-ins, such as render-surface wrappers and state objects, into the real device's
// objects). It lives for the call: an object the operation takes by reference is the one the field
// points at, an array the operation takes by pointer is kept here.
template <class Param, class Field>
class GfxReplayArgument
{
    using Value = std::remove_cvref_t<Param>;
    static constexpr bool kByAddress =
        std::is_lvalue_reference_v<Param> && std::is_class_v<Value> && std::is_pointer_v<Field>;
    static constexpr bool kArray = std::is_pointer_v<Value> && kGfxIsStdArray<Field>;
    static constexpr bool kPointee =
        std::is_pointer_v<Value> && std::is_class_v<Field> && !kGfxIsStdArray<Field>;
    // The elements of an array argument (named only when used: the element may be incomplete).
    template <class Element>
    struct Elements
    {
        std::array<Element, sizeof(Field) / sizeof(Element)> values;
    };
    using Stored = std::conditional_t<
        kByAddress, Value*,
        std::conditional_t<kArray, Elements<std::remove_cv_t<std::remove_pointer_t<Value>>>,
                           std::conditional_t<kPointee, Field, Value>>>;

public:
    template <class ToReal>
    GfxReplayArgument(const Field& field, ToReal toReal) : m_Stored(Make(field, toReal))
    {
    }
    operator Param()
    {
        if constexpr (kByAddress)
            return *m_Stored;
        else if constexpr (kArray || kPointee)
        {
            if constexpr (kArray)
                return m_Stored.values.data();
            else
                return &m_Stored;
        }
        else
            return m_Stored;
    }

private:
    template <class ToReal>
    static Stored Make(const Field& field, ToReal toReal)
    {
        if constexpr (kByAddress)
            return GfxCommandConvert<Value*>(field);
        else if constexpr (kArray)
        {
            Stored out;
            static_assert(sizeof(out.values) == sizeof(Field) && std::is_trivially_copyable_v<Stored>);
            std::memcpy(static_cast<void*>(out.values.data()), static_cast<const void*>(&field),
                        sizeof(out.values));
            return out;
        }
        else if constexpr (kPointee)
            return field;
        else
            return Value(toReal(GfxCommandConvert<Value>(field)));
    }
    Stored m_Stored;
};

// Calls the operation with the arguments made back from the record's fields.
template <class Device, class Record, class ToReal, class... Params>
void CallGfxPlainRecord(Device& device, void (Device::*operation)(Params...), const Record& record,
                        ToReal toReal)
{
    if constexpr (sizeof...(Params) == 0)
        (device.*operation)();
    else
    {
        auto fields = GfxRecordFields(record);
        static_assert(std::tuple_size_v<decltype(fields)> == sizeof...(Params),
                      "a generated command's record holds exactly its operation's arguments");
        std::apply(
            [&](const auto&... field) {
                (device.*operation)(
                    GfxReplayArgument<Params, std::remove_cvref_t<decltype(field)>>(field, toReal)...);
            },
            fields);
    }
}

// The naming commands: an object, then the name with its terminating zero (length 0: no name).
// N(name, object type).
#define GFX_NAME_COMMANDS(N)                                                                                 \
    N(SetTextureName, TextureID)                                                                             \
    N(SetRenderSurfaceName, RenderSurfaceBase*)                                                              \
    N(SetBufferName, GfxBuffer*)                                                                             \
    N(SetGpuProgramName, GpuProgram*)

// Most streams and draw ranges one DrawBuffers takes.
inline constexpr int kGfxMaxDrawStreams = 4;
// Most attachments, sub-passes and attachment indices (all sub-passes together) one render pass has.
inline constexpr int kGfxMaxPassAttachments = 64;
inline constexpr int kGfxMaxSubPasses = 64;
inline constexpr int kGfxMaxPassIndices = 1024;
// A sub-pass as it travels in the stream; its input, then colour indices follow in one list.
struct GfxSubPassRecord
{
    int32_t inputCount = 0;
    int32_t colorCount = 0;
    int32_t readOnlyDepth = 0;
};
// Most stage bindings and constant-buffer bindings one call sets.
inline constexpr int kGfxMaxStageBindings = 256;
inline constexpr int kGfxMaxConstantBufferBindings = 256;
inline constexpr int kGfxMaxDrawRanges = 65536;
// Most jobs one geometry-job or compute-buffer-job scheduling carries (a fence's 24-bit index range).
inline constexpr uint32_t kGfxMaxGeometryJobs = 1u << 24;
