// Samples.AdditiveScene: an additive load and a later unload through the core module's managed
// scene members only (SceneManager.LoadScene, SceneManager.UnloadScene, Debug.Log), as a script would.
#include "Managed/Samples/SampleAdditiveScene.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
// Drives one scene through an additive load and a later unload, both timed by a count of Updates.
// Update requests each step through SceneManager and logs it, using this helper to turn the
// managed scene name into UTF-8 text, empty when no name is set. The load is logged before it is
// requested, the unload after its result is known.
std::string SceneNameOf(const AdditiveScene& script)
{
    std::string text;
    if (script.sceneName != nullptr)
        scripting::StringToUtf8(script.sceneName, text);
    return text;
}
} // namespace

void AdditiveScene::Update()
{
    namespace sm = RazezAraruz::SceneManagement;
    ++m_Updates;
    if (loadAtUpdate > 0 && m_Updates == loadAtUpdate)
    {
        RazezAraruz::Debug::Log(scripting::StringNew(
            FormatText(kAdditiveSceneLoadFormat, SceneNameOf(*this).c_str(), m_Updates).c_str()));
        sm::SceneManager::LoadScene(sceneName, sm::LoadSceneMode::Additive);
    }
    // Checked after the load, so equal numbers request both in one Update. As the load completes
    // only at the next frame, the unload number should be the higher one, for example 2 and 5.
    if (unloadAtUpdate > 0 && m_Updates == unloadAtUpdate)
    {
        const bool unloaded = sm::SceneManager::UnloadScene(sceneName);
        // Stores 1 for done and -1 for refused, so neither outcome is recorded as 0.
        m_UnloadResult = unloaded ? 1 : -1;
        RazezAraruz::Debug::Log(
            scripting::StringNew(FormatText(kAdditiveSceneUnloadFormat, SceneNameOf(*this).c_str(), m_Updates,
                                            unloaded ? "done" : "refused")
                                     .c_str()));
    }
}
#define SCRIPTING_MEMBERS_DEFINE AdditiveScene
#include "Managed/Samples/AdditiveScene.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::AdditiveScene, Samples::kSamplesNamespace, Samples::kAdditiveSceneClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/AdditiveScene.members.inc"
}
