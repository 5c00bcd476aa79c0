#pragma once
// SaveKit3Web: JSON save targets exchanged with a web service by HTTP form posts. Upload a target
// (or a cached file), download one (into a target or a cached file), delete or rename one on the
// service, list the service's file names, ask for a file's time stamp, and synchronise a target by
// time stamp. Every operation returns a coroutine (a managed IEnumerator) that the caller runs on the
// engine's coroutine runner; the results are read from the object's fields once `isDone` is true.
//
// What is sent: the object's own form fields first, then the access key, the operation's fields, then
// the user field (a digest of the user name and password, never the password itself); the service
// knows the operation by the path field present. What comes back: an empty body for success, the
// stored bytes for a download (nothing when the service's copy is not newer than the time stamp
// sent), names joined by ';' for a listing, seconds since 1970-01-01 UTC as decimal text for a time
// stamp. Network failures, unexpected content and HTTP errors set `error` and `errorCode` (the codes
// below) and end the operation normally; nothing is raised.
//
// Safety: requests are posted only to "https:" addresses, or "http:" ones at this machine
// (127.0.0.1, localhost); another address is refused with a logged error and error code 1 before
// anything is sent.
//
// Lifetime: the object (and a cached file given to an operation) must outlive the coroutines it
// returned. One object runs one operation at a time; starting another while one runs mixes their
// results. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Game/Save/Json/SaveKit3Settings.h"

class SaveKit3File;

namespace scripting
{
struct IEnumerator;
} // namespace scripting

namespace RazezAraruz
{
struct WebForm;
namespace Networking
{
struct DurezWebRequest;
} // namespace Networking
} // namespace RazezAraruz

// The error codes (besides an HTTP status of 400 or more, which is its own code).
inline constexpr std::int64_t kSaveKit3WebNetworkError = 1;
inline constexpr std::int64_t kSaveKit3WebUnexpectedContent = 2;
inline constexpr std::int64_t kSaveKit3WebNothingToDownload = 3;

// The fixed texts the service must agree on.
inline constexpr const char* kSaveKit3WebAccessKeyField = "accessKey";
inline constexpr const char* kSaveKit3WebUserField = "user";
inline constexpr const char* kSaveKit3WebTimestampField = "timestamp";
inline constexpr const char* kSaveKit3WebFilenamesField = "getFilenames";
inline constexpr const char* kSaveKit3WebDeletePathField = "deleteFilename";
inline constexpr const char* kSaveKit3WebDownloadPathField = "downloadFilename";
inline constexpr const char* kSaveKit3WebTimestampPathField = "timestampFilename";
inline constexpr const char* kSaveKit3WebUploadPathField = "uploadFilename";
inline constexpr const char* kSaveKit3WebRenameOldPathField = "renameFilename";
inline constexpr const char* kSaveKit3WebRenameNewPathField = "renameNewFilename";
inline constexpr const char* kSaveKit3WebDataField = "fileData";
inline constexpr const char* kSaveKit3WebDataFileName = "savefile.json";
inline constexpr const char* kSaveKit3WebDataContentType = "application/octet-stream";
inline constexpr const char* kSaveKit3WebNetworkErrorPrefix = "Could not reach the save service: ";
inline constexpr const char* kSaveKit3WebUnexpectedContentPrefix = "The save service answered with content: ";
inline constexpr const char* kSaveKit3WebTimestampErrorPrefix =
    "The save service's time stamp is not a number: ";

class SaveKit3WebRequestBase
{
public:
    SaveKit3WebRequestBase(std::string address, std::string accessKey);
    virtual ~SaveKit3WebRequestBase() = default;

    std::string address;
    std::string accessKey;
    std::vector<std::pair<std::string, std::string>> formFields;
    bool isDone = false;
    std::string error;
    std::int64_t errorCode = 0;

