// Attribute uses with constructor arguments (see AttributeArguments.h).

#include "ScriptingRuntime/AttributeArguments.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstring>
#include <string>
#include <utility>

namespace scripting
{
namespace
{
// The payload members keep their initial values here; each factory below then sets only the ones
// its kind uses.
AttributeArgument MakeArgument(AttributeArgumentKind kind)
{
    AttributeArgument argument;
    argument.m_Kind = kind;
    return argument;
}

// Attributes and their arguments live in two lists: `attributes` gets an entry per use, `uses`
// only when there are arguments. An entry in `uses` is tied to its attribute by position alone, so
// removing or reordering attributes without renumbering would hand arguments to the wrong class.
void AddUse(std::vector<ClassRecord*>& attributes, std::vector<AttributeUse>& uses, ClassRecord* attribute,
            std::vector<AttributeArgument> arguments)
{
    // The index is read before the class is appended, so it is the position the class is about to
    // take: with two attributes present, the use records 2 and the class lands at position 2.
    if (!arguments.empty())
        uses.push_back(AttributeUse{attributes.size(), std::move(arguments)});
    attributes.push_back(attribute);
}

// The enumerators run from worst to best because FindConstructor compares them with `<`.
enum class Match
{
    kNone,
    kWidened,
    kExact,
};

// How well the parameter takes the argument.
Match MatchArgument(const TypeRecord* parameter, const AttributeArgument& argument)
{
    // A by-reference parameter takes no argument, not even null. Rejecting a missing class here
    // also lets StoreValue read the class of a matched parameter without checking again.
    if (parameter == nullptr || parameter->m_ByRef || parameter->m_Class == nullptr)
        return Match::kNone;
    ClassRecord* type = parameter->m_Class;
    const bool isObject = type == ObjectClass();
    switch (argument.m_Kind)
    {
        case AttributeArgumentKind::kNull:
            // Null counts as exact for every reference type, so between two one-parameter
            // constructors taking different reference types the one listed first wins.
            return ClassIsValueType(type) ? Match::kNone : Match::kExact;
        case AttributeArgumentKind::kBoolean:
            return type == BooleanClass() ? Match::kExact : Match::kNone;
        case AttributeArgumentKind::kInt32:
            if (type == Int32Class())
                return Match::kExact;
            // Only Int32 widens to another integer type. StoreValue must be able to convert each
            // pair accepted here, so a new widening needs a branch there too.
            return type == Int64Class() || type == SingleClass() || type == DoubleClass() ? Match::kWidened
                                                                                          : Match::kNone;
        case AttributeArgumentKind::kInt64:
            return type == Int64Class() ? Match::kExact : Match::kNone;
        case AttributeArgumentKind::kSingle:
            if (type == SingleClass())
                return Match::kExact;
            return type == DoubleClass() ? Match::kWidened : Match::kNone;
        case AttributeArgumentKind::kDouble:
            return type == DoubleClass() ? Match::kExact : Match::kNone;
        case AttributeArgumentKind::kEnum:
            // An enum constant matches only its own enum class, not the underlying integer type.
            // An argument made with a null class matches nothing, since parameters without a class
            // were refused above.
            return type == argument.m_Class ? Match::kExact : Match::kNone;
        case AttributeArgumentKind::kString:
            if (type == StringClass())
                return Match::kExact;
            // Only strings and types widen to an object parameter, as they are already objects.
            // Numbers, booleans and enums are stored as raw bytes, with no boxing step, so they do
            // not match one.
            return isObject ? Match::kWidened : Match::kNone;
        case AttributeArgumentKind::kType:
            if (type == TypeClass())
                return Match::kExact;
            return isObject ? Match::kWidened : Match::kNone;
    }
    return Match::kNone;
}

// The attribute class's own instance constructor that takes the arguments: the first whose every
// parameter matches exactly, else the first that takes them with widening.
MethodRecord* FindConstructor(ClassRecord* attribute, const std::vector<AttributeArgument>& arguments)
{
    // Remembers the first widening match while the search goes on for an exact one. For an Int32
    // argument and constructors taking Int64, Double and Int32 in that order, the Int64 one is
    // kept, the Double one does not replace it, and the Int32 one is returned.
    MethodRecord* widened = nullptr;
    for (std::size_t i = 0; i < ClassGetMethodCount(attribute); ++i)
    {
        MethodRecord* method = ClassGetMethod(attribute, i);
        // The parameter count must equal the argument count, so there are no defaults for trailing
        // parameters.
        if (method->m_Name != ".ctor" || (method->m_Flags & kMethodStatic) != 0 ||
            method->m_Parameters.size() != arguments.size() || method->m_Invoker == nullptr)
            continue;
        // A constructor is as good as its weakest parameter: one exact and one widened match make
        // it widened, and a single mismatch ends the loop and rules it out.
        Match worst = Match::kExact;
        for (std::size_t p = 0; p < arguments.size() && worst != Match::kNone; ++p)
        {
            const Match match = MatchArgument(method->m_Parameters[p], arguments[p]);
            if (match < worst)
                worst = match;
        }
        if (worst == Match::kExact)
            return method;
        if (worst == Match::kWidened && widened == nullptr)
            widened = method;
    }
    return widened;
}

// The value of one argument as the parameter's type holds it, in `storage` (8 bytes).
void StoreValue(const TypeRecord* parameter, const AttributeArgument& argument, void* storage)
{
    // Expects a pair that MatchArgument accepted. After booleans, the branch follows the
    // parameter's type rather than the argument's kind, which is where widening takes place: Int32
    // 7 for a Double parameter is written as the eight bytes of 7.0.
    ClassRecord* type = parameter->m_Class;
    // Tells which payload member holds the value, as the factories fill m_Integer for these kinds
    // and m_Float for Single and Double.
    const bool integral = argument.m_Kind == AttributeArgumentKind::kInt32 ||
                          argument.m_Kind == AttributeArgumentKind::kInt64 ||
                          argument.m_Kind == AttributeArgumentKind::kEnum;
    if (argument.m_Kind == AttributeArgumentKind::kBoolean)
    {
        // A managed boolean takes one byte, so just that byte is written, as 0 or 1.
        const unsigned char byte = argument.m_Integer != 0 ? 1 : 0;
        std::memcpy(storage, &byte, sizeof(byte));
    }
    else if (type == SingleClass())
    {
        const float value =
            integral ? static_cast<float>(argument.m_Integer) : static_cast<float>(argument.m_Float);
        std::memcpy(storage, &value, sizeof(value));
    }
    else if (type == DoubleClass())
    {
        const double value = integral ? static_cast<double>(argument.m_Integer) : argument.m_Float;
        std::memcpy(storage, &value, sizeof(value));
    }
    else if (type == Int64Class())
        std::memcpy(storage, &argument.m_Integer, sizeof(argument.m_Integer));
    else if (argument.m_Kind == AttributeArgumentKind::kEnum && type->m_EnumBaseType != nullptr &&
             type->m_EnumBaseType->m_Class != nullptr && type->m_EnumBaseType->m_Class->m_ElementSize == 8)
        std::memcpy(storage, &argument.m_Integer, sizeof(argument.m_Integer));
    else
    {
        // Int32 and enums of up to 32 bits: the low bytes of the constant, little-endian.
        const std::int32_t value = static_cast<std::int32_t>(argument.m_Integer);
        // A narrower enum reads only the first bytes: 258 is stored as 02 01 00 00, and a 16-bit
        // enum reads 02 01, which is 258 again.
        std::memcpy(storage, &value, sizeof(value));
    }
}

// Builds the exception without raising it, leaving that choice to Fail. The dot is written only
// after a non-empty namespace, so a class "Shape" without one reads "Attribute 'Shape' ...".
Exception* NoConstructor(ClassRecord* attribute, const char* why)
{
    const std::string message = std::string("Attribute '") + ClassGetNamespace(attribute) +
                                (ClassGetNamespace(attribute)[0] != '\0' ? "." : "") +
                                ClassGetName(attribute) + "' " + why;
    return ExceptionNew(MissingMethodException::ManagedClass(), message.c_str());
}

// The one exit for failures: it raises when the caller gave no place for the exception, and
// otherwise stores it there. The null result lets callers write `return Fail(...)`.
Object* Fail(Exception* failure, Exception** exception)
{
    if (exception == nullptr)
        Raise(failure);
    *exception = failure;
    return nullptr;
}
} // namespace

AttributeArgument AttributeNullArgument()
{
    return MakeArgument(AttributeArgumentKind::kNull);
}

AttributeArgument AttributeBooleanArgument(bool value)
{
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kBoolean);
    argument.m_Integer = value ? 1 : 0;
    return argument;
}

