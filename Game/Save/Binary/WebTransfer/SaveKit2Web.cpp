// SaveKit2Web (see SaveKit2Web.h).

#include "Game/Save/Binary/WebTransfer/SaveKit2Web.h"

#include <algorithm>

#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/SaveKit2Storage.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebEndpointPolicy.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

using RazezAraruz::WebForm;
using RazezAraruz::WWW;
using RazezAraruz::Networking::ManagedBytes;
using RazezAraruz::Networking::ManagedText;
using RazezAraruz::Networking::NativeBytes;
using RazezAraruz::Networking::NativeText;

namespace
{
const char* ModeText(SaveKit2Web::Mode mode)
{
    switch (mode)
    {
        case SaveKit2Web::Mode::kUpload:
            return kSaveKit2WebUploadMode;
        case SaveKit2Web::Mode::kDownload:
            return kSaveKit2WebDownloadMode;
        case SaveKit2Web::Mode::kDelete:
            return kSaveKit2WebDeleteMode;
        case SaveKit2Web::Mode::kList:
            return kSaveKit2WebListMode;
    }
    // Reached only by a value outside the four enumerators, which the cast in RequestBody would
    // let through; it becomes a list request, which carries neither scope nor data.
    return kSaveKit2WebListMode;
}

// Step one builds and sends the request and yields its download object; step two, once the caller's
// scheduler resumed after the download finished, reads the answer.
scripting::CoroutineBody RequestBody(SaveKit2Web* self, std::int32_t mode, scripting::Array* data)
{
    WWW* request = self->BeginRequest(static_cast<SaveKit2Web::Mode>(mode), data);
    // A refused address gives nullptr with the error fields already filled in. HandleResponse must
    // not run then, as it starts by clearing them.
    if (request != nullptr)
    {
        co_yield request;
        self->HandleResponse();
    }
    // Set last on both paths, so a caller that sees isDone also sees the final error fields.
    self->isDone = true;
}

// A request that ends before anything is sent (its fields already set).
scripting::CoroutineBody FailedBody(SaveKit2Web* self)
{
    // No yield is needed: the co_return alone makes this a coroutine, so a caller can start a
    // failed request just like a sent one.
    self->isDone = true;
    co_return;
}
} // namespace

SaveKit2Web::SaveKit2Web(const std::string& identifier) : settings(identifier) {}

// The identifier is applied to a copy, so the caller's settings stay unchanged and later edits to
// them do not reach this transfer.
SaveKit2Web::SaveKit2Web(const std::string& identifier, const SaveKit2Settings& settings_)
    : settings(settings_.CopyAndReparse(identifier))
{
}

SaveKit2Web::~SaveKit2Web()
{
    // Releases the GC handle; without this the download object would stay referenced after the
    // transfer is gone.
    SetRequest(nullptr);
}

void SaveKit2Web::SetRequest(WWW* request)
{
    // The old handle is freed before it is overwritten, as nothing else remembers it. Passing
    // nullptr just releases, which leaves Request() returning nullptr.
    if (m_Request != scripting::kInvalidGCHandle)
        scripting::GCHandleFree(m_Request);
    m_Request = request != nullptr ? scripting::GCHandleNew(request, false) : scripting::kInvalidGCHandle;
}

WWW* SaveKit2Web::Request() const
{
    return m_Request == scripting::kInvalidGCHandle
               ? nullptr
               : static_cast<WWW*>(scripting::GCHandleGetTarget(m_Request));
}

std::string SaveKit2Web::Address() const
{
    const std::string& identifier = settings.path.identifier;
    return identifier.substr(0, identifier.find('?'));
}

