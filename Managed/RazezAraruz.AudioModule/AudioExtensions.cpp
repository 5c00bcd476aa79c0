// Audio extensions, the extension manager and the sample provider (see AudioExtensions.h).

#include "Managed/RazezAraruz.AudioModule/AudioExtensions.h"

#include <string>

#include "Managed/RazezAraruz.AudioModule/AudioManagedNames.h"
#include "Managed/RazezAraruz.AudioModule/AudioModuleEvents.h"
#include "ScriptingRuntime/ClassEngineData.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{

using SourceExtensionList = scripting::List<AudioSourceExtension*>;
using SpatializerDefinitionList = scripting::List<AudioSpatializerExtensionDefinition*>;
using AmbisonicDefinitionList = scripting::List<AudioAmbisonicExtensionDefinition*>;

// Carries the state that the extension manager's methods share between calls. When a source starts
// playing, a definition list is searched by plugin name, an extension is built and tied to the
// source, its Play runs, and it joins m_SourceExtensionsToUpdate. Each Update then runs the listed
// extensions and drops those whose source is no longer playing. An extension stores its own
// position in that list, so the list and the stored index have to change together.
struct ManagerStatics
{
    SpatializerDefinitionList* m_ListenerSpatializerExtensionDefinitions;
    SpatializerDefinitionList* m_SourceSpatializerExtensionDefinitions;
    AmbisonicDefinitionList* m_SourceAmbisonicDecoderExtensionDefinitions;
    SourceExtensionList* m_SourceExtensionsToUpdate;
    // Position in m_SourceExtensionsToUpdate of the next extension to check for stopping; it
    // survives between updates so the checks rotate through the list.
    std::int32_t m_NextStopIndex;
    bool m_BuiltinDefinitionsRegistered;
    PropertyName m_SpatializerName;
    // Set from the first source extension whose properties are written and then kept; it selects
    // which serialized properties later extensions receive. The listener has its own counterpart
    // below.
    PropertyName m_SpatializerExtensionName;
    PropertyName m_ListenerSpatializerExtensionName;
};

ManagerStatics* Manager()
{
    return scripting::StaticsOf<AudioExtensionManager, ManagerStatics>();
}

} // namespace

// Creates the four lists. The other methods call into them without a null check, so this has to
// run before any of those methods.
void AudioExtensionManager::StaticConstructor()
{
    ManagerStatics* statics = Manager();
    statics->m_ListenerSpatializerExtensionDefinitions = SpatializerDefinitionList::New();
    statics->m_SourceSpatializerExtensionDefinitions = SpatializerDefinitionList::New();
    statics->m_SourceAmbisonicDecoderExtensionDefinitions = AmbisonicDefinitionList::New();
    statics->m_SourceExtensionsToUpdate = SourceExtensionList::New();
}

namespace
{

// Goes through the engine object's own conversion to bool instead of comparing the pointer, so a
// non-null reference can still count as not alive. Callers also pass null references here.
bool Alive(RazezAraruz::Object* object)
{
    return Object::op_Implicit(object);
}

// Marked noreturn because callers dereference the pointer right after their null check, relying on
// control not coming back.
[[noreturn]] void RaiseNull()
{
    scripting::RaiseNullReference();
}

// Calls the object's override of a virtual operation declared on `declaring`.
void CallVirtual(scripting::Object* self, scripting::ClassRecord* declaring, const char* name,
                 void* const* arguments, std::size_t count)
{
    // The check comes first because the override is looked up on the object itself.
    if (self == nullptr)
        RaiseNull();
    // The method is found by name and argument count on the declaring class, then resolved to the
    // override for self's class. A renamed operation or a changed parameter count therefore breaks
    // the string-based callers at run time, not at compile time.
    scripting::MethodRecord* declared = scripting::ClassGetMethodFromName(declaring, name, int(count));
    scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(self, declared), self, arguments, count,
                             nullptr);
}

PropertyName NameOf(scripting::String* text)
{
    return PropertyName::op_Implicit(text);
}

