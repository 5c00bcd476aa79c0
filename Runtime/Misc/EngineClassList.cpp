/*
 * Registers the engine's classes and sets up the services that depend on them.
 * InitializeEngineClassList creates the object tables if there are none, registers the built-in
 * entries and then the linked records, and afterwards initialises the runtime types, the message
 * handler and the managers' expected types. Records have to be linked through
 * AddEngineClassRegistration before that run to take part in it. CleanupEngineClassList takes the
 * setup down, after which it can be run again. The state is a handful of globals used without a
 * lock.
 */
#include "Runtime/Misc/EngineClassList.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RectTransformServices.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/CGProgram.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr char kCoreModule[] = "Core";

// The name serves only the failure message, and one entry may register several classes. The
// lambdas in the table capture nothing, so they convert to this plain function pointer while
// fixing the module name.
struct EngineClassEntry
{
    const char* name;
    bool (*registerClass)();
};

// In registration order: bases before the classes derived from them.
const EngineClassEntry kEngineClasses[] = {
    {"message parameter types", &RegisterMessageParameterTypes},
    {"EditorExtension", [] { return EditorExtension::RegisterClass(kCoreModule); }},
    {"GameObject", [] { return GameObject::RegisterGameObjectClass(kCoreModule); }},
    {"Component", [] { return Component::RegisterClass(kCoreModule); }},
    {"Transform", [] { return Transform::RegisterTransformClass(kCoreModule); }},
    {"RectTransform", [] { return RegisterRectTransformEngineClass(kCoreModule); }},
    {"game-manager bases", &RegisterGameManagerClasses},
    {"NamedObject", [] { return NamedObject::RegisterClass(kCoreModule); }},
    {"TextAsset", [] { return TextAsset::RegisterTextAssetClass(kCoreModule); }},
    {"CGProgram", [] { return CGProgram::RegisterCGProgramClass(kCoreModule); }},
    {"MonoManager", [] { return MonoManager::RegisterMonoManagerClass(kCoreModule); }},
    {"Mesh", [] { return RegisterMeshClass(kCoreModule); }},
    {"Sprite", [] { return Sprite::RegisterClass(kCoreModule); }},
    {"SpriteAtlas", [] { return SpriteAtlas::RegisterClass(kCoreModule); }},
    {"Texture, Texture2D", [] { return RegisterTextureClasses(kCoreModule); }},
    {"RenderTexture", [] { return RegisterRenderTextureClass(kCoreModule); }},
    {"CustomRenderTexture", [] { return RegisterCustomRenderTextureClass(kCoreModule); }},
    {"LowerResBlitTexture", [] { return RegisterLowerResBlitTextureClass(kCoreModule); }},
    {"TagManager", [] { return TagManager::RegisterClass(kCoreModule, NoReferencesRegistrationExtras()); }},
    {"TimeManager", [] { return TimeManager::RegisterTimeManagerClass(kCoreModule); }},
    {"InputManager", [] { return InputManager::RegisterInputManagerClass(kCoreModule); }},
    {"Behaviour", [] { return Behaviour::RegisterBehaviourClass(kCoreModule); }},
    {"DelayedCallManager", [] { return DelayedCallManager::RegisterDelayedCallManagerClass(kCoreModule); }},
    {"BuildSettings", [] { return BuildSettings::RegisterBuildSettingsClass(kCoreModule); }},
    {"ResourceManager", [] { return ResourceManager::RegisterResourceManagerClass(kCoreModule); }},
    {"RuntimeInitializeOnLoadManager",
     [] { return RuntimeInitializeOnLoadManager::RegisterRuntimeInitializeOnLoadManagerClass(kCoreModule); }},
    {"PreloadData", [] { return PreloadData::RegisterPreloadDataClass(kCoreModule); }},
    {"PlayerSettings", [] { return PlayerSettings::RegisterPlayerSettingsClass(kCoreModule); }},
    {"GraphicsSettings", [] { return GraphicsSettings::RegisterGraphicsSettingsClass(kCoreModule); }},
    {"QualitySettings", [] { return QualitySettings::RegisterQualitySettingsClass(kCoreModule); }},
    {"RenderSettings", [] { return RenderSettings::RegisterRenderSettingsClass(kCoreModule); }},
    {"LightmapSettings", [] { return RegisterLightmapSettingsClass(kCoreModule); }},
    {"Shader", [] { return Shader::RegisterShaderClass(kCoreModule); }},
    {"ScriptMapper", [] { return ScriptMapper::RegisterScriptMapperClass(kCoreModule); }},
    {"Material", [] { return Material::RegisterMaterialClass(kCoreModule); }},
    {"ComputeShader", [] { return ComputeShader::RegisterComputeShaderClass(kCoreModule); }},
    {"ShaderVariantCollection",
     [] { return ShaderVariantCollection::RegisterShaderVariantCollectionClass(kCoreModule); }},
};

// Set once a setup has run to its end, even if some classes failed; gAllRegistered keeps that
// outcome for repeated calls.
bool gInitialized = false;
bool gAllRegistered = false;
// True only when this code created the tables, so that clean-up leaves tables made elsewhere
// alone.
bool gCreatedObjectTables = false;
// Constant-initialised, so static initialisers of any file may link records in.
EngineClassRegistration* gRegistrations = nullptr;