    void AddFormField(const std::string& name, const std::string& value);
    bool IsError() const { return !error.empty() || errorCode > 0; }
    virtual void Reset();
    // A new form with every pair of formFields, in order.
    RazezAraruz::WebForm* CreateForm() const;
    // "" for an empty user; else the SHA-1 digest of the user's UTF-8 bytes followed by the password's,
    // its 20 bytes read as UTF-8 (bytes that do not form UTF-8 become U+FFFD), as UTF-8 text.
    static std::string UserHash(const std::string& user, const std::string& password);
    // Sends the request and waits until it is done (yields its operation once).
    static scripting::IEnumerator* SendRequest(RazezAraruz::Networking::DurezWebRequest* request);
    // Records a network error, unexpected content (when errorIfDataIsDownloaded) or an HTTP error;
    // true when one was recorded.
    bool HandleError(RazezAraruz::Networking::DurezWebRequest* request, bool errorIfDataIsDownloaded);
};

class SaveKit3Web : public SaveKit3WebRequestBase
{
public:
    SaveKit3Web(std::string address, std::string accessKey);

    SaveKit3TextEncoding encoding = SaveKit3TextEncoding::kUtf8;
    // The response bytes of the last download, listing or time stamp request; none after Reset.
    std::optional<std::vector<std::uint8_t>> data;

    void Reset() override;
    // `data` as text; none when there is no data.
    std::optional<std::string> Text() const;
    // `Text` split at every ';'; empty without data or for empty data.
    std::vector<std::string> Filenames() const;
    // The time stamp the service sent, in 100 ns ticks since 0001-01-01 UTC (at millisecond
    // resolution); the Unix epoch without data. Text that does not parse logs a format error and
    // answers none.
    std::optional<std::int64_t> Timestamp() const;

    // ---- operations (each returns its coroutine) ----
    scripting::IEnumerator* Sync(const SaveKit3Settings& settings, const std::string& user = "",
                                 const std::string& password = "");
    scripting::IEnumerator* UploadFile(const SaveKit3Settings& settings, const std::string& user = "",
                                       const std::string& password = "");
    scripting::IEnumerator* UploadFile(SaveKit3File& cachedFile, const std::string& user = "",
                                       const std::string& password = "");
    // Only a copy newer than `timestamp` (Unix seconds) is sent; 0 asks for any.
    scripting::IEnumerator* DownloadFile(const SaveKit3Settings& settings, const std::string& user = "",
                                         const std::string& password = "", std::int64_t timestamp = 0);
    scripting::IEnumerator* DownloadFile(SaveKit3File& cachedFile, const std::string& user = "",
                                         const std::string& password = "", std::int64_t timestamp = 0);
    scripting::IEnumerator* DeleteFile(const SaveKit3Settings& settings, const std::string& user = "",
                                       const std::string& password = "");
    // Both paths taken with the one settings' other values.
    scripting::IEnumerator* RenameFile(const std::string& oldPath, const std::string& newPath,
                                       const SaveKit3Settings& settings, const std::string& user = "",
                                       const std::string& password = "");
    scripting::IEnumerator* DownloadFilenames(const std::string& user = "", const std::string& password = "");
    scripting::IEnumerator* DownloadTimestamp(const SaveKit3Settings& settings, const std::string& user = "",
                                              const std::string& password = "");

    // The forms without arguments, over the default settings.
    scripting::IEnumerator* Sync() { return Sync(SaveKit3Settings()); }
    scripting::IEnumerator* UploadFile() { return UploadFile(SaveKit3Settings()); }
    scripting::IEnumerator* DownloadFile() { return DownloadFile(SaveKit3Settings()); }
    scripting::IEnumerator* DeleteFile() { return DeleteFile(SaveKit3Settings()); }
    scripting::IEnumerator* DownloadTimestamp() { return DownloadTimestamp(SaveKit3Settings()); }

    // The path forms, over settings made from the path with the defaults (or a copy of `settings`).
    scripting::IEnumerator* Sync(const std::string& path, const std::string& user = "",
                                 const std::string& password = "")
    {
        return Sync(SaveKit3Settings(path), user, password);
    }
    scripting::IEnumerator* UploadFile(const std::string& path, const std::string& user = "",
                                       const std::string& password = "")
    {
        return UploadFile(SaveKit3Settings(path), user, password);
    }
    scripting::IEnumerator* DownloadFile(const std::string& path, const std::string& user = "",
                                         const std::string& password = "")
    {
        return DownloadFile(SaveKit3Settings(path), user, password);
    }
    scripting::IEnumerator* DeleteFile(const std::string& path, const std::string& user = "",
                                       const std::string& password = "")
    {
        return DeleteFile(SaveKit3Settings(path), user, password);
    }
    scripting::IEnumerator* DownloadTimestamp(const std::string& path, const std::string& user = "",
                                              const std::string& password = "")
    {
        return DownloadTimestamp(SaveKit3Settings(path), user, password);
    }

