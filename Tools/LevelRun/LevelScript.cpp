/*
 * Turns the text of a play script into a list of actions and gives back the names of directions
 * and outcomes. ParseLevelScript cuts the text into trimmed lines and splits each into words for
 * ParseAction, which picks the kind and hands plays on to ParsePlay. Those two return a fault as
 * text, empty on success; the caller puts the line number before it and stops there. After a
 * failure the list may hold the actions before the fault, so the result has to be tested first.
 * Nothing is kept between calls.
 */
#include "Tools/LevelRun/LevelScript.h"

#include <cstring>

namespace levelrun
{
namespace
{
// The index is the direction's number in LevelAction, so the order is fixed: "East" gives 2. Words
// are matched with their case.
const char* const kDirectionNames[] = {"West", "North", "East", "South"};

struct ExpectationText
{
    const char* name;
    Expectation expect;
};
// kNone has no entry, so a script cannot ask for it and ExpectationName falls back to "none".
const ExpectationText kExpectations[] = {
    {"solved", Expectation::kSolved},
    {"failed", Expectation::kFailed},
    {"continue", Expectation::kContinue},
};

// A run of spaces and tabs counts as one separator, so no word is empty: "play  0\tEast" gives
// three words.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Taking off '\r' lets files with CRLF line ends parse; a line of blanks becomes empty and is
// skipped by the caller.
std::string Trimmed(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const std::size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

// A decimal number without sign that fits 31 bits.
bool ParseNumber(const std::string& word, std::int32_t& value)
{
    // Ten digits are as many as 2147483647 has, and keep the 64-bit sum below from overflowing.
    // Leading zeros count, so an eleven-digit "00000000001" is refused.
    if (word.empty() || word.size() > 10)
        return false;
    std::int64_t result = 0;
    for (char c : word)
    {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    // Catches ten-digit numbers past the range, such as 2147483648; value is not changed on
    // failure.
    if (result > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

bool ParseDirection(const std::string& word, std::int32_t& direction)
{
    for (std::int32_t i = 0; i < 4; ++i)
        if (word == kDirectionNames[i])
        {
            direction = i;
            return true;
        }
    return false;
}

// "play ID DIRECTION [expect WHAT | for N]"; "" when it parses, else what is wrong.
std::string ParsePlay(const std::vector<std::string>& words, LevelAction& action)
{
    // Four words, as in "play 0 East for", are refused here, so words[4] exists wherever it is
    // read below.
    if (words.size() != 3 && words.size() != 5)
        return "a play is \"play ID DIRECTION [expect solved|failed|continue]\" or \"play ID DIRECTION for "
               "N\"";
    if (!ParseNumber(words[1], action.cardId))
        return "the card id '" + words[1] + "' is not a number";
    if (!ParseDirection(words[2], action.direction))
        return "the direction '" + words[2] + "' is not West, North, East or South";
    if (words.size() == 3)
        return "";
    if (words[3] == "expect")
    {
        for (const ExpectationText& entry : kExpectations)
            if (words[4] == entry.name)
            {
                action.expect = entry.expect;
                return "";
            }
        return "the outcome '" + words[4] + "' is not solved, failed or continue";
    }
    if (words[3] == "for")
    {
        // Zero is refused because in framesBeforeLeaving it stands for a play that waits for its
        // end.
        if (!ParseNumber(words[4], action.framesBeforeLeaving) || action.framesBeforeLeaving < 1)
            return "the frame count '" + words[4] + "' is not a number of at least 1";
        return "";
    }
    return "'" + words[3] + "' is neither \"expect\" nor \"for\"";
}

// One line's action; "" when it parses, else what is wrong.
std::string ParseAction(const std::vector<std::string>& words, LevelAction& action)
{
    // Needs at least one word; ParseLevelScript ensures this by skipping empty lines.
    const std::string& verb = words[0];
    if (verb == "play")
    {
        action.kind = ActionKind::kPlay;
        return ParsePlay(words, action);
    }
    const struct
    {
        const char* name;
        ActionKind kind;
    } bare[] = {{"stop", ActionKind::kStop}, {"undo", ActionKind::kUndo}, {"restart", ActionKind::kRestart}};
    for (const auto& entry : bare)
        if (verb == entry.name)
        {
            action.kind = entry.kind;
            return words.size() == 1 ? "" : "\"" + verb + "\" takes nothing after it";
        }
    return "unknown action '" + verb + "' (play, stop, undo or restart)";
}
} // namespace

bool ParseLevelScript(const std::string& text, std::vector<LevelAction>& actions, std::string& error)
{
    actions.clear();
    if (text.size() > kMaxScriptBytes)
    {
        error = "the script is longer than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    // The action's text is later printed as a C string, which a NUL would cut short.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr)
    {
        error = "the script holds a NUL byte";
        return false;
    }
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        // The last line may lack its newline: in "undo\nstop" the second line ends at 9, the size,
        // and start becomes 10, which ends the loop.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Counted before blank and comment lines are skipped, so the number matches the file as an
        // editor shows it.
        ++lineNumber;
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        LevelAction action;
        action.line = lineNumber;
        action.text = line;
        const std::string problem = ParseAction(SplitWords(line), action);
        if (!problem.empty())
        {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        // Tested before the action is added: 10000 actions are accepted, and the next one is the
        // fault.
        if (actions.size() == kMaxScriptActions)
        {
            error = "line " + std::to_string(lineNumber) + ": more than " +
                    std::to_string(kMaxScriptActions) + " actions";
            return false;
        }
        actions.push_back(action);
    }
    return true;
}

const char* DirectionName(std::int32_t direction)
{
    // A number outside 0 to 3 gives "?" instead of reading past the table.
    return direction >= 0 && direction < 4 ? kDirectionNames[direction] : "?";
}

const char* ExpectationName(Expectation expect)
{
    for (const ExpectationText& entry : kExpectations)
        if (entry.expect == expect)
            return entry.name;
    return "none";
}
} // namespace levelrun