AttributeArgument AttributeInt32Argument(std::int32_t value)
{
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kInt32);
    argument.m_Integer = value;
    return argument;
}

AttributeArgument AttributeInt64Argument(std::int64_t value)
{
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kInt64);
    argument.m_Integer = value;
    return argument;
}

AttributeArgument AttributeSingleArgument(float value)
{
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kSingle);
    // StoreValue casts this back to float for a Single parameter, and the round trip gives the
    // same value.
    argument.m_Float = value;
    return argument;
}

AttributeArgument AttributeDoubleArgument(double value)
{
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kDouble);
    argument.m_Float = value;
    return argument;
}

AttributeArgument AttributeStringArgument(const char* utf8)
{
    // A null pointer becomes the null argument, which can select a different constructor than a
    // string would, since null fits any reference parameter exactly. An empty text stays a string.
    if (utf8 == nullptr)
        return AttributeNullArgument();
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kString);
    argument.m_Text = utf8;
    return argument;
}

AttributeArgument AttributeTypeArgument(ClassRecord* klass)
{
    // As for strings, a null class becomes the null argument, so a kType argument made here has a
    // class to turn into its type object.
    if (klass == nullptr)
        return AttributeNullArgument();
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kType);
    argument.m_Class = klass;
    return argument;
}

