/*
 * Computes the type hashes that identify handlers in stored entries, and keeps the in-memory index
 * of where each tag lies in a target. Hashing works on UTF-16 code units, so UTF-8 names are
 * converted first. The index has two levels, full path to cached file and tag to record; readers
 * look tags up in it and fill it, and a miss is an ordinary result that sends them back to walking
 * the bytes.
 */
#include "Game/Save/Binary/SaveKit2Format.h"

#include "Game/Save/Binary/SaveKit2Errors.h"

#include <algorithm>

std::u16string SaveKit2Utf16(std::string_view text)
{
    std::u16string out;
    // The byte count is an upper bound: one to three bytes give one unit, and four bytes give two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = lead < 0x80             ? 0
                            : (lead & 0xE0) == 0xC0 ? 1
                            : (lead & 0xF0) == 0xE0 ? 2
                            : (lead & 0xF8) == 0xF0 ? 3
                                                    : 9;
        // The mask strips the length bits from the lead byte. For C3 A9 `extra` is 1, the mask is
        // 0x1F and `code` starts as 3; the continuation adds 0x29, giving (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = extra == 0 ? lead : extra == 9 ? 0 : lead & (0x3Fu >> extra);
        std::size_t used = 1;
        bool ok = extra != 9;
        for (std::size_t k = 1; ok && k <= extra; ++k, ++used)
        {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                ok = false;
            else
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        if (!ok)
        {
            // One replacement per ill-formed sequence: the lead byte and the continuations it took.
            code = 0xFFFD;
        }
        i += used;
        if (code >= 0x10000)
        {
            // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
            // give 0xD83D and whose lower ten give 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(code));
    }
    return out;
}

// Stored headers are matched by this value, so any change to the constants, the shifts or their
// order makes existing saves unreadable. The arithmetic relies on unsigned 32-bit wraparound.
std::uint32_t SaveKit2TypeHash(std::u16string_view text)
{
    if (text.empty())
        return 0;
    std::uint32_t h = static_cast<std::uint32_t>(text.size());
    std::size_t i = 0;
    for (; i + 1 < text.size(); i += 2)
    {
        h += text[i];
        h ^= h << 16;
        h ^= static_cast<std::uint32_t>(text[i + 1]) << 11;
        h += h >> 11;
    }
    // Mixes in the last unit of an odd-length text. For "A", h goes from 1 to 66, then 135234,
    // then 135235 before the final mixing.
    if (i < text.size())
    {
        h += text[i];
        h ^= h << 11;
        h += h >> 17;
    }
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 4;
    h += h >> 17;
    h ^= h << 25;
    h += h >> 6;
    return h;
}

std::uint32_t SaveKit2TypeHash(std::string_view utf8Text)
{
    // The temporary UTF-16 string lives until the call returns, so the view over it stays valid.
    return SaveKit2TypeHash(std::u16string_view(SaveKit2Utf16(utf8Text)));
}

SaveKit2TagRecord SaveKit2CachedFile::Get(const std::string& tag) const
{
    auto found = m_Records.find(tag);
    return found == m_Records.end() ? SaveKit2TagRecord::Null() : found->second;
}

void SaveKit2CachedFile::Move(const std::string& oldTag, const std::string& newTag)
{
    auto found = m_Records.find(oldTag);
    if (found == m_Records.end())
        SaveKit2Raise(SaveKit2ErrorKind::kKeyNotFound, "The tag '" + oldTag + "' is not in the cached file.");
    // The record is copied before the erase, which would destroy it. A record already under newTag
    // is overwritten.
    SaveKit2TagRecord record = found->second;
    m_Records.erase(found);
    record.tag = newTag;
    m_Records[newTag] = record;
}

std::string SaveKit2CachedFile::ToString() const
{
    std::string text;
    for (const auto& [tag, record] : m_Records)
        text += "[" + tag + ": tag " + std::to_string(record.tagPosition) + ", data " +
                std::to_string(record.dataPosition) + ", next " + std::to_string(record.nextTagPosition) +
                "]\n";
    return text;
}

std::map<std::string, std::unique_ptr<SaveKit2CachedFile>>& SaveKit2FileCache::Files()
{
    static std::map<std::string, std::unique_ptr<SaveKit2CachedFile>> files;
    return files;
}

SaveKit2CachedFile& SaveKit2FileCache::Create(const std::string& fullPath)
{
    auto& slot = Files()[fullPath];
    // Replacing the slot destroys the earlier object, so pointers a reader took from Get for this
    // path no longer hold.
    slot = std::make_unique<SaveKit2CachedFile>();
    return *slot;
}

void SaveKit2FileCache::Remove(const std::string& fullPath)
{
    Files().erase(fullPath);
}

SaveKit2CachedFile* SaveKit2FileCache::Get(const std::string& fullPath)
{
    auto found = Files().find(fullPath);
    return found == Files().end() ? nullptr : found->second.get();
}

SaveKit2CachedFile& SaveKit2FileCache::GetOrCreate(const std::string& fullPath)
{
    SaveKit2CachedFile* file = Get(fullPath);
    return file ? *file : Create(fullPath);
}

void SaveKit2FileCache::DropRecords(const std::string& fullPath)
{
    // Emptying the object in place keeps pointers to it valid; a reader holding one finds no
    // record and walks the target instead.
    if (SaveKit2CachedFile* file = Get(fullPath))
        file->Clear();
}

void SaveKit2FileCache::Clear()
{
    Files().clear();
}

std::string SaveKit2FileCache::ToString()
{
    std::string text;
    for (const auto& [path, file] : Files())
        text += path + ":\n" + file->ToString();
    return text;
}
