// The metadata registry: images, class shells, member lists and array classes.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ClosedGenerics.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Registration.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace scripting
{
namespace
{
// Keeps the process-wide tables of images, classes and closed generics and builds the records in
// them. A class starts as a shell from RegisterClassShell; EnsureClassDescribed later runs its
// describe callback once and settles whether it holds references. The Add functions append members
// to a record, and array classes are made on demand by ArrayClassOf. One recursive mutex guards
// the tables, while the described flag and the array slots are atomics that can be read without
// it.
struct Registry
{
    // Recursive because locked functions call each other: describing a class describes its parent
    // under the same lock, and RegisterClassShell calls FindOrCreateImage and AddClassToImage.
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<ImageRecord>> images;
    // Points at records owned by `images`. They are heap objects, so the pointers stay valid when
    // that vector grows.
    std::unordered_map<std::string, ImageRecord*> imagesByFileName;
};

// Never destroyed: class records are reachable from static registrars and from managed objects
// until the process ends.
Registry& GetRegistry()
{
    static Registry* const registry = new Registry;
    return *registry;
}

// The NUL keeps the two parts apart. With a dot, namespace "A.B" with name "C" and namespace "A"
// with name "B.C" would share one key.
std::string FullNameKey(const char* nameSpace, const char* name)
{
    std::string key(nameSpace);
    key.push_back('\0');
    key.append(name);
    return key;
}

std::string AssemblyNameOf(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind(".dll");
    // Only a suffix at the very end is removed: "Game.dll" becomes "Game", while "Game.dll.bak"
    // stays whole.
    return dot != std::string::npos && dot + 4 == fileName.size() ? fileName.substr(0, dot) : fileName;
}

bool IsReferenceKind(const TypeRecord* type)
{
    // A by-ref type is not counted as an object reference, whatever it refers to.
    if (type == nullptr || type->m_ByRef)
        return false;
    switch (type->m_Kind)
    {
        case ElementType::kClass:
        case ElementType::kObject:
        case ElementType::kString:
        case ElementType::kSzArray:
        case ElementType::kArray:
        case ElementType::kGenericInst:
            return true;
        default:
            return false;
    }
}

const char* ArraySuffix(int rank)
{
    static const char* const kSuffixes[kMaxArrayRank] = {"[]", "[,]", "[,,]"};
    // The rank must already be within 1 to kMaxArrayRank; ArrayClassOf checks it before calling.
    return kSuffixes[rank - 1];
}

// The closed classes registered for each generic definition, in registration order (under the
// registry's mutex).
std::unordered_map<ClassRecord*, std::vector<ClassRecord*>>& ClosedClasses()
{
    static std::unordered_map<ClassRecord*, std::vector<ClassRecord*>> closed;
    return closed;
}
} // namespace

namespace detail
{
std::recursive_mutex& RegistryMutex()
{
    return GetRegistry().mutex;
}

ImageRecord* FindOrCreateImage(const char* fileName)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.imagesByFileName.find(fileName);
    if (found != registry.imagesByFileName.end())
        return found->second;
    auto image = std::make_unique<ImageRecord>();
    image->m_FileName = fileName;
    image->m_Name = AssemblyNameOf(image->m_FileName);
    // Taken before the move below, which leaves `image` empty.
    ImageRecord* result = image.get();
    registry.images.push_back(std::move(image));
    registry.imagesByFileName.emplace(result->m_FileName, result);
    return result;
}

void AddClassToImage(ImageRecord* image, ClassRecord* klass)
{
    std::lock_guard lock(RegistryMutex());
    const auto inserted =
        image->m_ByFullName.emplace(FullNameKey(klass->m_Namespace.c_str(), klass->m_Name.c_str()), klass);
    // A duplicate is kept out of m_Classes as well, so the list and the name table hold the same
    // classes.
    if (!inserted.second)
    {
        Log(LogLevel::kError, "Class %s.%s is registered twice in %s; the first registration stays",
            klass->m_Namespace.c_str(), klass->m_Name.c_str(), image->m_FileName.c_str());
        return;
    }
    image->m_Classes.push_back(klass);
}

ClassRecord* RegisterClassShell(const ClassShell& shell)
{
    std::lock_guard lock(RegistryMutex());
    ClassRecord* klass = new ClassRecord;
    klass->m_Namespace = shell.nameSpace;
    klass->m_Name = shell.name;
    klass->m_Parent = shell.parent;
    klass->m_DeclaringType = shell.declaringType;
    klass->m_GenericDefinition = shell.genericDefinition;
    klass->m_Kind = shell.kind;
    klass->m_Flags = shell.flags;
    klass->m_InstanceSize = shell.instanceSize;
    klass->m_ElementSize = shell.elementSize;
    klass->m_EnumBaseType = shell.enumBaseType;
    // Both type records live inside the class record and point back to it. Types are compared by
    // address elsewhere, so the record must not move.
    klass->m_Type = TypeRecord{shell.elementType, false, klass};
    klass->m_ByRefType = TypeRecord{shell.elementType, true, klass};
    klass->m_Describe = shell.describe;
    // An explicit image name wins; otherwise a nested class takes the image of its enclosing
    // class, and anything else goes to the core library image.
    if (shell.imageFileName != nullptr)
        klass->m_Image = FindOrCreateImage(shell.imageFileName);
    else if (shell.declaringType != nullptr)
        klass->m_Image = shell.declaringType->m_Image;
    else
        klass->m_Image = FindOrCreateImage(kCorlibFileName);
    // Nested classes and closed generics stay out of the image's name table, so ClassFromName does
    // not find them. They are reached through the enclosing class or ClassFindClosed.
    if (shell.declaringType != nullptr)
        shell.declaringType->m_NestedTypes.push_back(klass);
    else if (shell.genericDefinition == nullptr)
        AddClassToImage(klass->m_Image, klass);
    if (shell.genericDefinition != nullptr)
        ClosedClasses()[shell.genericDefinition].push_back(klass);
    return klass;
}

FieldRecord& AddField(ClassRecord& klass, const char* name, const TypeRecord* type, std::uint16_t flags,
                      std::size_t offset)
{
    auto field = std::make_unique<FieldRecord>();
    field->m_Name = name;
    field->m_Parent = &klass;
    field->m_Type = type;
    field->m_Flags = flags;
    field->m_Offset = offset;
    // Static fields do not lie in the instance, so they add no reference offsets.
    if ((flags & kFieldStatic) == 0)
    {
        if (IsReferenceKind(type))
            klass.m_ReferenceOffsets.push_back(offset);
        else if (type != nullptr && !type->m_ByRef && type->m_Class->m_Kind == ClassKind::kValueType)
        {
            // An embedded structure contributes its own references, shifted to where it lies.
            EnsureClassDescribed(type->m_Class);
            // Inner offsets count from the start of a boxed object, so the header part is taken
            // off. For a structure at offset 32 with a reference 8 bytes into its data, the result
            // is 32 + 8 = 40.
            for (std::size_t inner : type->m_Class->m_ReferenceOffsets)
                klass.m_ReferenceOffsets.push_back(offset + inner - kBoxedDataOffset);
        }
    }
    klass.m_Fields.push_back(std::move(field));
    // Each field is its own heap object, so the returned reference stays valid as more fields are
    // added.
    return *klass.m_Fields.back();
}

MethodRecord& AddMethod(ClassRecord& klass, const char* name, std::vector<const TypeRecord*> parameters,
                        const TypeRecord* returnType, std::uint16_t flags, MethodInvoker invoker)
{
    auto method = std::make_unique<MethodRecord>();
    method->m_Name = name;
    method->m_Class = &klass;
    method->m_Parameters = std::move(parameters);
    method->m_ReturnType = returnType;
    method->m_Flags = flags;
    method->m_Invoker = invoker;
    klass.m_Methods.push_back(std::move(method));
    // A name resolved earlier may now find this method instead.
    ClassTablesChanged();
    return *klass.m_Methods.back();
}

void AddInterface(ClassRecord& klass, ClassRecord* interfaceClass)
{
    if (interfaceClass == nullptr || interfaceClass->m_Kind != ClassKind::kInterface)
    {
        Log(LogLevel::kError, "%s: Implements needs an interface class", klass.m_Name.c_str());
        return;
    }
    // A repeated interface is ignored silently, and the cached answers are left alone because
    // nothing changed.
    if (std::find(klass.m_Interfaces.begin(), klass.m_Interfaces.end(), interfaceClass) ==
        klass.m_Interfaces.end())
    {
        klass.m_Interfaces.push_back(interfaceClass);
        // Answers to "does this class implement that interface" kept under the old stamp are stale.
        ClassTablesChanged();
    }
}

void SetGenericArguments(ClassRecord& klass, std::initializer_list<ClassRecord*> arguments)
{
    // The mismatch is only logged; the arguments are stored all the same.
    if (klass.m_GenericDefinition == nullptr)
        Log(LogLevel::kError, "%s: generic arguments on a class that is not a generic instantiation",
            klass.m_Name.c_str());
    klass.m_GenericArguments.assign(arguments.begin(), arguments.end());
}

// Marks a method as a closed instance and links it to its generic definition. Only methods already
// in the class are searched, so the definition has to be added first.
void InflateMethod(ClassRecord& klass, MethodRecord& method, std::initializer_list<ClassRecord*> arguments)
{
    method.m_IsInflated = true;
    method.m_GenericArguments.assign(arguments.begin(), arguments.end());
    for (const auto& candidate : klass.m_Methods)
        if (candidate->m_IsGenericDefinition && candidate->m_Name == method.m_Name &&
            candidate->m_Parameters.size() == method.m_Parameters.size() &&
            candidate->m_GenericParameterCount == method.m_GenericArguments.size())
        {
            method.m_GenericDefinition = candidate.get();
            return;
        }
    Log(LogLevel::kError, "%s.%s: a closed generic method registered before its definition", klass.m_Name.c_str(),
        method.m_Name.c_str());
}

void ReportBadLayout(const char* name, const char* problem)
{
    Log(LogLevel::kError, "Managed class %s: %s", name, problem);
}
} // namespace detail