// A scriptable object of the type, kept only when it is of `base`.
ScriptableObject* NewExtension(scripting::SystemType* type, scripting::ClassRecord* base)
{
    ScriptableObject* made = ScriptableObject::CreateInstance(type);
    if (made == nullptr || !scripting::ClassIsSubclassOf(scripting::ObjectGetClass(made), base, false))
        return nullptr;
    return made;
}

// A type without a class record yields an empty name rather than an exception.
scripting::String* TypeNameOf(scripting::SystemType* type)
{
    scripting::ClassRecord* klass = scripting::SystemTypeGetClassUnchecked(type);
    return scripting::StringNew(klass != nullptr ? scripting::ClassGetName(klass) : "");
}
} // namespace

// AudioExtensionDefinition

void AudioExtensionDefinition::Construct(scripting::String* assembly, scripting::String* nameSpace,
                                         scripting::String* typeName)
{
    assemblyName = assembly;
    extensionNamespace = nameSpace;
    extensionTypeName = typeName;
    extensionType = nullptr;
}

#define SCRIPTING_MEMBERS_DEFINE AudioExtensionDefinition
#include "Managed/RazezAraruz.AudioModule/AudioExtensionDefinition.members.inc"
// Resolves the type on first use and caches it. A lookup that gives null leaves the cache empty,
// so the next call tries again.
scripting::SystemType* AudioExtensionDefinition::GetExtensionType()
{
    if (extensionType != nullptr)
        return extensionType;
    std::string ns, name, assembly;
    scripting::StringToUtf8(extensionNamespace, ns);
    scripting::StringToUtf8(extensionTypeName, name);
    scripting::StringToUtf8(assemblyName, assembly);
    // Builds an assembly-qualified name: namespace "A", type "B" and assembly "C" give "A.B, C".
    const std::string qualified = ns + "." + name + ", " + assembly;
    extensionType = scripting::TypeGetTypeFromName(scripting::StringNew(qualified.c_str()));
    return extensionType;
}

// AudioSourceExtension

void AudioSourceExtension::Construct()
{
    // -1 means "not in the manager's update list". AddExtensionToManager appends an extension only
    // while it holds this value, so a zero here would make a new extension look listed at position
    // 0.
    m_ExtensionManagerUpdateIndex = -1;
    ScriptableObject::Construct();
}
// The base versions of the property, play, stop and update operations do nothing or return zero.
// Extensions override them, and the manager reaches the overrides through the Call methods below.
float AudioSourceExtension::ReadExtensionProperty(PropertyName)
{
    return 0.0f;
}
void AudioSourceExtension::WriteExtensionProperty(PropertyName, float) {}
#define SCRIPTING_MEMBERS_DEFINE AudioSourceExtension
#include "Managed/RazezAraruz.AudioModule/AudioSourceExtension.members.inc"
void AudioSourceExtension::Play() {}
void AudioSourceExtension::Stop() {}
void AudioSourceExtension::ExtensionUpdate() {}

// Dispatches to the override, unlike a direct call to WriteExtensionProperty, which would run the
// empty base body.
void AudioSourceExtension::CallWriteExtensionProperty(PropertyName propertyName, float propertyValue)
{
    // Value arguments are passed by address; the array points at this call's own parameters, so it
    // must not outlive the call.
    void* arguments[] = {&propertyName, &propertyValue};
    CallVirtual(this, AudioSourceExtension::ManagedClass(), "WriteExtensionProperty", arguments, 2);
}
void AudioSourceExtension::CallPlay()
{
    CallVirtual(this, AudioSourceExtension::ManagedClass(), "Play", nullptr, 0);
}
void AudioSourceExtension::CallStop()
{
    CallVirtual(this, AudioSourceExtension::ManagedClass(), "Stop", nullptr, 0);
}
void AudioSourceExtension::CallExtensionUpdate()
{
    CallVirtual(this, AudioSourceExtension::ManagedClass(), "ExtensionUpdate", nullptr, 0);
}