AttributeArgument AttributeEnumArgument(ClassRecord* enumClass, std::int64_t value)
{
    AttributeArgument argument = MakeArgument(AttributeArgumentKind::kEnum);
    argument.m_Class = enumClass;
    argument.m_Integer = value;
    return argument;
}

void ClassAddAttribute(ClassRecord& klass, ClassRecord* attribute, std::vector<AttributeArgument> arguments)
{
    AddUse(klass.m_Attributes, klass.m_AttributeUses, attribute, std::move(arguments));
}

void FieldAddAttribute(FieldRecord& field, ClassRecord* attribute, std::vector<AttributeArgument> arguments)
{
    AddUse(field.m_Attributes, field.m_AttributeUses, attribute, std::move(arguments));
}

void MethodAddAttribute(MethodRecord& method, ClassRecord* attribute,
                        std::vector<AttributeArgument> arguments)
{
    AddUse(method.m_Attributes, method.m_AttributeUses, attribute, std::move(arguments));
}

// Null means that the attribute at this position was added without arguments, which
// AttributeNewInstance takes as a request for the parameterless constructor. The result points
// into the vector, so adding another use may invalidate it.
const AttributeUse* AttributeUseAt(const std::vector<AttributeUse>& uses, std::size_t index)
{
    for (const AttributeUse& use : uses)
        if (use.m_Index == index)
            return &use;
    return nullptr;
}

