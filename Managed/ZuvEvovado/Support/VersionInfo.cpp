#include "Managed/ZuvEvovado/Support/VersionInfo.h"

#include <cctype>
#include <ctime>
#include <functional>
#include <limits>

#include "ScriptingRuntime/Collections.h"
#include <utility>

namespace ZuvEvovado
{
namespace
{
constexpr const char* kStageNames[] = {"Development", "Preview", "Alpha", "Beta", "Release"};
constexpr std::int32_t kUnsetLast = std::numeric_limits<std::int32_t>::max();

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The decimal digits as a number; 0 when they do not fit in 32 bits (or are none).
std::int32_t ParseDigits(std::string_view digits)
{
    if (digits.empty())
        return 0;
    std::int64_t value = 0;
    for (char c : digits)
    {
        if (!IsDigit(c))
            return 0;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return 0;
    }
    return static_cast<std::int32_t>(value);
}

std::size_t DigitRun(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return end - at;
}

// The first "digits.digits.digits" in the text: its start and end.
bool FindCore(std::string_view text, std::size_t& start, std::size_t& end)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1])))
            continue;
        std::size_t at = i;
        bool whole = true;
        for (int part = 0; part < 3 && whole; ++part)
        {
            if (part > 0)
            {
                if (at >= text.size() || text[at] != '.')
                    whole = false;
                else
                    ++at;
            }
            const std::size_t run = whole ? DigitRun(text, at) : 0;
            if (run == 0)
                whole = false;
            at += run;
        }
        if (whole)
        {
            start = i;
            end = at;
            return true;
        }
    }
    return false;
}

// Letters then digits (with one optional '.' between) from at: the stage text.
std::string_view StageRun(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && IsLetter(text[end]))
        ++end;
    if (end == at)
        return {};
    if (end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1]))
        ++end;
    end += DigitRun(text, end);
    return text.substr(at, end - at);
}

// True when the text starts with one of the words (case-insensitive), followed by a non-letter.
bool StartsWithWord(std::string_view text, std::initializer_list<std::string_view> words)
{
    for (std::string_view word : words)
    {
        if (text.size() < word.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i)
            same = Lower(text[i]) == word[i];
        if (same && (text.size() == word.size() || !IsLetter(text[word.size()])))
            return true;
    }
    return false;
}

std::string CurrentDateText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return "";
    char buffer[64];
    const std::size_t written = std::strftime(buffer, sizeof(buffer), kVersionDatePattern, &local);
    return std::string(buffer, written);
}

std::int32_t Order(std::int32_t a, std::int32_t b)
{
    return a > b ? 1 : a < b ? -1 : 0;
}

std::int32_t UnsetLast(std::int32_t v)
{
    return v < 0 ? kUnsetLast : v;
}

std::string StageText(VersionStage stage)
{
    const char* name = VersionStageName(stage);
    return name != nullptr ? std::string(name) : std::to_string(static_cast<std::int32_t>(stage));
}
} // namespace

const char* VersionStageName(VersionStage stage)
{
    const auto value = static_cast<std::int32_t>(stage);
    return value >= 0 && value <= 4 ? kStageNames[value] : nullptr;
}

const VersionInfo VersionInfo::kCurrentPackageVersion(kCurrentVersionText, std::string(kCurrentVersionDate));

VersionInfo::VersionInfo(std::string_view versionText, std::optional<std::string> dateText)
    : metadata(std::string(versionText)), date(std::move(dateText))
{
    VersionInfo parsed;
    if (TryParseVersion(versionText, parsed))
    {
        major = parsed.major;
        minor = parsed.minor;
        patch = parsed.patch;
        build = parsed.build;
        stage = parsed.stage;
        metadata = parsed.metadata;
    }
}

VersionInfo::VersionInfo(std::int32_t majorValue, std::int32_t minorValue, std::int32_t patchValue,
                         std::int32_t buildValue, VersionStage stageValue,
                         std::optional<std::string> dateText, std::optional<std::string> metadataText)
    : major(majorValue), minor(minorValue), patch(patchValue), build(buildValue), stage(stageValue),
      metadata(std::move(metadataText)), date(std::move(dateText))
{
    if (!date || date->empty())
        date = CurrentDateText();
}

VersionInfo VersionInfo::CoreVersion() const
{
    return VersionInfo(major, minor, patch, -1, VersionStage::None, std::string(), std::string());
}

bool VersionInfo::Equals(const VersionInfo* other) const
{
    if (other == nullptr)
        return false;
    if (HasCoreNumbers() != other->HasCoreNumbers())
        return false;
    if (HasCoreNumbers())
        return major == other->major && minor == other->minor && patch == other->patch &&
               stage == other->stage && build == other->build;
    if (!metadata || metadata->empty() || !other->metadata || other->metadata->empty())
        return false;
    return *metadata == *other->metadata;
}