std::string SaveKit2Web::PasswordText() const
{
    // An already hashed password is sent exactly as stored: neither separators nor upper-case
    // letters are changed, so it must already have the form the endpoint compares.
    if (passwordIsHashed)
        return settings.webPassword;
    std::string text = SaveKit2Md5::HashHex(settings.webPassword);
    const std::string separator = kSaveKit2WebHashSeparator;
    // Searching resumes at the erased position, where the following text has moved up: "AB-CD"
    // loses the character at 2, and the search goes on from 'C'.
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at))
        text.erase(at, separator.size());
    // Only 'A' to 'Z' are mapped, by arithmetic, so the result does not depend on the process's
    // locale as tolower's would.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

scripting::IEnumerator* SaveKit2Web::Start(Mode mode, scripting::Array* data)
{
    return scripting::CoroutineEnumerator::Start(RequestBody(this, static_cast<std::int32_t>(mode), data));
}

scripting::IEnumerator* SaveKit2Web::Failed(const std::string& message)
{
    SaveKit2LogError("web transfer: " + message);
    // The fields are set before the coroutine is created, because FailedBody only marks the
    // request as done. They match what a transport failure in HandleResponse sets, so callers
    // handle both alike.
    isError = true;
    errorCode = kSaveKit2WebTransportErrorCode;
    errorMessage = kSaveKit2WebTransportErrorPrefix + message;
    return scripting::CoroutineEnumerator::Start(FailedBody(this));
}

WWW* SaveKit2Web::BeginRequest(Mode mode, scripting::Array* data)
{
    // Only logged: the new request goes ahead and SetRequest replaces the handle, so results and
    // progress then refer to the new one.
    if (WWW* running = Request(); running != nullptr && !running->get_isDone())
        SaveKit2LogError("web transfer: a request of this object is still running; starting another");
    const std::string address = Address();
    // The test uses the same stripped string that is posted below. Keep the two together, or the
    // address tested and the address used could differ.
    if (!RazezAraruz::Networking::IsAllowedServiceEndpoint(address))
    {
        // At most 200 characters of the address are logged, which bounds the line for a very long
        // identifier.
        SaveKit2LogError("web transfer: not posting to '" + address.substr(0, 200) +
                         "': endpoints are reached over https:, or http: at 127.0.0.1 or localhost only");
        isError = true;
        errorCode = kSaveKit2WebTransportErrorCode;
        errorMessage =
            std::string(kSaveKit2WebTransportErrorPrefix) + "the address is neither https: nor this machine";
        // Drops an earlier request's object too, so the result getters cannot return an old
        // response as if it belonged to the refused request.
        SetRequest(nullptr);
        return nullptr;
    }
    WebForm* form = WebForm::New();
    // Keep the order of these calls: it is the order of the fields in the posted form, with scope
    // or data last.
    form->AddTextField(ManagedText(kSaveKit2WebFilenameField), ManagedText(settings.webFilename));
    form->AddTextField(ManagedText(kSaveKit2WebTagField), ManagedText(settings.Tag()));
    form->AddTextField(ManagedText(kSaveKit2WebUserField), ManagedText(settings.webUsername));
    form->AddTextField(ManagedText(kSaveKit2WebPasswordField), ManagedText(PasswordText()));
    form->AddTextField(ManagedText(kSaveKit2WebModeField), ManagedText(ModeText(mode)));
    // With a tag such as "image" the scope is the text "tag", so one entry is meant; without a tag
    // it is "File", the whole target. An upload always carries a data field, empty if there is no
    // array, and a list request has neither.
    if (mode == Mode::kDownload || mode == Mode::kDelete)
        form->AddTextField(
            ManagedText(kSaveKit2WebScopeField),
            ManagedText(settings.path.HasTag() ? kSaveKit2WebTagField : kSaveKit2WebFileScope));
    else if (mode == Mode::kUpload)
        form->AddBinaryField(ManagedText(kSaveKit2WebDataField),
                             data != nullptr ? data : ManagedBytes(nullptr, 0));
    WWW* request = WWW::New(ManagedText(address), form);
    // The handle is taken before the coroutine yields, since HandleResponse and the getters reach
    // the download object only through Request().
    SetRequest(request);
    return request;
}

