// The player's input script (InputScript.h).

#include "Player/InputScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <sstream>

namespace playerscript
{
namespace
{
// Parses a text script of player input into actions, then plays them frame by frame against a
// ScriptHost. ParseInputScript trims and splits each line, takes off an optional @frame stamp and
// hands the rest to ParseAction, which passes device verbs on to ParseDevice; these two return ""
// for success and a message otherwise. InputScriptRun::Step, called with a rising frame number,
// ends a tap, continues a swipe, or starts the action at m_Next once its stamp and m_EarliestFrame
// allow. Axis values stay in m_Held and go into the queued input until changed. A failure fixes
// m_Status, after which Step does nothing.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line)
    {
        if (c == ' ' || c == '\t')
        {
            // A run of blanks ends only one word, so no empty word is ever stored; callers rely on
            // that when they read a word's first character.
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        }
        else
            word += c;
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Accepts decimal digits only, so a sign, a point or an empty word fails. Twelve digits at most
// keep the value below 10^12, which cannot overflow 64 bits before the comparison with max. out is
// written only on success.
bool ReadCount(const std::string& text, std::int64_t max, std::int64_t& out)
{
    if (text.empty() || text.size() > 12)
        return false;
    std::int64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return false;
    out = value;
    return true;
}

// The whole word has to be a finite number: "1.5x" stops at the x, "1e999" sets errno, and "nan"
// parses but fails the finite test. out is written only on success.
bool ReadNumber(const std::string& text, double& out)
{
    if (text.empty() || text.size() > 32)
        return false;
    // strtod sets errno on a range error but never clears it, so a value left by an earlier call
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// The match is exact and case-sensitive, and out is left alone when nothing matches.
bool ReadController(const std::string& text, inputkit::ControllerType& out)
{
    static const std::pair<const char*, inputkit::ControllerType> kTypes[] = {
        {"keyboard", inputkit::ControllerType::kKeyboard},
        {"mouse", inputkit::ControllerType::kMouse},
        {"gamepad", inputkit::ControllerType::kGamepad},
        {"custom", inputkit::ControllerType::kCustom},
    };
    for (const auto& [name, type] : kTypes)
        if (text == name)
        {
            out = type;
            return true;
        }
    return false;
}

// MachineName gives the same words back for these values, so the two lists have to change
// together.
bool ReadMachine(const std::string& text, ScriptMachine& out)
{
    static const std::pair<const char*, ScriptMachine> kMachines[] = {
        {"menu", ScriptMachine::kMenu}, {"level", ScriptMachine::kLevel}, {"move", ScriptMachine::kMove}};
    for (const auto& [name, machine] : kMachines)
        if (text == name)
        {
            out = machine;
            return true;
        }
    return false;
}

// The largest count that fits the int32_t that the parsed counts, limits and state ids are cast
// to; a higher bound would let those casts change the value.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// The messages in ParseDevice spell out the finger and pad ranges as text, so a change here needs
// one there.
constexpr std::int64_t kMaxFinger = 31;
constexpr std::int64_t kMaxPad = 16;

bool OneOf(const std::string& word, std::initializer_list<const char*> choices)
{
    for (const char* choice : choices)
        if (word == choice)
            return true;
    return false;
}

// Reads words[first ...] as numbers into out.numbers; "" when good.
std::string ReadNumbers(const std::vector<std::string>& words, std::size_t first, std::size_t count,
                        ScriptAction& out)
{
    // The caller must have checked the word count first, since words[first + i] is read without a
    // test. The first bad word stops the loop and is the one named in the message.
    for (std::size_t i = 0; i < count; ++i)
        if (!ReadNumber(words[first + i], out.numbers[i]))
            return "\"" + words[first + i] + "\" is not a number";
    return "";
}

// The device lines (InputScript.h); "" when good.
std::string ParseDevice(const std::vector<std::string>& words, const std::string& line, ScriptAction& out)
{
    const std::string& verb = words[0];
    if (verb == "touch")
    {
        std::int64_t finger = 0;
        if (words.size() != 5)
            return "\"touch\" takes a phase, a finger and X Y";
        if (!OneOf(words[1], {"began", "moved", "stationary", "ended", "cancelled"}))
            return "unknown touch phase \"" + words[1] + "\" (began, moved, stationary, ended or cancelled)";
        if (!ReadCount(words[2], kMaxFinger, finger))
            return "the finger \"" + words[2] + "\" is not a number from 0 to 31";
        // "touch began 0 100 200" gives verb "began", index 0 and numbers 100 and 200.
        out.kind = ScriptActionKind::kTouch;
        out.verb = words[1];
        out.index = static_cast<std::int32_t>(finger);
        return ReadNumbers(words, 3, 2, out);
    }
    if (verb == "accel" || verb == "gyro")
    {
        if (words.size() != 4)
            return "\"" + verb + "\" takes X Y Z";
        // Both sensors share one layout, X Y Z in numbers[0] to numbers[2]; only the kind tells
        // them apart.
        out.kind = verb == "accel" ? ScriptActionKind::kAccel : ScriptActionKind::kGyro;
        return ReadNumbers(words, 1, 3, out);
    }
    if (verb == "pad")
    {
        std::int64_t pad = 0;
        if (words.size() < 3)
            return "\"pad\" takes a pad number and connect, disconnect, button, axis or pause";
        // ReadCount bounds the number from above only, so pad 0 needs the separate test.
        if (!ReadCount(words[1], kMaxPad, pad) || pad < 1)
            return "the pad \"" + words[1] + "\" is not a number from 1 to 16";
        out.kind = ScriptActionKind::kPad;
        out.index = static_cast<std::int32_t>(pad);
        out.verb = words[2];
        if (out.verb == "connect")
        {
            // The options are checked before their number, so an unknown word is named in the
            // message even when there are also too many words.
            for (std::size_t i = 3; i < words.size(); ++i)
                if (!OneOf(words[i], {"extended", "basic", "motion"}))
                    return "\"pad connect\" takes extended or basic and motion, not \"" + words[i] + "\"";
            // "pad 1 connect" gives the extended profile without motion; "pad 1 connect basic
            // motion" gives name "basic" and count 1.
            out.name = words.size() > 3 ? words[3] : "extended";
            out.count = (words.size() > 3 && words.back() == "motion") ? 1 : 0;
            return words.size() <= 5 ? "" : "\"pad connect\" takes at most a profile and motion";
        }
        if (out.verb == "disconnect" || out.verb == "pause")
            return words.size() == 3 ? "" : "\"pad " + out.verb + "\" takes nothing more";
        if (out.verb == "button" || out.verb == "axis")
        {
            if (words.size() != 5)
                return "\"pad " + out.verb + "\" takes a name and a value";
            // Buttons and axes have separate name lists, so "pad 1 axis a 1" is refused although
            // "a" is a button. "pad 1 axis lx 0.5" stores name "lx" and numbers[0] 0.5.
            const bool axis = out.verb == "axis";
            const bool known = axis ? OneOf(words[3], {"lx", "ly", "rx", "ry"})
                                    : OneOf(words[3], {"a", "b", "x", "y", "lb", "rb", "lt", "rt", "up", "down",
                                                       "left", "right"});
            if (!known)
                return "unknown pad " + out.verb + " \"" + words[3] + "\"";
            out.name = words[3];
            return ReadNumbers(words, 4, 1, out);
        }
        return "\"pad\" takes connect, disconnect, button, axis or pause, not \"" + out.verb + "\"";
    }
    if (verb == "xr")
    {
        std::int64_t device = 0;
        if (words.size() < 3)
            return "\"xr\" takes a device number and connect, disconnect, trigger, button or position";
        // As with pads, the lower bound of 1 is tested apart from ReadCount.
        if (!ReadCount(words[1], 8, device) || device < 1)
            return "the XR device \"" + words[1] + "\" is not a number from 1 to 8";
        out.kind = ScriptActionKind::kXR;
        out.index = static_cast<std::int32_t>(device);
        out.verb = words[2];
        if (out.verb == "disconnect")
            return words.size() == 3 ? "" : "\"xr disconnect\" takes nothing more";
        if (out.verb == "connect")
        {
            std::int64_t role = 0;
            if (words.size() != 4 || !ReadCount(words[3], 7, role))
                return "\"xr connect\" takes a role from 0 to 7";
            // The role travels in the number array that the other device values use; whole numbers
            // from 0 to 7 are exact as doubles.
            out.numbers[0] = static_cast<double>(role);
            return "";
        }
        if (out.verb == "trigger" || out.verb == "button")
        {
            if (words.size() != 4)
                return "\"xr " + out.verb + "\" takes a value";
            return ReadNumbers(words, 3, 1, out);
        }
        if (out.verb == "position")
        {
            if (words.size() != 6)
                return "\"xr position\" takes three numbers";
            return ReadNumbers(words, 3, 3, out);
        }
        return "\"xr\" takes connect, disconnect, trigger, button or position, not \"" + out.verb + "\"";
    }
    if (verb == "hmd")
    {
        // The kind is set before the verb is checked. That does no harm, because ParseInputScript
        // drops the action when a message comes back.
        out.kind = ScriptActionKind::kHMD;
        out.verb = words.size() >= 2 ? words[1] : "";
        if (out.verb == "pose")
        {
            if (words.size() != 9)
                return "\"hmd pose\" takes X Y Z QX QY QZ QW";
            if (std::string wrong = ReadNumbers(words, 2, 7, out); !wrong.empty())
                return wrong;
            // The squared length of the quaternion in numbers[3] to numbers[6]. The limit 1e-12
            // corresponds to a length of 1e-6, so 0 0 0 0 is refused, while 0 0 0 2 passes and is
            // stored as written, not normalised.
            const double length = out.numbers[3] * out.numbers[3] + out.numbers[4] * out.numbers[4] +
                                  out.numbers[5] * out.numbers[5] + out.numbers[6] * out.numbers[6];
            return length > 1e-12 ? "" : "the head's rotation is zero";
        }
        if (out.verb == "present")
        {
            if (words.size() != 3 || (words[2] != "0" && words[2] != "1"))
                return "\"hmd present\" takes 0 or 1";
            // Only the words "0" and "1" get this far, so the number is exactly 0 or 1.
            out.numbers[0] = words[2] == "1" ? 1.0 : 0.0;
            return "";
        }
        if (out.verb == "occlusion")
        {
            if (words.size() != 3 || (words[2] != "0" && words[2] != "1"))
                return "\"hmd occlusion\" takes 0 or 1";
            out.numbers[0] = words[2] == "1" ? 1.0 : 0.0;
            return "";
        }
        return "\"hmd\" takes pose, present or occlusion";
    }
    if (verb == "keyboard")
    {
        if (words.size() < 2)
            return "\"keyboard\" takes text, done, cancel or frame";
        out.kind = ScriptActionKind::kKeyboard;
        out.verb = words[1];
        if (out.verb == "text")
        {
            // The rest of the line as written, after "text" and one separator.
            const std::size_t at = line.find("text");
            // In "keyboard text a  b" the word "text" starts at 9, so the typed text starts at 14
            // and keeps both inner spaces, which joining the split words would lose. The bounds
            // test covers a line that ends right after "text", where at + 5 is past the end and
            // substr would throw.
            out.name = at + 5 <= line.size() ? line.substr(at + 5) : "";
            return words.size() >= 3 ? "" : "\"keyboard text\" takes the text to type";
        }
        if (out.verb == "done" || out.verb == "cancel")
            return words.size() == 2 ? "" : "\"keyboard " + out.verb + "\" takes nothing more";
        if (out.verb == "frame")
        {
            if (words.size() != 6)
                return "\"keyboard frame\" takes X Y W H";
            if (std::string wrong = ReadNumbers(words, 2, 4, out); !wrong.empty())
                return wrong;
            // A width or height of 0 is accepted; only a negative one is an error.
            return out.numbers[2] >= 0 && out.numbers[3] >= 0 ? "" : "the keyboard's size is negative";
        }
        return "\"keyboard\" takes text, done, cancel or frame, not \"" + out.verb + "\"";
    }
    // "app"
    if (words.size() != 2 || !OneOf(words[1], {"resign", "active", "background", "foreground", "memory", "terminate",
                                               "unfocused", "focused"}))
        return "\"app\" takes resign, active, background, foreground, memory, terminate, unfocused or focused";
    // This is the fall-through case: ParseAction sends eight verbs here and seven have returned
    // above. A verb added to that list without a branch of its own would be parsed as "app".
    out.kind = ScriptActionKind::kApp;
    out.verb = words[1];
    return "";
}

// A snapshot's name becomes a file name: plain letters, digits, '-' and '_' only.
bool IsSnapshotName(const std::string& name)
{
    // The ranges are spelled out in ASCII, so the result does not depend on the locale. A dot,
    // slash or space fails, which keeps the name a single path component.
    if (name.empty() || name.size() > kMaxSnapshotName)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// One line's action after its stamp; "" when good, else what is wrong.
std::string ParseAction(std::vector<std::string> words, bool (*knownAction)(const std::string&), ScriptAction& out)
{
    const std::string verb = words[0];
    // The line passed here is out.text itself, by reference, so ParseDevice must not change
    // out.text before it has read the keyboard text from it.
    if (OneOf(verb, {"touch", "accel", "gyro", "pad", "keyboard", "app", "xr", "hmd"}))
        return ParseDevice(words, out.text, out);
    // Checks the total word count, verb included, and returns the message to report or "".
    auto need = [&](std::size_t count, const char* shape) -> std::string {
        return words.size() == count ? std::string() : std::string("\"") + verb + "\" takes " + shape;
    };
    if (verb == "press" || verb == "axis")
    {
        const bool axis = verb == "axis";
        if (std::string wrong = need(axis ? 3 : 2, axis ? "an action and a value" : "an action"); !wrong.empty())
            return wrong;
        // With a null knownAction any action name is accepted.
        if (knownAction != nullptr && !knownAction(words[1]))
            return "unknown action \"" + words[1] + "\"";
        out.kind = axis ? ScriptActionKind::kAxis : ScriptActionKind::kPress;
        out.name = words[1];
        if (axis)
        {
            double value = 0;
            if (!ReadNumber(words[2], value) || value < -1.0 || value > 1.0)
                return "the axis value \"" + words[2] + "\" is not a number from -1 to 1";
            // The range is tested on the double before it is narrowed to float.
            out.value = static_cast<float>(value);
        }
        return "";
    }
    if (verb == "controller")
    {
        if (std::string wrong = need(2, "a type"); !wrong.empty())
            return wrong;
        if (!ReadController(words[1], out.controller))
            return "unknown controller type \"" + words[1] + "\" (keyboard, mouse, gamepad or custom)";
        out.kind = ScriptActionKind::kController;
        return "";
    }
    if (verb == "swipe")
    {
        if (std::string wrong = need(6, "X0 Y0 X1 Y1 FRAMES"); !wrong.empty())
            return wrong;
        double v[4];
        for (int i = 0; i < 4; ++i)
            if (!ReadNumber(words[1 + i], v[i]))
                return "\"" + words[1 + i] + "\" is not a number";
        std::int64_t frames = 0;
        // At least one frame is required because Step divides by this count to place the pointer.
        if (!ReadCount(words[5], 100000, frames) || frames < 1)
            return "the swipe's frames \"" + words[5] + "\" are not a count from 1 to 100000";
        out.kind = ScriptActionKind::kSwipe;
        out.x0 = static_cast<float>(v[0]);
        out.y0 = static_cast<float>(v[1]);
        out.x1 = static_cast<float>(v[2]);
        out.y1 = static_cast<float>(v[3]);
        out.count = static_cast<std::int32_t>(frames);
        return "";
    }
    if (verb == "tap")
    {
        if (std::string wrong = need(2, "a scene path"); !wrong.empty())
            return wrong;
        // The path is one word, as the line was split at blanks: "tap Menu/Play Now" has three
        // words and is refused above. The same holds for "locate" and "wait scene".
        out.kind = ScriptActionKind::kTap;
        out.name = words[1];
        return "";
    }
    if (verb == "locate")
    {
        if (std::string wrong = need(2, "a scene path"); !wrong.empty())
            return wrong;
        out.kind = ScriptActionKind::kLocate;
        out.name = words[1];
        return "";
    }
    if (verb == "submit")
    {
        if (std::string wrong = need(1, "nothing more"); !wrong.empty())
            return wrong;
        out.kind = ScriptActionKind::kSubmit;
        return "";
    }
    if (verb == "snapshot" || verb == "eyes")
    {
        // "eyes NAME mono": the eyes, and the camera drawn mono with each eye's matrices beside them.
        const bool mono = verb == "eyes" && words.size() == 3 && words[2] == "mono";
        // "eyes NAME mirror MODE": the eyes, and the device's mirror captured in MODE beside them.
        const bool mirror = verb == "eyes" && words.size() == 4 && words[2] == "mirror";
        // "eyes NAME device": the eyes, and the device's own textures they were copied into beside them.
        const bool device = verb == "eyes" && words.size() == 3 && words[2] == "device";
        // The expected count follows the form that was recognised, so "eyes a mirror" without a
        // mode matches none of the three and is refused as having too many words. "snapshot"
        // accepts just a name.
        if (std::string wrong = need(mirror ? 4 : mono || device ? 3 : 2, "a name"); !wrong.empty())
            return wrong;
        // The mode is a single digit, and the test of its range is what lets the index below be
        // taken as the character minus '0'.
        if (mirror && (words[3].size() != 1 || words[3][0] < '1' || words[3][0] > '5'))
            return "the mirror mode \"" + words[3] + "\" is not 1 to 5";
        if (!IsSnapshotName(words[1]))
            return "the " + std::string(verb == "eyes" ? "eyes" : "snapshot") + " name \"" + words[1] +
                   "\" is not 1 to " + std::to_string(kMaxSnapshotName) + " letters, digits, '-' and '_'";
        out.kind = verb == "eyes" ? ScriptActionKind::kEyes : ScriptActionKind::kSnapshot;
        out.name = words[1];
        // count carries the form of the command, and Start chooses the extra capture from it: 0
        // none, 1 mono, 2 mirror, 3 device. The two places must agree.
        out.count = mono ? 1 : mirror ? 2 : device ? 3 : 0;
        out.index = mirror ? words[3][0] - '0' : 0;
        return "";
    }
    if (verb != "wait")
        return "unknown action \"" + verb + "\"";
    // A wait: its own words, then "within L" at the end.
    if (words.size() >= 4 && words[words.size() - 2] == "within")
    {
        // The shortest form is "wait WHAT within L", hence the four words. "wait scene within" has
        // three, so there "within" is the scene's name.
        std::int64_t limit = 0;
        if (!ReadCount(words.back(), kMaxCount, limit) || limit < 1)
            return "the limit \"" + words.back() + "\" is not a count of frames from 1";
        out.limit = static_cast<std::int32_t>(limit);
        // Dropping the two words lets the tests below count only the wait's own words: "wait
        // frames 10 within 20" goes on as "wait frames 10". Without "within" the limit keeps the
        // value ScriptAction starts with.
        words.resize(words.size() - 2);
    }
    if (words.size() < 2)
        return "\"wait\" takes frames, seconds, state or scene";
    const std::string& what = words[1];
    if (what == "frames")
    {
        std::int64_t frames = 0;
        // A count of 0 is allowed and is met in the frame where the wait begins.
        if (words.size() != 3 || !ReadCount(words[2], kMaxCount, frames))
            return "\"wait frames\" takes a count of frames";
        out.kind = ScriptActionKind::kWaitFrames;
        out.count = static_cast<std::int32_t>(frames);
        return "";
    }
    if (what == "seconds")
    {
        if (words.size() != 3 || !ReadNumber(words[2], out.seconds) || out.seconds < 0 || out.seconds > 1e6)
            return "\"wait seconds\" takes a number of seconds from 0";
        out.kind = ScriptActionKind::kWaitSeconds;
        return "";
    }
    if (what == "state")
    {
        std::int64_t id = 0;
        if (words.size() != 4)
            return "\"wait state\" takes a machine and a state id";
        if (!ReadMachine(words[2], out.machine))
            return "unknown machine \"" + words[2] + "\" (menu, level or move)";
        if (!ReadCount(words[3], kMaxCount, id))
            return "the state id \"" + words[3] + "\" is not a count";
        out.kind = ScriptActionKind::kWaitState;
        out.count = static_cast<std::int32_t>(id);
        return "";
    }
    if (what == "scene")
    {
        if (words.size() != 3)
            return "\"wait scene\" takes a scene name";
        out.kind = ScriptActionKind::kWaitScene;
        out.name = words[2];
        return "";
    }
    return "\"wait\" takes frames, seconds, state or scene, not \"" + what + "\"";
}

std::string Trimmed(std::string line)
{
    // getline splits at the newline only, so a line that ends in CR LF still has its CR. It goes
    // first, since blanks in front of it would otherwise not be at the end when they are trimmed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const std::size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}
} // namespace

bool UsesDevice(const std::vector<ScriptAction>& actions, ScriptActionKind kind)
{
    for (const ScriptAction& action : actions)
        if (action.kind == kind)
            return true;
    return false;
}

const char* MachineName(ScriptMachine machine)
{
    switch (machine)
    {
        case ScriptMachine::kMenu:
            return "menu";
        case ScriptMachine::kLevel:
            return "level";
        case ScriptMachine::kMove:
            return "move";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new machine has no case.
    return "?";
}

// On success out holds the actions in script order and error is empty; on failure out is empty and
// error names the problem, with the line number when one line is to blame. The first bad line ends
// the parse.
bool ParseInputScript(const std::string& text, bool (*knownAction)(const std::string& name),
                      std::vector<ScriptAction>& out, std::string& error)
{
    // Nothing of a script with a bad line is kept.
    out.clear();
    std::vector<ScriptAction> actions;
    error.clear();
    if (text.size() > kMaxInputScriptBytes)
    {
        error = "the script is longer than " + std::to_string(kMaxInputScriptBytes) + " bytes";
        return false;
    }
    // A NUL inside a word would end the text that strtod sees, so a number followed by a NUL and
    // other characters would pass as a plain number.
    if (text.find('\0') != std::string::npos)
    {
        error = "the script holds a NUL byte";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Blank and comment lines count too, so the number matches what a text editor shows.
        ++number;
        const std::string trimmed = Trimmed(line);
        // Past this test the line starts with a character that is not a blank, so Words returns at
        // least one word and words[0][0] exists.
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // The limit counts actions, not lines. It is tested before the line is parsed, so the
        // first action over the limit is reported even if it is malformed.
        if (actions.size() >= kMaxInputScriptLines)
        {
            error = "line " + std::to_string(number) + ": more than " + std::to_string(kMaxInputScriptLines) +
                    " actions";
            return false;
        }
        ScriptAction action;
        action.line = number;
        // Set before parsing because ParseAction reads the keyboard text from it; Fail quotes it
        // later as well.
        action.text = trimmed;
        std::vector<std::string> words = Words(trimmed);
        if (words[0][0] == '@')
        {
            std::int64_t stamp = 0;
            // A lone "@" leaves an empty word, which ReadCount refuses. "@30 submit" gives stamp
            // 30 and goes on as "submit".
            if (!ReadCount(words[0].substr(1), kMaxCount, stamp))
            {
                error = "line " + std::to_string(number) + ": the stamp \"" + words[0] + "\" is not @ and a frame";
                return false;
            }
            action.stamp = stamp;
            words.erase(words.begin());
            if (words.empty())
            {
                error = "line " + std::to_string(number) + ": a stamp without an action";
                return false;
            }
        }
        if (const std::string wrong = ParseAction(std::move(words), knownAction, action); !wrong.empty())
        {
            error = "line " + std::to_string(number) + ": " + wrong;
            return false;
        }
        actions.push_back(std::move(action));
    }
    out = std::move(actions);
    return true;
}

void InputScriptRun::Fail(ScriptStatus status, const ScriptAction& action, const std::string& what)
{
    m_Status = status;
    m_Message = "line " + std::to_string(action.line) + " (" + action.text + "): " + what;
}

// Performs one action that is neither a wait nor a swipe and queues the frame's input. On false
// the status is already set, nothing has been queued, and Step leaves m_Next on the failed action.
bool InputScriptRun::Start(const ScriptAction& action, std::int64_t frame, ScriptHost& host)
{
    // A copy of the held input: what is added to it, such as a pressed button, lasts for this
    // frame, while changes to m_Held last until the next change.
    inputkit::FrameInput input = m_Held;
    switch (action.kind)
    {
        case ScriptActionKind::kPress:
            input.buttonsDown.push_back(action.name);
            break;
        case ScriptActionKind::kAxis:
        {
            bool replaced = false;
            // Each axis has one entry in m_Held, so a later value replaces the earlier one. "axis
            // Move 1" stays in force until a line such as "axis Move 0".
            for (auto& [name, value] : m_Held.axes)
                if (name == action.name)
                {
                    value = action.value;
                    replaced = true;
                }
            if (!replaced)
                m_Held.axes.emplace_back(action.name, action.value);
            // input was copied before m_Held changed; without this line the new value would reach
            // the host one frame late.
            input.axes = m_Held.axes;
            break;
        }
        case ScriptActionKind::kController:
            input.controllerChanged = true;
            input.controller = {action.controller, 0};
            break;
        case ScriptActionKind::kTap:
            if (!host.Tap(action.name))
            {
                Fail(ScriptStatus::kScriptError, action, "the path names nothing in the scene now");
                return false;
            }
            // The finger is down in this frame and lifted in the next.
            m_TapEndFrame = frame + 1;
            break;
        case ScriptActionKind::kSubmit:
            input.buttonsDown.push_back(kSubmitAction);
            break;
        case ScriptActionKind::kSnapshot:
            if (const std::string wrong = host.Snapshot(action.name); !wrong.empty())
            {
                Fail(ScriptStatus::kScriptError, action, wrong);
                return false;
            }
            break;
        case ScriptActionKind::kEyes:
            // The plain capture comes first and the extra one after it, under the same name with a
            // suffix. If the extra one fails, the script fails although the first capture has been
            // made.
            if (const std::string wrong = host.Eyes(action.name); !wrong.empty())
            {
                Fail(ScriptStatus::kScriptError, action, wrong);
                return false;
            }
            if (action.count == 1)
            {
                if (const std::string wrong = host.MonoEyes(action.name + "-mono"); !wrong.empty())
                {
                    Fail(ScriptStatus::kScriptError, action, wrong);
                    return false;
                }
            }
            if (action.count == 2)
            {
                if (const std::string wrong = host.MirrorCapture(action.name + "-mirror", action.index); !wrong.empty())
                {
                    Fail(ScriptStatus::kScriptError, action, wrong);
                    return false;
                }
            }
            if (action.count == 3)
            {
                if (const std::string wrong = host.DeviceEyes(action.name + "-device"); !wrong.empty())
                {
                    Fail(ScriptStatus::kScriptError, action, wrong);
                    return false;
                }
            }
            break;
        case ScriptActionKind::kLocate:
            if (const std::string wrong = host.Locate(action.name); !wrong.empty())
            {
                Fail(ScriptStatus::kScriptError, action, wrong);
                return false;
            }
            break;
        case ScriptActionKind::kTouch:
        case ScriptActionKind::kAccel:
        case ScriptActionKind::kGyro:
        case ScriptActionKind::kPad:
        case ScriptActionKind::kKeyboard:
        case ScriptActionKind::kApp:
        case ScriptActionKind::kXR:
        case ScriptActionKind::kHMD:
            // The host gets the whole action, as the meaning of verb, index, name, count and
            // numbers depends on its kind.
            if (const std::string wrong = host.Device(action, frame); !wrong.empty())
            {
                Fail(ScriptStatus::kScriptError, action, wrong);
                return false;
            }
            break;
        default:
            break;
    }
    host.Queue(input);
    // A press, a tap or a submit is over in the frame after it, when its button or pointer is let go.
    const bool releasedNextFrame = action.kind == ScriptActionKind::kPress || action.kind == ScriptActionKind::kTap ||
                                   action.kind == ScriptActionKind::kSubmit;
    // A press in frame 10 is let go in frame 11, so the next action starts in frame 12 at the
    // earliest; after an axis change in frame 10 it can start in frame 11. Without the gap two
    // presses of one button would merge into one.
    m_EarliestFrame = frame + (releasedNextFrame ? 2 : 1);
    return true;
}

bool InputScriptRun::WaitDone(const ScriptAction& action, std::int64_t frame, ScriptHost& host)
{
    const std::int64_t waited = frame - m_WaitStart;
    switch (action.kind)
    {
        case ScriptActionKind::kWaitFrames:
            // A wait of 3 frames that begins in frame 10 is done in frame 13, and the next action
            // can start in frame 14.
            return waited >= action.count;
        case ScriptActionKind::kWaitSeconds:
            // The small allowance keeps rounding in the product from costing one more frame when
            // the wait is a whole number of frames.
            return static_cast<double>(waited) * kFrameSeconds >= action.seconds - 1e-9;
        case ScriptActionKind::kWaitState:
            // For this wait count holds the state id, not a number of frames.
            return host.MachineState(action.machine) == action.count;
        case ScriptActionKind::kWaitScene:
            return host.ActiveScene() == action.name;
        default:
            return true;
    }
}

// Call it once for each frame with a rising number. While the run is going, each call queues
// exactly one input, unless the action it starts fails.
ScriptStatus InputScriptRun::Step(std::int64_t frame, ScriptHost& host)
{
    if (m_Status != ScriptStatus::kRunning)
        return m_Status;
    // This comes before the end-of-script test so that a tap on the last line is still lifted in
    // the frame that finishes the script. Comparing with >= lifts it even if a frame number was
    // skipped.
    if (m_TapEndFrame >= 0 && frame >= m_TapEndFrame)
    {
        m_TapEndFrame = -1;
        host.EndTap();
    }
    if (m_SwipeFrame >= 0)
    {
        // m_Next stays on the swipe until the pointer is lifted, so the swipe's values can be read
        // again in each frame.
        const ScriptAction& swipe = m_Actions[m_Next];
        inputkit::FrameInput input = m_Held;
        // "swipe 0 0 10 0 4" puts x at 0 in its first frame, then at 2.5, 5, 7.5 and 10 with the
        // pointer down, and lifts it at 10 in the frame after: count + 2 frames in all.
        const float t = static_cast<float>(m_SwipeFrame) / static_cast<float>(swipe.count);
        input.pointer = {swipe.x0 + (swipe.x1 - swipe.x0) * t, swipe.y0 + (swipe.y1 - swipe.y0) * t};
        input.pointerPressed = m_SwipeFrame <= swipe.count;
        // In the lifting frame t is above 1 and the formula would overshoot (12.5 in that
        // example), so the end point is used.
        if (m_SwipeFrame > swipe.count)
            input.pointer = {swipe.x1, swipe.y1};
        host.Queue(input);
        if (++m_SwipeFrame > swipe.count + 1)
        {
            m_SwipeFrame = -1;
            ++m_Next;
            m_EarliestFrame = frame + 1;
        }
        return m_Status;
    }
    if (m_Next >= m_Actions.size())
    {
        // The held axes are still queued in the finishing frame. Later calls return at the top and
        // queue nothing.
        host.Queue(m_Held);
        return m_Status = ScriptStatus::kFinished;
    }
    const ScriptAction& action = m_Actions[m_Next];
    // An action waits for the later of its stamp and the earliest frame left by the one before it,
    // so a stamp that has already passed does not skip the action. A wait that has begun is not
    // held back again.
    if (!m_InWait && frame < std::max(action.stamp, m_EarliestFrame))
    {
        host.Queue(m_Held);
        return m_Status;
    }
    switch (action.kind)
    {
        case ScriptActionKind::kWaitFrames:
        case ScriptActionKind::kWaitSeconds:
        case ScriptActionKind::kWaitState:
        case ScriptActionKind::kWaitScene:
            // The wait is timed from the frame in which it is first reached, not from the end of
            // the previous action.
            if (!m_InWait)
            {
                m_InWait = true;
                m_WaitStart = frame;
            }
            // The condition is tested before the limit, so a wait that is met in the very frame of
            // its limit still succeeds.
            if (WaitDone(action, frame, host))
            {
                m_InWait = false;
                ++m_Next;
                m_EarliestFrame = frame + 1;
            }
            else if (frame - m_WaitStart >= action.limit)
            {
                Fail(ScriptStatus::kWaitExpired, action,
                     "the wait passed its limit of " + std::to_string(action.limit) + " frames in scene '" +
                         host.ActiveScene() + "' with menu " + std::to_string(host.MachineState(ScriptMachine::kMenu)) +
                         ", level " + std::to_string(host.MachineState(ScriptMachine::kLevel)) + ", move " +
                         std::to_string(host.MachineState(ScriptMachine::kMove)));
            }
            // Held axes stay in force during a wait, also in the frame in which it ends or
            // expires.
            host.Queue(m_Held);
            return m_Status;
        case ScriptActionKind::kSwipe:
        {
            inputkit::FrameInput input = m_Held;
            input.pointerPressed = true;
            // The first frame puts the pointer down at the start point; the branch above moves it
            // from the next frame on.
            input.pointer = {action.x0, action.y0};
            host.Queue(input);
            m_SwipeFrame = 1;
            return m_Status;
        }
        default:
            // m_Next advances only on success, and before the next Step, so an action is started
            // once.
            if (Start(action, frame, host))
                ++m_Next;
            return m_Status;
    }
}
} // namespace playerscript
