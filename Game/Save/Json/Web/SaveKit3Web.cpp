// SaveKit3WebRequestBase and SaveKit3Web (see SaveKit3Web.h).

#include "Game/Save/Json/Web/SaveKit3Web.h"

#include <charconv>
#include <cmath>

#include "Game/Save/Json/SaveKit3.h"
#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3File.h"
#include "Game/Save/Json/SaveKit3Files.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebEndpointPolicy.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Cryptography.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

using RazezAraruz::WebForm;
using RazezAraruz::Networking::DurezWebRequest;
using RazezAraruz::Networking::ManagedBytes;
using RazezAraruz::Networking::ManagedText;
using RazezAraruz::Networking::NativeBytes;
using RazezAraruz::Networking::NativeText;

namespace
{
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerMillisecond = 10000;

scripting::CoroutineBody SendBody(DurezWebRequest* request)
{
    co_yield request->SendRequest();
}

// Scope guards of the coroutine bodies (plain values holding a managed reference): when the body
// ends, also by a Dispose of its coroutine where it waits, the request is disposed (aborted when
// still running) and a nested operation's coroutine with it. Disposing twice does nothing.
struct DisposeRequestOnExit
{
    DurezWebRequest* request;
    ~DisposeRequestOnExit()
    {
        if (request != nullptr)
            request->Dispose();
    }
};
struct DisposeRoutineOnExit
{
    scripting::IEnumerator* routine = nullptr;
    ~DisposeRoutineOnExit()
    {
        if (routine != nullptr)
            reinterpret_cast<scripting::CoroutineEnumerator*>(routine)->Dispose();
    }
};

// An operation: reset, then (unless refused) send and read the answer.
scripting::CoroutineBody OperationBody(SaveKit3Web* self, DurezWebRequest* request, std::int32_t operation)
{
    DisposeRequestOnExit disposeRequest{request};
    self->BeginOperation(request == nullptr);
    if (request == nullptr)
        co_return;
    co_yield SaveKit3WebRequestBase::SendRequest(request);
    self->FinishOperation(request, static_cast<SaveKit3Web::Operation>(operation));
}

scripting::CoroutineBody SyncBody(SaveKit3Web* self)
{
    DisposeRoutineOnExit step;
    self->Reset();
    step.routine = self->SyncDownload();
    co_yield step.routine;
    if (self->SyncNeedsUpload())
    {
        step.routine = self->SyncUpload();
        co_yield step.routine;
    }
    self->isDone = true;
}
} // namespace

// ---- SaveKit3WebRequestBase ----

SaveKit3WebRequestBase::SaveKit3WebRequestBase(std::string address_, std::string accessKey_)
    : address(std::move(address_)), accessKey(std::move(accessKey_))
{
}

void SaveKit3WebRequestBase::AddFormField(const std::string& name, const std::string& value)
{
    formFields.emplace_back(name, value);
}

void SaveKit3WebRequestBase::Reset()
{
    isDone = false;
    error.clear();
    errorCode = 0;
}

WebForm* SaveKit3WebRequestBase::CreateForm() const
{
    WebForm* form = WebForm::New();
    for (const auto& field : formFields)
        form->AddTextField(ManagedText(field.first), ManagedText(field.second));
    return form;
}

std::string SaveKit3WebRequestBase::UserHash(const std::string& user, const std::string& password)
{
    if (user.empty())
        return "";
    const std::string text = user + password;
    std::uint8_t digest[scripting::crypto::kSha1Size];
    scripting::crypto::Sha1(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), digest);
    // The digest read as UTF-8 text: the service stores and compares it in that (lossy) form.
    return NativeText(scripting::Utf8GetString(ManagedBytes(digest, sizeof(digest))));
}

scripting::IEnumerator* SaveKit3WebRequestBase::SendRequest(DurezWebRequest* request)
{
    return scripting::CoroutineEnumerator::Start(SendBody(request));
}