void SaveKit2Web::HandleResponse()
{
    // Clears what an earlier request left, so reaching the end without a match means success.
    isError = false;
    errorMessage.clear();
    errorCode.clear();
    WWW* request = Request();
    if (request == nullptr)
        return;
    // The transport is checked first: the body of a failed request is not compared with the status
    // codes.
    if (scripting::String* error = request->get_error(); scripting::StringLength(error) != 0)
    {
        isError = true;
        errorMessage = kSaveKit2WebTransportErrorPrefix + NativeText(error);
        errorCode = kSaveKit2WebTransportErrorCode;
        return;
    }
    // A status is exactly two characters (UTF-16 units, as the endpoint counts them); any other length
    // is data.
    scripting::String* text = request->get_text();
    if (scripting::StringLength(text) != 2)
        return;
    const std::string answer = NativeText(text);
    // "E5" matches the last row and sets its code and message. Two characters that match no row,
    // such as "OK", are left as data and isError stays false.
    for (const SaveKit2WebStatus& status : kSaveKit2WebStatuses)
        if (answer == status.code)
        {
            isError = true;
            errorCode = status.code;
            errorMessage = status.message;
            return;
        }
}

scripting::IEnumerator* SaveKit2Web::Upload(const std::vector<std::uint8_t>& bytes)
{
    // The bytes are passed on as a managed array, so the caller's vector need not live until the
    // request is sent.
    return Start(Mode::kUpload, ManagedBytes(bytes.data(), bytes.size()));
}

scripting::IEnumerator* SaveKit2Web::Upload(const std::string& text)
{
    return Start(Mode::kUpload, ManagedBytes(text.data(), text.size()));
}

scripting::IEnumerator* SaveKit2Web::UploadImage(RazezAraruz::Texture2D* texture)
{
    scripting::Array* png = RazezAraruz::ImageConversion::EncodeToPNG(texture);
    if (png == nullptr)
        return Failed("there is no image to upload: no texture, or its PNG encode failed");
    return Start(Mode::kUpload, png);
}

scripting::IEnumerator* SaveKit2Web::UploadFile(const std::string& identifier)
{
    std::vector<std::uint8_t> bytes;
    try
    {
        // The identifier is reparsed over a copy of this transfer's settings, so the local target
        // is opened with the same options while `settings` keeps the web address.
        std::unique_ptr<SaveKit2Storage> storage =
            SaveKit2Storage::Create(settings.CopyAndReparse(identifier), SaveKit2StorageMode::kRead);
        if (storage == nullptr)
            return Failed("the target '" + identifier + "' has no storage");
        bytes = storage->ReadAll();
    }
    catch (const SaveKit2Exception& error)
    {
        // Storage errors end here as a failed request, so the caller gets a coroutine in every
        // case and needs no exception handling.
        return Failed("the target '" + identifier + "' cannot be read: " + error.Message());
    }
    return Upload(bytes);
}

scripting::IEnumerator* SaveKit2Web::Download()
{
    return Start(Mode::kDownload, nullptr);
}

scripting::IEnumerator* SaveKit2Web::Delete()
{
    return Start(Mode::kDelete, nullptr);
}

scripting::IEnumerator* SaveKit2Web::ListNames()
{
    return Start(Mode::kList, nullptr);
}

std::vector<std::uint8_t> SaveKit2Web::CheckedBytes()
{
    WWW* request = Request();
    if (request == nullptr)
    {
        SaveKit2LogError("web transfer: there is no response: no request was made");
        return {};
    }
    // A warning only: the content is read anyway and may be incomplete, so callers should wait for
    // the coroutine.
    if (!request->get_isDone())
        SaveKit2LogError("web transfer: the request has not finished yet");
    std::vector<std::uint8_t> bytes = NativeBytes(request->get_content());
    // An empty response is logged but still returned, so callers get the same empty vector as with
    // no request.
    if (bytes.empty())
        SaveKit2LogError("web transfer: the response is empty");
    return bytes;
}

