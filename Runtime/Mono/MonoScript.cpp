/*
 * Ties a script asset, stored as assembly, namespace and class names, to the managed class those
 * names lead to. Loading fills the names through Transfer, AwakeFromLoad has MonoScriptRebuild
 * look the class up, and SetClass swaps in one counted reference on that class's cache. Scripts
 * made at run time get their names from the class first, then are listed in the manager's
 * m_Scripts and awoken. The Find functions walk such a list and compare the cached class or the
 * stored names, so a script without a cache can be found by name but not by class.
 */
#include "Runtime/Mono/MonoScript.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(MonoScript, kMonoScriptClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(MonoScript)

namespace
{
// The stored form of m_PropertiesHash: sixteen "UInt8" fields "bytes[0]" .. "bytes[15]".
struct PropertiesHashBytes
{
    uint8_t bytes[kHash128ByteCount] = {};

    static const char* GetTypeString() { return "Hash128"; }

    // Each byte is a field of its own, so kNames must keep the array's order: byte 10 belongs to
    // "bytes[10]".
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static constexpr const char* kNames[kHash128ByteCount] = {
            "bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",  "bytes[5]",
            "bytes[6]",  "bytes[7]",  "bytes[8]",  "bytes[9]", "bytes[10]", "bytes[11]",
            "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (size_t i = 0; i < kHash128ByteCount; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// AwakeFromLoad modes with this bit come from a loading pass; the cache is built once.
constexpr int32_t kAwakeLoadedBit = 2;
} // namespace

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ClassName(kMemString), m_Namespace(kMemString), m_AssemblyName(kMemString)
{
}

MonoScript::~MonoScript()
{
    // Normally released by the clean-up step; a script deleted without it still drops its reference.
    ReleaseCache();
}

bool MonoScript::RegisterMonoScriptClass(const char* moduleName)
{
    return RegisterClass(moduleName, NoReferencesRegistrationExtras());
}

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text of the base is not part of the stored form: NamedObject's fields come first.
    NamedObject::Transfer(transfer);
    // None of the fields below refers to another object, so a remapping pass has nothing to do
    // past the base.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(kMonoScriptClassVersion);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        // The hash passes through a byte copy, because its stored form is sixteen named bytes.
        // Only a reading pass copies the result back, so writing leaves m_PropertiesHash
        // untouched.
        PropertiesHashBytes hash;
        std::memcpy(hash.bytes, &m_PropertiesHash, kHash128ByteCount);
        transfer.Transfer(hash, "m_PropertiesHash");
        if constexpr (TransferFunction::IsReading())
            std::memcpy(&m_PropertiesHash, hash.bytes, kHash128ByteCount);
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Align();
        // Read for older data; never written.
        if constexpr (TransferFunction::IsReading())
        {
            transfer.Transfer(m_AssemblyName, "m_AssemblyName");
            transfer.Align();
        }
    }
}

void MonoScript::MainThreadCleanup()
{
    ReleaseCache();
    Super::MainThreadCleanup();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without the loaded bit the class is looked up again even if a cache exists: mode 1 rebuilds,
    // modes 2 and 3 keep a cache that is there, and mode 2 with none still builds one.
    if ((static_cast<int32_t>(mode) & kAwakeLoadedBit) == 0 || m_ScriptCache == nullptr)
        MonoScriptRebuild(*this);
}

// Null names become empty strings. The cache isn't touched, so a script that already has one keeps
// its old class until it is rebuilt.
void MonoScript::Init(const core::string& text, const char* className, const char* nameSpace,
                      const char* assemblyName)
{
    SetScript(text);
    m_ClassName.assign(className != nullptr ? className : "");
    m_Namespace.assign(nameSpace != nullptr ? nameSpace : "");
    m_AssemblyName.assign(assemblyName != nullptr ? assemblyName : "");
    m_PropertiesHash = Hash128();
}

// The field is cleared before the release, so a second call passes null, which ReleaseScriptCache
// ignores. Clean-up and the destructor can therefore both call this and drop just one reference.
void MonoScript::ReleaseCache()
{
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    ReleaseScriptCache(cache);
}

// Releasing first matters when only this script and the map hold the cache: the count falls from 2
// to 1, the entry leaves the map, and SetClass builds a fresh one. If other scripts share it, the
// same class finds it again.
void MonoScript::RebuildForClass(ScriptingClassPtr klass)
{
    ReleaseCache();
    SetClass(klass);
}

