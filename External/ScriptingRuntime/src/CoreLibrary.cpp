// Registration of the class library's built-in classes in "mscorlib.dll".

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Cloneable.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Nullable.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/UIntPtr.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace scripting
{
namespace
{
// Creates the class records for the built-in "System" types and describes other base types of the
// class library to the runtime. Root types and primitives are built from a ClassShell, each behind
// an accessor whose function-local static registers the record on the first call and returns the
// same pointer afterwards. An accessor's initialiser asks for the parent's accessor first, so a
// parent is registered before its child whatever the call order. A start-up initialiser then calls
// these accessors so that look-ups by name find the records. Exceptions, attributes, interfaces
// and collections go through registration macros instead, many with a member table included twice.
ClassRecord* RegisterCorlibClass(const char* name, ClassRecord* parent, ClassKind kind,
                                 ElementType elementType, std::uint32_t flags, std::size_t instanceSize,
                                 std::size_t elementSize)
{
    detail::ClassShell shell;
    shell.nameSpace = "System";
    shell.name = name;
    shell.imageFileName = kCorlibFileName;
    shell.parent = parent;
    shell.kind = kind;
    shell.elementType = elementType;
    shell.flags = flags;
    shell.instanceSize = instanceSize;
    shell.elementSize = elementSize;
    ClassRecord* klass = detail::RegisterClassShell(shell);
    // These records get no registration block that would add members later, so they count as
    // described as soon as the shell is registered.
    klass->m_Described.store(true);
    return klass;
}

// The two sizes differ because a boxed value sits behind an object header: Int32 passes 4, which
// gives instances of kBoxedDataOffset + 4 bytes but elements of 4 bytes. Void passes 0, so its
// element size is 0.
ClassRecord* RegisterPrimitive(const char* name, ElementType elementType, std::size_t size)
{
    return RegisterCorlibClass(name, ValueTypeClass(), ClassKind::kValueType, elementType,
                               kTypePublic | kTypeSealed | kTypeSerializable | kTypeSequentialLayout,
                               kBoxedDataOffset + size, size);
}
} // namespace

ClassRecord* Object::ManagedClass()
{
    // The null parent ends the inheritance chain, and it also ends the recursion between
    // accessors: every other initialiser here leads back to this one, so this one must not call
    // any of them, or it would re-enter a static that is still being initialised.
    static ClassRecord* const record =
        RegisterCorlibClass("Object", nullptr, ClassKind::kClass, ElementType::kObject,
                            kTypePublic | kTypeSerializable, kObjectHeaderSize, kReferenceSize);
    return record;
}

ClassRecord* String::ManagedClass()
{
    // The instance size stops at the offset of the first character. The characters vary in number
    // from string to string, so the record can't count them. The element size is that of a
    // reference, as an array of strings holds pointers.
    static ClassRecord* const record = RegisterCorlibClass(
        "String", ObjectClass(), ClassKind::kClass, ElementType::kString,
        kTypePublic | kTypeSealed | kTypeSerializable, kStringCharsOffset, kReferenceSize);
    return record;
}

ClassRecord* Array::ManagedClass()
{
    // As with strings, only the fixed header is counted; the room for the elements depends on the
    // length and element class of each array.
    static ClassRecord* const record = RegisterCorlibClass(
        "Array", ObjectClass(), ClassKind::kClass, ElementType::kClass,
        kTypePublic | kTypeAbstract | kTypeSerializable, kArrayHeaderSize, kReferenceSize);
    return record;
}

ClassRecord* SystemType::ManagedClass()
{
    // Instances have a fixed C++ layout, so sizeof covers the whole object, and fields added to
    // SystemType are counted without a change here.
    static ClassRecord* const record =
        RegisterCorlibClass("Type", ObjectClass(), ClassKind::kClass, ElementType::kClass,
                            kTypePublic | kTypeSerializable, sizeof(SystemType), kReferenceSize);
    return record;
}

// Shorthand for the static member, as are the three functions below. Both spellings give the same
// pointer, so records can be compared by address, as HashObject does with Int32Class().
ClassRecord* ObjectClass()
{
    return Object::ManagedClass();
}

ClassRecord* StringClass()
{
    return String::ManagedClass();
}

ClassRecord* ArrayClass()
{
    return Array::ManagedClass();
}

ClassRecord* TypeClass()
{
    return SystemType::ManagedClass();
}

ClassRecord* ValueTypeClass()
{
    // The base of the value types is itself a reference class, hence kClass for both kind and
    // element type and a reference-sized element. It adds no fields, so an instance would be no
    // more than the object header.
    static ClassRecord* const record = RegisterCorlibClass(
        "ValueType", ObjectClass(), ClassKind::kClass, ElementType::kClass,
        kTypePublic | kTypeAbstract | kTypeSerializable, kObjectHeaderSize, kReferenceSize);
    return record;
}

ClassRecord* EnumClass()
{
    // Going through ValueTypeClass() puts enums two steps below Object: Enum, ValueType, Object.
    // The parent must stay ValueType for a subclass test against it to hold for enums.
    static ClassRecord* const record = RegisterCorlibClass(
        "Enum", ValueTypeClass(), ClassKind::kClass, ElementType::kClass,
        kTypePublic | kTypeAbstract | kTypeSerializable, kObjectHeaderSize, kReferenceSize);
    return record;
}

// Expands to one accessor with its own static, so each primitive registers once, on first use.
// Code is pasted after ElementType::, so it has to be an enumerator's bare name, and Size is the
// unboxed size in bytes: Char takes 2 because managed characters are UTF-16 code units.
#define SCRIPTING_PRIMITIVE(Accessor, Name, Code, Size)                                                      \
    ClassRecord* Accessor()                                                                                  \
    {                                                                                                        \
        static ClassRecord* const record = RegisterPrimitive(Name, ElementType::Code, Size);                 \
        return record;                                                                                       \
    }
SCRIPTING_PRIMITIVE(VoidClass, "Void", kVoid, 0)
SCRIPTING_PRIMITIVE(BooleanClass, "Boolean", kBoolean, 1)
SCRIPTING_PRIMITIVE(CharClass, "Char", kChar, 2)
SCRIPTING_PRIMITIVE(SByteClass, "SByte", kI1, 1)
SCRIPTING_PRIMITIVE(ByteClass, "Byte", kU1, 1)
SCRIPTING_PRIMITIVE(Int16Class, "Int16", kI2, 2)
SCRIPTING_PRIMITIVE(UInt16Class, "UInt16", kU2, 2)
SCRIPTING_PRIMITIVE(Int32Class, "Int32", kI4, 4)
SCRIPTING_PRIMITIVE(UInt32Class, "UInt32", kU4, 4)
SCRIPTING_PRIMITIVE(Int64Class, "Int64", kI8, 8)
SCRIPTING_PRIMITIVE(UInt64Class, "UInt64", kU8, 8)
SCRIPTING_PRIMITIVE(SingleClass, "Single", kR4, 4)
SCRIPTING_PRIMITIVE(DoubleClass, "Double", kR8, 8)
SCRIPTING_PRIMITIVE(IntPtrClass, "IntPtr", kI, kIntPtrSize)
SCRIPTING_PRIMITIVE(UIntPtrClass, "UIntPtr", kU, kIntPtrSize)
#undef SCRIPTING_PRIMITIVE

Object* ObjectCloneThroughInterface(Object* object, bool& implemented, Exception** exception)
{
    // Cleared before any return, so a caller's stale value can't be mistaken for a failure of this
    // call.
    if (exception != nullptr)
        *exception = nullptr;
    // A null object counts as not implementing the interface. The separate flag lets the caller
    // tell "cannot be cloned" from a Clone that ran and returned null, since the result is null in
    // both cases.
    implemented = object != nullptr && ObjectIsInstance(object, ICloneable::ManagedClass()) != nullptr;
    if (!implemented)
        return nullptr;
    // Asked for only after the instance test above, since the slots belong to ICloneable. When the
    // typed slot is filled, the call goes straight to it without building an invocation, and
    // `exception` stays null because the slot isn't given it.
    const ICloneableVirtuals& slots = VirtualsOf<ICloneableVirtuals>(object);
    if (slots.Clone != nullptr)
        return slots.Clone(object);
    // A Clone registered without the typed slot: through the class records.
    MethodRecord* declared = ClassGetMethodFromName(ICloneable::ManagedClass(), "Clone", 0);
    // `declared` is the interface's own abstract method, which has no body to run, so it is first
    // resolved to the method that the object's class supplies for it.
    return RuntimeInvoke(ObjectGetVirtualMethod(object, declared), object, nullptr, 0, exception);
}

namespace
{
// Registered in dependency order during static initialisation, so lookups by name find them all.
[[maybe_unused]] const bool g_CorlibRegistered = []
{
    // The accessors would register their parents in any order; what the list guarantees is that
    // each record exists before someone asks for it by name. A new built-in accessor left out of
    // it would register only when first called from code, and a look-up by name before then would
    // miss it.
    ClassRecord* (*const accessors[])() = {
        ObjectClass, ValueTypeClass, EnumClass,   VoidClass,    BooleanClass, CharClass,  SByteClass,
        ByteClass,   Int16Class,     UInt16Class, Int32Class,   UInt32Class,  Int64Class, UInt64Class,
        SingleClass, DoubleClass,    IntPtrClass, UIntPtrClass, StringClass,  ArrayClass, TypeClass};
    for (auto accessor : accessors)
        accessor();
    // Class-library classes registered in other units: named here so a program linking the kit as an
    // archive keeps their units (and their registrars) with this one.
    ClassRecord* (*const library[])() = {&IEnumerator::ManagedClass,       &Delegate::ManagedClass,
                                         &MulticastDelegate::ManagedClass, &ManagedClassOf<Decimal>::Get,
                                         &MemoryStream::ManagedClass,      &FileStream::ManagedClass,
                                         &StreamReader::ManagedClass,      &StreamWriter::ManagedClass};
    for (auto accessor : library)
        accessor();
    // The value carries no information. It gives the constant something to be initialised from,
    // and that is what makes the lambda run during static initialisation.
    return true;
}();
} // namespace
} // namespace scripting