// Unhooks a dying extension in order: Stop runs while the extension is still linked to its source,
// then the manager drops it, then the source's references to it are cleared.
void AudioSourceExtension::OnDestroy()
{
    CallStop();
    AudioExtensionManager::RemoveExtensionFromManager(this);
    // A plain pointer test, not Alive, so the links are cleared even on a source that no longer
    // counts as alive.
    if (audioSource != nullptr)
    {
        // Each field is cleared only if it still points at this extension, so a replacement
        // installed in the meantime is kept.
        if (audioSource->spatializerExtension == this)
            audioSource->spatializerExtension = nullptr;
        if (audioSource->ambisonicExtension == this)
            audioSource->ambisonicExtension = nullptr;
    }
}

// AudioListenerExtension

float AudioListenerExtension::ReadExtensionProperty(PropertyName)
{
    return 0.0f;
}
void AudioListenerExtension::WriteExtensionProperty(PropertyName, float) {}
#define SCRIPTING_MEMBERS_DEFINE AudioListenerExtension
#include "Managed/RazezAraruz.AudioModule/AudioListenerExtension.members.inc"
void AudioListenerExtension::ExtensionUpdate() {}
void AudioListenerExtension::CallWriteExtensionProperty(PropertyName propertyName, float propertyValue)
{
    void* arguments[] = {&propertyName, &propertyValue};
    CallVirtual(this, AudioListenerExtension::ManagedClass(), "WriteExtensionProperty", arguments, 2);
}
void AudioListenerExtension::CallExtensionUpdate()
{
    CallVirtual(this, AudioListenerExtension::ManagedClass(), "ExtensionUpdate", nullptr, 0);
}

// The source's and listener's extension members

std::int32_t AudioSource::GetNumExtensionProperties()
{
    return s_GetNumExtensionProperties(this);
}
PropertyName AudioSource::ReadExtensionName(std::int32_t index)
{
    PropertyName name{};
    // The internal call writes the PropertyName through the pointer instead of returning it, so
    // the result starts as a default value.
    s_INTERNAL_CALL_ReadExtensionName(this, index, &name);
    return name;
}
PropertyName AudioSource::ReadExtensionPropertyName(std::int32_t index)
{
    PropertyName name{};
    s_INTERNAL_CALL_ReadExtensionPropertyName(this, index, &name);
    return name;
}
float AudioSource::ReadExtensionPropertyValue(std::int32_t index)
{
    return s_ReadExtensionPropertyValue(this, index);
}
void AudioSource::ClearExtensionProperties(PropertyName extensionName)
{
    s_INTERNAL_CALL_ClearExtensionProperties(this, &extensionName);
}
// Returns the live extension if there is one, even if it is of another type than the one asked
// for. Otherwise the field takes the new extension, or null when the created object is not an
// AudioSourceExtension.
AudioSourceExtension* AudioSource::AddSpatializerExtension(scripting::SystemType* extensionType)
{
    if (Alive(spatializerExtension))
        return spatializerExtension;
    spatializerExtension =
        static_cast<AudioSourceExtension*>(NewExtension(extensionType, AudioSourceExtension::ManagedClass()));
    return spatializerExtension;
}
// Works like AddSpatializerExtension but on a separate field, so one source can hold a spatializer
// and an ambisonic extension at once.
AudioSourceExtension* AudioSource::AddAmbisonicExtension(scripting::SystemType* extensionType)
{
    if (Alive(ambisonicExtension))
        return ambisonicExtension;
    ambisonicExtension =
        static_cast<AudioSourceExtension*>(NewExtension(extensionType, AudioSourceExtension::ManagedClass()));
    return ambisonicExtension;
}