void MethodDeclareParameters(MethodRecord& method, std::initializer_list<ParameterDeclaration> parameters)
{
    // On a count mismatch the declarations already on the method are left as they were.
    if (parameters.size() != method.m_Parameters.size())
    {
        detail::Log(LogLevel::kError, "Managed method %s: %zu parameter declarations for %zu parameters",
                    method.m_Name.c_str(), parameters.size(), method.m_Parameters.size());
        return;
    }
    method.m_ParameterDeclarations.assign(parameters.begin(), parameters.end());
}

void EnsureClassDescribed(ClassRecord* klass)
{
    // Fast path without the lock. The acquire load pairs with the release store at the end, so a
    // class seen as described is seen with all its members.
    if (klass == nullptr || klass->m_Described.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(detail::RegistryMutex());
    // Another thread may have finished while this one waited. m_Describing catches re-entry on the
    // same thread: a describer that leads back to its own class returns here with the class still
    // incomplete, instead of recursing without end.
    if (klass->m_Described.load(std::memory_order_relaxed) || klass->m_Describing)
        return;
    klass->m_Describing = true;
    // The parent goes first because the reference flag below takes in the parent's. A null parent
    // returns at once.
    EnsureClassDescribed(klass->m_Parent);
    if (klass->m_Describe != nullptr)
        klass->m_Describe(*klass);
    klass->m_HasReferences = !klass->m_ReferenceOffsets.empty() ||
                             (klass->m_Parent != nullptr && klass->m_Parent->m_HasReferences);
    klass->m_Describing = false;
    // Stored last: from here on other threads use the record without taking the lock.
    klass->m_Described.store(true, std::memory_order_release);
}

ImageRecord* ImageFind(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.imagesByFileName.find(fileName);
    // A pure look-up: unlike ImageDeclare, an unknown name creates nothing.
    return found != registry.imagesByFileName.end() ? found->second : nullptr;
}

std::size_t ImageCount()
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.images.size();
}

