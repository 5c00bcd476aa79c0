// WebSave: one image between a renderer and a save endpoint (WebSave.h).
#include "Game/Save/Binary/WebSave/WebSave.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"
#include "Game/Save/Binary/WebTransfer/SaveKit2Web.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
namespace RA = RazezAraruz;

// The transfers of each behaviour, freed when it is destroyed (coroutine frames keep plain pointers).
std::map<const WebSave*, std::vector<std::unique_ptr<SaveKit2Web>>>& Transfers()
{
    // Created on the first call and keyed by the behaviour's address, so an entry has to be gone
    // before another behaviour can take that address; OnDestroy erases it.
    static std::map<const WebSave*, std::vector<std::unique_ptr<SaveKit2Web>>> transfers;
    return transfers;
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

void LogFailure(const SaveKit2Web& web)
{
    // Gives, for example, "WebSave: E1 - The user name or password is not valid."; the transfer
    // must have set both texts before this is called.
    ErrorStringMsg("WebSave: %s%s%s", web.errorCode.c_str(), kWebSaveErrorSeparator,
                   web.errorMessage.c_str());
}

RA::Material* MaterialOf(WebSave& self)
{
    RA::Renderer* renderer = self.get_gameObject()->GetComponent<RA::Renderer>();
    // Both lookups are tested with op_Implicit, the engine's own object test, and turned into a
    // plain nullptr, so callers need a single pointer comparison.
    if (!RA::Object::op_Implicit(renderer))
        return nullptr;
    RA::Material* material = renderer->get_material();
    return RA::Object::op_Implicit(material) ? material : nullptr;
}

scripting::CoroutineBody UploadBody(WebSave* self, RA::Texture2D* texture)
{
    // A plain pointer may be kept across the yield because the transfer belongs to the behaviour's
    // list, not to this frame.
    SaveKit2Web* web = &self->NewTransfer();
    // A Texture2D* selects the template Upload, which writes a save file in memory with the
    // texture under the tag. UploadImage would send bare PNG bytes, in which DownloadBody's Load
    // finds no tag.
    co_yield web->Upload(texture);
    if (web->isError)
        LogFailure(*web);
    else
        LogStringMsg("WebSave: uploaded '%s' of '%s'", web->settings.Tag().c_str(),
                     web->settings.webFilename.c_str());
}

scripting::CoroutineBody DeleteBody(WebSave* self)
{
    SaveKit2Web* web = &self->NewTransfer();
    co_yield web->Delete();
    if (web->isError)
        LogFailure(*web);
}

scripting::CoroutineBody DownloadBody(WebSave* self)
{
    SaveKit2Web* web = &self->NewTransfer();
    co_yield web->Download();
    if (web->isError)
    {
        // The endpoint's no-such-file answer: nothing to put back, nothing to report.
        if (web->errorCode != kSaveKit2WebStatuses[4].code)
            LogFailure(*web);
        // Stops before Load and DeleteRoutine: after a failed request the body may be a status
        // text such as "E5", not a save file.
        co_return;
    }
    // A file that holds no texture under the tag (another tag, or bytes that are not a save file)
    // leaves the renderer as it is and the server's file in place: deleting it would lose the only
    // copy of whatever it holds.
    RA::Texture2D* texture = web->Load<RA::Texture2D*>(web->settings.Tag());
    if (!RA::Object::op_Implicit(texture))
    {
        ErrorStringMsg("WebSave: '%s' holds no texture under '%s': nothing is put back and the file is kept",
                       web->settings.webFilename.c_str(), web->settings.Tag().c_str());
        co_return;
    }
    // The texture is put on the material before the delete is requested, so the server's copy is
    // given up only after Load has produced a live texture.
    self->SetTexture(texture);
    // Waits for a second transfer with its own error state. A failed delete is logged by
    // DeleteBody, and the "downloaded" line below still follows, since the image did arrive.
    co_yield self->DeleteRoutine();
    LogStringMsg("WebSave: downloaded '%s' of '%s'", web->settings.Tag().c_str(),
                 web->settings.webFilename.c_str());
}
} // namespace