bool SaveKit3WebRequestBase::HandleError(DurezWebRequest* request, bool errorIfDataIsDownloaded)
{
    if (request->get_isNetworkError())
    {
        errorCode = kSaveKit3WebNetworkError;
        error = kSaveKit3WebNetworkErrorPrefix + NativeText(request->get_error());
        return true;
    }
    const std::int64_t status = request->get_responseCode();
    if (status < 400)
    {
        if (!errorIfDataIsDownloaded || request->get_downloadedBytes() == 0)
            return false;
        errorCode = kSaveKit3WebUnexpectedContent;
        error = kSaveKit3WebUnexpectedContentPrefix + NativeText(request->get_downloadHandler()->get_text());
        return true;
    }
    errorCode = status;
    error = NativeText(request->get_downloadHandler()->get_text());
    if (error.empty())
        error = "The save service answered with the HTTP status " + std::to_string(status) + ".";
    return true;
}

// ---- SaveKit3Web ----

SaveKit3Web::SaveKit3Web(std::string address_, std::string accessKey_)
    : SaveKit3WebRequestBase(std::move(address_), std::move(accessKey_))
{
}

void SaveKit3Web::Reset()
{
    SaveKit3WebRequestBase::Reset();
    data.reset();
}

std::optional<std::string> SaveKit3Web::Text() const
{
    if (!data.has_value())
        return std::nullopt;
    return std::string(data->begin(), data->end());
}

std::vector<std::string> SaveKit3Web::Filenames() const
{
    std::vector<std::string> names;
    if (!data.has_value() || data->empty())
        return names;
    const std::string text = *Text();
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(';', start);
        names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return names;
        start = end + 1;
    }
}

std::optional<std::int64_t> SaveKit3Web::Timestamp() const
{
    if (!data.has_value() || data->empty())
        return kSaveKit3UnixEpochTicks;
    const std::string text = *Text();
    // The invariant number form, whatever the process's locale: blanks around, a sign, digits with
    // an optional fraction and exponent.
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    double seconds = 0.0;
    bool parsed = false;
    if (begin != std::string::npos)
    {
        if (text[begin] == '+' && begin < end)
            ++begin;
        const char* first = text.data() + begin;
        const char* last = text.data() + end + 1;
        const std::from_chars_result result =
            std::from_chars(first, last, seconds, std::chars_format::general);
        parsed = result.ec == std::errc() && result.ptr == last && std::isfinite(seconds);
    }
    const double maxSeconds = double(INT64_MAX - kSaveKit3UnixEpochTicks) / double(kTicksPerSecond);
    const double minSeconds = -double(kSaveKit3UnixEpochTicks) / double(kTicksPerSecond);
    if (!parsed || seconds > maxSeconds || seconds < minSeconds)
    {
        SaveKit3ReportError(SaveKit3ErrorKind::kFormat,
                            kSaveKit3WebTimestampErrorPrefix + text.substr(0, 200));
        return std::nullopt;
    }
    const std::int64_t milliseconds = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
    return kSaveKit3UnixEpochTicks + milliseconds * kTicksPerMillisecond;
}

std::int64_t SaveKit3Web::ToUnixSeconds(std::int64_t ticks)
{
    const double seconds = double(ticks - kSaveKit3UnixEpochTicks) / double(kTicksPerSecond);
    // Halves to the even neighbour: nearbyint in the engine's rounding mode, to nearest.
    return static_cast<std::int64_t>(std::nearbyint(seconds));
}

std::int64_t SaveKit3Web::GetUnixTimestamp(const SaveKit3Settings& settings)
{
    const std::optional<scripting::DateTime> stamp = SaveKit3::GetTimestamp(settings);
    return ToUnixSeconds(stamp.has_value() ? scripting::DateTimeTicks(*stamp) : kSaveKit3UnixEpochTicks);
}

WebForm* SaveKit3Web::BeginForm() const
{
    if (!RazezAraruz::Networking::IsAllowedServiceEndpoint(address))
        return nullptr;
    WebForm* form = CreateForm();
    form->AddTextField(ManagedText(kSaveKit3WebAccessKeyField), ManagedText(accessKey));
    return form;
}