std::int32_t VersionInfo::GetHashCode() const
{
    if (!HasCoreNumbers())
    {
        if (metadata && !metadata->empty())
            return scripting::collections::HashBytes(metadata->data(), metadata->size());
        return static_cast<std::int32_t>(std::hash<const VersionInfo*>{}(this));
    }
    std::uint32_t h = 13;
    for (std::int32_t x : {major, minor, patch, build, static_cast<std::int32_t>(stage)})
        h = h * 7u + static_cast<std::uint32_t>(x);
    return static_cast<std::int32_t>(h);
}

std::int32_t VersionInfo::CompareTo(const VersionInfo* other) const
{
    if (other == nullptr)
        return 1;
    if (Equals(other))
        return 0;
    if (const std::int32_t o = Order(major, other->major))
        return o;
    if (const std::int32_t o = Order(minor, other->minor))
        return o;
    if (const std::int32_t o = Order(UnsetLast(patch), UnsetLast(other->patch)))
        return o;
    if (const std::int32_t o = Order(UnsetLast(static_cast<std::int32_t>(stage)),
                                     UnsetLast(static_cast<std::int32_t>(other->stage))))
        return o;
    return Order(UnsetLast(build), UnsetLast(other->build));
}

std::string VersionInfo::FormatVersion(std::string_view pattern) const
{
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        const char c = pattern[i];
        switch (c)
        {
            case 'M':
                text += std::to_string(major);
                break;
            case 'm':
                text += std::to_string(minor);
                break;
            case 'p':
                text += std::to_string(patch);
                break;
            case 'b':
                text += std::to_string(build);
                break;
            case 'T':
                text += StageText(stage);
                break;
            case 't':
                text += Lower(StageText(stage)[0]);
                break;
            case 'D':
                if (metadata)
                    text += *metadata;
                break;
            case 'd':
                if (date)
                    text += *date;
                break;
            case '\\':
                // The next character as it is; a backslash that ends the pattern prints nothing.
                if (i + 1 < pattern.size())
                    text += pattern[++i];
                break;
            default:
                text += c;
                break;
        }
    }
    return text;
}

bool VersionInfo::TryParseVersion(const char* text, VersionInfo& out)
{
    out = VersionInfo();
    if (text == nullptr)
        return false;
    return TryParseVersion(std::string_view(text), out);
}

bool VersionInfo::TryParseVersion(std::string_view text, VersionInfo& out)
{
    out = VersionInfo();
    std::size_t start = 0, end = 0;
    if (!FindCore(text, start, end))
        return false;
    const std::string_view core = text.substr(start, end - start);
    const std::size_t first = core.find('.');
    const std::size_t second = core.find('.', first + 1);
    out.major = ParseDigits(core.substr(0, first));
    out.minor = ParseDigits(core.substr(first + 1, second - first - 1));
    out.patch = ParseDigits(core.substr(second + 1));

    std::string_view stageText;
    if (end < text.size() && text[end] == '-')
        stageText = StageRun(text, end + 1);
    if (stageText.empty())
        stageText = StageRun(text, end);
    if (!stageText.empty())
    {
        out.stage = StageFromText(stageText);
        out.build = BuildFromText(stageText);
    }

    const std::size_t plus = text.find('+', end);
    if (plus != std::string_view::npos)
    {
        std::size_t stop = plus + 1;
        while (stop < text.size() && !std::isspace(static_cast<unsigned char>(text[stop])))
            ++stop;
        if (stop > plus + 1)
            out.metadata = std::string(text.substr(plus + 1, stop - plus - 1));
    }
    return true;
}

VersionStage VersionInfo::StageFromText(std::string_view text)
{
    if (StartsWithWord(text, {"alpha", "a"}))
        return VersionStage::Alpha;
    if (StartsWithWord(text, {"beta", "b"}))
        return VersionStage::Beta;
    if (StartsWithWord(text, {"preview", "pre", "p"}))
        return VersionStage::Preview;
    if (StartsWithWord(text, {"release", "rc", "f", "r"}))
        return VersionStage::Release;
    if (StartsWithWord(text, {"development", "dev", "d"}))
        return VersionStage::Development;
    return VersionStage::None;
}

std::int32_t VersionInfo::BuildFromText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsDigit(text[i]))
            return ParseDigits(text.substr(i, DigitRun(text, i)));
    return 0;
}

bool VersionsEqual(const VersionInfo* a, const VersionInfo* b)
{
    if (a == nullptr)
        return b == nullptr;
    return a->Equals(b);
}

bool VersionLess(const VersionInfo* a, const VersionInfo* b)
{
    if (a == nullptr)
        return b != nullptr;
    return a->CompareTo(b) < 0;
}

bool VersionGreater(const VersionInfo* a, const VersionInfo* b)
{
    if (a == nullptr)
        return false;
    return a->CompareTo(b) > 0;
}
} // namespace ZuvEvovado