std::int32_t AudioListener::GetNumExtensionProperties()
{
    return s_GetNumExtensionProperties(this);
}
PropertyName AudioListener::ReadExtensionName(std::int32_t index)
{
    PropertyName name{};
    s_INTERNAL_CALL_ReadExtensionName(this, index, &name);
    return name;
}
PropertyName AudioListener::ReadExtensionPropertyName(std::int32_t index)
{
    PropertyName name{};
    s_INTERNAL_CALL_ReadExtensionPropertyName(this, index, &name);
    return name;
}
float AudioListener::ReadExtensionPropertyValue(std::int32_t index)
{
    return s_ReadExtensionPropertyValue(this, index);
}
void AudioListener::ClearExtensionProperties(PropertyName extensionName)
{
    s_INTERNAL_CALL_ClearExtensionProperties(this, &extensionName);
}
// The listener has a single extension slot, which serves both spatializer and ambisonic decoder
// definitions.
AudioListenerExtension* AudioListener::AddExtension(scripting::SystemType* extensionType)
{
    if (Alive(spatializerExtension))
        return spatializerExtension;
    spatializerExtension = static_cast<AudioListenerExtension*>(
        NewExtension(extensionType, AudioListenerExtension::ManagedClass()));
    return spatializerExtension;
}

// AudioExtensionManager

void AudioExtensionManager::RegisterBuiltinDefinitions()
{
    // This engine has no built-in definitions: registering only marks it done.
    if (!Manager()->m_BuiltinDefinitionsRegistered)
        Manager()->m_BuiltinDefinitionsRegistered = true;
}

// Finds the first source definition registered for the current spatializer plugin and attaches its
// extension. Returns null when the source is not spatialized, when no definition matches, or when
// no matching type yields an extension.
AudioSourceExtension* AudioExtensionManager::AddSpatializerExtension(AudioSource* source)
{
    if (source == nullptr)
        RaiseNull();
    // Tested before the existing extension, so a source with spatialization switched off gets null
    // even if it already has one.
    if (!source->get_spatialize())
        return nullptr;
    if (Alive(source->spatializerExtension))
        return source->spatializerExtension;
    RegisterBuiltinDefinitions();
    const PropertyName plugin = NameOf(AudioSettings::GetSpatializerPluginName());
    SpatializerDefinitionList* definitions = Manager()->m_SourceSpatializerExtensionDefinitions;
    for (std::int32_t i = 0; i < definitions->GetCount(); ++i)
    {
        AudioSpatializerExtensionDefinition* definition = definitions->GetItem(i);
        // Names are compared by PropertyName id, not as text.
        if (definition->spatializerName.id != plugin.id)
            continue;
        scripting::SystemType* type = definition->definition->GetExtensionType();
        AudioSourceExtension* extension = source->AddSpatializerExtension(type);
        // A definition whose type can't be made into a source extension is passed over, and a
        // later definition for the same plugin still gets its chance.
        if (extension == nullptr)
            continue;
        // The back link must be set before WriteExtensionProperties, which reads the source from
        // the extension and raises a null reference without it.
        extension->audioSource = source;
        source->spatializerExtension = extension;
        WriteExtensionProperties(extension, TypeNameOf(type));
        return extension;
    }
    return nullptr;
}

// Update calls this on each pass, so the early return for a live extension is the usual path once
// one is attached.
AudioListenerExtension* AudioExtensionManager::AddSpatializerExtension(AudioListener* listener)
{
    if (listener == nullptr)
        RaiseNull();
    if (Alive(listener->spatializerExtension))
        return listener->spatializerExtension;
    RegisterBuiltinDefinitions();
    const PropertyName spatializer = NameOf(AudioSettings::GetSpatializerPluginName());
    const PropertyName decoder = NameOf(AudioSettings::GetAmbisonicDecoderPluginName());
    SpatializerDefinitionList* definitions = Manager()->m_ListenerSpatializerExtensionDefinitions;
    for (std::int32_t i = 0; i < definitions->GetCount(); ++i)
    {
        AudioSpatializerExtensionDefinition* definition = definitions->GetItem(i);
        // A listener definition may match either plugin: it is skipped only if its name differs
        // from both the spatializer's and the ambisonic decoder's.
        if (definition->spatializerName.id != spatializer.id && definition->spatializerName.id != decoder.id)
            continue;
        scripting::SystemType* type = definition->definition->GetExtensionType();
        AudioListenerExtension* extension = listener->AddExtension(type);
        if (extension == nullptr)
            continue;
        extension->audioListener = listener;
        listener->spatializerExtension = extension;
        WriteExtensionProperties(extension, TypeNameOf(type));
        return extension;
    }
    return nullptr;
}