// Without arguments the work goes to ObjectNewConstructed. Otherwise a constructor is chosen, the
// arguments are laid out in the form RuntimeInvoke takes, and the constructor is run on a newly
// allocated object. Each call makes a new instance.
Object* AttributeNewInstance(ClassRecord* attribute, const AttributeUse* use, Exception** exception)
{
    // Cleared first, so that after a success the caller does not find an exception left from an
    // earlier call.
    if (exception != nullptr)
        *exception = nullptr;
    if (attribute == nullptr)
        return Fail(ExceptionNewArgumentNull("attribute"), exception);
    if (use == nullptr || use->m_Arguments.empty())
    {
        // A local slot catches the failure even when the caller passed none, so that Fail decides
        // between storing and raising.
        Exception* failure = nullptr;
        Object* instance = ObjectNewConstructed(attribute, &failure);
        return failure != nullptr ? Fail(failure, exception) : instance;
    }
    const std::vector<AttributeArgument>& arguments = use->m_Arguments;
    // The argument arrays below have a fixed size, so this check must come before they are filled.
    if (arguments.size() > kMaxAttributeArguments)
        return Fail(NoConstructor(attribute, "has too many constructor arguments."), exception);
    // Members are registered when a class is described, so the constructor search must come after
    // this.
    EnsureClassDescribed(attribute);
    MethodRecord* constructor = FindConstructor(attribute, arguments);
    if (constructor == nullptr)
        return Fail(NoConstructor(attribute, "has no constructor that takes the given arguments."),
                    exception);

    // Managed arguments (strings, types) stay in this frame, which the collector scans; plain values
    // in the 8-byte slots beside them.
    Object* references[kMaxAttributeArguments] = {};
    // Aligned for the widest value, a double or a 64-bit integer. The zero fill defines the bytes
    // that a shorter value, such as a boolean, leaves unwritten.
    alignas(8) unsigned char values[kMaxAttributeArguments][8] = {};
    // A reference argument is passed as the object pointer itself, a value argument as the address
    // of its slot. These addresses point into this frame, so they are good only until it returns.
    void* pointers[kMaxAttributeArguments] = {};
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const AttributeArgument& argument = arguments[i];
        const TypeRecord* parameter = constructor->m_Parameters[i];
        switch (argument.m_Kind)
        {
            case AttributeArgumentKind::kNull:
                pointers[i] = nullptr;
                break;
            case AttributeArgumentKind::kString:
                references[i] = StringNew(argument.m_Text.c_str());
                if (references[i] == nullptr)
                    return Fail(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr), exception);
                pointers[i] = references[i];
                break;
            case AttributeArgumentKind::kType:
                references[i] = ClassGetSystemType(argument.m_Class);
                pointers[i] = references[i];
                break;
            default:
                // Booleans, numbers and enums arrive here. The matched parameter is passed along
                // because its type, not the argument's, decides the stored form.
                StoreValue(parameter, argument, values[i]);
                pointers[i] = values[i];
                break;
        }
    }
    // Allocated once the arguments are ready, so a string that cannot be made leaves no unused
    // object behind. No constructor has run yet; the invoke below does that.
    Object* instance = ObjectNew(attribute);
    if (instance == nullptr)
        return Fail(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr), exception);
    Exception* failure = nullptr;
    RuntimeInvoke(constructor, instance, pointers, arguments.size(), &failure);
    // When the constructor fails, the half-built object is not returned and is left to the
    // collector.
    if (failure != nullptr)
        return Fail(failure, exception);
    return instance;
}

// Pairs the class at `index` with its arguments, if it has any. When only the third of three
// attributes has arguments, indexes 0 and 1 find no use and get the parameterless constructor,
// while index 2 gets its arguments.
Object* ClassNewAttributeInstance(ClassRecord* klass, std::size_t index, Exception** exception)
{
    if (klass == nullptr)
        return Fail(ExceptionNewArgumentNull("type"), exception);
    // Must precede the bounds check, as describing the class may be what fills its attribute list.
    EnsureClassDescribed(klass);
    if (index >= klass->m_Attributes.size())
        return Fail(ExceptionNewArgument("No attribute at that index.", "index"), exception);
    return AttributeNewInstance(klass->m_Attributes[index], AttributeUseAt(klass->m_AttributeUses, index),
                                exception);
}

// Works from the record as it stands and describes no class itself, unlike the class form above.
Object* FieldNewAttributeInstance(FieldRecord* field, std::size_t index, Exception** exception)
{
    if (field == nullptr)
        return Fail(ExceptionNewArgumentNull("field"), exception);
    if (index >= field->m_Attributes.size())
        return Fail(ExceptionNewArgument("No attribute at that index.", "index"), exception);
    return AttributeNewInstance(field->m_Attributes[index], AttributeUseAt(field->m_AttributeUses, index),
                                exception);
}

Object* MethodNewAttributeInstance(MethodRecord* method, std::size_t index, Exception** exception)
{
    if (method == nullptr)
        return Fail(ExceptionNewArgumentNull("method"), exception);
    // The bound is the attribute list, not the list of uses, which is shorter when some attributes
    // have no arguments.
    if (index >= method->m_Attributes.size())
        return Fail(ExceptionNewArgument("No attribute at that index.", "index"), exception);
    return AttributeNewInstance(method->m_Attributes[index], AttributeUseAt(method->m_AttributeUses, index),
                                exception);
}
} // namespace scripting
