#pragma once

// Metadata records of the managed runtime: images (assemblies), classes, fields, methods and type
// descriptors. Records are created by the registration macros (Registration.h) during static
// initialisation, live for the whole process and are never freed, so handles to them stay valid.
// A class record is built in two steps: its shell (names, parent, declaring type, sizes) at
// registration, its members (fields, methods, interfaces, attributes) on first query. Code outside
// the runtime treats these as opaque handles and goes through Classes.h.

#include "ScriptingRuntime/ObjectTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace scripting
{
// Metadata element-type codes.
enum class ElementType : std::uint8_t
{
    kEnd = 0x00,
    kVoid = 0x01,
    kBoolean = 0x02,
    kChar = 0x03,
    kI1 = 0x04,
    kU1 = 0x05,
    kI2 = 0x06,
    kU2 = 0x07,
    kI4 = 0x08,
    kU4 = 0x09,
    kI8 = 0x0a,
    kU8 = 0x0b,
    kR4 = 0x0c,
    kR8 = 0x0d,
    kString = 0x0e,
    kPtr = 0x0f,
    kByRef = 0x10,
    kValueType = 0x11,
    kClass = 0x12,
    kVar = 0x13,
    kArray = 0x14,
    kGenericInst = 0x15,
    kI = 0x18,
    kU = 0x19,
    kObject = 0x1c,
    kSzArray = 0x1d,
    kMVar = 0x1e,
};

// Type attributes (32-bit metadata flags of a class).
inline constexpr std::uint32_t kTypeVisibilityMask = 0x7;
inline constexpr std::uint32_t kTypeNotPublic = 0x0;
inline constexpr std::uint32_t kTypePublic = 0x1;
inline constexpr std::uint32_t kTypeNestedPublic = 0x2;
inline constexpr std::uint32_t kTypeNestedPrivate = 0x3;
inline constexpr std::uint32_t kTypeSequentialLayout = 0x8;
inline constexpr std::uint32_t kTypeInterface = 0x20;
inline constexpr std::uint32_t kTypeAbstract = 0x80;
inline constexpr std::uint32_t kTypeSealed = 0x100;
inline constexpr std::uint32_t kTypeSerializable = 0x2000;

// Field attributes (16-bit metadata flags of a field).
inline constexpr std::uint16_t kFieldPrivate = 0x1;
inline constexpr std::uint16_t kFieldFamily = 0x4;
inline constexpr std::uint16_t kFieldPublic = 0x6;
inline constexpr std::uint16_t kFieldStatic = 0x10;
inline constexpr std::uint16_t kFieldInitOnly = 0x20;
inline constexpr std::uint16_t kFieldLiteral = 0x40;
inline constexpr std::uint16_t kFieldNotSerialized = 0x80;

// Method attributes.
inline constexpr std::uint16_t kMethodPrivate = 0x1;
inline constexpr std::uint16_t kMethodPublic = 0x6;
inline constexpr std::uint16_t kMethodStatic = 0x10;
inline constexpr std::uint16_t kMethodVirtual = 0x40;
inline constexpr std::uint16_t kMethodAbstract = 0x400;

enum class ClassKind : std::uint8_t
{
    kClass,
    kValueType,
    kEnum,
    kInterface,
    kArray,
    kGenericParameter,
};

// A constructor argument of an attribute use: the kinds an attribute's metadata can hold (null,
// bool, 32/64-bit integers, floats, enum constants, strings and types). Plain native data: a string is
// kept as UTF-8 and a type as its class record, so the record holds no managed reference.
enum class AttributeArgumentKind : std::uint8_t
{
    kNull,
    kBoolean,
    kInt32,
    kInt64,
    kSingle,
    kDouble,
    kEnum, // m_Integer holds the constant, m_Class the enum class
    kString,
    kType, // m_Class is the type; null for a null type
};

struct AttributeArgument
{
    AttributeArgumentKind m_Kind = AttributeArgumentKind::kNull;
    std::int64_t m_Integer = 0;
    double m_Float = 0.0;
    std::string m_Text;
    ClassRecord* m_Class = nullptr;
};

// The constructor arguments of the attribute at m_Index of a record's m_Attributes. An attribute
// without a use is made through its parameterless constructor.
struct AttributeUse
{
    std::size_t m_Index = 0;
    std::vector<AttributeArgument> m_Arguments;
};

// A type descriptor: a class seen as a value, or by reference (a `ref`/`out` parameter).
struct TypeRecord
{
    ElementType m_Kind = ElementType::kEnd;
    bool m_ByRef = false;
    ClassRecord* m_Class = nullptr;
};

struct FieldRecord
{
    std::string m_Name;
    ClassRecord* m_Parent = nullptr;
    const TypeRecord* m_Type = nullptr;
    std::uint16_t m_Flags = 0;
    std::size_t m_Offset = 0;        // from the start of an instance, header included
    std::int64_t m_LiteralValue = 0; // enum constants
    std::vector<ClassRecord*> m_Attributes;
    std::vector<AttributeUse> m_AttributeUses; // uses with constructor arguments (AttributeArguments.h)
};

// Calls the native function behind a method. The target is the object for an instance method (for a
// value type, a box whose data is the value), ignored for a static one; each argument pointer follows
// the invocation convention of Invoke.h. Raises (throws the managed exception carrier) on failure.
using MethodInvoker = Object* (*)(void* target, void* const* arguments);
// The plain body of an instance method without parameters: the native function called on the
// object with no check of the target (the caller has seen that the object's class is the method's
// own class) and no argument convention. Raises like an invoker; the result is boxed as the
// invoker's is.
using MethodBody = Object* (*)(Object* self);
// The same for a method whose result is System.Int32, answered unboxed (a hash code read per key).
using Int32MethodBody = std::int32_t (*)(Object* self);

// Families of typed virtual tables a class record has room for (VirtualTables.h): every managed
// module that declares overridable methods takes one (an interface of the framework too); the player
// links them all (more than 64 once the post-processing stack's effects joined).
inline constexpr std::size_t kClassVirtualTableSlots = 128;

// A parameter's declared name and default value. The default is made on request (a fresh boxed
// value, or a string), so the record, which lives in native memory, holds no managed reference. A
// default declared as null is told apart from none.
struct ParameterDeclaration
{
    const char* m_Name = nullptr;
    Object* (*m_Default)() = nullptr;
    bool m_NullDefault = false;
};

struct MethodRecord
{
    std::string m_Name;
    ClassRecord* m_Class = nullptr;
    std::vector<const TypeRecord*> m_Parameters;
    const TypeRecord* m_ReturnType = nullptr;
    std::uint16_t m_Flags = kMethodPublic;
    // A generic method: the open definition (its type-parameter count, no body) or a closed form
    // registered for one list of type arguments, linked to its definition. Name look-ups skip both;
    // a closed form is reached through its definition (MethodInflate).
    bool m_IsGenericDefinition = false;
    bool m_IsInflated = false;
    std::size_t m_GenericParameterCount = 0;
    MethodRecord* m_GenericDefinition = nullptr;
    std::vector<ClassRecord*> m_GenericArguments;
    MethodInvoker m_Invoker = nullptr; // null for abstract methods
    // Beside the invoker for instance methods of object classes without parameters, recorded at
    // registration; null otherwise. Whoever replaces m_Invoker clears it (RuntimeInvokeBody then
    // takes the invoker).
    MethodBody m_Body = nullptr;
    // Beside m_Body when the result is System.Int32 (the same rule for whoever replaces m_Invoker).
    Int32MethodBody m_Int32Body = nullptr;
    std::vector<ClassRecord*> m_Attributes;
    std::vector<AttributeUse> m_AttributeUses; // uses with constructor arguments (AttributeArguments.h)
    // The parameters' declared names and default values, in declaration order (MethodDeclareParameters);
    // empty for a method registered without them.
    std::vector<ParameterDeclaration> m_ParameterDeclarations;
};

using ClassDescriber = void (*)(ClassRecord&);

// A managed virtual whose registration also fills a slot of a typed virtual table (VirtualTables.h):
// kept on the class that registered it, so the table and the managed member can be checked against
// each other.
struct VirtualOverride
{
    std::size_t m_Family = 0;
    std::size_t m_Offset = 0;         // of the slot in the family's table, in bytes
    void (*m_Thunk)() = nullptr;      // the slot's value, type-erased
    MethodRecord* m_Method = nullptr; // the managed member registered with it
};

struct ClassRecord
{
    std::string m_Namespace;
    std::string m_Name;
    ImageRecord* m_Image = nullptr;
    ClassRecord* m_Parent = nullptr;
    ClassRecord* m_DeclaringType = nullptr;
    ClassKind m_Kind = ClassKind::kClass;
    std::uint32_t m_Flags = kTypePublic;
    std::size_t m_InstanceSize = 0; // header included; for value types the boxed size
    std::size_t m_ElementSize = 0;  // bytes one value takes as an array element
    const TypeRecord* m_EnumBaseType = nullptr;

    ClassRecord* m_GenericDefinition = nullptr; // set on closed instantiations
    std::vector<ClassRecord*> m_GenericArguments;
    bool m_IsGenericDefinition = false;

    std::vector<ClassRecord*> m_NestedTypes; // filled at registration, in registration order

    // Members, filled on first query (see EnsureClassDescribed).
    std::vector<ClassRecord*> m_Interfaces;
    std::vector<ClassRecord*> m_Attributes;
    std::vector<AttributeUse> m_AttributeUses; // uses with constructor arguments (AttributeArguments.h)
    std::vector<std::unique_ptr<FieldRecord>> m_Fields;
    std::vector<std::unique_ptr<MethodRecord>> m_Methods;
    std::vector<std::size_t> m_ReferenceOffsets; // reference fields of this class, for the liveness walk
    bool m_HasReferences = false; // this class or a base holds references (arrays of it need scanning)

    TypeRecord m_Type;
    TypeRecord m_ByRefType;

    // Array classes.
    ClassRecord* m_ElementClass = nullptr;
    int m_Rank = 0;
    std::atomic<ClassRecord*> m_ArrayClasses[kMaxArrayRank] = {};

    std::atomic<std::uint32_t> m_SystemTypeHandle{0}; // strong handle on the lazily made System.Type
    // The same object, published after its handle: the handle is never freed and the collector does
    // not move objects, so `typeof` reads it without the handle table's lock.
    std::atomic<Object*> m_SystemType{nullptr};

    ClassDescriber m_Describe = nullptr;
    std::atomic<bool> m_Described{false};
    bool m_Describing = false; // guarded by the registry lock

    // Worked out on first use and read without a lock afterwards: how ObjectNew allocates the class
    // (bits private to the runtime, 0 until known) and its finalizer (null: none; published before
    // m_FinalizerKnown).
    std::atomic<std::uint8_t> m_AllocationFlags{0};
    std::atomic<MethodRecord*> m_Finalizer{nullptr};
    std::atomic<bool> m_FinalizerKnown{false};

    // One word the embedding program keeps per class for its own use (never read by the runtime);
    // see ClassEngineData.h.
    std::atomic<std::uint64_t> m_EngineData{0};

    // The embedding program's typed virtual tables of this class, one per family, published once
    // worked out (VirtualTables.h); never read by the runtime.
    std::atomic<const void*> m_VirtualTables[kClassVirtualTableSlots] = {};
    // The slots this class's own registrations fill, in registration order (filled with the members).
    std::vector<VirtualOverride> m_VirtualOverrides;
};

struct ImageRecord
{
    std::string m_Name;                                         // assembly name, e.g. "mscorlib"
    std::string m_FileName;                                     // assembly file name, e.g. "mscorlib.dll"
    std::vector<ClassRecord*> m_Classes;                        // top-level classes in registration order
    std::unordered_map<std::string, ClassRecord*> m_ByFullName; // "namespace\0name"
};
} // namespace scripting