// Follows the spatializer lookup with the ambisonic definitions and plugin name, but doesn't test
// get_spatialize and copies no serialized properties.
AudioSourceExtension* AudioExtensionManager::AddAmbisonicDecoderExtension(AudioSource* source)
{
    if (source == nullptr)
        RaiseNull();
    if (Alive(source->ambisonicExtension))
        return source->ambisonicExtension;
    RegisterBuiltinDefinitions();
    const PropertyName plugin = NameOf(AudioSettings::GetAmbisonicDecoderPluginName());
    AmbisonicDefinitionList* definitions = Manager()->m_SourceAmbisonicDecoderExtensionDefinitions;
    for (std::int32_t i = 0; i < definitions->GetCount(); ++i)
    {
        AudioAmbisonicExtensionDefinition* definition = definitions->GetItem(i);
        if (definition->ambisonicPluginName.id != plugin.id)
            continue;
        AudioSourceExtension* extension =
            source->AddAmbisonicExtension(definition->definition->GetExtensionType());
        if (extension == nullptr)
            continue;
        extension->audioSource = source;
        source->ambisonicExtension = extension;
        return extension;
    }
    return nullptr;
}

// Hands the properties stored on the source to the extension's WriteExtensionProperty override,
// then clears them from the source.
void AudioExtensionManager::WriteExtensionProperties(AudioSourceExtension* extension,
                                                     scripting::String* extensionName)
{
    if (extension == nullptr)
        RaiseNull();
    ManagerStatics* statics = Manager();
    // A default id means no name has been recorded yet. Only then is extensionName used; later
    // calls filter by the recorded name whatever they pass in.
    if (statics->m_SpatializerExtensionName.id == PropertyName{}.id)
        statics->m_SpatializerExtensionName = NameOf(extensionName);
    AudioSource* source = extension->audioSource;
    if (source == nullptr)
        RaiseNull();
    for (std::int32_t i = 0; i < source->GetNumExtensionProperties(); ++i)
        if (source->ReadExtensionName(i).id == statics->m_SpatializerExtensionName.id)
            extension->CallWriteExtensionProperty(source->ReadExtensionPropertyName(i),
                                                  source->ReadExtensionPropertyValue(i));
    // Clearing waits until the loop is done, because the loop reads these same properties by
    // index.
    source->ClearExtensionProperties(statics->m_SpatializerExtensionName);
}

// Same steps as for a source, with a separately recorded name, so the first listener extension
// does not affect which source properties are matched.
void AudioExtensionManager::WriteExtensionProperties(AudioListenerExtension* extension,
                                                     scripting::String* extensionName)
{
    if (extension == nullptr)
        RaiseNull();
    ManagerStatics* statics = Manager();
    if (statics->m_ListenerSpatializerExtensionName.id == PropertyName{}.id)
        statics->m_ListenerSpatializerExtensionName = NameOf(extensionName);
    AudioListener* listener = extension->audioListener;
    if (listener == nullptr)
        RaiseNull();
    for (std::int32_t i = 0; i < listener->GetNumExtensionProperties(); ++i)
        if (listener->ReadExtensionName(i).id == statics->m_ListenerSpatializerExtensionName.id)
            extension->CallWriteExtensionProperty(listener->ReadExtensionPropertyName(i),
                                                  listener->ReadExtensionPropertyValue(i));
    listener->ClearExtensionProperties(statics->m_ListenerSpatializerExtensionName);
}

void AudioExtensionManager::AddExtensionToManager(AudioSourceExtension* extension)
{
    if (extension == nullptr)
        RaiseNull();
    RegisterBuiltinDefinitions();
    // Already listed: adding it again would update it twice per pass and leave one of the two
    // entries without a matching index.
    if (extension->m_ExtensionManagerUpdateIndex != -1)
        return;
    SourceExtensionList* list = Manager()->m_SourceExtensionsToUpdate;
    list->Add(extension);
    // Taken after the append, so it is the new entry's own position: the third extension added
    // gets index 2.
    extension->m_ExtensionManagerUpdateIndex = list->GetCount() - 1;
}