DurezWebRequest* SaveKit3Web::PostRequest(WebForm* form) const
{
    return form == nullptr ? nullptr : DurezWebRequest::CreatePost(ManagedText(address), form);
}

scripting::IEnumerator* SaveKit3Web::Run(WebForm* form, Operation operation)
{
    return scripting::CoroutineEnumerator::Start(
        OperationBody(this, PostRequest(form), static_cast<std::int32_t>(operation)));
}

void SaveKit3Web::BeginOperation(bool refused)
{
    Reset();
    if (!refused)
        return;
    SaveKit3ReportError(
        SaveKit3ErrorKind::kNotSupported,
        "Not posting to '" + address.substr(0, 200) +
            "': save services are reached over https:, or http: at 127.0.0.1 or localhost only.");
    errorCode = kSaveKit3WebNetworkError;
    error = std::string(kSaveKit3WebNetworkErrorPrefix) + "the address is neither https: nor this machine.";
    isDone = true;
}

void SaveKit3Web::FinishOperation(DurezWebRequest* request, Operation operation)
{
    switch (operation)
    {
        case Operation::kDelete:
        case Operation::kRename:
        case Operation::kUpload:
            HandleError(request, true);
            break;
        case Operation::kDownloadToTarget:
        case Operation::kDownloadToFile:
        {
            if (HandleError(request, false))
                break;
            const std::vector<std::uint8_t> bytes = NativeBytes(request->get_downloadHandler()->get_data());
            if (bytes.empty())
            {
                errorCode = kSaveKit3WebNothingToDownload;
                error = "There is no data to download from '" + m_OperationSettings.path + "'.";
            }
            else if (operation == Operation::kDownloadToTarget)
                SaveKit3::SaveRaw(bytes, m_OperationSettings);
            else if (m_OperationFile != nullptr)
            {
                m_OperationFile->Clear();
                m_OperationFile->LoadFromBytes(bytes);
            }
            break;
        }
        case Operation::kFilenames:
        case Operation::kTimestamp:
            if (!HandleError(request, false))
                data = NativeBytes(request->get_downloadHandler()->get_data());
            break;
    }
    request->Dispose();
    isDone = true;
}

scripting::IEnumerator* SaveKit3Web::UploadFile(const SaveKit3Settings& settings, const std::string& user,
                                                const std::string& password)
{
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        // The bytes are taken now, before the coroutine runs.
        const std::optional<std::vector<std::uint8_t>> bytes = SaveKit3::LoadRawBytes(settings);
        form->AddTextField(ManagedText(kSaveKit3WebUploadPathField), ManagedText(settings.path));
        form->AddTextField(ManagedText(kSaveKit3WebTimestampField),
                           ManagedText(std::to_string(GetUnixTimestamp(settings))));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
        const std::vector<std::uint8_t> empty;
        const std::vector<std::uint8_t>& body = bytes.has_value() ? *bytes : empty;
        form->AddBinaryField(ManagedText(kSaveKit3WebDataField), ManagedBytes(body.data(), body.size()),
                             ManagedText(kSaveKit3WebDataFileName), ManagedText(kSaveKit3WebDataContentType));
    }
    return Run(form, Operation::kUpload);
}

scripting::IEnumerator* SaveKit3Web::UploadFile(SaveKit3File& cachedFile, const std::string& user,
                                                const std::string& password)
{
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        const SaveKit3Settings& settings = cachedFile.Settings();
        const std::vector<std::uint8_t> bytes = cachedFile.GetBytes();
        form->AddTextField(ManagedText(kSaveKit3WebUploadPathField), ManagedText(settings.path));
        form->AddTextField(ManagedText(kSaveKit3WebTimestampField),
                           ManagedText(std::to_string(GetUnixTimestamp(settings))));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
        form->AddBinaryField(ManagedText(kSaveKit3WebDataField), ManagedBytes(bytes.data(), bytes.size()),
                             ManagedText(kSaveKit3WebDataFileName), ManagedText(kSaveKit3WebDataContentType));
    }
    return Run(form, Operation::kUpload);
}

