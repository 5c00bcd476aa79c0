#pragma once
// SaveKit2Web: tagged binary save data exchanged with a web endpoint by HTTP form posts. Upload data
// (a value under the settings' tag, bytes, text, an image, a local target), download a target,
// delete a target or one tag of it, ask for a list of names. Each request is a coroutine (a managed
// IEnumerator yielding the download object once) that the caller starts on one of its behaviours;
// once it has finished, the object tells whether the request failed and what came back.
//
// What is sent: text fields in a fixed order (the file name, the tag, the user name, the password as
// the lower-case MD5 text unless `passwordIsHashed`, the request's mode, then the scope for a
// download or delete, or the uploaded bytes), posted to the identifier without its parameters: the
// passwords an identifier may carry as parameters never reach an address. Requests are posted only
// to "https:" addresses, or "http:" ones at this machine (127.0.0.1, localhost); another address is
// refused with a logged error, and the request ends as a transport failure without sending anything.
//
// What comes back: data, or a two-character status text; one of the five below marks the request as
// failed. A transport failure or an HTTP error also does. Nothing is raised.
//
// Lifetime: the object must outlive the coroutines it returned; it holds its last download object
// through a GC handle. One coroutine at a time. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Settings.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "ScriptingRuntime/GCHandle.h"

namespace scripting
{
struct IEnumerator;
struct Array;
} // namespace scripting

namespace RazezAraruz
{
struct WWW;
struct Texture2D;
} // namespace RazezAraruz

// The form's field names and mode texts, which the endpoint must agree with.
inline constexpr const char* kSaveKit2WebFilenameField = "webfilename";
inline constexpr const char* kSaveKit2WebTagField = "tag";
inline constexpr const char* kSaveKit2WebUserField = "webusername";
inline constexpr const char* kSaveKit2WebPasswordField = "password";
inline constexpr const char* kSaveKit2WebModeField = "mode";
inline constexpr const char* kSaveKit2WebScopeField = "scope";
inline constexpr const char* kSaveKit2WebDataField = "data";
inline constexpr const char* kSaveKit2WebFileScope = "File";
inline constexpr const char* kSaveKit2WebUploadMode = "upload";
inline constexpr const char* kSaveKit2WebDownloadMode = "download";
inline constexpr const char* kSaveKit2WebDeleteMode = "delete";
inline constexpr const char* kSaveKit2WebListMode = "listnames";
// What a transport failure (or a refused address) sets.
inline constexpr const char* kSaveKit2WebTransportErrorCode = "transport";
inline constexpr const char* kSaveKit2WebTransportErrorPrefix = "The web request failed: ";
// Removed from the MD5 text before it is lowered.
inline constexpr const char* kSaveKit2WebHashSeparator = "-";

struct SaveKit2WebStatus
{
    const char* code;
    const char* message;
};
// The endpoint's status answers, in the order they are compared; the last means that there is no
// such file or tag (a caller may treat it as an empty target).
inline constexpr SaveKit2WebStatus kSaveKit2WebStatuses[5] = {
    {"E1", "The user name or password is not valid."},
    {"E2", "The endpoint could not store the data."},
    {"E3", "The endpoint could not read the data."},
    {"E4", "The request lacks a field the endpoint needs."},
    {"E5", "There is no file or tag of that name on the endpoint."},
};

class SaveKit2Web
{
public:
    explicit SaveKit2Web(const std::string& identifier);
    SaveKit2Web(const std::string& identifier, const SaveKit2Settings& settings);
    ~SaveKit2Web();
    SaveKit2Web(const SaveKit2Web&) = delete;
    SaveKit2Web& operator=(const SaveKit2Web&) = delete;

    bool isDone = false;
    bool isError = false;
    std::string errorMessage;
    std::string errorCode;
    bool passwordIsHashed = false;
    SaveKit2Settings settings;

