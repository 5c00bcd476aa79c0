// Reflection: binding-flag method lookup, type names, custom attributes and Activator.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

#include <cstring>
#include <string>
#include <string_view>

// Finds methods and types by name, calls methods through MethodInfo, and creates attribute and
// Activator instances. Method lookups go through Collect, which walks from a class to its bases
// and applies hiding, binding flags and parameter types; type names are split into path, array
// rank and assembly and then searched for in images. The ReflectionFind functions report failure
// by returning null or an empty list, while the functions that take managed objects turn bad input
// into managed exceptions. An exception thrown by an invoked method or an activated constructor is
// raised inside a TargetInvocationException, unlike those from the checks made beforehand.
SCRIPTING_CLASS(scripting::AmbiguousMatchException, "System.Reflection", "AmbiguousMatchException",
                scripting::kCorlibFileName)
{
}
SCRIPTING_CLASS(scripting::TargetInvocationException, "System.Reflection", "TargetInvocationException",
                scripting::kCorlibFileName)
{
}
SCRIPTING_CLASS(scripting::TargetException, "System.Reflection", "TargetException",
                scripting::kCorlibFileName)
{
}
SCRIPTING_CLASS(scripting::TargetParameterCountException, "System.Reflection",
                "TargetParameterCountException", scripting::kCorlibFileName)
{
}
SCRIPTING_CLASS(scripting::TypeLoadException, "System", "TypeLoadException", scripting::kCorlibFileName) {}
namespace scripting
{
// The same member list is included twice: here to define the members, and in the registration body
// below to register them.
#define SCRIPTING_MEMBERS_DEFINE MethodInfo
#include "ScriptingRuntime/MethodInfo.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::MethodInfo, "System.Reflection", "MethodInfo", scripting::kCorlibFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/MethodInfo.members.inc"
}