// Removes in constant time by moving the last entry into the gap, so list order is not preserved.
// With entries A, B, C, D, removing B (index 1) puts D at 1, sets D's index to 1 and drops the old
// last entry. An extension that isn't listed leaves the list unchanged.
void AudioExtensionManager::RemoveExtensionFromManager(AudioSourceExtension* extension)
{
    if (extension == nullptr)
        RaiseNull();
    SourceExtensionList* list = Manager()->m_SourceExtensionsToUpdate;
    const std::int32_t index = extension->m_ExtensionManagerUpdateIndex;
    if (index >= 0 && index < list->GetCount())
    {
        const std::int32_t last = list->GetCount() - 1;
        AudioSourceExtension* moved = list->GetItem(last);
        list->SetItem(index, moved);
        moved->m_ExtensionManagerUpdateIndex = index;
        list->RemoveAt(last);
    }
    // Must come last: when the extension is itself the last entry, moved is the same object and
    // has just been given its old index again.
    extension->m_ExtensionManagerUpdateIndex = -1;
}

// Play runs on each call, but the extension is listed once, since AddExtensionToManager ignores
// one that already has an index.
void AudioExtensionManager::GetReadyToPlay(AudioSourceExtension* extension)
{
    if (!Alive(extension))
        return;
    extension->CallPlay();
    AddExtensionToManager(extension);
}

// One pass of the manager: the listener's extension first, then each listed source extension, then
// a limited number of checks for sources that have stopped.
void AudioExtensionManager::Update()
{
    RegisterBuiltinDefinitions();
    AudioListener* listener = GetAudioListener();
    // The class must be exactly AudioListener; an instance of a derived class gets no extension
    // here. The null test has to come first because the class is read from the object.
    if (listener != nullptr && scripting::ObjectGetClass(listener) == AudioListener::ManagedClass() &&
        Alive(listener))
        if (AudioListenerExtension* extension = AddSpatializerExtension(listener))
            extension->CallExtensionUpdate();

    ManagerStatics* statics = Manager();
    SourceExtensionList* list = statics->m_SourceExtensionsToUpdate;
    // The count is read on each turn because ExtensionUpdate runs overrides that may change the
    // list.
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        list->GetItem(i)->CallExtensionUpdate();

    // Removals since the last pass can leave the saved index beyond the end of the list.
    if (statics->m_NextStopIndex >= list->GetCount())
        statics->m_NextStopIndex = 0;
    // Checks a few listed extensions per update, resuming where the last update stopped.
    const std::int32_t checks = list->GetCount() > 0 ? 1 + list->GetCount() / 8 : 0;
    // Integer division sets the number of checks: 7 extensions get 1, 8 get 2 and 20 get 3. With 9
    // extensions and a saved index of 8, this pass checks entry 8, wraps, and checks entry 0.
    for (std::int32_t check = 0; check < checks; ++check)
    {
        if (statics->m_NextStopIndex >= list->GetCount())
            statics->m_NextStopIndex = 0;
        if (list->GetCount() == 0)
            break;
        AudioSourceExtension* extension = list->GetItem(statics->m_NextStopIndex);
        AudioSource* source = extension->audioSource;
        // Alive is tested first so that the enabled and playing queries are not made on a source
        // that is gone.
        if (!Alive(source) || !source->get_enabled() || !source->get_isPlaying())
        {
            extension->CallStop();
            // The index stays where it is, because removal moves the last entry into this slot and
            // that entry hasn't been checked at this position. If the removed entry was the last,
            // the index now equals the count and wraps before its next use.
            RemoveExtensionFromManager(extension);
        }
        else
        {
            ++statics->m_NextStopIndex;
            if (statics->m_NextStopIndex >= list->GetCount())
                statics->m_NextStopIndex = 0;
        }
    }
}

// The member table is included twice with different macros: here to define the members of the
// named class, and in the SCRIPTING_CLASS block below to register them. A new member in the table
// therefore reaches both places.
#define SCRIPTING_MEMBERS_DEFINE AudioExtensionManager
#include "Managed/RazezAraruz.AudioModule/AudioExtensionManager.members.inc"