// The new reference is taken before the previous one is dropped, so setting the same class again
// moves the count from 2 to 3 and back without freeing the cache. If no cache can be had, the
// script keeps what it has.
void MonoScript::SetClass(ScriptingClassPtr klass)
{
    MonoScriptCache* cache = AcquireAndRetainScriptCache(klass, this, m_ExecutionOrder);
    if (cache == nullptr)
        return;
    MonoScriptCache* previous = m_ScriptCache;
    m_ScriptCache = cache;
    ReleaseScriptCache(previous);
    // A new cache starts with the map's reference only: once the map holds it, that one is the map's.
}

// ---- Functions ----

ScriptingClassPtr MonoScriptGetClass(const MonoScript& script)
{
    const MonoScriptCache* cache = script.GetScriptCache();
    return cache != nullptr ? cache->m_Class : nullptr;
}

ScriptKind MonoScriptGetScriptKind(const MonoScript& script)
{
    const MonoScriptCache* cache = script.GetScriptCache();
    return cache != nullptr ? cache->m_ScriptKind : ScriptKind::kNotInitialized;
}

core::string MonoScriptGetScriptFullClassName(const MonoScript& script)
{
    if (script.GetNameSpace().empty())
        return script.GetScriptClassName();
    core::string out = script.GetNameSpace();
    out += ".";
    out += script.GetScriptClassName();
    return out;
}

// Without images no class could be found, so the script's current cache is kept. Once there are
// images, a class that isn't found is passed on as null and gives a cache of kind kMissing.
void MonoScriptRebuild(MonoScript& script)
{
    const ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr || manager->m_AssemblyImages.empty())
        return;
    // Nested classes are stored as "Outer/Inner": the silent lookup walks them.
    ScriptingClassPtr klass = FindManagedClassSilent(
        script.GetAssemblyName().c_str(), script.GetNameSpace().c_str(), script.GetScriptClassName().c_str());
    MonoScriptRebuildForClass(script, klass);
}

void MonoScriptRebuildForClass(MonoScript& script, ScriptingClassPtr klass)
{
    script.RebuildForClass(klass);
}

void MonoScriptSetClass(MonoScript& script, ScriptingClassPtr klass)
{
    script.SetClass(klass);
}

void MonoScriptInit(MonoScript& script, const core::string& text, const char* className,
                    const char* nameSpace, const char* assemblyName)
{
    script.Init(text, className, nameSpace, assemblyName);
}

// For Inner inside Mid inside Outer, out grows from "Inner" to "Mid/Inner" to "Outer/Mid/Inner". A
// null class leaves it empty.
void GetNestedClassName(ScriptingClassPtr klass, core::string& out)
{
    out.clear();
    if (klass == nullptr)
        return;
    // Enclosing classes outermost first; the chain is short, so prepend.
    out = ScriptingClassGetName(klass);
    for (ScriptingClassPtr outer = ScriptingClassGetDeclaringType(klass); outer != nullptr;
         outer = ScriptingClassGetDeclaringType(outer))
    {
        core::string prefix(ScriptingClassGetName(outer), kMemString);
        prefix += "/";
        out.insert(0, prefix);
    }
}

void MonoScriptInitFromClass(MonoScript& script, ScriptingClassPtr klass)
{
    core::string className(kMemString);
    GetNestedClassName(klass, className);
    script.Init(core::string(), className.c_str(), ScriptingClassGetNamespace(klass),
                ScriptingClassGetAssemblyName(klass));
}

// Doesn't look for a script that already stands for the class: each call makes a new object. The
// names must be set before AwakeFromLoad, which finds the class by them.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManager();
    if (klass == nullptr || manager == nullptr)
    {
        ErrorString("A script can only be made for a class while the scripting manager exists");
        return nullptr;
    }
    Object* produced =
        ProduceObjectFromType(MonoScript::GetClassRuntimeType(), MonoScript::GetClassRuntimeType(), 0,
                              kMemBaseObject, kCreateObjectDefault);
    auto* script = static_cast<MonoScript*>(produced);
    if (script == nullptr)
    {
        ErrorString("The script object could not be created (is MonoScript registered?)");
        return nullptr;
    }
    MonoScriptInitFromClass(*script, klass);

    MonoScriptReference reference;
    reference.SetInstanceID(script->GetInstanceID());
    MonoScriptReferenceSet& scripts = manager->m_Scripts;
    auto less = [](const MonoScriptReference& a, const MonoScriptReference& b)
    { return a.GetInstanceID() < b.GetInstanceID(); };
    // The set stays sorted by instance ID, which the binary search relies on. With IDs 3 and 10
    // listed, a new 5 goes in before the 10, and an ID already there isn't added twice.
    MonoScriptReference* at = std::lower_bound(scripts.begin(), scripts.end(), reference, less);
    if (at == scripts.end() || at->GetInstanceID() != reference.GetInstanceID())
        scripts.insert(at, reference);

    script->AwakeFromLoad(kAwakeAfterAddOrClone);
    // The names may not lead back to the class (an assembly the manager does not list): the class
    // given is the one the script stands for.
    if (MonoScriptGetClass(*script) != klass)
        script->RebuildForClass(klass);
    return script;
}