    // ---- requests (each returns its coroutine) ----
    // A new tagged target holding the value under the settings' tag, in memory, uploaded.
    template <typename T>
    scripting::IEnumerator* Upload(const T& value);
    scripting::IEnumerator* Upload(const std::vector<std::uint8_t>& bytes);
    scripting::IEnumerator* Upload(const std::string& text);
    scripting::IEnumerator* Upload(const char* text) { return Upload(std::string(text)); }
    // The texture's PNG bytes (ImageConversion.EncodeToPNG); no texture, or an encode that fails,
    // is logged and ends the request as failed without sending anything.
    scripting::IEnumerator* UploadImage(RazezAraruz::Texture2D* texture);
    // The whole content of that local target; a target that cannot be read is logged and ends the
    // request as failed without sending anything.
    scripting::IEnumerator* UploadFile(const std::string& identifier);
    scripting::IEnumerator* Download();
    scripting::IEnumerator* Delete();
    scripting::IEnumerator* ListNames();

    // ---- results, once the coroutine has finished ----
    std::vector<std::uint8_t> GetBytes();
    std::string GetText();
    // The text split at every '\n', empty pieces dropped.
    std::vector<std::string> GetNames();
    // The response bytes loaded into a new texture (ImageConversion.LoadImage): bytes that are no
    // PNG or JPEG give the question-mark placeholder.
    RazezAraruz::Texture2D* GetImage();
    // The tag read from the response bytes with these settings; the type's default (logged) when the
    // bytes are not a tagged target.
    template <typename T>
    T Load(const std::string& tag);
    // Replaces the local target with the response bytes (atomically, as every store does).
    bool SaveToFile(const std::string& identifier);
    bool SaveToFile(const std::string& identifier, const SaveKit2Settings& targetSettings);
    bool AppendToFile(const std::string& identifier);
    bool AppendToFile(const std::string& identifier, const SaveKit2Settings& targetSettings);
    float uploadProgress();
    float progress();

    // The address requests are posted to: the identifier without its parameters.
    std::string Address() const;
    // The password field's value.
    std::string PasswordText() const;

    // ---- the coroutine's steps (public for its body; not for callers) ----
    enum class Mode : std::int32_t
    {
        kUpload,
        kDownload,
        kDelete,
        kList,
    };
    RazezAraruz::WWW* BeginRequest(Mode mode, scripting::Array* data);
    void HandleResponse();
    RazezAraruz::WWW* Request() const;

private:
    scripting::IEnumerator* Start(Mode mode, scripting::Array* data);
    scripting::IEnumerator* Failed(const std::string& message);
    // The response bytes after the result checks.
    std::vector<std::uint8_t> CheckedBytes();
    bool StoreBytes(const std::string& identifier, const SaveKit2Settings* targetSettings, bool append);
    void SetRequest(RazezAraruz::WWW* request);

    scripting::GCHandle m_Request = scripting::kInvalidGCHandle;
};

template <typename T>
scripting::IEnumerator* SaveKit2Web::Upload(const T& value)
{
    std::vector<std::uint8_t> bytes;
    try
    {
        std::unique_ptr<SaveKit2Writer> writer = SaveKit2Writer::Open(settings);
        writer->Write(value, settings.Tag());
        writer->Save(true);
        bytes = writer->Storage().ReadAll();
    }
    catch (const SaveKit2Exception& error)
    {
        return Failed(error.Message());
    }
    return Upload(bytes);
}

template <typename T>
T SaveKit2Web::Load(const std::string& tag)
{
    std::vector<std::uint8_t> bytes = CheckedBytes();
    try
    {
        // The reader names its target in what it logs: the address, never the parameters.
        SaveKit2Settings readSettings = settings;
        readSettings.path.identifier = Address();
        std::unique_ptr<SaveKit2Reader> reader = SaveKit2Reader::Open(std::move(bytes), readSettings);
        return reader->Read<T>(tag);
    }
    catch (const SaveKit2Exception& error)
    {
        SaveKit2LogError("the web response is not a tagged target: " + error.Message());
    }
    return T{};
}