std::vector<std::uint8_t> SaveKit2Web::GetBytes()
{
    return CheckedBytes();
}

std::string SaveKit2Web::GetText()
{
    WWW* request = Request();
    // Unlike CheckedBytes this logs nothing: without a request the text is simply empty, and
    // GetNames then returns no names.
    return request != nullptr ? NativeText(request->get_text()) : std::string();
}

std::vector<std::string> SaveKit2Web::GetNames()
{
    const std::string text = GetText();
    std::vector<std::string> names;
    size_t start = 0;
    // For "a\n\nb" the pieces are [0,1), [2,2) and [3,4): "a" and "b" are kept and the empty one
    // is dropped. The start then becomes 5, past the size of 4, which ends the loop.
    while (start <= text.size())
    {
        // With no further '\n', find gives npos, and min turns it into the text's end so that the
        // last name is kept.
        const size_t end = std::min(text.find('\n', start), text.size());
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

RazezAraruz::Texture2D* SaveKit2Web::GetImage()
{
    const std::vector<std::uint8_t> bytes = CheckedBytes();
    auto* texture =
        static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    if (texture == nullptr)
        return nullptr;
    // ObjectNew only allocates, so the texture is constructed before use; the size of 0 by 0 is
    // provisional, as LoadImage sets the real one.
    texture->Construct(0, 0);
    // Bytes that are no image leave the question-mark placeholder (logged by the loader).
    RazezAraruz::ImageConversion::LoadImage(texture, ManagedBytes(bytes));
    return texture;
}

bool SaveKit2Web::StoreBytes(const std::string& identifier, const SaveKit2Settings* targetSettings,
                             bool append)
{
    WWW* request = Request();
    const std::vector<std::uint8_t> bytes =
        request != nullptr ? NativeBytes(request->get_content()) : std::vector<std::uint8_t>();
    try
    {
        // Without target settings the identifier alone decides how the file is written; this
        // transfer's own settings are not applied to it.
        SaveKit2Settings target = targetSettings != nullptr ? targetSettings->CopyAndReparse(identifier)
                                                            : SaveKit2Settings(identifier);
        // Set after the reparse, so the method the caller chose (SaveToFile or AppendToFile)
        // overrides any append value in the passed settings.
        target.append = append;
        std::unique_ptr<SaveKit2Storage> storage =
            SaveKit2Storage::Create(target, SaveKit2StorageMode::kWrite);
        if (storage == nullptr)
            return false;
        if (!bytes.empty())
            storage->Stream().Write(bytes.data(), bytes.size());
        // The written bytes take effect through this call, and its result is the caller's. An
        // exception before or during it is logged and ends in the false below.
        return storage->Store();
    }
    catch (const SaveKit2Exception& error)
    {
        SaveKit2LogError("web transfer: the response could not be stored in '" + identifier +
                         "': " + error.Message());
    }
    return false;
}

bool SaveKit2Web::SaveToFile(const std::string& identifier)
{
    return StoreBytes(identifier, nullptr, false);
}

bool SaveKit2Web::SaveToFile(const std::string& identifier, const SaveKit2Settings& targetSettings)
{
    return StoreBytes(identifier, &targetSettings, false);
}

bool SaveKit2Web::AppendToFile(const std::string& identifier)
{
    return StoreBytes(identifier, nullptr, true);
}

bool SaveKit2Web::AppendToFile(const std::string& identifier, const SaveKit2Settings& targetSettings)
{
    return StoreBytes(identifier, &targetSettings, true);
}

float SaveKit2Web::uploadProgress()
{
    WWW* request = Request();
    // Before the first request, or after a refused one, there is no download object and the
    // progress reads 0.
    return request != nullptr ? request->get_uploadProgress() : 0.0f;
}

float SaveKit2Web::progress()
{
    WWW* request = Request();
    return request != nullptr ? request->get_downloadProgress() : 0.0f;
}
