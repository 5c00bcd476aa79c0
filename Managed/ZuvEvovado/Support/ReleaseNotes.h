#pragma once
// The package's release notes, one entry per released version, and the result the editing
// operations give the tools.
//
// Release-notes text: lines starting "## " are headers; the first version in a header
// (digits.digits.digits, optionally "-" and a run of letters, digits and dots) and the first date
// (dddd-dd-dd) make the entry's version record; the lines up to the next header, trimmed, are its
// notes. Lines before the first header are dropped, and a header without a version gives no entry
// (its lines are dropped with it). Matching scans each line once; it never recurses, so a line of
// any length is safe.
//
// OperationResult: a status and a message for the user; it converts to true exactly when the
// status is Success. The ready-made results are new records on each call.
//
// Values are copied; any thread may use them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Managed/ZuvEvovado/Support/VersionInfo.h"

namespace ZuvEvovado
{
inline constexpr const char* kReleaseNotesHeaderPrefix = "## ";
inline constexpr const char* kReleaseNotesEntrySeparator = "\n";
inline constexpr const char* kSuccessNotification = "Done";
inline constexpr const char* kNoChangeNotification = "Nothing to change";
inline constexpr const char* kNothingSelectedNotification = "Nothing selected";

class ReleaseNotesEntry
{
public:
    ReleaseNotesEntry(VersionInfo version, std::string notes)
        : m_VersionInfo(std::move(version)), m_Notes(std::move(notes))
    {
    }
    const VersionInfo& Version() const { return m_VersionInfo; }
    const std::string& Notes() const { return m_Notes; }
    // The version's text, a line end, the notes.
    std::string ToText() const { return m_VersionInfo.ToText() + kReleaseNotesEntrySeparator + m_Notes; }

private:
    VersionInfo m_VersionInfo;
    std::string m_Notes;
};

class ReleaseNotesLog
{
public:
    explicit ReleaseNotesLog(std::string_view text);
    std::span<const ReleaseNotesEntry> Entries() const { return m_Entries; }
    // The entry of a header and its body; none when the header holds no version.
    static std::optional<ReleaseNotesEntry> ParseEntry(std::string_view header, std::string_view body);

    // The first matches in a line (empty when there is none).
    static std::string_view FindVersion(std::string_view line);
    static std::string_view FindDate(std::string_view line);

private:
    std::vector<ReleaseNotesEntry> m_Entries;
};

enum class OperationStatus : std::int32_t
{
    Success = 0,
    NoChange = 2,
};

class OperationResult
{
public:
    OperationResult(OperationStatus status, std::string notification)
        : m_Status(status), m_Notification(std::move(notification))
    {
    }
    OperationStatus Status() const { return m_Status; }
    const std::string& Notification() const { return m_Notification; }
    explicit operator bool() const { return m_Status == OperationStatus::Success; }

    static OperationResult SuccessResult()
    {
        return OperationResult(OperationStatus::Success, kSuccessNotification);
    }
    static OperationResult NoChange()
    {
        return OperationResult(OperationStatus::NoChange, kNoChangeNotification);
    }
    static OperationResult NothingSelected()
    {
        return OperationResult(OperationStatus::NoChange, kNothingSelectedNotification);
    }

private:
    OperationStatus m_Status;
    std::string m_Notification;
};
} // namespace ZuvEvovado