// Returns the manager's own list, not a copy, so changes made through it affect later updates.
scripting::Object* AudioExtensionManager::GetSourceExtensionsToUpdate()
{
    return Manager()->m_SourceExtensionsToUpdate;
}
std::int32_t AudioExtensionManager::GetNextStopIndex()
{
    return Manager()->m_NextStopIndex;
}
// Update wraps an index at or past the end of the list back to 0 before using it.
void AudioExtensionManager::SetNextStopIndex(std::int32_t index)
{
    Manager()->m_NextStopIndex = index;
}
bool AudioExtensionManager::GetBuiltinDefinitionsRegistered()
{
    return Manager()->m_BuiltinDefinitionsRegistered;
}

// AudioSettings' engine entry points

void AudioSettings::InvokeOnAudioManagerUpdate()
{
    AudioExtensionManager::Update();
}

// Attaches and starts the extensions a source needs when it begins to play. The ambisonic decoder
// is added only if the clip is alive and marked ambisonic, independently of whether a spatializer
// was found.
void AudioSettings::InvokeOnAudioSourcePlay(AudioSource* source)
{
    AudioSourceExtension* spatializer = AudioExtensionManager::AddSpatializerExtension(source);
    if (spatializer != nullptr)
        AudioExtensionManager::GetReadyToPlay(spatializer);
    // A null source never gets this far, since AddSpatializerExtension has already raised for it.
    AudioClip* clip = source->get_clip();
    if (Alive(clip) && clip->get_ambisonic())
        if (AudioSourceExtension* decoder = AudioExtensionManager::AddAmbisonicDecoderExtension(source))
            AudioExtensionManager::GetReadyToPlay(decoder);
}

// AudioSampleProvider

namespace Experimental::Audio
{
#define SCRIPTING_MEMBERS_DEFINE SampleFramesHandler
#include "Managed/RazezAraruz.AudioModule/SampleFramesHandler.members.inc"
void SampleFramesHandler::Invoke(AudioSampleProvider* provider, std::uint32_t sampleFrameCount)
{
    // The provider is a reference and is passed as the pointer itself, while the frame count is a
    // value and is passed by its address.
    void* arguments[] = {provider, &sampleFrameCount};
    scripting::DelegateInvoke(this, arguments, 2, nullptr);
}

// May be called repeatedly: an id of 0 marks a provider already detached, and the engine is then
// not called again.
void AudioSampleProvider::Dispose()
{
    if (m_Id != 0)
    {
        // Detaches this object from the engine side while the id is still known; zeroing m_Id
        // first would lose the handle.
        InternalSetScriptingPtr(m_Id, nullptr);
        m_Id = 0;
    }
    // The finalizer would only repeat this work, so an explicit Dispose takes the object out of
    // finalization.
    scripting::GCSuppressFinalize(this);
}
void AudioSampleProvider::Finalize()
{
    Dispose();
}
void AudioSampleProvider::add_sampleFramesAvailable(SampleFramesHandler* value)
{
    // The field's address is passed so that the helper can replace the delegate stored there.
    audioevents::Add(&sampleFramesAvailable, value);
}
void AudioSampleProvider::remove_sampleFramesAvailable(SampleFramesHandler* value)
{
    audioevents::Remove(&sampleFramesAvailable, value);
}
void AudioSampleProvider::add_sampleFramesOverflow(SampleFramesHandler* value)
{
    audioevents::Add(&sampleFramesOverflow, value);
}
void AudioSampleProvider::remove_sampleFramesOverflow(SampleFramesHandler* value)
{
    audioevents::Remove(&sampleFramesOverflow, value);
}
void AudioSampleProvider::InvokeSampleFramesAvailable(std::int32_t sampleFrameCount)
{
    // The event field is read once into a local, so the null test and the call use the same
    // delegate. With no subscribers nothing happens.
    if (SampleFramesHandler* handler = sampleFramesAvailable)
        handler->Invoke(this, std::uint32_t(sampleFrameCount));
}
void AudioSampleProvider::InvokeSampleFramesOverflow(std::int32_t sampleFrameCount)
{
    if (SampleFramesHandler* handler = sampleFramesOverflow)
        handler->Invoke(this, std::uint32_t(sampleFrameCount));
}
#define SCRIPTING_MEMBERS_DEFINE AudioSampleProvider
#include "Managed/RazezAraruz.AudioModule/AudioSampleProvider.members.inc"
std::uint32_t AudioSampleProvider::get_id()
{
    return m_Id;
}
} // namespace Experimental::Audio
#define SCRIPTING_MEMBERS_DEFINE AudioSpatializerExtensionDefinition
#include "Managed/RazezAraruz.AudioModule/AudioSpatializerExtensionDefinition.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AudioAmbisonicExtensionDefinition
#include "Managed/RazezAraruz.AudioModule/AudioAmbisonicExtensionDefinition.members.inc"
} // namespace RazezAraruz

