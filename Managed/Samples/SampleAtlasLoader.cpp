// Samples.AtlasLoader: late atlas binding through the core module's managed members only
// (SpriteAtlasManager's events, Sprite's members, Debug.Log), as a script would.
#include "Managed/Samples/SampleAtlasLoader.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Samples
{
namespace
{
using RazezAraruz::U2D::SpriteAtlasManager;

// Keeps an atlas request raised before any loader exists and answers it once a loader holding an
// atlas is running. ListenForRequests subscribes KeepRequest, which stores the tag and the
// registering action in statics shared by all loaders. Start and Update poll those through
// AnswerKeptRequest, and invoking the action hands the atlas to the engine. Loaders with a sprite
// hear of the registration in OnAtlasRegistered and log what the sprite now draws from.
std::string Text(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

std::string NameOf(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object) ? Text(object->get_name()) : std::string("none");
}

template <class... Arguments>
void Log(const char* format, Arguments... arguments)
{
    RazezAraruz::Debug::Log(scripting::StringNew(FormatText(format, arguments...).c_str()));
}

// A delegate of the class over the loader's static function F (no target).
template <auto F>
scripting::Delegate* StaticListener(scripting::ClassRecord* delegateClass)
{
    return scripting::DelegateNew(delegateClass, nullptr,
                                  scripting::ClassFindMethodOf<F>(AtlasLoader::ManagedClass()), nullptr);
}

// The state belongs to the class, not to an instance, because the request arrives in a static
// callback and may be answered by a loader that wakes later.
AtlasLoaderStatics* Statics()
{
    return scripting::StaticsOf<AtlasLoader, AtlasLoaderStatics>();
}
} // namespace

void AtlasLoader::ListenForRequests()
{
    AtlasLoaderStatics* statics = Statics();
    // A second call must not subscribe again, or one request would be reported twice.
    if (statics->s_Listener != nullptr)
        return;
    statics->s_Listener =
        StaticListener<&AtlasLoader::KeepRequest>(RazezAraruz::U2D::RequestAtlasCallback::ManagedClass());
    SpriteAtlasManager::add_atlasRequested(statics->s_Listener);
    Log("%s", kAtlasLoaderListensText);
}

void AtlasLoader::KeepRequest(scripting::String* tag, RazezAraruz::U2D::SpriteAtlasAction* registerAtlas)
{
    Log(kAtlasLoaderRequestedFormat, Text(tag).c_str());
    // There is one slot: a second request arriving before the first is answered replaces both its
    // tag and its action.
    Statics()->s_RequestedTag = tag;
    Statics()->s_RegisterAtlas = registerAtlas;
}

void AtlasLoader::Awake()
{
    if (!RazezAraruz::Object::op_Implicit(sprite))
        return;
    // The delegate is kept in a field so that OnDestroy can remove the same one that was added
    // here.
    m_OnRegistered = scripting::DelegateNewOf<&AtlasLoader::OnAtlasRegistered>(
        RazezAraruz::U2D::SpriteAtlasAction::ManagedClass(), this);
    SpriteAtlasManager::add_atlasRegistered(m_OnRegistered);
}

void AtlasLoader::Start()
{
    if (RazezAraruz::Object::op_Implicit(sprite))
        Log(kAtlasLoaderSpriteFormat, NameOf(sprite).c_str(), NameOf(sprite->get_texture()).c_str());
    // A request kept before this point is answered at once; one that comes later is picked up by
    // Update.
    AnswerKeptRequest();
    if (sceneToLoad > 0)
    {
        Log(kAtlasLoaderLoadsSceneFormat, sceneToLoad);
        RazezAraruz::SceneManagement::SceneManager::LoadScene(
            sceneToLoad, RazezAraruz::SceneManagement::LoadSceneMode::Additive);
    }
}

void AtlasLoader::Update()
{
    AnswerKeptRequest();
}

void AtlasLoader::OnDestroy()
{
    SpriteAtlasManager::remove_atlasRegistered(m_OnRegistered);
}

void AtlasLoader::AnswerKeptRequest()
{
    AtlasLoaderStatics* statics = Statics();
    // A loader without an atlas leaves the request in place for another loader to answer.
    if (statics->s_RegisterAtlas == nullptr || !RazezAraruz::Object::op_Implicit(atlas))
        return;
    // The tag and action are taken out and the slot is cleared before the action is invoked.
    // Clearing afterwards would wipe out a new request kept during the call, and not clearing at
    // all would answer the same request again at the next Update.
    const std::string tag = Text(statics->s_RequestedTag);
    RazezAraruz::U2D::SpriteAtlasAction* registerAtlas = statics->s_RegisterAtlas;
    statics->s_RequestedTag = nullptr;
    statics->s_RegisterAtlas = nullptr;
    Log(kAtlasLoaderRegistersFormat, NameOf(atlas).c_str(), tag.c_str());
    registerAtlas->Invoke(atlas);
}

void AtlasLoader::OnAtlasRegistered(RazezAraruz::U2D::SpriteAtlas* registered)
{
    Log(kAtlasLoaderRegisteredFormat, NameOf(registered).c_str());
    if (!RazezAraruz::Object::op_Implicit(sprite))
        return;
    const RazezAraruz::Rect rect = sprite->get_textureRect();
    // This line is logged for each atlas registered, not just the sprite's own. "yes" needs a
    // packed sprite and an atlas that can bind it; CanBindTo is not asked about an unpacked
    // sprite.
    Log(kAtlasLoaderBoundFormat, NameOf(sprite).c_str(), NameOf(sprite->get_texture()).c_str(),
        double(rect.m_XMin), double(rect.m_YMin), double(rect.m_Width), double(rect.m_Height),
        sprite->get_packed() && registered->CanBindTo(sprite) ? "yes" : "no");
}
#define SCRIPTING_MEMBERS_DEFINE AtlasLoader
#include "Managed/Samples/AtlasLoader.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::AtlasLoader, Samples::kSamplesNamespace, Samples::kAtlasLoaderClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/AtlasLoader.members.inc"
}
