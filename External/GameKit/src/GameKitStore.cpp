// The fake service's store as a JSON document (see GameKit.h).
#include "GameKitStore.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace gk
{
namespace
{
// The named member of an object, null when it has none.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* name)
{
    // RapidJSON requires an object for FindMember, so other kinds of value are answered here as
    // having no member. This lets the readers refuse an array entry such as 5, and ParseStore a
    // root that is an array.
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(name);
    return it != object.MemberEnd() ? &it->value : nullptr;
}

// Converts one array entry; false makes ParseStore refuse the whole document. On false, out may be
// partly filled and must be dropped.
bool ReadAchievement(const rapidjson::Value& value, Achievement& out)
{
    const rapidjson::Value* id = Member(value, "identifier");
    const rapidjson::Value* percent = Member(value, "percentComplete");
    const rapidjson::Value* date = Member(value, "lastReportedDate");
    // The percentage may be written as 50 or 50.5, but the date must be a whole number that fits
    // 64 bits.
    if (id == nullptr || !id->IsString() || percent == nullptr || !percent->IsNumber() || date == nullptr ||
        !date->IsInt64())
        return false;
    // Assigned with its length, so an identifier containing a null character is not cut short.
    out.identifier.assign(id->GetString(), id->GetStringLength());
    out.percentComplete = percent->GetDouble();
    out.lastReportedDate = date->GetInt64();
    const rapidjson::Value* banner = Member(value, "showsCompletionBanner");
    // Optional: a missing flag or one that is not a boolean counts as false.
    out.showsCompletionBanner = banner != nullptr && banner->IsBool() && banner->GetBool();
    // Keeps the 0 to 100 range that ReportAchievements also maintains; 100.5 is refused, not
    // clamped.
    return out.percentComplete >= 0.0 && out.percentComplete <= 100.0;
}

bool ReadScore(const rapidjson::Value& value, Score& out)
{
    const rapidjson::Value* board = Member(value, "leaderboardIdentifier");
    const rapidjson::Value* player = Member(value, "playerID");
    const rapidjson::Value* number = Member(value, "value");
    const rapidjson::Value* date = Member(value, "date");
    // All four members are required, and a value such as 12.5 is refused because scores are whole
    // numbers.
    if (board == nullptr || !board->IsString() || player == nullptr || !player->IsString() ||
        number == nullptr || !number->IsInt64() || date == nullptr || !date->IsInt64())
        return false;
    out.leaderboardIdentifier.assign(board->GetString(), board->GetStringLength());
    out.playerID.assign(player->GetString(), player->GetStringLength());
    out.value = number->GetInt64();
    out.date = date->GetInt64();
    // Not part of the document, so it is rebuilt the same way ReportScores makes it. The rank is
    // left at 0 until LoadScores assigns one.
    out.formattedValue = std::to_string(out.value);
    return true;
}
} // namespace

// Takes all or nothing: out is emptied first and filled only after every entry has been read, so
// one bad entry leaves it empty.
bool ParseStore(const char* text, size_t length, StoreContents& out)
{
    out = StoreContents();
    if (text == nullptr || length > kMaxStoreBytes)
        return false;
    rapidjson::Document document;
    // Parsing ends with the root value, so text after it is ignored. Empty text is a parse error.
    document.Parse<rapidjson::kParseStopWhenDoneFlag>(text, length);
    if (document.HasParseError())
        return false;
    const rapidjson::Value* achievements = Member(document, "achievements");
    const rapidjson::Value* scores = Member(document, "scores");
    if (achievements == nullptr || !achievements->IsArray() || scores == nullptr || !scores->IsArray())
        return false;
    StoreContents read;
    for (const rapidjson::Value& value : achievements->GetArray())
    {
        Achievement achievement;
        if (!ReadAchievement(value, achievement))
            return false;
        // With a repeated identifier the last entry wins, while scores are appended in document
        // order.
        read.achievements[achievement.identifier] = achievement;
    }
    for (const rapidjson::Value& value : scores->GetArray())
    {
        Score score;
        if (!ReadScore(value, score))
            return false;
        read.scores[score.leaderboardIdentifier].push_back(score);
    }
    out = std::move(read);
    return true;
}

// Writes the members the readers above require, so the result can be read back by ParseStore. An
// empty store gives both arrays, empty, since ParseStore refuses a document that lacks either.
std::string FormatStore(const StoreContents& store)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("achievements");
    writer.StartArray();
    for (const auto& [id, achievement] : store.achievements)
    {
        writer.StartObject();
        writer.Key("identifier");
        writer.String(achievement.identifier.c_str(),
                      static_cast<rapidjson::SizeType>(achievement.identifier.size()));
        writer.Key("percentComplete");
        // RapidJSON does not write NaN or infinity by default; the 0 to 100 range kept for stored
        // progress rules both out.
        writer.Double(achievement.percentComplete);
        writer.Key("lastReportedDate");
        writer.Int64(achievement.lastReportedDate);
        writer.Key("showsCompletionBanner");
        writer.Bool(achievement.showsCompletionBanner);
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("scores");
    writer.StartArray();
    for (const auto& [board, scores] : store.scores)
        for (const Score& score : scores)
        {
            writer.StartObject();
            writer.Key("leaderboardIdentifier");
            // The identifier comes from the key the scores are stored under, not from each score's
            // own field.
            writer.String(board.c_str(), static_cast<rapidjson::SizeType>(board.size()));
            writer.Key("playerID");
            writer.String(score.playerID.c_str(), static_cast<rapidjson::SizeType>(score.playerID.size()));
            writer.Key("value");
            writer.Int64(score.value);
            writer.Key("date");
            writer.Int64(score.date);
            writer.EndObject();
        }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool ReadStoreFile(const std::string& path, StoreContents& out)
{
    out = StoreContents();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // One byte more than the limit, so a file that is too large is recognised instead of being cut
    // and parsed. A file of 1048576 bytes passes the size check; a larger one fills 1048577 bytes
    // and is refused by ParseStore.
    std::string text(kMaxStoreBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file ends the read early, which is expected; gcount tells how many bytes arrived.
    text.resize(static_cast<size_t>(file.gcount()));
    return ParseStore(text.data(), text.size(), out);
}

bool WriteStoreFile(const std::string& path, const StoreContents& store)
{
    // Kept beside the target so that the rename stays on one file system and replaces the old file
    // in one step. The name is fixed, so writes to one path must not overlap.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::string text = FormatStore(store);
    // The data is flushed from the stream and then synced to disk before the rename, so that after
    // a crash the final name does not refer to contents that were not written.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // Closed whether or not the write succeeded, so the handle is released; an error on closing
    // also counts as a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        // The previous store file has not been touched at this point and remains the valid one.
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}
} // namespace gk
