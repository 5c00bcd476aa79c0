/*
 * Turns a release-notes text into entries in one forward pass over its lines. The constructor
 * collects the lines under a header and, when the next header or the end of the text arrives,
 * hands header and body to ParseEntry, which asks FindVersion and FindDate for the record's parts
 * and trims the body. An entry therefore exists only once its section is complete, and entries
 * keep the order of the text. Both finders return views into the line they are given, so that line
 * must outlive the result.
 */
#include "Managed/ZuvEvovado/Support/ReleaseNotes.h"

#include <algorithm>
#include <cstddef>

namespace ZuvEvovado
{
namespace
{
// The body given for the text before the first header (never read: that header is empty).
constexpr const char* kNoBodyText = "";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsTagCharacter(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}
// The end of a run of digits from at (at when there is none).
std::size_t Digits(std::string_view s, std::size_t at)
{
    while (at < s.size() && IsDigit(s[at]))
        ++at;
    return at;
}

std::string_view Trimmed(std::string_view s)
{
    const auto space = [](char c)
    { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t begin = 0, end = s.size();
    while (begin < end && space(s[begin]))
        ++begin;
    while (end > begin && space(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

bool IsHeader(std::string_view line)
{
    // substr stops at the line's end, so a line shorter than the prefix compares unequal instead
    // of raising; "### 1.2.3" is no header, since its third character is '#'.
    return line.substr(0, 3) == kReleaseNotesHeaderPrefix;
}
} // namespace

std::string_view ReleaseNotesLog::FindVersion(std::string_view line)
{
    // In "1.2 3.4.5" the try at 0 fails for want of a second dot, and the scan moves on until
    // "3.4.5" matches at 4.
    for (std::size_t start = 0; start < line.size(); ++start)
    {
        if (!IsDigit(line[start]))
            continue;
        std::size_t at = Digits(line, start);
        bool ok = true;
        for (int part = 0; part < 2 && ok; ++part)
        {
            if (at >= line.size() || line[at] != '.' || at + 1 >= line.size() || !IsDigit(line[at + 1]))
                ok = false;
            else
                at = Digits(line, at + 1);
        }
        if (!ok)
        {
            // A later start inside this digit run fails the same way; skip past it.
            start = Digits(line, start) - 1;
            continue;
        }
        // The dash counts only with a tag character behind it: "1.2.3-" gives "1.2.3", while
        // "1.2.3-rc.1" is taken whole.
        if (at + 1 < line.size() && line[at] == '-' && IsTagCharacter(line[at + 1]))
        {
            ++at;
            while (at < line.size() && IsTagCharacter(line[at]))
                ++at;
        }
        return line.substr(start, at - start);
    }
    return {};
}

std::string_view ReleaseNotesLog::FindDate(std::string_view line)
{
    const auto digits = [&](std::size_t at, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            if (at + i >= line.size() || !IsDigit(line[at + i]))
                return false;
        return true;
    };
    // Adding on the left keeps a line shorter than ten characters from wrapping the unsigned size.
    for (std::size_t start = 0; start + 10 <= line.size(); ++start)
        if (digits(start, 4) && line[start + 4] == '-' && digits(start + 5, 2) && line[start + 7] == '-' &&
            digits(start + 8, 2))
            return line.substr(start, 10);
    return {};
}

std::optional<ReleaseNotesEntry> ReleaseNotesLog::ParseEntry(std::string_view header, std::string_view body)
{
    const std::string_view version = FindVersion(header);
    if (version.empty())
        return std::nullopt;
    const std::string_view date = FindDate(header);
    return ReleaseNotesEntry(VersionInfo(version, std::string(date)), std::string(Trimmed(body)));
}

ReleaseNotesLog::ReleaseNotesLog(std::string_view text)
{
    std::string header;
    std::optional<std::string> body;
    std::size_t at = 0;
    // After the last line, at becomes text.size() + 1, which ends the loop. A text that closes
    // with a line end yields one more, empty line, whose added '\n' is trimmed away later.
    while (at <= text.size())
    {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (IsHeader(line))
        {
            if (auto entry =
                    ParseEntry(header, body ? std::string_view(*body) : std::string_view(kNoBodyText)))
                m_Entries.push_back(std::move(*entry));
            body.emplace();
            header = std::string(line);
        }
        else if (body)
        {
            *body += line;
            *body += '\n';
        }
        at = end + 1;
    }
    if (body)
    {
        if (auto entry = ParseEntry(header, *body))
            m_Entries.push_back(std::move(*entry));
    }
}
} // namespace ZuvEvovado