using namespace scripting;

namespace scripting
{
// The member table is included twice: here, at namespace scope, to produce definitions for the
// named class, and again inside the registration block, where `builder` is in scope. The macro is
// defined again below with other class names and no #undef in between, so the included table has
// to clear it.
#define SCRIPTING_MEMBERS_DEFINE Exception
#include "ScriptingRuntime/Exception.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::Exception, "System", "Exception", kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Exception.members.inc"
}
SCRIPTING_CLASS(scripting::SystemException, "System", "SystemException", kCorlibFileName) {}

namespace scripting
{
// Null when no parameter was named. RaiseArgumentOutOfRange sets the field directly after creating
// the exception, without going through a constructor.
String* ArgumentException::GetParamName()
{
    return m_ParamName;
}

#define SCRIPTING_MEMBERS_DEFINE ArgumentException
#include "ScriptingRuntime/ArgumentException.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::ArgumentException, "System", "ArgumentException", kCorlibFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/ArgumentException.members.inc"
} SCRIPTING_CLASS(scripting::ArgumentNullException, "System", "ArgumentNullException", kCorlibFileName)
{
}
// Must stay derived from ArgumentException: RaiseArgumentOutOfRange casts a new instance to that
// type with an unchecked static_cast to store the parameter name.
SCRIPTING_CLASS(scripting::ArgumentOutOfRangeException, "System", "ArgumentOutOfRangeException",
                kCorlibFileName)
{
}
SCRIPTING_CLASS(scripting::NullReferenceException, "System", "NullReferenceException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::InvalidCastException, "System", "InvalidCastException", kCorlibFileName) {}
// Raised for a collection changed during enumeration, and for a coroutine that is advanced or
// disposed while it is running.
SCRIPTING_CLASS(scripting::InvalidOperationException, "System", "InvalidOperationException", kCorlibFileName)
{
}
SCRIPTING_CLASS(scripting::IndexOutOfRangeException, "System", "IndexOutOfRangeException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::ArithmeticException, "System", "ArithmeticException", kCorlibFileName) {}
// The collection helpers raise this when a requested size is negative or too large, before any
// storage is allocated.
SCRIPTING_CLASS(scripting::OverflowException, "System", "OverflowException", kCorlibFileName) {}
// NewStorage raises this only if ArrayNew returns null without giving an exception of its own;
// coroutine creation raises it as well. Both pass a null message.
SCRIPTING_CLASS(scripting::OutOfMemoryException, "System", "OutOfMemoryException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::NotSupportedException, "System", "NotSupportedException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::NotImplementedException, "System", "NotImplementedException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::MemberAccessException, "System", "MemberAccessException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::MissingMemberException, "System", "MissingMemberException", kCorlibFileName) {}
SCRIPTING_CLASS(scripting::MissingMethodException, "System", "MissingMethodException", kCorlibFileName) {}

// Only the target mask comes from the caller. The other two start at the standard .NET defaults:
// one use per target, and inherited by derived classes.
void scripting::AttributeUsageAttribute::Construct(std::int32_t validOn)
{
    m_AttributeTarget = validOn;
    m_AllowMultiple = false;
    m_Inherited = true;
}

// The length counts elements, not bytes: a fixed buffer of eight Int32 values has length 8, though
// it takes 32 bytes.
void scripting::FixedBufferAttribute::Construct(SystemType* elementType, std::int32_t length)
{
    m_ElementType = elementType;
    m_Length = length;
}

SCRIPTING_CLASS(scripting::Attribute, "System", "Attribute", kCorlibFileName)
{
    // Abstract, as this class serves only as the base of concrete attributes such as the ones
    // below.
    builder.Flags(kTypePublic | kTypeAbstract | kTypeSerializable);
}

namespace scripting
{
std::int32_t AttributeUsageAttribute::GetValidOn() const
{
    return m_AttributeTarget;
}

bool AttributeUsageAttribute::GetAllowMultiple() const
{
    return m_AllowMultiple;
}

bool AttributeUsageAttribute::GetInherited() const
{
    return m_Inherited;
}

#define SCRIPTING_MEMBERS_DEFINE AttributeUsageAttribute
#include "ScriptingRuntime/AttributeUsageAttribute.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::AttributeUsageAttribute, "System", "AttributeUsageAttribute", kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSealed | kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/AttributeUsageAttribute.members.inc"
}

namespace scripting
{
SystemType* FixedBufferAttribute::GetElementType() const
{
    return m_ElementType;
}

std::int32_t FixedBufferAttribute::GetLength() const
{
    return m_Length;
}

#define SCRIPTING_MEMBERS_DEFINE FixedBufferAttribute
#include "ScriptingRuntime/FixedBufferAttribute.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::FixedBufferAttribute, "System.Runtime.CompilerServices", "FixedBufferAttribute",
                kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/FixedBufferAttribute.members.inc"
}

namespace scripting
{
// All three constructors write both fields, so each leaves a complete object. A null message means
// no text was given, and a false error flag means that use of the marked member is a warning, not
// an error.
void ObsoleteAttribute::Construct()
{
    m_Message = nullptr;
    m_Error = false;
}

void ObsoleteAttribute::ConstructWithMessage(String* message)
{
    m_Message = message;
    m_Error = false;
}

void ObsoleteAttribute::ConstructWithMessageAndError(String* message, bool error)
{
    m_Message = message;
    m_Error = error;
}

String* ObsoleteAttribute::GetMessage() const
{
    return m_Message;
}

bool ObsoleteAttribute::GetIsError() const
{
    return m_Error;
}

#define SCRIPTING_MEMBERS_DEFINE ObsoleteAttribute
#include "ScriptingRuntime/ObsoleteAttribute.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::ObsoleteAttribute, "System", "ObsoleteAttribute", kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/ObsoleteAttribute.members.inc"
}

// The open definition of the nullable structure; its closed forms register on first use (Nullable.h).
SCRIPTING_CLASS(scripting::NullableDefinition, "System", "Nullable`1", kCorlibFileName)
{
    // Sequential layout keeps the fields in declared order, as for the primitives and DateTime,
    // which are also structures.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable |
                  scripting::kTypeSequentialLayout);
    builder.GenericDefinition();
}

SCRIPTING_INTERFACE(scripting::ICloneable, "System", "ICloneable", kCorlibFileName)
{
    // ObjectCloneThroughInterface finds this method by the name "Clone" with zero parameters, so
    // the name and signature here must match that look-up.
    builder.AbstractMethod<Object*()>("Clone");
}
SCRIPTING_INTERFACE(scripting::IDisposable, "System", "IDisposable", kCorlibFileName)
{
    builder.AbstractMethod<void()>("Dispose");
}
SCRIPTING_INTERFACE(scripting::IList, "System.Collections", "IList", kCorlibFileName)
{
    // get_Item and set_Item are the accessor names that the .NET metadata convention gives an
    // indexer, so list[i] in managed code binds to them.
    builder.AbstractMethod<Object*(std::int32_t)>("get_Item");
    builder.AbstractMethod<void(std::int32_t, Object*)>("set_Item");
    builder.AbstractMethod<std::int32_t(Object*)>("Add");
    builder.AbstractMethod<bool(Object*)>("Contains");
    builder.AbstractMethod<void()>("Clear");
    builder.AbstractMethod<std::int32_t(Object*)>("IndexOf");
    builder.AbstractMethod<void(std::int32_t, Object*)>("Insert");
    // Takes the element itself, whereas RemoveAt takes a position. With a list of boxed integers
    // the two are easily confused: Remove looks for an equal value, RemoveAt(2) drops the third
    // entry.
    builder.AbstractMethod<void(Object*)>("Remove");
    builder.AbstractMethod<void(std::int32_t)>("RemoveAt");
}
SCRIPTING_INTERFACE(scripting::IDictionary, "System.Collections", "IDictionary", kCorlibFileName)
{
    builder.AbstractMethod<Object*(Object*)>("get_Item");
    // Has the same signature as Add but a different contract in .NET: setting an existing key
    // replaces its value, while adding one is an error.
    builder.AbstractMethod<void(Object*, Object*)>("set_Item");
    builder.AbstractMethod<void(Object*, Object*)>("Add");
    builder.AbstractMethod<bool(Object*)>("Contains");
    builder.AbstractMethod<void()>("Clear");
    builder.AbstractMethod<void(Object*)>("Remove");
}

namespace scripting
{
// Writes no fields, so a new table starts in the state its allocation left it in. ArrayList's
// version below does the same.
void Hashtable::Construct() {}

#define SCRIPTING_MEMBERS_DEFINE Hashtable
#include "ScriptingRuntime/Hashtable.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::Hashtable, "System.Collections", "Hashtable", kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Hashtable.members.inc"
}

namespace scripting
{
void ArrayList::Construct() {}

#define SCRIPTING_MEMBERS_DEFINE ArrayList
#include "ScriptingRuntime/ArrayList.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::ArrayList, "System.Collections", "ArrayList", kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/ArrayList.members.inc"
}

namespace scripting
{
#define SCRIPTING_MEMBERS_DEFINE DateTime
#include "ScriptingRuntime/DateTime.members.inc"
} // namespace scripting

// Uses the value-type macro, so instances are held inline and boxed only when an object is needed.
// The flags match those that RegisterPrimitive sets.
SCRIPTING_VALUE_TYPE(scripting::DateTime, "System", "DateTime", kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSealed | kTypeSerializable | kTypeSequentialLayout);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/DateTime.members.inc"
}