namespace
{
// The type must be exactly MonoScript, which makes the cast valid. An ID that belongs to another
// kind of object, or to none, gives null, and the callers skip it.
MonoScript* ResolveScript(const MonoScriptReference& reference)
{
    // Live objects first; only persistent IDs can be loaded.
    Object* object = ObjectFromInstanceID(reference.GetInstanceID());
    if (object == nullptr)
        object = InstanceIDToObjectWithLoad(reference.GetInstanceID());
    return object != nullptr && object->GetRuntimeType() == MonoScript::GetClassRuntimeType()
               ? static_cast<MonoScript*>(object)
               : nullptr;
}
} // namespace

MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass)
{
    const ScriptingManager* manager = GetScriptingManager();
    // A null class must stop here: MonoScriptGetClass also gives null for a script without a
    // cache, and the first of those would match.
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    for (const MonoScriptReference& reference : manager->m_Scripts)
    {
        MonoScript* script = ResolveScript(reference);
        if (script != nullptr && MonoScriptGetClass(*script) == klass)
            return script;
    }
    return nullptr;
}

MonoScript* FindMonoScriptByClassName(const MonoScriptReferenceSet& scripts, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // "Game.UI.Menu" splits at index 7 into "Game.UI" and "Menu"; a nested class keeps its "/" in
    // the second part.
    const char* dot = std::strrchr(name, '.');
    for (const MonoScriptReference& reference : scripts)
    {
        MonoScript* script = ResolveScript(reference);
        if (script == nullptr)
            continue;
        // A name without a dot is compared with the class name alone, so the first listed script
        // of that name matches, whatever its namespace.
        if (dot == nullptr)
        {
            if (script->GetScriptClassName() == name)
                return script;
            continue;
        }
        const size_t namespaceLength = static_cast<size_t>(dot - name);
        const core::string& nameSpace = script->GetNameSpace();
        // The lengths are compared first, which keeps memcmp inside the stored namespace. A name
        // such as ".Menu" gives length 0 and matches a script with an empty namespace.
        if (nameSpace.size() == namespaceLength &&
            std::memcmp(nameSpace.data(), name, namespaceLength) == 0 &&
            script->GetScriptClassName() == dot + 1)
            return script;
    }
    return nullptr;
}

MonoScript* FindMonoScriptForInstantiation(ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    MonoScript* script = FindMonoScriptByClass(klass);
    if (script == nullptr)
        return nullptr;
    const MonoScriptCache* cache = script->GetScriptCache();
    const char* className = ScriptingClassGetName(klass);
    // Being found by class isn't enough, since abstract and generic classes get caches too: the
    // kind decides. Abstract classes have their own message, and the other invalid kinds share the
    // last one.
    if (cache != nullptr && IsValidScriptKind(cache->m_ScriptKind))
    {
        if (cache->m_Class != nullptr)
            return script;
        ErrorStringMsg("Instance of %s couldn't be created. All script needs to successfully compile first!",
                       className);
        return nullptr;
    }
    if (cache != nullptr && cache->m_ScriptKind == ScriptKind::kAbstract)
    {
        ErrorStringMsg("Can not create instance of abstract class '%s'.", className);
        return nullptr;
    }
    ErrorStringMsg(
        "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
        className);
    return nullptr;
}

bool RegisterMonoScriptEngineClass()
{
    return MonoScript::RegisterMonoScriptClass("Core");
}

REGISTER_ENGINE_CLASS("MonoScript", kEngineClassOrderScripts, &RegisterMonoScriptEngineClass);