using RazezAraruz::AudioAmbisonicExtensionDefinition;
using RazezAraruz::AudioExtensionDefinition;
using RazezAraruz::AudioExtensionManager;
using RazezAraruz::AudioListener;
using RazezAraruz::AudioListenerExtension;
using RazezAraruz::AudioSource;
using RazezAraruz::AudioSourceExtension;
using RazezAraruz::AudioSpatializerExtensionDefinition;
using RazezAraruz::PropertyName;
using RazezAraruz::Experimental::Audio::AudioSampleProvider;
using RazezAraruz::Experimental::Audio::SampleFramesHandler;

namespace ra = RazezAraruz;
namespace xa = RazezAraruz::Experimental::Audio;

SCRIPTING_CLASS(ra::AudioExtensionDefinition, "RazezAraruz", "AudioExtensionDefinition",
                ra::kAudioModuleFileName)
{
    using ra::AudioExtensionDefinition;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioExtensionDefinition.members.inc"
}

SCRIPTING_CLASS(ra::AudioSpatializerExtensionDefinition, "RazezAraruz", "AudioSpatializerExtensionDefinition",
                ra::kAudioModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioSpatializerExtensionDefinition.members.inc"
}

SCRIPTING_CLASS(ra::AudioAmbisonicExtensionDefinition, "RazezAraruz", "AudioAmbisonicExtensionDefinition",
                ra::kAudioModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioAmbisonicExtensionDefinition.members.inc"
}

SCRIPTING_CLASS(ra::AudioSourceExtension, "RazezAraruz", "AudioSourceExtension", ra::kAudioModuleFileName)
{
    using ra::AudioSourceExtension;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioSourceExtension.members.inc"
}

SCRIPTING_CLASS(ra::AudioListenerExtension, "RazezAraruz", "AudioListenerExtension", ra::kAudioModuleFileName)
{
    using ra::AudioListenerExtension;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioListenerExtension.members.inc"
}

SCRIPTING_CLASS(ra::AudioExtensionManager, "RazezAraruz", "AudioExtensionManager", ra::kAudioModuleFileName)
{
    using ra::AudioExtensionManager;
    // Sealed together with abstract is how .NET metadata describes a static class: it can be
    // neither instantiated nor derived from. The public flag is not set, unlike on the extension
    // base classes above.
    builder.Flags(scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioExtensionManager.members.inc"
}

SCRIPTING_CLASS(xa::AudioSampleProvider, "RazezAraruz.Experimental.Audio", "AudioSampleProvider",
                ra::kAudioModuleFileName)
{
    using xa::AudioSampleProvider;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/AudioSampleProvider.members.inc"
}

// Registered as nested in AudioSampleProvider, so it takes the nested-public flag in place of the
// plain public one and gives no namespace or module name of its own.
SCRIPTING_NESTED_CLASS(xa::SampleFramesHandler, xa::AudioSampleProvider, "SampleFramesHandler")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AudioModule/SampleFramesHandler.members.inc"
}

SCRIPTING_NESTED_CLASS(xa::ConsumeSampleFramesNativeFunction, xa::AudioSampleProvider,
                       "ConsumeSampleFramesNativeFunction")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
}