// The lower order goes first, and equal orders go by name: order 10 with name B runs before order
// 20 with name A, but after order 10 with name A. Records that differ in either thus sort the same
// way whatever the sequence in which they were linked.
bool RunsBefore(const EngineClassRegistration& a, const EngineClassRegistration& b)
{
    if (a.order != b.order)
        return a.order < b.order;
    return std::strcmp(a.name, b.name) < 0;
}

// Compares addresses, not names, so two records with the same name can both be linked.
bool IsLinked(const EngineClassRegistration& registration)
{
    for (const EngineClassRegistration* r = gRegistrations; r != nullptr; r = r->next)
        if (r == &registration)
            return true;
    return false;
}
} // namespace

// Links the caller's own record rather than a copy, so it has to stay alive and in place until it
// is removed.
bool AddEngineClassRegistration(EngineClassRegistration& registration)
{
    if (registration.name == nullptr || registration.registerClass == nullptr)
    {
        ErrorString("An engine class registration needs a name and a function.");
        return false;
    }
    // Linking a record twice would overwrite its next pointer and could close the list into a
    // loop.
    if (IsLinked(registration))
    {
        ErrorStringMsg("The engine class registration %s is already in the list.", registration.name);
        return false;
    }
    // link addresses the pointer to change, either the head or a next field, so inserting at the
    // front needs no special case. With orders 10 and 30 in the list, a new 20 stops at 30 and
    // goes in before it; on a complete tie the new record goes behind the existing one.
    EngineClassRegistration** link = &gRegistrations;
    while (*link != nullptr && !RunsBefore(registration, **link))
        link = &(*link)->next;
    registration.next = *link;
    *link = &registration;
    return true;
}

// A record that is not in the list is left as it is. Removing only unlinks the record; a class it
// has already registered stays registered.
void RemoveEngineClassRegistration(EngineClassRegistration& registration)
{
    for (EngineClassRegistration** link = &gRegistrations; *link != nullptr; link = &(*link)->next)
    {
        if (*link == &registration)
        {
            *link = registration.next;
            registration.next = nullptr;
            return;
        }
    }
}

// The names appear in the order in which the records run; the text is empty when none is linked.
core::string DescribeEngineClassRegistrations()
{
    core::string out;
    for (const EngineClassRegistration* r = gRegistrations; r != nullptr; r = r->next)
    {
        if (!out.empty())
            out += ", ";
        out += r->name;
    }
    return out;
}

bool InitializeEngineClassList()
{
    // A repeated call registers nothing again and reports the outcome of the first.
    if (gInitialized)
        return gAllRegistered;
    gCreatedObjectTables = !AreObjectTablesCreated();
    // A failure here leaves gInitialized false, so a later call starts over. The ownership flag is
    // taken back because there are no tables to destroy.
    if (gCreatedObjectTables && !CreateObjectTablesAndTypeRegistry())
    {
        gCreatedObjectTables = false;
        ErrorString("The engine class list cannot run: the object tables could not be created.");
        return false;
    }
    bool all = true;
    for (const EngineClassEntry& entry : kEngineClasses)
    {
        // A failure is logged and remembered but does not end the loop, so one run reports every
        // entry that fails.
        if (!entry.registerClass())
        {
            ErrorStringMsg("The engine class list could not register %s.", entry.name);
            all = false;
        }
    }
    // The higher areas' classes, after the built-in ones they derive from.
    for (const EngineClassRegistration* r = gRegistrations; r != nullptr; r = r->next)
    {
        if (!r->registerClass())
        {
            ErrorStringMsg("The engine class list could not register %s.", r->name);
            all = false;
        }
    }
    // The type set-up waits until both loops are done, so that it covers built-in and linked
    // classes alike. Message handlers are resolved only after the type initialisers and
    // post-initialisers have run.
    InitializeAllRuntimeTypes();
    MessageHandler& messages = GetMessageHandler();
    InitializeMessageHandler(messages, Object::GetClassRuntimeType());
    CallRuntimeTypeInitializers();
    CallRuntimeTypePostInitializers();
    ResolveMessageHandlers(messages);
    InitializeManagerExpectedTypes();
    // Set even when all is false, because the classes that did register still need the clean-up.
    gInitialized = true;
    gAllRegistered = all;
    return all;
}

// Does nothing unless a setup has completed. The class clean-ups run first, while the message
// handler and the object tables still exist; the tables go last, and only if this code created
// them.
void CleanupEngineClassList()
{
    if (!gInitialized)
        return;
    CallRuntimeTypeCleanups();
    CleanupMessageHandler(GetMessageHandler());
    if (gCreatedObjectTables)
        DestroyObjectTablesAndTypeRegistry();
    // Without the registry the slots expect no classes again.
    InitializeManagerExpectedTypes();
    // gAllRegistered keeps its old value, which is read only while gInitialized is set.
    gCreatedObjectTables = false;
    gInitialized = false;
}

// Also true after a setup in which some classes failed; only the result of
// InitializeEngineClassList tells the two cases apart.
bool IsEngineClassListInitialized()
{
    return gInitialized;
}