ImageRecord* ImageAt(std::size_t index)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    return index < registry.images.size() ? registry.images[index].get() : nullptr;
}

ImageRecord* ImageDeclare(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
    {
        detail::Log(LogLevel::kError, "An image is declared with a file name");
        return nullptr;
    }
    return detail::FindOrCreateImage(fileName);
}

ImageRecord* CorlibImage()
{
    // Defined as the image that the root object class was registered in.
    return ObjectClass()->m_Image;
}

ClassRecord* ClassFromName(ImageRecord* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    std::lock_guard lock(detail::RegistryMutex());
    // The match is exact and case-sensitive, and covers only classes entered through
    // AddClassToImage.
    auto found = image->m_ByFullName.find(FullNameKey(nameSpace, name));
    return found != image->m_ByFullName.end() ? found->second : nullptr;
}

ClassRecord* ArrayClassOf(ClassRecord* elementClass, int rank)
{
    if (elementClass == nullptr || rank < 1 || rank > kMaxArrayRank)
        return nullptr;
    // Each element class has one slot per rank, so repeated requests return the same record and
    // array classes can be compared by address.
    std::atomic<ClassRecord*>& slot = elementClass->m_ArrayClasses[rank - 1];
    if (ClassRecord* existing = slot.load(std::memory_order_acquire))
        return existing;
    EnsureClassDescribed(elementClass);
    std::lock_guard lock(detail::RegistryMutex());
    // Checked again under the lock: another thread may have filled the slot since the first look,
    // and a second record would break that identity.
    if (ClassRecord* existing = slot.load(std::memory_order_relaxed))
        return existing;
    ClassRecord* arrayClass = new ClassRecord;
    arrayClass->m_Namespace = elementClass->m_Namespace;
    // Rank 1 of a class named Item gives "Item[]", rank 2 gives "Item[,]".
    arrayClass->m_Name = elementClass->m_Name + ArraySuffix(rank);
    arrayClass->m_Image = elementClass->m_Image;
    arrayClass->m_Parent = ArrayClass();
    arrayClass->m_Kind = ClassKind::kArray;
    arrayClass->m_Flags = kTypePublic | kTypeSealed | kTypeSerializable;
    arrayClass->m_InstanceSize = kArrayHeaderSize;
    // The size of a reference, not of elementClass: an array stored as an element of another array
    // takes up one reference.
    arrayClass->m_ElementSize = kReferenceSize;
    arrayClass->m_ElementClass = elementClass;
    arrayClass->m_Rank = rank;
    const ElementType kind = rank == 1 ? ElementType::kSzArray : ElementType::kArray;
    arrayClass->m_Type = TypeRecord{kind, false, arrayClass};
    arrayClass->m_ByRefType = TypeRecord{kind, true, arrayClass};
    // There is no describe callback to run, so the class is marked complete before the slot makes
    // it visible.
    arrayClass->m_Described.store(true);
    slot.store(arrayClass, std::memory_order_release);
    return arrayClass;
}

// Finds the closed class registered for a definition with exactly these arguments, in this order.
// It never creates one: null means that no such class was registered.
ClassRecord* ClassFindClosed(ClassRecord* definition, const std::vector<ClassRecord*>& arguments)
{
    std::vector<ClassRecord*> candidates;
    {
        std::lock_guard lock(detail::RegistryMutex());
        const auto found = ClosedClasses().find(definition);
        if (found == ClosedClasses().end())
            return nullptr;
        // Copied so the comparison can go on after the lock is released, even if new closed
        // classes are added to the list meanwhile.
        candidates = found->second;
    }
    // Compared outside the lock: reading a class's arguments may describe it, which registers.
    for (ClassRecord* candidate : candidates)
    {
        // Counts must agree before the loop below indexes both argument lists.
        if (ClassGetGenericArgumentCount(candidate) != arguments.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < arguments.size() && same; ++i)
            same = ClassGetGenericArgument(candidate, i) == arguments[i];
        if (same)
            return candidate;
    }
    return nullptr;
}
} // namespace scripting
