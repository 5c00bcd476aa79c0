/*
 * Turns the JSON text of an action map into a checked list of named buttons and axes, and supplies
 * the built-in list. Parsing runs in two stages: rapidjson checks the syntax, then each entry is
 * checked in order and the first fault ends the work. Faults are reported by line, which is worked
 * out from the raw text because the parsed document holds no positions. The result is built aside
 * and handed over only when every entry has passed.
 */
#include "InputKit/ActionMap.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <unordered_set>

namespace inputkit
{
namespace
{
// The 1-based line of a byte offset in the text.
std::size_t LineOf(const std::string& text, std::size_t offset)
{
    // Clamping keeps the end iterator inside the text. With three newlines before the offset the
    // result is 4.
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line of the n-th action entry (0-based): found by counting the entries' opening braces after
// the "actions" key, which is good enough for the maps this reads.
std::size_t LineOfEntry(const std::string& text, std::size_t entry)
{
    std::size_t at = text.find("\"actions\"");
    if (at == std::string::npos)
        return 1;
    std::size_t seen = 0;
    for (std::size_t i = at; i < text.size(); ++i)
    {
        if (text[i] != '{')
            continue;
        // The count is compared before it is raised, so entry 0 matches the first brace after the
        // key and entry 1 the second.
        if (seen++ == entry)
            return LineOf(text, i);
    }
    // Reached when there are fewer braces than entries, as in {"actions":[1]}; the last line of
    // the text is the answer then.
    return LineOf(text, text.size());
}
} // namespace

// Exact, case-sensitive match by linear scan. The pointer refers into the vector, so it is valid
// only until the actions are changed or the map is destroyed.
const Action* ActionMap::Find(const std::string& name) const
{
    for (const Action& action : actions)
        if (action.name == name)
            return &action;
    return nullptr;
}

bool ParseActionMap(const std::string& json, ActionMap& out, std::string& error)
{
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError())
    {
        error = "line " + std::to_string(LineOf(json, document.GetErrorOffset())) + ": " +
                rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    // The order matters: HasMember needs an object, and rapidjson's operator[] asserts when the
    // member is absent.
    if (!document.IsObject() || !document.HasMember("actions") || !document["actions"].IsArray())
    {
        error = "line 1: the map is not an object with an \"actions\" array";
        return false;
    }
    ActionMap map;
    std::unordered_set<std::string> names;
    const auto& entries = document["actions"].GetArray();
    for (rapidjson::SizeType i = 0; i < entries.Size(); ++i)
    {
        const auto& entry = entries[i];
        const std::string where = "line " + std::to_string(LineOfEntry(json, i)) + ": action " + std::to_string(i);
        if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() ||
            !entry.HasMember("kind") || !entry["kind"].IsString())
        {
            error = where + " needs a \"name\" and a \"kind\" text";
            return false;
        }
        Action action;
        // Copying by length keeps a name that contains an escaped NUL whole, so the duplicate
        // check compares full names.
        action.name.assign(entry["name"].GetString(), entry["name"].GetStringLength());
        const std::string kind(entry["kind"].GetString(), entry["kind"].GetStringLength());
        if (action.name.empty())
        {
            error = where + " has an empty name";
            return false;
        }
        if (kind == "button")
            action.kind = ActionKind::kButton;
        else if (kind == "axis")
            action.kind = ActionKind::kAxis;
        else
        {
            error = where + " has the unknown kind \"" + kind + "\"";
            return false;
        }
        if (!names.insert(action.name).second)
        {
            error = where + " repeats the name \"" + action.name + "\"";
            return false;
        }
        map.actions.push_back(std::move(action));
    }
    // The only write to the caller's map; each refusal above returns before it. The error text is
    // left as it was on success.
    out = std::move(map);
    return true;
}

const ActionMap& DefaultActionMap()
{
    // Built once, on the first call, and shared by later callers through the reference. The two
    // axes come first, and the tests rely on that order.
    static const ActionMap map = [] {
        ActionMap m;
        const std::pair<const char*, ActionKind> actions[] = {
            {"MoveHorizontal", ActionKind::kAxis},  {"MoveVertical", ActionKind::kAxis},
            {"Confirm", ActionKind::kButton},       {"Cancel", ActionKind::kButton},
            {"ToggleOptions", ActionKind::kButton}, {"Back", ActionKind::kButton},
            {"Previous", ActionKind::kButton},      {"Next", ActionKind::kButton},
            {"Restart", ActionKind::kButton},       {"Achievements", ActionKind::kButton},
            {"MoveDirection3", ActionKind::kButton}, {"MoveDirection1", ActionKind::kButton},
            {"MoveDirection0", ActionKind::kButton}, {"MoveDirection2", ActionKind::kButton},
            {"Undo", ActionKind::kButton},          {"Menu", ActionKind::kButton},
        };
        for (const auto& [name, kind] : actions)
            m.actions.push_back(Action{name, kind});
        return m;
    }();
    return map;
}
} // namespace inputkit