void WebSave::Construct()
{
    downloadMode = false;
    url = scripting::StringNew(kWebSaveDefaultUrl);
    fileName = scripting::StringNew(kWebSaveDefaultFileName);
    tag = scripting::StringNew(kWebSaveDefaultTag);
    webUser = scripting::StringNew(kWebSaveDefaultUser);
    webPassword = scripting::StringNew(kWebSaveDefaultPassword);
}

SaveKit2Settings WebSave::BuildSettings() const
{
    SaveKit2Settings settings;
    settings.webFilename = Utf8(fileName);
    settings.path.tag = Utf8(tag);
    settings.webUsername = Utf8(webUser);
    settings.webPassword = Utf8(webPassword);
    return settings;
}

SaveKit2Web& WebSave::NewTransfer()
{
    // The index creates an empty list on a behaviour's first request. Finished transfers stay in
    // it, so a download followed by its delete leaves two entries until OnDestroy.
    auto& list = Transfers()[this];
    // Held by unique_ptr so that a growing vector moves only the pointers: DownloadBody still uses
    // its first transfer after DeleteRoutine has added another. The fields are read anew here, so
    // a changed url or tag applies from the next request.
    list.push_back(std::make_unique<SaveKit2Web>(Utf8(url), BuildSettings()));
    return *list.back();
}

void WebSave::Start()
{
    Run();
}

void WebSave::Run()
{
    if (downloadMode)
    {
        StartCoroutine(DownloadRoutine());
        return;
    }
    // The texture is looked up before the coroutine starts, so an upload with nothing to send
    // makes no transfer and no request.
    if (RA::Texture2D* texture = GetTexture())
        StartCoroutine(UploadRoutine(texture));
    else
        ErrorString("WebSave: the renderer's material has no Texture2D main texture to upload");
}

RazezAraruz::Texture2D* WebSave::GetTexture()
{
    RA::Material* material = MaterialOf(*this);
    if (material == nullptr)
        return nullptr;
    RA::Texture* texture = material->get_mainTexture();
    // The class must be exactly Texture2D: another kind of texture, even a derived one, counts as
    // none. This is also what makes the static_cast below valid.
    if (!RA::Object::op_Implicit(texture) ||
        scripting::ObjectGetClass(texture) != RA::Texture2D::ManagedClass())
        return nullptr;
    return static_cast<RA::Texture2D*>(texture);
}

void WebSave::SetTexture(RazezAraruz::Texture2D* texture)
{
    RA::Material* material = MaterialOf(*this);
    if (material == nullptr)
    {
        ErrorString("WebSave: the renderer has no material to put the texture on");
        return;
    }
    material->set_mainTexture(texture);
}

scripting::IEnumerator* WebSave::UploadRoutine(RazezAraruz::Texture2D* texture)
{
    return scripting::CoroutineEnumerator::Start(UploadBody(this, texture));
}

scripting::IEnumerator* WebSave::DownloadRoutine()
{
    return scripting::CoroutineEnumerator::Start(DownloadBody(this));
}

scripting::IEnumerator* WebSave::DeleteRoutine()
{
    return scripting::CoroutineEnumerator::Start(DeleteBody(this));
}

void WebSave::OnDestroy()
{
    // Destroys this behaviour's transfers, and their destructors release the GC handles. Pointers
    // held by its coroutine frames dangle from here on, so none of those coroutines may resume
    // afterwards.
    Transfers().erase(this);
}

// One member list is expanded for the declarations in the header, the definitions here and the
// registration below; a member is added in that list, not in each place.
#define SCRIPTING_MEMBERS_DEFINE WebSave
#include "Game/Save/Binary/WebSave/WebSave.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::WebSave, "", Game::kWebSaveClassName, kSaveKit2ImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/WebSave/WebSave.members.inc"
}