namespace scripting
{
namespace
{
// Access is a number held in the low three bits, not a set of separate flags, so it has to be
// masked out and compared whole.
constexpr std::uint16_t kMethodAccessMask = 0x7;

// Ignoring case folds only the letters A to Z; other bytes, including those of multi-byte UTF-8
// characters, must match exactly.
bool NameMatches(const std::string& candidate, const char* name, bool ignoreCase)
{
    if (!ignoreCase)
        return candidate == name;
    const std::size_t length = std::strlen(name);
    // Equal lengths keep both indexes in range in the loop below.
    if (candidate.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        char a = candidate[i], b = name[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// Goes by name alone, so it covers static constructors too. Collect uses it to keep both kinds out
// of method lookups.
bool IsConstructor(const MethodRecord* method)
{
    return method->m_Name == ".ctor" || method->m_Name == ".cctor";
}

bool IsPublic(const MethodRecord* method)
{
    return (method->m_Flags & kMethodAccessMask) == kMethodPublic;
}

// Decides whether a nearer method hides a farther one. Passing by reference counts as a
// difference, so a by-reference int and a plain int make two distinct methods; the return type
// plays no part.
bool SameParameters(const MethodRecord* a, const MethodRecord* b)
{
    if (a->m_Parameters.size() != b->m_Parameters.size())
        return false;
    for (std::size_t i = 0; i < a->m_Parameters.size(); ++i)
        if (a->m_Parameters[i]->m_Class != b->m_Parameters[i]->m_Class ||
            a->m_Parameters[i]->m_ByRef != b->m_Parameters[i]->m_ByRef)
            return false;
    return true;
}

// Matches a caller's type list by exact class, with no conversions and without looking at
// by-reference. A count of 0 is a real request that only a method without parameters meets;
// kAnyParameterTypes is what turns the test off.
bool ParametersAre(const MethodRecord* method, ClassRecord* const* types, std::ptrdiff_t typeCount)
{
    if (typeCount == kAnyParameterTypes)
        return true;
    if (method->m_Parameters.size() != static_cast<std::size_t>(typeCount))
        return false;
    for (std::size_t i = 0; i < method->m_Parameters.size(); ++i)
        if (method->m_Parameters[i]->m_Class != types[i])
            return false;
    return true;
}

// Whether the binding flags admit the method, seen from `klass` (inherited when declared elsewhere).
bool Admits(const MethodRecord* method, std::uint32_t flags, bool inherited)
{
    const bool isStatic = (method->m_Flags & kMethodStatic) != 0;
    // Each of the two pairs, static or instance and public or non-public, needs a flag of its own.
    // Flags holding just kBindingPublic therefore admit nothing, since they name neither static
    // nor instance.
    if ((flags & (isStatic ? kBindingStatic : kBindingInstance)) == 0)
        return false;
    if ((flags & (IsPublic(method) ? kBindingPublic : kBindingNonPublic)) == 0)
        return false;
    if (inherited)
    {
        // A base class's private methods stay invisible from a derived class whatever the flags
        // say, even with kBindingNonPublic.
        if ((method->m_Flags & kMethodAccessMask) == kMethodPrivate)
            return false;
        // Inherited instance methods need no extra flag; inherited static ones appear only with
        // kBindingFlattenHierarchy.
        if (isStatic && (flags & kBindingFlattenHierarchy) == 0)
            return false;
    }
    return true;
}

// Every method the flags admit, most derived first, hidden ones (same parameters, farther from the
// class) left out. `name` null: any name.
std::vector<MethodRecord*> Collect(ClassRecord* klass, const char* name, std::uint32_t flags,
                                   ClassRecord* const* types, std::ptrdiff_t typeCount)
{
    std::vector<MethodRecord*> found;
    std::vector<MethodRecord*> seen; // every named method met so far, for hiding
    for (ClassRecord* current = klass; current != nullptr; current = ClassGetParent(current))
    {
        const bool inherited = current != klass;
        for (std::size_t i = 0; i < ClassGetMethodCount(current); ++i)
        {
            MethodRecord* method = ClassGetMethod(current, i);
            if (IsConstructor(method) ||
                (name != nullptr && !NameMatches(method->m_Name, name, (flags & kBindingIgnoreCase) != 0)))
                continue;
            bool hidden = false;
            // The class test lets overloads within one class stand side by side, as only a more
            // derived class can hide. If a class and its base both declare Update(), just the
            // derived one is found, whereas a base Update(int) is found as well. Names are
            // compared here with case, even when the lookup ignores it.
            for (MethodRecord* closer : seen)
                if (closer->m_Class != current && closer->m_Name == method->m_Name &&
                    SameParameters(closer, method))
                    hidden = true;
            // Recorded before the flags and types are tested, so a method the caller did not ask
            // for still hides. A private Run() in the derived class keeps the base's public Run()
            // out of a public-only search.
            seen.push_back(method);
            if (!hidden && Admits(method, flags, inherited) && ParametersAre(method, types, typeCount))
                found.push_back(method);
        }
        // Tested after the first class has been gone through, so its own methods are still
        // collected.
        if ((flags & kBindingDeclaredOnly) != 0)
            break;
    }
    return found;
}

std::string ToUtf8(String* text)
{
    std::string out;
    StringToUtf8(text, out);
    return out;
}

ClassRecord* ClassOfType(SystemType* type, const char* paramName)
{
    if (type == nullptr)
        RaiseArgumentNull(paramName);
    return ClassFromSystemType(type);
}

MethodInfo* NewMethodInfo(MethodRecord* method)
{
    auto* info = static_cast<MethodInfo*>(ObjectNew(MethodInfo::ManagedClass()));
    if (info == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    // Stores the record's address and nothing else; name, flags and parameters are read through it
    // at each use.
    info->m_Handle = method;
    return info;
}

Array* NewReferenceArray(ClassRecord* elementClass, std::size_t count)
{
    Array* array = ArrayNew(elementClass, static_cast<std::intptr_t>(count), nullptr);
    if (array == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return array;
}

// Shared by the lookups with and without parameter types. No match gives null, while several
// matches raise AmbiguousMatchException, so callers can tell the two apart.
MethodInfo* LookUp(SystemType* type, String* name, std::uint32_t flags, ClassRecord* const* types,
                   std::ptrdiff_t typeCount)
{
    ClassRecord* klass = ClassOfType(type, "type");
    if (name == nullptr)
        RaiseArgumentNull("name");
    bool ambiguous = false;
    MethodRecord* method =
        ReflectionFindMethod(klass, ToUtf8(name).c_str(), flags, types, typeCount, &ambiguous);
    if (ambiguous)
        Raise(ExceptionNew(AmbiguousMatchException::ManagedClass(), kAmbiguousMatchMessage));
    return method != nullptr ? NewMethodInfo(method) : nullptr;
}

// One attribute of a record's list and its constructor arguments (null: none).
struct AttributeEntry
{
    ClassRecord* attribute;
    const AttributeUse* use;
};

// Pairs class and use by index, so the two lists must be in the same order. Appending lets a walk
// up the base classes gather everything in one list.
void AppendAttributes(std::vector<AttributeEntry>& entries, const std::vector<ClassRecord*>& attributes,
                      const std::vector<AttributeUse>& uses)
{
    for (std::size_t i = 0; i < attributes.size(); ++i)
        entries.push_back(AttributeEntry{attributes[i], AttributeUseAt(uses, i)});
}

// Builds fresh attribute objects on every call, so two calls do not return the same instances.
// Choosing comes first because the array's length is fixed when it is made; without a filter its
// elements are typed as Object.
Array* InstancesOf(const std::vector<AttributeEntry>& attributes, ClassRecord* filter)
{
    std::vector<AttributeEntry> chosen;
    for (const AttributeEntry& entry : attributes)
        if (filter == nullptr || ClassHasParent(entry.attribute, filter))
            chosen.push_back(entry);
    Array* result = NewReferenceArray(filter != nullptr ? filter : ObjectClass(), chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i)
    {
        Exception* exception = nullptr;
        Object* instance = AttributeNewInstance(chosen[i].attribute, chosen[i].use, &exception);
        // An exception from creating an attribute goes out as it is, not wrapped as in Invoke, and
        // the attributes after it are not created.
        if (exception != nullptr)
            Raise(exception);
        ArraySetReference(result, i, instance);
    }
    return result;
}

Array* InstancesOf(const std::vector<ClassRecord*>& attributes, const std::vector<AttributeUse>& uses,
                   ClassRecord* filter)
{
    std::vector<AttributeEntry> entries;
    AppendAttributes(entries, attributes, uses);
    return InstancesOf(entries, filter);
}

// Strips spaces only; tabs and other white space stay and become part of the name.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Splits "Name[,,]" into the name and the rank (0 without a suffix); false for a bad suffix.
bool SplitArraySuffix(std::string_view& name, int& rank)
{
    // Set first, so a name without a suffix succeeds with rank 0 and is left unchanged.
    rank = 0;
    if (name.empty() || name.back() != ']')
        return true;
    const std::size_t open = name.rfind('[');
    if (open == std::string_view::npos)
        return false;
    // A pair of brackets means rank 1 and each comma adds one: "[]" gives 1 and "[,,]" gives 3.
    rank = 1;
    // The bound stops before the closing bracket. Anything but a comma inside, as in "[5]", makes
    // the suffix bad.
    for (std::size_t i = open + 1; i + 1 < name.size(); ++i)
    {
        if (name[i] != ',')
            return false;
        ++rank;
    }
    name = Trim(name.substr(0, open));
    return rank <= kMaxArrayRank;
}

// Resolves a path such as "Game.Player+Stats". The part before the first plus splits at its last
// dot into namespace "Game" and name "Player", and each part after a plus is then looked up as a
// nested type of the class found so far. Null when any step fails.
ClassRecord* FindInImage(ImageRecord* image, std::string_view path)
{
    if (image == nullptr || path.empty())
        return nullptr;
    std::size_t plus = path.find('+');
    const std::string_view outer = path.substr(0, plus);
    // Searched for in the outer name only, so a dot after a plus is not taken for the end of the
    // namespace.
    const std::size_t dot = outer.rfind('.');
    // Copied into strings because a view is not null-terminated, which the lookups by C string
    // need.
    const std::string nameSpace(dot == std::string_view::npos ? std::string_view() : outer.substr(0, dot));
    const std::string name(dot == std::string_view::npos ? outer : outer.substr(dot + 1));
    ClassRecord* klass = ClassFromName(image, nameSpace.c_str(), name.c_str());
    while (klass != nullptr && plus != std::string_view::npos)
    {
        const std::size_t next = path.find('+', plus + 1);
        // For "A+B+C" the first plus is at 1 and the next at 3, so one character is taken from
        // position 2, "B". The last part has no next plus and runs to the end.
        const std::string inner(
            path.substr(plus + 1, next == std::string_view::npos ? next : next - plus - 1));
        // An empty part, as in "A+", fails the whole lookup and ends the loop.
        klass = inner.empty() ? nullptr : ClassGetNestedTypeByName(klass, inner.c_str());
        plus = next;
    }
    return klass;
}

ImageRecord* ImageOfAssembly(std::string_view assembly)
{
    std::string fileName(assembly);
    // The length is tested first because the comparison would throw if it started past the
    // string's end. "Scripts" becomes "Scripts.dll", while a name already ending so is kept.
    if (fileName.size() < 4 || fileName.compare(fileName.size() - 4, 4, ".dll") != 0)
        fileName += ".dll";
    return ImageFind(fileName.c_str());
}

// Pre-checks the arguments the way the class library does before calling, so that the exceptions
// left for the call itself are the method's own.
void CheckArguments(MethodRecord* method, Object* target, Object** arguments, std::size_t count)
{
    if (count != method->m_Parameters.size())
        Raise(ExceptionNew(TargetParameterCountException::ManagedClass(), "Parameter count mismatch."));
    // A static method passes whatever the target is, null or not.
    if ((method->m_Flags & kMethodStatic) == 0 && target == nullptr)
        Raise(ExceptionNew(TargetException::ManagedClass(), "Non-static method requires a target."));
    for (std::size_t i = 0; i < count; ++i)
    {
        ClassRecord* expected = method->m_Parameters[i]->m_Class;
        Object* argument = arguments[i];
        // A value type parameter takes only a box of exactly its class: a boxed int does not fit a
        // long parameter, nor does null. A reference parameter takes null or any instance of its
        // class.
        const bool fits = ClassIsValueType(expected)
                              ? argument != nullptr && ObjectGetClass(argument) == expected
                              : argument == nullptr || ObjectIsInstance(argument, expected) != nullptr;
        if (!fits)
        {
            char* from = argument != nullptr ? TypeGetName(ClassGetType(ObjectGetClass(argument))) : nullptr;
            char* to = TypeGetName(ClassGetType(expected));
            const std::string message = std::string("Object of type '") + (from != nullptr ? from : "null") +
                                        "' cannot be converted to type '" + (to != nullptr ? to : "") + "'.";
            // Both names are already copied into the message, and they must be released before
            // Raise, which does not return here.
            RuntimeFree(from);
            RuntimeFree(to);
            Raise(ExceptionNewArgument(message.c_str(), nullptr));
        }
    }
}

[[noreturn]] void RaiseWrapped(Exception* inner)
{
    auto* wrapper = ExceptionNew(TargetInvocationException::ManagedClass(), kTargetInvocationMessage);
    // The inner exception is stored only if the object really is a TargetInvocationException; an
    // exception of another class lacks the guarantee and is raised as it came.
    if (wrapper != nullptr && wrapper->m_Class == TargetInvocationException::ManagedClass())
        wrapper->m_InnerException = inner;
    Raise(wrapper);
}
} // namespace

// Returns the single match. Null stands for bad input, no match and several matches alike, and
// only the optional `ambiguous` flag singles out the last. A class with Move(int) and Move(string)
// is ambiguous for "Move" until the caller gives the parameter types.
MethodRecord* ReflectionFindMethod(ClassRecord* klass, const char* name, std::uint32_t flags,
                                   ClassRecord* const* types, std::ptrdiff_t typeCount, bool* ambiguous)
{
    // Cleared before the early return, so the caller never reads a stale value.
    if (ambiguous != nullptr)
        *ambiguous = false;
    // A null type list is fine when the count is not above zero, as then no element of it is read.
    if (klass == nullptr || name == nullptr || (typeCount > 0 && types == nullptr))
        return nullptr;
    const std::vector<MethodRecord*> found = Collect(klass, name, flags, types, typeCount);
    if (found.size() > 1)
    {
        if (ambiguous != nullptr)
            *ambiguous = true;
        return nullptr;
    }
    return found.empty() ? nullptr : found[0];
}

std::vector<MethodRecord*> ReflectionFindMethods(ClassRecord* klass, std::uint32_t flags)
{
    if (klass == nullptr)
        return {};
    return Collect(klass, nullptr, flags, nullptr, kAnyParameterTypes);
}

// Reads names such as "Game.Item[,], Scripts, Version=1": path "Game.Item", rank 2, assembly
// "Scripts". Gives null for a malformed name as well as for an unknown type.
ClassRecord* ReflectionFindType(const char* typeName, ImageRecord* callingImage)
{
    if (typeName == nullptr)
        return nullptr;
    std::string_view text(typeName);
    // The assembly follows the first comma outside brackets.
    std::size_t depth = 0, comma = std::string_view::npos;
    // Commas between brackets give an array's rank, so only one at depth 0 ends the type path. In
    // "Item[,], Scripts" the first comma is at depth 1 and is passed over.
    for (std::size_t i = 0; i < text.size() && comma == std::string_view::npos; ++i)
    {
        if (text[i] == '[')
            ++depth;
        else if (text[i] == ']' && depth > 0)
            --depth;
        else if (text[i] == ',' && depth == 0)
            comma = i;
    }
    // Without a comma the position is npos, and the substring is then the whole text.
    std::string_view path = Trim(text.substr(0, comma));
    int rank = 0;
    if (!SplitArraySuffix(path, rank) || path.empty())
        return nullptr;
    ClassRecord* klass = nullptr;
    if (comma != std::string_view::npos)
    {
        std::string_view assembly = text.substr(comma + 1);
        // Whatever follows the assembly's simple name, such as version or culture, is dropped and
        // does not affect the search.
        assembly = Trim(assembly.substr(0, assembly.find(',')));
        if (assembly.empty())
            return nullptr;
        // A named assembly is the only place searched; there is no fallback to the calling image
        // or the core library.
        klass = FindInImage(ImageOfAssembly(assembly), path);
    }
    else
    {
        // The calling image comes first, so its types win over core library types of the same
        // name. A null image simply finds nothing.
        klass = FindInImage(callingImage, path);
        if (klass == nullptr)
            klass = FindInImage(CorlibImage(), path);
    }
    // The images are searched for the element type; the array class is then derived from it.
    if (klass != nullptr && rank > 0)
        klass = ArrayClassOf(klass, rank);
    return klass;
}

String* MethodInfo::GetName()
{
    // A MethodInfo without a record has an empty name, whereas invoking it raises a null
    // reference.
    String* name = StringNew(m_Handle != nullptr ? m_Handle->m_Name.c_str() : "");
    if (name == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return name;
}

Object* MethodInfo::Invoke(Object* target, Array* parameters)
{
    if (m_Handle == nullptr)
        RaiseNullReference();
    std::size_t count = 0;
    Object** arguments = nullptr;
    // A null array means no arguments, which then has to match a method without parameters.
    if (parameters != nullptr)
    {
        ClassRecord* element = ClassGetElementClass(ObjectGetClass(parameters));
        // The elements are read below as object pointers, so an int[] must be refused: its numbers
        // would be taken for addresses. An array of any reference type will do.
        if (ClassGetRank(ObjectGetClass(parameters)) != 1 || element == nullptr || ClassIsValueType(element))
            Raise(ExceptionNewArgument("The parameters must be an array of objects.", "parameters"));
        count = ArrayLength(parameters);
        // Points into the managed array itself; the arguments are not copied.
        arguments = static_cast<Object**>(ArrayElementAddress(parameters, 0));
    }
    CheckArguments(m_Handle, target, arguments, count);
    Exception* exception = nullptr;
    Object* result = RuntimeInvokeBoxed(m_Handle, target, arguments, count, &exception);
    // Only what the call itself reports is wrapped. Exceptions from CheckArguments have already
    // been raised unwrapped, so a caller can tell a bad call from a failing method.
    if (exception != nullptr)
        RaiseWrapped(exception);
    return result;
}

MethodInfo* TypeGetMethod(SystemType* type, String* name, std::uint32_t flags)
{
    return LookUp(type, name, flags, nullptr, kAnyParameterTypes);
}

// An empty array asks for the overload without parameters, unlike TypeGetMethod, which accepts any
// parameters and so can be ambiguous. The array and its elements are checked before the type and
// the name.
MethodInfo* TypeGetMethodWithTypes(SystemType* type, String* name, std::uint32_t flags, Array* types)
{
    if (types == nullptr)
        RaiseArgumentNull("types");
    const std::size_t count = ArrayLength(types);
    std::vector<ClassRecord*> classes(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        Object* element = ArrayGetReference(types, i);
        if (element == nullptr)
            RaiseArgumentNull("types");
        classes[i] = ClassFromSystemType(element);
    }
    return LookUp(type, name, flags, classes.data(), static_cast<std::ptrdiff_t>(count));
}

// No match gives an empty array, not null.
Array* TypeGetMethods(SystemType* type, std::uint32_t flags)
{
    const std::vector<MethodRecord*> methods = ReflectionFindMethods(ClassOfType(type, "type"), flags);
    Array* result = NewReferenceArray(MethodInfo::ManagedClass(), methods.size());
    for (std::size_t i = 0; i < methods.size(); ++i)
        ArraySetReference(result, i, NewMethodInfo(methods[i]));
    return result;
}

SystemType* TypeGetTypeFromName(String* typeName, bool throwOnError, ImageRecord* callingImage)
{
    // Raised even when throwOnError is false, which covers only names that cannot be resolved.
    if (typeName == nullptr)
        RaiseArgumentNull("typeName");
    const std::string text = ToUtf8(typeName);
    ClassRecord* klass = ReflectionFindType(text.c_str(), callingImage);
    if (klass == nullptr)
    {
        if (!throwOnError)
            return nullptr;
        const std::string message = "Could not load type '" + text + "'.";
        Raise(ExceptionNew(TypeLoadException::ManagedClass(), message.c_str()));
    }
    return ClassGetSystemType(klass);
}

// Lists the class's own attributes first, then those of each base in turn when `inherit` is set.
// Nothing is merged: an attribute present on both class and base comes back twice.
Array* ClassGetCustomAttributes(ClassRecord* klass, ClassRecord* attributeClass, bool inherit)
{
    if (klass == nullptr)
        RaiseArgumentNull("type");
    std::vector<AttributeEntry> attributes;
    for (ClassRecord* current = klass; current != nullptr;
         current = inherit ? ClassGetParent(current) : nullptr)
    {
        // Has to come before the two lists are read, for each class on the way up.
        EnsureClassDescribed(current);
        AppendAttributes(attributes, current->m_Attributes, current->m_AttributeUses);
    }
    return InstancesOf(attributes, attributeClass);
}

// Answers without creating any attribute, so no attribute constructor runs, unlike with
// ClassGetCustomAttributes.
bool ClassIsDefined(ClassRecord* klass, ClassRecord* attributeClass, bool inherit)
{
    if (klass == nullptr)
        RaiseArgumentNull("type");
    if (attributeClass == nullptr)
        RaiseArgumentNull("attributeType");
    for (ClassRecord* current = klass; current != nullptr;
         current = inherit ? ClassGetParent(current) : nullptr)
        if (ClassHasAttribute(current, attributeClass))
            return true;
    return false;
}

// Covers this one record only; attributes on a base class's version of the method are not
// gathered.
Array* MethodGetCustomAttributes(MethodRecord* method, ClassRecord* attributeClass)
{
    if (method == nullptr)
        RaiseArgumentNull("method");
    return InstancesOf(method->m_Attributes, method->m_AttributeUses, attributeClass);
}

Array* FieldGetCustomAttributes(FieldRecord* field, ClassRecord* attributeClass)
{
    if (field == nullptr)
        RaiseArgumentNull("field");
    return InstancesOf(field->m_Attributes, field->m_AttributeUses, attributeClass);
}

// Creates an object as if by its public parameterless constructor. Types that cannot be built this
// way are refused before anything is allocated, each with its own exception.
Object* ActivatorCreateInstance(ClassRecord* klass)
{
    if (klass == nullptr)
        RaiseArgumentNull("type");
    EnsureClassDescribed(klass);
    if (ClassIsInterface(klass))
        Raise(ExceptionNew(MissingMethodException::ManagedClass(),
                           "Cannot create an instance of an interface."));
    if (ClassIsAbstract(klass))
        Raise(ExceptionNew(MemberAccessException::ManagedClass(), "Cannot create an abstract class."));
    if (ClassIsGeneric(klass))
        Raise(ExceptionNewArgument("Cannot create an instance of a type with open generic parameters.",
                                   "type"));
    // Strings and arrays need a length to be allocated, which this call has no way to give.
    if (klass == StringClass() || klass->m_Kind == ClassKind::kArray || klass == ArrayClass())
        Raise(ExceptionNew(MissingMethodException::ManagedClass(), kNoParameterlessConstructorMessage));
    // Constructors are not inherited: only the class's own count. One that declares none has the
    // implicit public one, which runs the base class's.
    MethodRecord* constructor = nullptr;
    // Kept apart from `constructor` to tell a class with no constructor, which is allowed, from
    // one whose constructors all take parameters, which is refused.
    bool declaresConstructor = false;
    for (std::size_t i = 0; i < ClassGetMethodCount(klass); ++i)
    {
        MethodRecord* method = ClassGetMethod(klass, i);
        if (method->m_Name != ".ctor" || (method->m_Flags & kMethodStatic) != 0)
            continue;
        declaresConstructor = true;
        if (method->m_Parameters.empty())
            constructor = method;
    }
    // A class declaring only .ctor(int), or a private .ctor(), fails here. Value types pass
    // whatever they declare, since no constructor is run for them.
    if (!ClassIsValueType(klass) && declaresConstructor && (constructor == nullptr || !IsPublic(constructor)))
        Raise(ExceptionNew(MissingMethodException::ManagedClass(), kNoParameterlessConstructorMessage));
    Object* object = ObjectNew(klass);
    if (object == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    // The result is the box as ObjectNew made it.
    if (ClassIsValueType(klass))
        return object;
    Exception* exception = nullptr;
    if (constructor != nullptr)
        RuntimeInvoke(constructor, object, nullptr, 0, &exception);
    else
        ObjectRunConstructor(object, &exception);
    // Wrapped as in MethodInfo::Invoke, so the constructor's own exception is found as the inner
    // one.
    if (exception != nullptr)
        RaiseWrapped(exception);
    return object;
}

Object* ActivatorCreateInstance(SystemType* type)
{
    return ActivatorCreateInstance(ClassOfType(type, "type"));
}
} // namespace scripting