    // The path forms with settings: the path over a copy of `settings` (user and password as given,
    // else empty).
#define SAVEKIT3_WEB_PATH_SETTINGS_FORMS(Operation)                                                          \
    scripting::IEnumerator* Operation(const std::string& path, const SaveKit3Settings& settings)             \
    {                                                                                                        \
        return Operation(SaveKit3Settings(path, &settings));                                                 \
    }                                                                                                        \
    scripting::IEnumerator* Operation(const std::string& path, const std::string& user,                      \
                                      const SaveKit3Settings& settings)                                      \
    {                                                                                                        \
        return Operation(SaveKit3Settings(path, &settings), user);                                           \
    }                                                                                                        \
    scripting::IEnumerator* Operation(const std::string& path, const std::string& user,                      \
                                      const std::string& password, const SaveKit3Settings& settings)         \
    {                                                                                                        \
        return Operation(SaveKit3Settings(path, &settings), user, password);                                 \
    }
    SAVEKIT3_WEB_PATH_SETTINGS_FORMS(Sync)
    SAVEKIT3_WEB_PATH_SETTINGS_FORMS(UploadFile)
    SAVEKIT3_WEB_PATH_SETTINGS_FORMS(DownloadFile)
    SAVEKIT3_WEB_PATH_SETTINGS_FORMS(DeleteFile)
    SAVEKIT3_WEB_PATH_SETTINGS_FORMS(DownloadTimestamp)
#undef SAVEKIT3_WEB_PATH_SETTINGS_FORMS

    // The rename forms: over the default settings, or with the user (and password) before the settings.
    scripting::IEnumerator* RenameFile(const std::string& oldPath, const std::string& newPath,
                                       const std::string& user = "", const std::string& password = "")
    {
        return RenameFile(oldPath, newPath, SaveKit3Settings(), user, password);
    }
    scripting::IEnumerator* RenameFile(const std::string& oldPath, const std::string& newPath,
                                       const std::string& user, const SaveKit3Settings& settings)
    {
        return RenameFile(oldPath, newPath, settings, user);
    }
    scripting::IEnumerator* RenameFile(const std::string& oldPath, const std::string& newPath,
                                       const std::string& user, const std::string& password,
                                       const SaveKit3Settings& settings)
    {
        return RenameFile(oldPath, newPath, settings, user, password);
    }

    // Seconds between the Unix epoch and the time stamp (100 ns ticks since 0001-01-01 UTC), rounded
    // to the nearest second with halves to even.
    static std::int64_t ToUnixSeconds(std::int64_t ticks);
    // ToUnixSeconds of the target's time stamp (0 when it has none).
    static std::int64_t GetUnixTimestamp(const SaveKit3Settings& settings);

    // ---- the coroutines' steps (public for their bodies; not for callers) ----
    enum class Operation : std::int32_t
    {
        kDelete,
        kRename,
        kUpload,
        kDownloadToTarget,
        kDownloadToFile,
        kFilenames,
        kTimestamp,
    };
    void BeginOperation(bool refused);
    void FinishOperation(RazezAraruz::Networking::DurezWebRequest* request, Operation operation);
    bool SyncNeedsUpload();
    scripting::IEnumerator* SyncDownload();
    scripting::IEnumerator* SyncUpload();

private:
    // The form after the object's own fields and the access key, and the request posting it; null
    // (the refusal logged) for an address the kit does not post to.
    RazezAraruz::WebForm* BeginForm() const;
    RazezAraruz::Networking::DurezWebRequest* PostRequest(RazezAraruz::WebForm* form) const;
    scripting::IEnumerator* Run(RazezAraruz::WebForm* form, Operation operation);

    // What an operation's answer needs, kept here (coroutine frames hold only managed references
    // and plain values): the target, the cached file, and the synchronisation's arguments.
    SaveKit3Settings m_OperationSettings{false};
    SaveKit3File* m_OperationFile = nullptr;
    SaveKit3Settings m_SyncSettings{false};
    std::string m_SyncUser;
    std::string m_SyncPassword;
};
