#pragma once

// SaveKit2: the static interface of the tagged binary save format. Every operation names its
// target by an identifier (a file path, a folder path ending in '/', a preference key or a web
// address, with optional parameters after a '?', SaveKit2Settings.h) and optionally takes settings,
// which are copied and never changed. Whole-target operations (raw saves and loads, existence,
// deletion, renames, listings) ignore the tag; tagged ones switch to the entries of the format.
//
// Errors never leave this interface: an operation whose reader, writer or file step fails logs one
// error ("Binary save: <kind>: ...") and returns its failure value (false, none, an empty value or
// list); `SaveKit2LastError()` tells the kind. Misuse the kit only logs (a missing tag, a type
// without a handler) is not a failure. A save replaces its target only when it is stored, so a
// failed save leaves the old target whole. Images and audio are not built into this player: those
// operations fail with kMissingMethod. Main thread only.

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Settings.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Game/Save/Json/SaveKit3Settings.h"

#include <any>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace savekit2_detail
{
// Runs `body`; a raised error is logged and recorded, and `failure` returned.
template <typename Result, typename Body>
Result Guard(Result failure, Body&& body)
{
    SaveKit2ClearError();
    try
    {
        return body();
    }
    catch (const SaveKit2Exception& error)
    {
        SaveKit2ReportError(error.Kind(), error.Message());
    }
    catch (const std::bad_alloc&)
    {
        SaveKit2ReportError(SaveKit2ErrorKind::kIO, "Out of memory.");
    }
    return failure;
}
} // namespace savekit2_detail

class SaveKit2
{
public:
    // Runs the type registration (once); true when the kit is initialised.
    static bool Init();

    // ---- raw targets ----
    static bool SaveRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier);
    static bool SaveRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier,
                        const SaveKit2Settings& settings);
    static bool SaveRaw(const std::string& text, const std::string& identifier);
    static bool AppendRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier);
    static bool AppendRaw(const std::vector<std::uint8_t>& bytes, const std::string& identifier,
                          const SaveKit2Settings& settings);
    static bool AppendRaw(const std::string& text, const std::string& identifier);
    static std::optional<std::vector<std::uint8_t>> LoadRaw(const std::string& identifier);
    static std::optional<std::vector<std::uint8_t>> LoadRaw(const std::string& identifier,
                                                            const SaveKit2Settings& settings);
    // Images: not built into this player (kMissingMethod).
    static bool SaveImage(const std::string& identifier);
    static bool LoadImage(const std::string& identifier);
    // The clip of the identifier's local file, downloaded through the save services (blocking). On
    // the web player, and for an extension the platform's audio module cannot decode, an error is
    // logged and the load still tried. A failed download logs its error text and answers null (no
    // clip is made of what did not arrive); a player without the download raises kMissingMethod.
    static RazezAraruz::AudioClip* LoadAudio(const std::string& identifier);

    // ---- tagged values ----
    template <typename T>
    static bool Save(const T& value, const std::string& identifier)
    {
        return Save(value, identifier, SaveKit2Settings());
    }
    template <typename T>
    static bool Save(const T& value, const std::string& identifier, const SaveKit2Settings& settings)
    {
        return savekit2_detail::Guard(false,
                                      [&]
                                      {
                                          SaveKit2Writer writer(settings.CopyAndReparse(identifier));
                                          writer.Write(value, writer.Settings().Tag());
                                          return writer.Save(true);
                                      });
    }
    // The value under the identifier's tag into `value`; false when the target could not be read.
    template <typename T>
    static bool Load(const std::string& identifier, T& value)
    {
        return Load(identifier, value, SaveKit2Settings());
    }
    template <typename T>
    static bool Load(const std::string& identifier, T& value, const SaveKit2Settings& settings)
    {
        return savekit2_detail::Guard(false,
                                      [&]
                                      {
                                          SaveKit2Reader reader(settings.CopyAndReparse(identifier));
                                          value = reader.Read<T>(reader.Settings().Tag());
                                          return true;
                                      });
    }
    template <typename T>
    static bool LoadInto(const std::string& identifier, T& target,
                         const SaveKit2Settings& settings = SaveKit2Settings())
    {
        return savekit2_detail::Guard(false,
                                      [&]
                                      {
                                          SaveKit2Reader reader(settings.CopyAndReparse(identifier));
                                          reader.ReadInto(reader.Settings().Tag(), target);
                                          return true;
                                      });
    }
    static std::any LoadObject(const std::string& identifier);
    static std::any LoadObject(const std::string& identifier, const SaveKit2Settings& settings);
    static SaveKit2Data LoadAll(const std::string& identifier);
    static SaveKit2Data LoadAll(const std::string& identifier, const SaveKit2Settings& settings);
    static std::vector<std::string> GetTags(const std::string& identifier);
    static std::vector<std::string> GetTags(const std::string& identifier, const SaveKit2Settings& settings);
    // Records every entry of the target in SaveKit2FileCache, so later reads seek straight to a tag.
    static bool CacheFile(const std::string& identifier);

    // ---- targets ----
    static bool Exists(const std::string& identifier);
    static bool Exists(const std::string& identifier, const SaveKit2Settings& settings);
    static bool Delete(const std::string& identifier);
    static bool Delete(const std::string& identifier, const SaveKit2Settings& settings);
    static bool DeleteDefaultFolder();
    static bool Rename(const std::string& oldIdentifier, const std::string& newIdentifier);
    static bool Rename(const std::string& oldIdentifier, const std::string& newIdentifier,
                       const SaveKit2Settings& settings);
    static std::vector<std::string> GetFiles(const std::string& identifier);
    static std::vector<std::string> GetFiles(const std::string& identifier, const SaveKit2Settings& settings);
    static std::vector<std::string> GetFiles(const std::string& identifier, const std::string& pattern);
    static std::vector<std::string> GetFolders(const std::string& identifier);
    static std::vector<std::string> GetFolders(const std::string& identifier,
                                               const SaveKit2Settings& settings);

private:
    static bool StoreRaw(const std::vector<std::uint8_t>& bytes, SaveKit2Settings settings, bool append);
    static bool ExistsWith(const SaveKit2Settings& settings);
    static bool DeleteWith(const SaveKit2Settings& settings);
    static bool RenameWith(const SaveKit2Settings& from, const SaveKit2Settings& to);
    static std::vector<std::string> ListWith(const SaveKit2Settings& settings, bool folders,
                                             const std::string& pattern);
};