scripting::IEnumerator* SaveKit3Web::DownloadFile(const SaveKit3Settings& settings, const std::string& user,
                                                  const std::string& password, std::int64_t timestamp)
{
    m_OperationSettings = settings.Clone();
    m_OperationFile = nullptr;
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        form->AddTextField(ManagedText(kSaveKit3WebDownloadPathField), ManagedText(settings.path));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
        if (timestamp > 0)
            form->AddTextField(ManagedText(kSaveKit3WebTimestampField),
                               ManagedText(std::to_string(timestamp)));
    }
    return Run(form, Operation::kDownloadToTarget);
}

scripting::IEnumerator* SaveKit3Web::DownloadFile(SaveKit3File& cachedFile, const std::string& user,
                                                  const std::string& password, std::int64_t timestamp)
{
    m_OperationSettings = cachedFile.Settings().Clone();
    m_OperationFile = &cachedFile;
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        form->AddTextField(ManagedText(kSaveKit3WebDownloadPathField), ManagedText(m_OperationSettings.path));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
        if (timestamp > 0)
            form->AddTextField(ManagedText(kSaveKit3WebTimestampField),
                               ManagedText(std::to_string(timestamp)));
    }
    return Run(form, Operation::kDownloadToFile);
}

scripting::IEnumerator* SaveKit3Web::DeleteFile(const SaveKit3Settings& settings, const std::string& user,
                                                const std::string& password)
{
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        form->AddTextField(ManagedText(kSaveKit3WebDeletePathField), ManagedText(settings.path));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
    }
    return Run(form, Operation::kDelete);
}

scripting::IEnumerator* SaveKit3Web::RenameFile(const std::string& oldPath, const std::string& newPath,
                                                const SaveKit3Settings& settings, const std::string& user,
                                                const std::string& password)
{
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        form->AddTextField(ManagedText(kSaveKit3WebRenameOldPathField),
                           ManagedText(SaveKit3Settings(oldPath, &settings).path));
        form->AddTextField(ManagedText(kSaveKit3WebRenameNewPathField),
                           ManagedText(SaveKit3Settings(newPath, &settings).path));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
    }
    return Run(form, Operation::kRename);
}

scripting::IEnumerator* SaveKit3Web::DownloadFilenames(const std::string& user, const std::string& password)
{
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        form->AddTextField(ManagedText(kSaveKit3WebFilenamesField), ManagedText(""));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
    }
    return Run(form, Operation::kFilenames);
}

scripting::IEnumerator* SaveKit3Web::DownloadTimestamp(const SaveKit3Settings& settings,
                                                       const std::string& user, const std::string& password)
{
    WebForm* form = BeginForm();
    if (form != nullptr)
    {
        form->AddTextField(ManagedText(kSaveKit3WebTimestampPathField), ManagedText(settings.path));
        form->AddTextField(ManagedText(kSaveKit3WebUserField), ManagedText(UserHash(user, password)));
    }
    return Run(form, Operation::kTimestamp);
}

scripting::IEnumerator* SaveKit3Web::Sync(const SaveKit3Settings& settings, const std::string& user,
                                          const std::string& password)
{
    m_SyncSettings = settings.Clone();
    m_SyncUser = user;
    m_SyncPassword = password;
    return scripting::CoroutineEnumerator::Start(SyncBody(this));
}

scripting::IEnumerator* SaveKit3Web::SyncDownload()
{
    return DownloadFile(m_SyncSettings, m_SyncUser, m_SyncPassword, GetUnixTimestamp(m_SyncSettings));
}

bool SaveKit3Web::SyncNeedsUpload()
{
    if (errorCode != kSaveKit3WebNothingToDownload)
        return false;
    // The service had nothing newer: the local copy goes up when there is one.
    Reset();
    return SaveKit3::FileExists(m_SyncSettings);
}

scripting::IEnumerator* SaveKit3Web::SyncUpload()
{
    return UploadFile(m_SyncSettings, m_SyncUser, m_SyncPassword);
}
