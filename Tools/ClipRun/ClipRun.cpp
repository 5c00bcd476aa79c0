// clip-run: loads the animation clips of a player data folder and checks their compiled constants
// against the description they were built from. It starts the engine on the data folder headless, as
// level-run does (Runtime/Misc/PlayerStartUp.h, the virtual clock, the first scene loaded
// synchronously), finds each described clip in the resource table by its path, samples its constant
// at 101 evenly spaced times with the clip sampling and compares every value with its own evaluation
// of the described keys: a plain cubic Hermite between neighbouring keys (held before the first and
// after the last), worked out here in double precision; object-reference values by the object the
// sampled index reaches in the clip's object list. A clip whose motion curves are generated from its
// root curves also has its root motion checked against the same algebra over glm, and a humanoid clip
// that does not loop its human pose's muscles. With --humanoid a humanoid clip's pose is retargeted onto a
// stick avatar at 11 times and the muscles read back from the skeleton are compared with the clip's.
//
// Standard output gets one line per clip and a closing count; the engine's log goes to standard
// error. Threads: the main thread runs everything.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationSetBindingConstant.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/ClipHumanPose.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipRootMotion.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanIK.h"
#include "Runtime/Animation/Vovoraz/HumanRetarget.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/MuscleSpace.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerStartUp.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
// These three values are the tool's whole exit contract. kHelp spells them out as literal text, so
// a change here has to be made there as well.
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;
// Counts both ends, so 101 times make 100 equal steps: over keys from 0 to 2 seconds the samples
// lie 0.02 apart and the last one falls on the last key.
constexpr int kSampleTimes = 101;
// A relative bound with a floor: the checks multiply it by max(1, |expected|). An expected 0.2 may
// be off by 1e-5, an expected 300 by 3e-3, which leaves room for the engine's single-precision
// values at larger magnitudes.
constexpr double kTolerance = 1e-5;
// Unlike kTolerance this one is an absolute limit. CheckRootMotion applies it to the largest
// deviation among position, rotation and velocity components, whatever their size.
constexpr double kMotionTolerance = 1e-4;
constexpr int kMotionSteps = 10; // of 0.1 normalized time
// Both ends count here too: normalized times 0, 0.1 and so on up to 1.
constexpr int kHumanoidTimes = 11;
// Bounds both figures of the humanoid run, the hand's remaining distance to its goal and the
// muscle round trip.
constexpr double kHumanoidTolerance = 1e-4;

// Printed to standard output by --help, and to standard error after the message that explains a
// bad command line.
const char kUsage[] =
    "usage: clip-run --data DATA_FOLDER --check DESCRIPTION\n"
    "       clip-run --data DATA_FOLDER --humanoid CLIP_NAME\n"
    "       clip-run --data DATA_FOLDER --mix CLIP:W,CLIP:W... --times T,...\n"
    "       clip-run --data DATA_FOLDER --controller NAME --frames N [--trigger PARAM@F,...]\n"
    "       clip-run --help\n";
// The sample counts and tolerances appear here as plain text, not taken from the constants above,
// so the two have to be changed together.
const char kHelp[] =
    "Loads the animation clips of a player data folder and checks each one against the description\n"
    "the data builder made it from. Every clip of the description's \"animationClips\" is found by\n"
    "its path; a legacy clip must have no constant; any other clip's constant is sampled at 101 evenly\n"
    "spaced times over its keys and every value compared with a cubic Hermite of the described keys\n"
    "(object references by the object reached). A clip with generated motion curves has its root\n"
    "motion checked over one cycle at speeds 1 and -1 (within 1e-4), a humanoid clip that does not\n"
    "loop its human pose's muscles.\n"
    "\n"
    "With --humanoid the named humanoid clip's pose is retargeted at 11 times onto a 25-bone stick\n"
    "avatar, and the muscles read back from the retargeted skeleton are compared with the clip's\n"
    "(the hand's distance to a right-hand goal after the IK pass once the evaluation library has one).\n"
    "\n"
    "With --mix the named clips play as clip playables under one mixer, each at its weight, evaluated\n"
    "at each of the --times (seconds) against the clips' merged bindings; every component of every\n"
    "value is printed.\n"
    "\n"
    "With --controller the named animator controller plays in a controller playable for N frames at\n"
    "60 frames a second (frame 0 first), evaluated each frame against its clips' merged bindings. Each\n"
    "--trigger sets the trigger parameter PARAM before frame F runs. Every start of a transition and\n"
    "every state reached when one completes is printed, then for each trigger the frame that consumed\n"
    "it.\n"
    "\n"
    "Output:\n"
    "  clip-run: clip 'NAME': N values (streamed S, constant C), 101 times, max difference D\n"
    "  clip-run: clip 'NAME': legacy, no constant\n"
    "  clip-run: N clips checked\n"
    "  clip-run: humanoid 'NAME': 11 times, hand to goal at most D, muscle round trip at most E\n"
    "  clip-run: mix at T: PATH ATTRIBUTE.C V\n"
    "  frame F layer L transition FROM -> TO\n"
    "  frame F layer L state NAME\n"
    "  PARAM consumed at frame F   (or: PARAM not consumed)\n"
    "\n"
    "Exit status:\n"
    "  0   every clip matched its description\n"
    "  1   a value differed by more than 1e-5 x max(1, |value|), a clip was missing, or the data or\n"
    "      the description could not be read; with --humanoid, D or E above 1e-4, or no humanoid clip\n"
    "      of that name; with --mix, a clip missing or without compiled data; with --controller, no\n"
    "      valid controller of that name or a trigger it does not have\n"
    "  64  bad usage\n";

// Installed by main as the console hook for the length of a run. It sends the engine's log to
// standard error so that standard output holds the report lines alone and can be compared or
// parsed. The first argument is ignored and the message is printed as it comes, with no line break
// added.
int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

// --- The description ---------------------------------------------------------------------------

struct Key
{
    // Seconds in the clip's own time. Hermite expects the keys of a curve in ascending time order.
    double time = 0.0;
    // A curve of width n fills the first n entries and leaves the rest at 0. Rotation keys hold x,
    // y, z, w in that order, which MotionAt has to reorder for glm.
    double value[4] = {0, 0, 0, 0};
    // Slopes in value units per second, one per component: the incoming slope belongs to the
    // segment that ends at this key, the outgoing one to the segment that starts here. Hermite
    // scales them by the segment's length.
    double in[4] = {0, 0, 0, 0};
    double out[4] = {0, 0, 0, 0};
};

// One described curve of any kind. Either keys or objects is filled, never both, and CheckClip
// looks at whether objects is empty to choose between comparing numbers and comparing objects.
struct Curve
{
    std::string path;
    std::string attribute;
    // Stays -1 when the description gives no integer class. Transform curves are found by kind and
    // path without it, while float and object curves need it to work out their binding.
    int classID = -1;
    // Numbers per key: 4 for a rotation, 3 for Euler angles, position and scale, 1 for a float or
    // an object reference.
    int width = 1;
    std::vector<Key> keys;
    // Pairs of key time and resource path. The path is resolved through ResourceAt when values are
    // compared, not while the description is read.
    std::vector<std::pair<double, std::string>> objects; // object-reference keys
    // Set by MatchValues once a binding of the clip has claimed the curve. What is still false
    // afterwards is a described curve that the compiled clip lost.
    bool matched = false;
};

// Indexes DescribedClip::curves, so the values have to stay consecutive from 0, with kKindCount
// last as the array's size.
enum Kind
{
    kRotation,
    kEuler,
    kPosition,
    kScale,
    kFloat,
    kObject,
    kKindCount
};

// What the description says about one clip. CheckClip compares the compiled clip with it, and
// MatchValues writes the matched marks into its curves, which is why it is passed there without
// const.
struct DescribedClip
{
    std::string path;
    std::string name;
    bool legacy = false;
    bool generateMotionCurves = false;
    bool loopTime = false;
    // The three settings below keep these defaults when the description leaves them out: a clip
    // that runs from 0 to 1 second with no offset.
    double startTime = 0.0;
    double stopTime = 1.0;
    double cycleOffset = 0.0;
    std::vector<Curve> curves[kKindCount];
};

// Lets a failing check set its message and return false in one statement.
bool Fail(std::string& error, const std::string& what)
{
    error = what;
    return false;
}

// Reads one value or slope of a key. Width 1 is written as a bare number and wider values as an
// array of exactly that many numbers, so [0.5] is refused for a float curve and 0.5 for a
// position. On failure, out may already hold the leading components, and the caller gives up the
// key.
bool ReadNumbers(const rapidjson::Value& value, int width, double* out)
{
    if (width == 1)
    {
        if (!value.IsNumber())
            return false;
        out[0] = value.GetDouble();
        return true;
    }
    if (!value.IsArray() || value.Size() != rapidjson::SizeType(width))
        return false;
    for (int i = 0; i < width; ++i)
    {
        if (!value[i].IsNumber())
            return false;
        out[i] = value[i].GetDouble();
    }
    return true;
}

// A missing member and one that is not a string both read as empty text. The length is passed
// along, so a string with a zero character inside is kept whole.
std::string Text(const rapidjson::Value& entry, const char* member)
{
    return entry.HasMember(member) && entry[member].IsString()
               ? std::string(entry[member].GetString(), entry[member].GetStringLength())
               : std::string();
}

// Appends the curves of one member list to out. A clip without that member is fine and adds
// nothing; a member of the wrong shape fails the whole description. With objects set, a key is
// [time, path]; otherwise it is [time, value, in, out], with value and slopes of the given width.
bool ReadCurves(const rapidjson::Value& clip, const char* member, int width, bool objects,
                std::vector<Curve>& out, std::string& error)
{
    // Most clips use a few of the six curve lists, so absence is not an error.
    if (!clip.HasMember(member))
        return true;
    const rapidjson::Value& list = clip[member];
    if (!list.IsArray())
        return Fail(error, std::string(member) + " is not a list");
    for (const rapidjson::Value& entry : list.GetArray())
    {
        if (!entry.IsObject() || !entry.HasMember("keys") || !entry["keys"].IsArray())
            return Fail(error, std::string(member) + " holds a curve without keys");
        Curve curve;
        curve.path = Text(entry, "path");
        curve.attribute = Text(entry, "attribute");
        curve.classID =
            entry.HasMember("classID") && entry["classID"].IsInt() ? entry["classID"].GetInt() : -1;
        curve.width = width;
        for (const rapidjson::Value& key : entry["keys"].GetArray())
        {
            if (objects)
            {
                if (!key.IsArray() || key.Size() != 2 || !key[0].IsNumber() || !key[1].IsString())
                    return Fail(error, std::string(member) + " holds a key that is not [time, path]");
                curve.objects.emplace_back(key[0].GetDouble(), key[1].GetString());
                continue;
            }
            Key read;
            if (!key.IsArray() || key.Size() < 4 || !key[0].IsNumber() ||
                !ReadNumbers(key[1], width, read.value) || !ReadNumbers(key[2], width, read.in) ||
                !ReadNumbers(key[3], width, read.out))
                return Fail(error, std::string(member) + " holds a key that is not [time, value, in, out]");
            // A seven-entry key carries its weighting mode as the fifth entry. Mode 0 means the
            // plain Hermite applies, and the weights are ignored. Any other mode is refused here,
            // because Hermite would work out different values and report a mismatch that is not
            // the clip's.
            if (key.Size() == 7 && key[4].IsInt() && key[4].GetInt() != 0)
                return Fail(error, std::string(member) +
                                       " holds a weighted key, which this check does not evaluate");
            read.time = key[0].GetDouble();
            curve.keys.push_back(read);
        }
        out.push_back(std::move(curve));
    }
    return true;
}

// Clips are appended in the order of the file, which is also the order of the report. The first
// error ends the reading and leaves the clips read so far in the list, so callers must look at the
// result before using it.
bool ReadDescription(const std::string& file, std::vector<DescribedClip>& clips, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail(error, "'" + file + "' cannot be read");
    // The whole file is read in binary and parsed by length, so the text reaches the parser
    // unchanged.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError())
        return Fail(error,
                    "'" + file + "' is not JSON: " + rapidjson::GetParseError_En(document.GetParseError()));
    if (!document.IsObject() || !document.HasMember("animationClips") ||
        !document["animationClips"].IsArray())
        return Fail(error, "'" + file + "' has no \"animationClips\" list");
    for (const rapidjson::Value& entry : document["animationClips"].GetArray())
    {
        if (!entry.IsObject())
            return Fail(error, "an entry of \"animationClips\" is not an object");
        DescribedClip clip;
        clip.path = Text(entry, "path");
        clip.name = Text(entry, "name");
        // Falls back to the last part of the path: "Anim/Walk" gives "Walk". For a path without a
        // slash, rfind returns npos, npos + 1 wraps to 0, and the whole path becomes the name.
        if (clip.name.empty())
            clip.name = clip.path.substr(clip.path.rfind('/') + 1);
        clip.legacy = entry.HasMember("legacy") && entry["legacy"].IsBool() && entry["legacy"].GetBool();
        clip.generateMotionCurves = entry.HasMember("generateMotionCurves") &&
                                    entry["generateMotionCurves"].IsBool() &&
                                    entry["generateMotionCurves"].GetBool();
        if (entry.HasMember("settings") && entry["settings"].IsObject())
        {
            const rapidjson::Value& settings = entry["settings"];
            // Writes only when the setting is present and a number; otherwise the default in
            // DescribedClip stands.
            auto number = [&](const char* member, double& out)
            {
                if (settings.HasMember(member) && settings[member].IsNumber())
                    out = settings[member].GetDouble();
            };
            number("m_StartTime", clip.startTime);
            number("m_StopTime", clip.stopTime);
            number("m_CycleOffset", clip.cycleOffset);
            clip.loopTime = settings.HasMember("m_LoopTime") && settings["m_LoopTime"].IsBool() &&
                            settings["m_LoopTime"].GetBool();
        }
        // Each list is read with the width of its kind. The || chain stops at the first list that
        // fails, so error still holds that list's message when the clip's name is put in front of
        // it.
        if (!ReadCurves(entry, "rotationCurves", 4, false, clip.curves[kRotation], error) ||
            !ReadCurves(entry, "eulerCurves", 3, false, clip.curves[kEuler], error) ||
            !ReadCurves(entry, "positionCurves", 3, false, clip.curves[kPosition], error) ||
            !ReadCurves(entry, "scaleCurves", 3, false, clip.curves[kScale], error) ||
            !ReadCurves(entry, "floatCurves", 1, false, clip.curves[kFloat], error) ||
            !ReadCurves(entry, "pptrCurves", 1, true, clip.curves[kObject], error))
        {
            error = "clip '" + clip.name + "': " + error;
            return false;
        }
        clips.push_back(std::move(clip));
    }
    return true;
}

// --- The check's own evaluation -------------------------------------------------------------------

// Component c of the curve at t: held outside its keys; between two keys the cubic Hermite of their
// values and the left key's outgoing and the right key's incoming slopes; a segment with an infinite
// slope holds its left value.
double Hermite(const std::vector<Key>& keys, int c, double t)
{
    // The curve must hold at least one key. A time at or before the first key returns here, and
    // one at or after the last key below, so the search that follows always has a key on either
    // side and a single-key curve never reaches it.
    if (t <= keys.front().time)
        return keys.front().value[c];
    if (t >= keys.back().time)
        return keys.back().value[c];
    // Finds the segment by walking from the left and never goes past the last pair of keys. A time
    // exactly on an inner key belongs to the segment that starts there, so a stepped curve shows
    // the new value at the key itself: with steps at 0, 1 and 2, time 1 gives k = 1.
    size_t k = 0;
    while (k + 2 < keys.size() && t >= keys[k + 1].time)
        ++k;
    const Key& a = keys[k];
    const Key& b = keys[k + 1];
    // Tested before any arithmetic, since an infinite slope would turn the polynomial into
    // infinity or NaN. One infinite side, left or right, is enough to make the segment a step.
    if (std::isinf(a.out[c]) || std::isinf(b.in[c]))
        return a.value[c];
    const double h = b.time - a.time;
    // Two keys at the same time leave no length to divide by; the later key wins.
    if (h <= 0.0)
        return b.value[c];
    // Position within the segment, 0 to 1. The slopes are per second, so their terms are
    // multiplied by h. With keys (0 s, value 0, out 1) and (2 s, value 1, in 0) at 1 s: s = 0.5,
    // the value terms give 0.5, the left slope adds 0.125 x 2 x 1 = 0.25, and the result is 0.75.
    const double s = (t - a.time) / h;
    const double s2 = s * s;
    const double s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value[c] + (s3 - 2 * s2 + s) * h * a.out[c] +
           (-2 * s3 + 3 * s2) * b.value[c] + (s3 - s2) * h * b.in[c];
}

// The object path of an object-reference curve at t: the first key's before it, then each key's from
// its time on.
const std::string& ObjectAt(const Curve& curve, double t)
{
    // Needs at least one object key. Nothing is interpolated: with keys at 0 and 0.5, time 0.49
    // gives the first path and 0.5 the second.
    size_t k = 0;
    while (k + 1 < curve.objects.size() && t >= curve.objects[k + 1].first)
        ++k;
    return curve.objects[k].second;
}

// Bindings carry paths and attributes as CRC-32 values, so described names are hashed the same way
// before they are compared, as are trigger names in the controller run.
uint32_t Hash(const std::string& text)
{
    return ComputeCrc32(text.data(), text.size());
}

// The attribute the engine gives a described property curve: its name's hash, unless an interface
// registered for the class takes the property and keys it its own way (a sprite swap, a material slot).
uint32_t CompiledAttribute(const Curve& curve, bool objectCurve)
{
    // Goes through the engine's own binding code instead of hashing the name, so that a property
    // with its own keying compares equal. The null object reference means that no target object is
    // given.
    GenericBinding binding;
    vovoraz::CreateGenericBinding(vovoraz::GetGenericBindingContext(), curve.path.c_str(), curve.classID,
                                  PPtr<Object>(), curve.attribute.c_str(), objectCurve, binding);
    return binding.attribute;
}

// --- Matching values to described curves ----------------------------------------------------------

struct ValueSource
{
    // Points into the DescribedClip that MatchValues was given, so that clip's curve lists must
    // not grow while sources are in use.
    const Curve* curve = nullptr;
    // Which entry of a key's value array this number comes from, 0 to 3.
    int component = 0;
};

// The described curve behind each value of the clip, in value order; false when one has none.
bool MatchValues(DescribedClip& described, const dynamic_array<GenericBinding>& bindings,
                 std::vector<ValueSource>& sources, std::string& error)
{
    // Returns the first curve that fits. If the description holds two curves for the same target,
    // the second stays unmatched and is reported at the end of the function.
    auto find = [&](Kind kind, auto&& matches) -> Curve*
    {
        for (Curve& curve : described.curves[kind])
            if (matches(curve))
                return &curve;
        return nullptr;
    };
    // Walks the bindings in the clip's order and adds one source per number, so that sources[v]
    // describes entry v of a sampled value array. A rotation binding followed by a float binding
    // yields sources 0 to 3 for the rotation's components and source 4 for the float.
    for (const GenericBinding& binding : bindings)
    {
        Curve* curve = nullptr;
        int width = 1;
        int component = 0;
        if (binding.isPPtrCurve != 0)
            curve = find(
                kObject, [&](const Curve& c)
                { return Hash(c.path) == binding.path && CompiledAttribute(c, true) == binding.attribute; });
        else if (binding.typeID == 4)
        {
            // Transform bindings number their attributes 1 position, 2 rotation, 3 scale, 4 Euler
            // angles, and the table is indexed by that number. kFloat fills entry 0 and stands for
            // any other number; it finds no curve, so such a binding ends in the error below.
            const Kind kinds[] = {kFloat, kPosition, kRotation, kScale, kEuler};
            const Kind kind =
                binding.attribute >= 1 && binding.attribute <= 4 ? kinds[binding.attribute] : kFloat;
            // A rotation takes four values; position, scale and Euler angles take three.
            width = kind == kRotation ? 4 : 3;
            if (kind != kFloat)
                curve = find(kind, [&](const Curve& c) { return Hash(c.path) == binding.path; });
        }
        else if (binding.typeID == 95 && binding.customType == 8 && binding.attribute < 200)
        {
            // For these bindings the attribute is an index into MuscleCurveNames, not a hash. An
            // index past the table gives an empty name.
            const std::string name = MuscleCurveNames.size() > binding.attribute
                                         ? std::string(MuscleCurveNames[binding.attribute].c_str())
                                         : std::string();
            curve = find(kFloat, [&](const Curve& c)
                         { return c.classID == 95 && c.attribute == name && Hash(c.path) == binding.path; });
            // A generated motion curve follows a component of the root transform curve.
            if (curve == nullptr && described.generateMotionCurves && name.size() == 9 &&
                name.compare(0, 6, "Motion") == 0)
            {
                // Reads the parts of a name such as "MotionT.y": the letter after "Motion" picks
                // the root position (T) or rotation curve, and the last letter the component. Here
                // 'y' - 'x' gives 1, while 'w' comes before 'x' in the alphabet and needs its own
                // case to become 3.
                const Kind kind = name[6] == 'T' ? kPosition : kRotation;
                curve = find(kind, [](const Curve& c) { return c.path.empty(); });
                component = name[8] == 'w' ? 3 : name[8] - 'x';
            }
        }
        else
            curve = find(kFloat,
                         [&](const Curve& c)
                         {
                             return c.classID == binding.typeID && Hash(c.path) == binding.path &&
                                    CompiledAttribute(c, false) == binding.attribute;
                         });
        // Every value must trace back to the description; one that does not would have nothing to
        // be compared with. The number in the message is the index of the binding's first value.
        if (curve == nullptr)
        {
            error = "value " + std::to_string(sources.size()) + " has no described curve";
            return false;
        }
        // The root curve behind generated motion curves is claimed several times, once per
        // component and once by its own binding, so marking a curve again has to be harmless.
        curve->matched = true;
        // A single-value binding keeps the component picked above, which is 0 except for motion
        // curves. Wider bindings add their components in order.
        if (width == 1)
            sources.push_back(ValueSource{curve, component});
        else
            for (int c = 0; c < width; ++c)
                sources.push_back(ValueSource{curve, c});
    }
    // The opposite direction: a curve that has keys but that no binding claimed was lost in the
    // compiled clip. Curves without keys are passed over, since they hold nothing to compile.
    for (int kind = 0; kind < kKindCount; ++kind)
        for (const Curve& curve : described.curves[kind])
            if (!curve.matched && (!curve.keys.empty() || !curve.objects.empty()))
            {
                error = "a described curve on '" + curve.path + "' " + curve.attribute + " has no value";
                return false;
            }
    return true;
}

// The first and last key time over every described curve; (0, 1) without keys.
void KeyRange(const DescribedClip& clip, double& first, double& last)
{
    // Starting from +infinity and -infinity, the first key seen sets both ends, and first > last
    // can be true at the end only if there was no key at all. Keys are taken to be in time order,
    // so a look at the front and back of a curve is enough.
    first = std::numeric_limits<double>::infinity();
    last = -first;
    for (const std::vector<Curve>& curves : clip.curves)
        for (const Curve& curve : curves)
        {
            if (!curve.keys.empty())
            {
                first = std::min(first, curve.keys.front().time);
                last = std::max(last, curve.keys.back().time);
            }
            if (!curve.objects.empty())
            {
                first = std::min(first, curve.objects.front().first);
                last = std::max(last, curve.objects.back().first);
            }
        }
    if (first > last)
    {
        first = 0.0;
        last = 1.0;
    }
}

// Several objects can be stored under one path; the first entry that resolves is returned. Null
// means that there is no resource table or nothing behind the path. CheckClip uses it to find the
// clips and also the objects that object-reference keys name.
Object* ResourceAt(const std::string& path)
{
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetPathRange(core::string(path.c_str()));
    for (auto it = range.first; it != range.second; ++it)
        if (Object* object = it->second.Get())
            return object;
    return nullptr;
}

// --- Root motion and the humanoid pose, worked out over glm -----------------------------------------

struct Motion
{
    // The defaults are the identity motion, which MotionAt leaves in place for a part that has no
    // root curve. glm's constructor takes w first.
    glm::dvec3 t{0.0};
    glm::dquat q{1.0, 0.0, 0.0, 0.0};
};

// The root is the object with the empty path. Curves without keys are skipped, so a non-null
// result can go straight to Hermite.
const Curve* RootCurve(const DescribedClip& clip, Kind kind)
{
    for (const Curve& curve : clip.curves[kind])
        if (curve.path.empty() && !curve.keys.empty())
            return &curve;
    return nullptr;
}

// The motion transform the generated motion curves give at a clip time: the root position and the
// root rotation (normalised).
Motion MotionAt(const DescribedClip& clip, double time)
{
    // Components are interpolated one by one, so a rotation between keys is generally not of unit
    // length and has to be normalised before it is used as one. Keys store x, y, z, w and glm
    // takes w first, hence the index order 3, 0, 1, 2.
    Motion m;
    if (const Curve* position = RootCurve(clip, kPosition))
        m.t = glm::dvec3(Hermite(position->keys, 0, time), Hermite(position->keys, 1, time),
                         Hermite(position->keys, 2, time));
    if (const Curve* rotation = RootCurve(clip, kRotation))
        m.q = glm::normalize(glm::dquat(Hermite(rotation->keys, 3, time), Hermite(rotation->keys, 0, time),
                                        Hermite(rotation->keys, 1, time), Hermite(rotation->keys, 2, time)));
    return m;
}

// The clip position (0..1) and whole cycles of a normalized time, as a looping or clamped clip plays
// it at a speed of that sign.
void PositionOf(const DescribedClip& clip, double normalized, double speed, double& u, double& cycles)
{
    // For a looping clip with no offset, 0.9 gives u = 0.9 and cycle 0, while 1.0 gives u = 0 and
    // cycle 1. At a negative speed the same times give u = 0.1 and u = 1, so the position runs
    // backwards while the cycles still count up; CheckRootMotion turns their sign. A clamped clip
    // ignores the offset, stays within 0 to 1 and never counts a cycle.
    double whole = 0.0;
    const double fraction = std::modf(normalized + clip.cycleOffset, &whole);
    u = clip.loopTime ? fraction : std::min(std::max(normalized, 0.0), 1.0);
    if (speed < 0.0)
        u = 1.0 - u;
    cycles = clip.loopTime ? whole : 0.0;
}

// Maps clip position 0 to the start time and 1 to the stop time: with a range of 0.5 to 2.5,
// position 0.25 is 1.0 second.
double ClipTimeOf(const DescribedClip& clip, double u)
{
    return clip.startTime + (clip.stopTime - clip.startTime) * u;
}

// The constant's values at a clip time, through the engine's sampling.
class ConstantSampler
{
public:
    // Keeps a reference to the stores, so the clip's constant has to outlive the sampler.
    // Allocation can fail without an exception; callers ask Ready() before the first call of At.
    explicit ConstantSampler(const vovoraz::Clip& stores) : m_Stores(stores), m_Allocator(kMemAnimation)
    {
        m_Memory = vovoraz::ClipSampleCacheCreate(stores, m_Allocator);
        // Two output buffers, because the root motion needs the values of the previous and the
        // current time side by side.
        m_Output[0] = vovoraz::ClipOutputCreate(stores, m_Allocator);
        m_Output[1] = vovoraz::ClipOutputCreate(stores, m_Allocator);
    }
    ~ConstantSampler()
    {
        vovoraz::ClipOutputDestroy(m_Output[1], m_Allocator);
        vovoraz::ClipOutputDestroy(m_Output[0], m_Allocator);
        vovoraz::ClipSampleCacheDestroy(m_Memory, m_Allocator);
    }
    // The sampler owns raw allocations that its destructor frees, so a copy would free them twice.
    ConstantSampler(const ConstantSampler&) = delete;
    ConstantSampler& operator=(const ConstantSampler&) = delete;
    bool Ready() const { return m_Memory != nullptr && m_Output[0] != nullptr && m_Output[1] != nullptr; }
    // Samples into buffer 0 or 1 and returns that buffer. The pointer is good until the next call
    // with the same output number overwrites it; the other buffer is left alone.
    const float* At(int output, double time)
    {
        vovoraz::ClipSample(m_Stores, *m_Memory, float(time), m_Output[output]->m_Values);
        return m_Output[output]->m_Values;
    }

private:
    const vovoraz::Clip& m_Stores;
    // Everything created with this allocator has to be released through it as well. It is declared
    // before the pointers and so lives until the destructor's body has released them.
    vovoraz::memory::HeapAllocator m_Allocator;
    vovoraz::ClipMemory* m_Memory = nullptr;
    vovoraz::ClipOutput* m_Output[2] = {nullptr, nullptr};
};

// The largest deviation of the three components, not the length of the difference.
double Difference(const vovoraz::float3& a, const glm::dvec3& b)
{
    return std::max(
        {std::fabs(double(a.x) - b.x), std::fabs(double(a.y) - b.y), std::fabs(double(a.z) - b.z)});
}

// Steps of 0.1 normalized time over one cycle at speeds 1 and -1: the motion transform relative to the
// start and the velocity in the previous motion frame, from the engine's root motion and from glm.
bool CheckRootMotion(const DescribedClip& clip, const vovoraz::ClipMuscleConstant& constant,
                     ConstantSampler& sampler, double& maxDifference, std::string& error)
{
    // Motion is reported relative to the transform at the start time, and one cycle carries the
    // start transform to the stop transform.
    const Motion start = MotionAt(clip, clip.startTime);
    const Motion stop = MotionAt(clip, clip.stopTime);
    // Solves start-to-stop as a rigid transform: with these two, cycleT + cycleQ * start.t gives
    // stop.t and cycleQ * start.q gives stop.q. Multiplying a transform by it moves it on by one
    // whole cycle.
    const glm::dquat cycleQ = stop.q * glm::conjugate(start.q);
    const glm::dvec3 cycleT = stop.t - cycleQ * start.t;
    for (const double speed : {1.0, -1.0})
    {
        for (int k = 1; k <= kMotionSteps; ++k)
        {
            const double previousTime = double(k - 1) / kMotionSteps;
            const double time = double(k) / kMotionSteps;
            double uPrevious, cyclesPrevious, u, cycles;
            // Both ends of the step go through the same mapping as a player of the clip, so the
            // last step of a looping clip wraps. The difference of the two cycle counts tells how
            // many loop ends lie in between.
            PositionOf(clip, previousTime, speed, uPrevious, cyclesPrevious);
            PositionOf(clip, time, speed, u, cycles);

            vovoraz::ClipRootMotionInput input;
            input.m_PreviousTime = float(previousTime);
            input.m_Time = float(time);
            input.m_Speed = float(speed);
            // Different output numbers matter here: with the same one, the second call would
            // overwrite the previous values before the engine has read them.
            const float* previousValues = sampler.At(0, ClipTimeOf(clip, uPrevious));
            const float* currentValues = sampler.At(1, ClipTimeOf(clip, u));
            vovoraz::RootMotionResult result;
            vovoraz::EvaluateClipRootMotion(constant, input, previousValues, currentValues, result, false,
                                            nullptr);

            // From here on the expected result is worked out from the described keys alone,
            // without any of the engine's values.
            const Motion previous = MotionAt(clip, ClipTimeOf(clip, uPrevious));
            const Motion current = MotionAt(clip, ClipTimeOf(clip, u));
            // Whole cycles passed in the step carry the current transform on by the start-to-stop
            // change (backwards for a backward speed).
            int n = int(cycles - cyclesPrevious);
            if (speed < 0.0)
                n = -n;
            // Without this, the last step of a loop would seem to jump back. For a clip that moves
            // 2 along z per cycle, the step from 0.9 to 1.0 goes from z = 1.8 to position 0 with z
            // = 0; carried on by one cycle it ends at z = 2, a move of 0.2.
            Motion carried = current;
            for (int c = 0; c < std::abs(n); ++c)
            {
                if (n > 0)
                {
                    carried.t = cycleT + cycleQ * carried.t;
                    carried.q = cycleQ * carried.q;
                }
                else
                {
                    // Undoes one cycle: first the translation is taken off, then the rotation is
                    // reversed. The order is the reverse of the forward case and matters as soon
                    // as the cycle turns the root.
                    const glm::dquat inverse = glm::conjugate(cycleQ);
                    carried.t = inverse * (carried.t - cycleT);
                    carried.q = inverse * carried.q;
                }
            }
            // The step's length in seconds, a tenth of the clip's range and positive for both
            // speeds. Dividing by it gives units per second, and the conjugate turns the
            // world-space change into the axes of the previous root.
            const double dt = (time - previousTime) * (clip.stopTime - clip.startTime);
            const glm::dvec3 velocity = (glm::conjugate(previous.q) * (carried.t - previous.t)) / dt;
            // Uses the current transform, not the carried one: the reported motion transform is
            // the position within the cycle, while the velocity has to run on across the loop end.
            const glm::dvec3 motionT = glm::conjugate(start.q) * (current.t - start.t);
            const glm::dquat motionQ = glm::conjugate(start.q) * current.q;

            const vovoraz::xform& m = result.m_MotionX;
            // Rotations are compared component by component, so q and -q count as different
            // although they mean the same turn; the engine has to give the same sign as the
            // algebra above.
            const double difference =
                std::max({Difference(m.t, motionT), Difference(result.m_Velocity, velocity),
                          std::fabs(double(m.q.x) - motionQ.x), std::fabs(double(m.q.y) - motionQ.y),
                          std::fabs(double(m.q.z) - motionQ.z), std::fabs(double(m.q.w) - motionQ.w)});
            maxDifference = std::max(maxDifference, difference);
            // Written as a negated <= so that a NaN fails: every comparison with NaN is false.
            // std::max in the line before keeps its first argument in that case and would hide it
            // from maxDifference.
            if (!(difference <= kMotionTolerance))
            {
                char text[200];
                std::snprintf(text, sizeof text,
                              "root motion from %g to %g at speed %g differs by %g (motion (%g, %g, %g), "
                              "velocity (%g, %g, %g))",
                              previousTime, time, speed, difference, double(m.t.x), double(m.t.y),
                              double(m.t.z), double(result.m_Velocity.x), double(result.m_Velocity.y),
                              double(result.m_Velocity.z));
                error = text;
                return false;
            }
        }
    }
    return true;
}

// The described curve of humanoid slot `slot` (an animator float curve of that name), or null.
const Curve* MuscleCurve(const DescribedClip& clip, int slot)
{
    // Slots past the end of the name table have no name and therefore no curve.
    if (size_t(slot) >= MuscleCurveNames.size())
        return nullptr;
    const std::string name = MuscleCurveNames[slot].c_str();
    for (const Curve& curve : clip.curves[kFloat])
        if (curve.classID == 95 && curve.attribute == name)
            return &curve;
    return nullptr;
}

// The 55 muscles of the clip's human pose at 101 times against the described muscle curves (0 where
// the clip has none). Only a clip that does not loop: a loop blends its pose.
bool CheckHumanPose(const DescribedClip& clip, const vovoraz::ClipMuscleConstant& constant,
                    ConstantSampler& sampler, double& maxDifference, std::string& error)
{
    // Normalized times 0 to 1 in steps of 0.01. The caller lets only clips without looping in, so
    // PositionOf returns the same position and zero cycles.
    for (int i = 0; i < kSampleTimes; ++i)
    {
        const double time = double(i) / double(kSampleTimes - 1);
        double u, cycles;
        PositionOf(clip, time, 1.0, u, cycles);
        const float* values = sampler.At(0, ClipTimeOf(clip, u));
        // Previous and current time are equal and the same values are passed for both, so the
        // evaluation covers a single moment instead of a step.
        vovoraz::ClipRootMotionInput input;
        input.m_Time = float(time);
        input.m_PreviousTime = float(time);
        vovoraz::RootMotionResult motion;
        vovoraz::EvaluateClipRootMotion(constant, input, values, values, motion, true, nullptr);
        vovoraz::HumanPose pose{};
        vovoraz::ClipEvaluateHumanPose(constant, input, values, motion, pose);
        // Each muscle is looked up by its slot in the name table. One without a described curve
        // has to come out as 0, so a muscle that the clip fills by mistake is caught too.
        for (int m = 0; m < kHumanMuscleCount; ++m)
        {
            const Curve* curve = MuscleCurve(clip, kMuscleCurveMuscleStart + m);
            const double expected = curve != nullptr ? Hermite(curve->keys, 0, ClipTimeOf(clip, u)) : 0.0;
            const double difference = std::fabs(pose.m_DoFArray[m] - expected);
            maxDifference = std::max(maxDifference, difference);
            // The same relative limit and the same NaN-proof form as in CheckClip.
            if (!(difference <= kTolerance * std::max(1.0, std::fabs(expected))))
            {
                char text[160];
                std::snprintf(text, sizeof text, "muscle %d at %g is %.9g, the keys give %.9g", m, time,
                              double(pose.m_DoFArray[m]), expected);
                error = text;
                return false;
            }
        }
    }
    return true;
}

bool IsHumanoid(const DescribedClip& clip)
{
    // One described curve from the goal slots onwards is enough to count as humanoid. Motion and
    // root slots before that do not decide it, since a generic clip with generated motion curves
    // has those as well.
    for (int slot = kMuscleCurveGoalStart; slot < kMuscleCurveCount; ++slot)
        if (MuscleCurve(clip, slot) != nullptr)
            return true;
    return false;
}

// Checks one clip; false (with error) when it does not match.
bool CheckClip(DescribedClip& described, std::string& error)
{
    // The object is looked up as a plain Object, so its type is tested before the cast below.
    Object* object = ResourceAt(described.path);
    if (object == nullptr || !object->IsDerivedFrom(AnimationClip::GetClassRuntimeType()))
        return Fail(error, "no animation clip at '" + described.path + "'");
    auto* clip = static_cast<AnimationClip*>(object);
    const vovoraz::ClipMuscleConstant* constant = clip->GetMuscleClip();
    // A legacy clip is checked both ways: the engine has to treat it as legacy and it must carry
    // no compiled constant. There are no values to sample, so the check ends here.
    if (described.legacy)
    {
        if (!clip->IsLegacy() || constant != nullptr)
            return Fail(error, "a legacy clip with a constant");
        std::printf("clip-run: clip '%s': legacy, no constant\n", described.name.c_str());
        return true;
    }
    if (constant == nullptr || constant->m_Clip.Get() == nullptr)
        return Fail(error, "no constant");
    const vovoraz::Clip& stores = *constant->m_Clip.Get();
    const AnimationClipBindingConstant& bindings = clip->GetClipBindingConstant();
    std::vector<ValueSource> sources;
    if (!MatchValues(described, bindings.genericBindings, sources, error))
        return false;
    // The loop below indexes the sampled array with the positions of sources. Equal counts make
    // sure that every value has a source and that no index runs past the array.
    if (sources.size() != vovoraz::ClipValueCount(stores))
        return Fail(error, std::to_string(sources.size()) + " bound values but " +
                               std::to_string(vovoraz::ClipValueCount(stores)) + " in the constant");

    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    vovoraz::ClipMemory* memory = vovoraz::ClipSampleCacheCreate(stores, allocator);
    vovoraz::ClipOutput* output = vovoraz::ClipOutputCreate(stores, allocator);
    if (memory == nullptr || output == nullptr)
    {
        vovoraz::ClipOutputDestroy(output, allocator);
        vovoraz::ClipSampleCacheDestroy(memory, allocator);
        return Fail(error, "no memory to sample it");
    }
    double first = 0.0, last = 1.0;
    KeyRange(described, first, last);
    double maxDifference = 0.0;
    // A mismatch clears this flag instead of returning, so that both buffers are released at one
    // place after the loops.
    bool ok = true;
    for (int i = 0; i < kSampleTimes && ok; ++i)
    {
        // Spreads the samples over the range of the keys, not over the clip's start and stop
        // times. For keys from 0.5 to 2.5, i = 50 is 1.5 seconds. The expected value uses the
        // double and the engine gets the same time as a float.
        const double t = first + (last - first) * double(i) / double(kSampleTimes - 1);
        vovoraz::ClipSample(stores, *memory, float(t), output->m_Values);
        for (size_t v = 0; v < sources.size(); ++v)
        {
            const ValueSource& source = sources[v];
            const double sampled = output->m_Values[v];
            if (!source.curve->objects.empty())
            {
                // The sampled number is an index into the clip's object list, stored as a float
                // and therefore rounded. An index out of range, NaN included, reaches no object
                // and counts as a mismatch, as does an object other than the one at the described
                // path.
                const double index = std::round(sampled);
                Object* reached = index >= 0 && index < double(bindings.pptrCurveMapping.size())
                                      ? bindings.pptrCurveMapping[size_t(index)].Get()
                                      : nullptr;
                if (reached == nullptr || reached != ResourceAt(ObjectAt(*source.curve, t)))
                {
                    error =
                        "value " + std::to_string(v) + " at " + std::to_string(t) + " reaches another object";
                    ok = false;
                    break;
                }
                continue;
            }
            const double expected = Hermite(source.curve->keys, source.component, t);
            const double difference = std::fabs(sampled - expected);
            maxDifference = std::max(maxDifference, difference);
            // Negated so that a NaN sample counts as a failure instead of slipping through.
            if (!(difference <= kTolerance * std::max(1.0, std::fabs(expected))))
            {
                char text[160];
                std::snprintf(text, sizeof text, "value %zu at %g is %.9g, the keys give %.9g", v, t, sampled,
                              expected);
                error = text;
                ok = false;
                break;
            }
        }
    }
    vovoraz::ClipOutputDestroy(output, allocator);
    vovoraz::ClipSampleCacheDestroy(memory, allocator);
    if (!ok)
        return false;
    // The remaining checks work at the clip's start-to-stop range and need two outputs, so they
    // get a sampler of their own once the buffers above are gone.
    ConstantSampler sampler(stores);
    if (!sampler.Ready())
        return Fail(error, "no memory to sample it");
    // Both extra checks add to the same maxDifference, so the printed figure is the largest over
    // values, root motion and muscles.
    if (described.generateMotionCurves && RootCurve(described, kPosition) != nullptr &&
        !CheckRootMotion(described, *constant, sampler, maxDifference, error))
        return false;
    if (IsHumanoid(described) && !described.loopTime &&
        !CheckHumanPose(described, *constant, sampler, maxDifference, error))
        return false;
    std::printf("clip-run: clip '%s': %zu values (streamed %u, constant %u), %d times, max difference %g\n",
                described.name.c_str(), sources.size(), stores.m_StreamedClip.curveCount,
                stores.m_ConstantClip.curveCount, kSampleTimes, maxDifference);
    return true;
}

// --- The humanoid run -------------------------------------------------------------------------------

// The first animation clip loaded under the name, or null.
// The resource of class T (or one derived from it) with the name.
template <class T>
T* ResourceNamed(const std::string& name)
{
    // Walks the whole resource table and returns the first object that has the right type and
    // name; with duplicates, the order of the table decides. The type is tested before the cast
    // that GetName needs.
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    const ResourceManager::Range range = resources->GetAll();
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = it->second.Get();
        if (object != nullptr && object->IsDerivedFrom(T::GetClassRuntimeType()) &&
            name == static_cast<T*>(object)->GetName())
            return static_cast<T*>(object);
    }
    return nullptr;
}

AnimationClip* ClipNamed(const std::string& name)
{
    return ResourceNamed<AnimationClip>(name);
}

// A right-hand goal the stick avatar's arm can reach: on the line from the upper arm through the
// retargeted hand, at 80 % of the hand's distance, kept within 0.1 and 0.5 of the upper arm.
vovoraz::float3 ReachableHandGoal(const vovoraz::HumanConstant& human, const vovoraz::SkeletonPose& global)
{
    // The pose has to be a global one, so that both joints are in the same space. The bone indices
    // are used without a test for unmapped bones, which fits the stick avatar but not every human.
    const vovoraz::float3 shoulder =
        global.m_Poses[uint32_t(human.m_BoneNodeIndex[vovoraz::kRightUpperArm])].t;
    const vovoraz::float3 hand = global.m_Poses[uint32_t(human.m_BoneNodeIndex[vovoraz::kRightHand])].t;
    const float distance = vovoraz::Length(hand - shoulder);
    vovoraz::float3 direction = vovoraz::Normalize(hand - shoulder);
    // When the hand lies on the shoulder there is no direction to keep, so the goal goes along x
    // instead.
    if (vovoraz::Dot(direction, direction) == 0.0f)
        direction = vovoraz::float3{1.0f, 0.0f, 0.0f, 0.0f};
    // At a distance of 0.5 the goal lies at 0.4; at 0.05 the share would be 0.04 and is raised to
    // 0.1; at 0.9 it would be 0.72 and is cut to 0.5. The goal always differs from a straight
    // arm's end, so the IK has to bend the elbow or move the hand to get there.
    return shoulder + std::min(0.5f, std::max(0.1f, 0.8f * distance)) * direction;
}

// The stick avatar and the poses one retargeting needs.
class StickAvatarPoses
{
public:
    StickAvatarPoses() : m_Allocator(kMemAnimation)
    {
        m_Avatar = vovoraz::CreateStickAvatar(m_Allocator);
        // Without an avatar there is no skeleton to size the poses by. The pointers stay null and
        // Ready() reports it.
        if (m_Avatar == nullptr)
            return;
        const vovoraz::Skeleton& human = *m_Avatar->m_Human->m_HumanSkeleton;
        for (vovoraz::SkeletonPose*& pose : m_Human)
            pose = vovoraz::CreateSkeletonPose(human, m_Allocator);
        m_AvatarLocal = vovoraz::CreateSkeletonPose(*m_Avatar->m_AvatarSkeleton, m_Allocator);
        m_AvatarGlobal = vovoraz::CreateSkeletonPose(*m_Avatar->m_AvatarSkeleton, m_Allocator);
    }
    ~StickAvatarPoses()
    {
        // Poses go first and the avatar last, the reverse of how they were made from its
        // skeletons.
        vovoraz::DestroySkeletonPose(m_AvatarGlobal, m_Allocator);
        vovoraz::DestroySkeletonPose(m_AvatarLocal, m_Allocator);
        for (vovoraz::SkeletonPose* pose : m_Human)
            vovoraz::DestroySkeletonPose(pose, m_Allocator);
        vovoraz::DestroyAvatarConstant(m_Avatar, m_Allocator);
    }
    StickAvatarPoses(const StickAvatarPoses&) = delete;
    StickAvatarPoses& operator=(const StickAvatarPoses&) = delete;

    bool Ready() const
    {
        return m_Avatar != nullptr && m_Human[0] != nullptr && m_Human[1] != nullptr &&
               m_Human[2] != nullptr && m_AvatarLocal != nullptr && m_AvatarGlobal != nullptr;
    }
    // The accessors follow their pointers without a test, so Ready() has to be asked once
    // beforehand.
    const vovoraz::AvatarConstant& Avatar() const { return *m_Avatar; }
    const vovoraz::HumanConstant& Human() const { return *m_Avatar->m_Human; }
    // Local, Global and Scratch share the layout of the human skeleton; AvatarLocal and
    // AvatarGlobal have that of the avatar skeleton. The two groups are not interchangeable, and
    // SkeletonPoseScatter goes from one to the other.
    vovoraz::SkeletonPose& Local() { return *m_Human[0]; }
    vovoraz::SkeletonPose& Global() { return *m_Human[1]; }
    vovoraz::SkeletonPose& Scratch() { return *m_Human[2]; }
    vovoraz::SkeletonPose& AvatarLocal() { return *m_AvatarLocal; }
    vovoraz::SkeletonPose& AvatarGlobal() { return *m_AvatarGlobal; }

private:
    vovoraz::memory::HeapAllocator m_Allocator;
    vovoraz::AvatarConstant* m_Avatar = nullptr;
    vovoraz::SkeletonPose* m_Human[3] = {nullptr, nullptr, nullptr};
    vovoraz::SkeletonPose* m_AvatarLocal = nullptr;
    vovoraz::SkeletonPose* m_AvatarGlobal = nullptr;
};

// The largest difference between the muscles read back from the retargeted local pose and the pose's.
double MuscleRoundTrip(const vovoraz::HumanConstant& human, const vovoraz::HumanPose& pose,
                       const vovoraz::SkeletonPose& local)
{
    double largest = 0.0;
    // Starts after the hips. For each mapped bone, the node's local rotation is turned back into
    // muscle values and compared with the values that produced it.
    for (int32_t bone = vovoraz::kHips + 1; bone < vovoraz::kLastBone; ++bone)
    {
        const int32_t node = human.m_BoneNodeIndex[bone];
        // A negative index marks a bone that this human does not have.
        if (node < 0)
            continue;
        const vovoraz::float4 read = vovoraz::SkeletonNodeToMuscles(*human.m_HumanSkeleton, local, node);
        const float lanes[3] = {read.z, read.y, read.x}; // the table's columns are z, y, x
        for (int c = 0; c < 3; ++c)
        {
            const int32_t muscle = vovoraz::kBoneMuscles[bone][c];
            // An axis without a muscle is marked by a negative entry.
            if (muscle < 0)
                continue;
            const double difference = std::fabs(double(lanes[c]) - double(pose.m_DoFArray[muscle]));
            // std::max(largest, NaN) would return largest and lose the error, so a NaN becomes
            // infinity, which stays the largest from then on and fails the final limit.
            largest = std::isnan(difference) ? std::numeric_limits<double>::infinity()
                                             : std::max(largest, difference);
        }
    }
    return largest;
}

// Retargets the clip at 11 times; false (with error) when the clip cannot be run.
bool RunHumanoid(const std::string& name, double& handToGoal, double& roundTrip, std::string& error)
{
    AnimationClip* clip = ClipNamed(name);
    // Unlike the description check, this run needs no description: the clip is found by name and
    // its own pose serves as the reference.
    if (clip == nullptr)
        return Fail(error, "no animation clip named '" + name + "'");
    const vovoraz::ClipMuscleConstant* constant = clip->GetMuscleClip();
    if (constant == nullptr || constant->m_Clip.Get() == nullptr || !clip->IsHumanMotion())
        return Fail(error, "not a humanoid clip");
    ConstantSampler sampler(*constant->m_Clip.Get());
    StickAvatarPoses avatar;
    if (!sampler.Ready() || !avatar.Ready())
        return Fail(error, "no memory to run it");
    const vovoraz::HumanConstant& human = avatar.Human();
    const vovoraz::AvatarConstant& stick = avatar.Avatar();
    handToGoal = 0.0;
    roundTrip = 0.0;
    for (int i = 0; i < kHumanoidTimes; ++i)
    {
        const float time = float(i) / float(kHumanoidTimes - 1);
        // Takes the range from the compiled constant. With start 1 and stop 3, the third time
        // (0.2) samples at 1.4 seconds.
        const float* values = sampler.At(0, double(constant->m_StartTime) +
                                                double(constant->m_StopTime - constant->m_StartTime) * time);
        vovoraz::ClipRootMotionInput input;
        input.m_Time = time;
        input.m_PreviousTime = time;
        vovoraz::RootMotionResult motion;
        vovoraz::EvaluateClipRootMotion(*constant, input, values, values, motion, true, nullptr);
        vovoraz::HumanPose clipPose{};
        vovoraz::ClipEvaluateHumanPose(*constant, input, values, motion, clipPose);

        vovoraz::HumanPose retargeted;
        vovoraz::HumanPoseToSkeletonPose(human, clipPose, nullptr, vovoraz::xform{}, retargeted,
                                         avatar.Local(), avatar.Global());
        // Has to be measured before the IK pass, which changes the local pose to bring the hand to
        // the goal and would show up as a muscle error.
        roundTrip = std::max(roundTrip, MuscleRoundTrip(human, clipPose, avatar.Local()));

        // The goal is placed from global joint positions, so these are worked out from the local
        // pose first.
        vovoraz::SkeletonPoseComputeGlobal(*human.m_HumanSkeleton, avatar.Local(), avatar.Global());
        // Clears the weights that came with the clip's pose, hints and look-at included, so that
        // the right hand's position is the one thing the IK has to solve. Its rotation weight
        // stays 0, so the hand may turn freely.
        for (vovoraz::HumanGoal& goal : retargeted.m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
        retargeted.m_LookAtWeight = vovoraz::float4{};
        vovoraz::HumanGoal& hand = retargeted.m_GoalArray[vovoraz::kRightHandGoal];
        hand.m_X.t = ReachableHandGoal(human, avatar.Global());
        hand.m_WeightT = 1.0f;
        // The IK pass brings the hand to its goal.
        vovoraz::HumanEvaluateIK(human, retargeted, avatar.Local(), avatar.Global(), avatar.Scratch());
        // The global pose is rebuilt from the solved local pose, so the measured hand position is
        // what the joint rotations really give.
        vovoraz::SkeletonPoseComputeGlobal(*human.m_HumanSkeleton, avatar.Local(), avatar.Global());
        const vovoraz::float3 reached =
            avatar.Global().m_Poses[uint32_t(human.m_BoneNodeIndex[vovoraz::kRightHand])].t;
        const double distance = double(vovoraz::Length(reached - hand.m_X.t));
        // NaN is turned into infinity for the same reason as in MuscleRoundTrip.
        handToGoal = std::isnan(distance) ? std::numeric_limits<double>::infinity() : std::max(handToGoal, distance);

        // The twist pass, then the human skeleton's pose into the avatar skeleton from its default pose.
        vovoraz::HumanApplyTwist(human, avatar.Local(), avatar.Scratch());
        // The human skeleton covers some of the avatar's nodes. Copying the default pose first
        // gives the others a valid transform before the scatter overwrites the mapped ones. Both
        // printed figures are already taken at this point.
        vovoraz::SkeletonPoseCopy(*stick.m_AvatarSkeletonPose, avatar.AvatarLocal());
        vovoraz::SkeletonPoseScatter(avatar.Local(), avatar.AvatarLocal(), stick.m_HumanSkeletonIndexCount,
                                     stick.m_HumanSkeletonIndexArray.Get());
        vovoraz::SkeletonPoseComputeGlobal(*stick.m_AvatarSkeleton, avatar.AvatarLocal(),
                                           avatar.AvatarGlobal());
    }
    return true;
}

// The engine as the player starts it, headless, on the virtual clock.
class HeadlessEngine
{
public:
    // Returns an empty string on success and otherwise a message for the user. The folder is
    // tested first, so a mistyped path gets a plain message before any part of the engine runs.
    std::string Start(const std::string& dataFolder)
    {
        struct stat info;
        if (stat(dataFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return "the data folder '" + dataFolder + "' is not a folder";
        // Static, so the argument list stays valid for as long as the engine may refer to it.
        static const char* const argv[] = {"clip-run"};
        PlayerStartOptions options = PlayerStartOptionsForFolder(dataFolder.c_str(), argv, &m_Clock);
        options.jobWorkers = 1;
        options.firstScene = PlayerFirstScene::kSynchronous;
        // Set before the start is tried, so the destructor also calls Stop after a start that
        // failed halfway, but not when the folder test already returned.
        m_Started = true;
        return PlayerStartFailureText(m_StartUp.Start(options));
    }
    ~HeadlessEngine()
    {
        if (m_Started)
            m_StartUp.Stop();
    }

private:
    // Declared before m_StartUp and so destroyed after it: the start-up is given a pointer to this
    // clock.
    VirtualClock m_Clock;
    PlayerStartUp m_StartUp;
    bool m_Started = false;
};

int Run(const std::string& data, const std::string& check)
{
    std::vector<DescribedClip> clips;
    std::string error;
    // The description is read before the engine starts, so a file that cannot be used fails
    // quickly.
    if (!ReadDescription(check, clips, error))
    {
        std::fprintf(stderr, "clip-run: %s\n", error.c_str());
        return kExitFailed;
    }
    HeadlessEngine engine;
    const std::string started = engine.Start(data);
    if (!started.empty())
    {
        std::fprintf(stderr, "clip-run: %s\n", started.c_str());
        return kExitFailed;
    }
    int status = kExitOK;
    size_t checked = 0;
    for (DescribedClip& clip : clips)
    {
        // A clip that does not match is reported on standard output and the run goes on, so one
        // run shows all the failing clips. The closing count covers the matching ones.
        if (!CheckClip(clip, error))
        {
            std::printf("clip-run: clip '%s': %s\n", clip.name.c_str(), error.c_str());
            status = kExitFailed;
            continue;
        }
        ++checked;
    }
    std::printf("clip-run: %zu clips checked\n", checked);
    // Written out before the engine is torn down at the end of the scope.
    std::fflush(stdout);
    return status;
}

int RunHumanoidCheck(const std::string& data, const std::string& name)
{
    HeadlessEngine engine;
    const std::string started = engine.Start(data);
    if (!started.empty())
    {
        std::fprintf(stderr, "clip-run: %s\n", started.c_str());
        return kExitFailed;
    }
    double handToGoal = 0.0, roundTrip = 0.0;
    std::string error;
    if (!RunHumanoid(name, handToGoal, roundTrip, error))
    {
        std::printf("clip-run: humanoid '%s': %s\n", name.c_str(), error.c_str());
        std::fflush(stdout);
        return kExitFailed;
    }
    std::printf("clip-run: humanoid '%s': %d times, hand to goal at most %g, muscle round trip at most %g\n",
                name.c_str(), kHumanoidTimes, handToGoal, roundTrip);
    std::fflush(stdout);
    // Both comparisons are false for infinity, which is what a NaN along the way has been turned
    // into.
    const bool within = roundTrip <= kHumanoidTolerance && handToGoal <= kHumanoidTolerance;
    return within ? kExitOK : kExitFailed;
}

// --- The mix ----------------------------------------------------------------------------------------

struct MixInput
{
    // Clip name and weight as given; weights are not normalised here, and a clip may be listed
    // more than once.
    std::string name;
    float weight = 0.0f;
};

// "A:0.25,B:0.75" or "0.5,1"; false for an empty item or a number that does not read whole.
bool ReadNumber(const std::string& text, float& out)
{
    // strtof alone would accept "0.5x" as 0.5 and turn "1e99" into infinity. Comparing the end
    // pointer with the end of the text refuses the first, isfinite the second.
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

std::vector<std::string> SplitCommas(const std::string& text)
{
    // Empty items are kept: "1,,2" gives three items and an empty text gives one empty item. The
    // readers then refuse them, so a stray comma is reported instead of being skipped.
    std::vector<std::string> items;
    size_t start = 0;
    while (true)
    {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

bool ReadMix(const std::string& mix, const std::string& times, std::vector<MixInput>& inputs,
             std::vector<float>& at, std::string& error)
{
    for (const std::string& item : SplitCommas(mix))
    {
        // Splits at the last colon, so a clip name may contain colons: "Arm:Left:0.5" is the clip
        // "Arm:Left" at 0.5. A comma in a name cannot be expressed. The test of colon comes first
        // in the condition, so substr is not reached when there is none.
        const size_t colon = item.rfind(':');
        MixInput input;
        if (colon == std::string::npos || colon == 0 || !ReadNumber(item.substr(colon + 1), input.weight))
        {
            error = "--mix item '" + item + "' is not CLIP:WEIGHT";
            return false;
        }
        input.name = item.substr(0, colon);
        inputs.push_back(input);
    }
    for (const std::string& item : SplitCommas(times))
    {
        float time = 0.0f;
        if (!ReadNumber(item, time))
        {
            error = "--times item '" + item + "' is not a number";
            return false;
        }
        at.push_back(time);
    }
    return true;
}

// Names of the merged values by path and attribute hash, from the clips' curve lists.
std::string ValueName(const AnimationSetBindingValue& value, const std::vector<AnimationClip*>& clips)
{
    // The merged bindings hold hashes only. Names are recovered by hashing the clips' own curve
    // names; where none fits, the number is printed after a "#", so the line still identifies the
    // value.
    std::string path = "#" + std::to_string(value.m_Path);
    std::string attribute = "#" + std::to_string(value.m_Attribute);
    // Transform curves have a fixed attribute per kind, which the caller passes in. The
    // attribute's hash is not compared for them.
    auto look = [&](const auto& curves, const char* transformAttribute)
    {
        for (const auto& record : curves)
        {
            const std::string text(record.path.c_str());
            if (Hash(text) == value.m_Path)
            {
                path = text;
                if (transformAttribute != nullptr)
                    attribute = transformAttribute;
            }
        }
    };
    for (AnimationClip* clip : clips)
    {
        switch (value.m_Type)
        {
            case 6:
                look(clip->GetPositionCurves(), "m_LocalPosition");
                break;
            case 7:
                // Plain rotation curves and Euler curves both end up as one quaternion value, so
                // both lists are searched and get the same attribute name.
                look(clip->GetRotationCurves(), "m_LocalRotation");
                look(clip->GetEulerCurves(), "m_LocalRotation");
                break;
            case 8:
                look(clip->GetScaleCurves(), "m_LocalScale");
                break;
            default:
                // Path and attribute are looked up separately. A property that the engine keys in
                // its own way keeps its number although its path is found.
                for (const auto& record : clip->GetFloatCurves())
                {
                    if (Hash(std::string(record.path.c_str())) == value.m_Path)
                        path = record.path.c_str();
                    if (Hash(std::string(record.attribute.c_str())) == value.m_Attribute)
                        attribute = record.attribute.c_str();
                }
                break;
        }
    }
    return (path.empty() ? std::string("(root)") : path) + " " + attribute;
}

// Prints every component of every merged value, one line each.
void PrintValues(float time, const AnimationSetBindingConstant& bindings,
                 const vovoraz::AnimationNodeOutput& output, const std::vector<AnimationClip*>& clips)
{
    const vovoraz::ValueArray& values = *output.m_Values;
    for (size_t v = 0; v < bindings.GetValueCount(); ++v)
    {
        const AnimationSetBindingValue& value = bindings.GetValue(v);
        const std::string name = ValueName(value, clips);
        // Values are stored in one array per type, and m_Index counts within the array of that
        // type. It is not the running number v: the first scale can have index 0 after ten floats.
        const uint32_t i = value.m_Index;
        auto line = [&](const char* component, double number)
        { std::printf("clip-run: mix at %g: %s%s %g\n", time, name.c_str(), component, number); };
        switch (value.m_Type)
        {
            case 6:
            case 8:
            {
                const vovoraz::float3& p =
                    value.m_Type == 6 ? values.m_PositionValues.Get()[i] : values.m_ScaleValues.Get()[i];
                line(".x", p.x);
                line(".y", p.y);
                line(".z", p.z);
                break;
            }
            case 7:
            {
                const vovoraz::float4& q = values.m_QuaternionValues.Get()[i];
                line(".x", q.x);
                line(".y", q.y);
                line(".z", q.z);
                line(".w", q.w);
                break;
            }
            case 3:
                line("", values.m_IntValues.Get()[i]);
                break;
            default:
                line("", values.m_FloatValues.Get()[i]);
                break;
        }
    }
}

// The graph of clip playables under a mixer, evaluated at each time against the clips' merged bindings.
int RunMix(const std::string& data, const std::string& mix, const std::string& times)
{
    std::vector<MixInput> inputs;
    std::vector<float> at;
    std::string error;
    // The command line is checked before the engine starts, so bad usage costs no start-up and
    // gets the usage exit status.
    if (!ReadMix(mix, times, inputs, at, error))
    {
        std::fprintf(stderr, "clip-run: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    HeadlessEngine engine;
    const std::string started = engine.Start(data);
    if (!started.empty())
    {
        std::fprintf(stderr, "clip-run: %s\n", started.c_str());
        return kExitFailed;
    }
    std::vector<AnimationClip*> clips;
    for (const MixInput& input : inputs)
    {
        AnimationClip* clip = ClipNamed(input.name);
        // A legacy clip has no compiled constant and cannot be played by a clip playable, so it is
        // refused like a missing one.
        if (clip == nullptr || clip->GetMuscleClip() == nullptr)
        {
            std::printf("clip-run: mix: no animation clip '%s' with compiled data\n", input.name.c_str());
            std::fflush(stdout);
            return kExitFailed;
        }
        clips.push_back(clip);
    }
    // Merges the bindings of all the clips into one set of values. Nodes and output are sized by
    // it, which is what lets values from different clips meet in the same place when they are
    // mixed.
    AnimationSetBindingConstant bindings;
    if (!bindings.Build(clips.data(), clips.size()))
    {
        std::printf("clip-run: mix: the clips' bindings could not be merged\n");
        return kExitFailed;
    }
    const AnimatorBindingConstant& constant = bindings.Get();
    PlayableGraph* graph = PlayableGraph::Create("clip-run mix").Resolve();
    AnimationMixerPlayable* mixer =
        graph != nullptr ? CreateAnimationMixerPlayable(*graph, int32_t(clips.size())) : nullptr;
    if (mixer == nullptr)
    {
        std::printf("clip-run: mix: no memory for the graph\n");
        return kExitFailed;
    }
    std::vector<AnimationClipPlayable*> nodes;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // Input i of the mixer, clip i and weight i belong together; the three lists share their
        // order.
        AnimationClipPlayable* node = CreateAnimationClipPlayable(*graph, clips[i]);
        if (node == nullptr || !graph->Connect(node, 0, mixer, int32_t(i)))
        {
            std::printf("clip-run: mix: the graph could not be built\n");
            return kExitFailed;
        }
        mixer->SetInputWeight(int32_t(i), inputs[i].weight);
        node->AllocateMemory(constant);
        nodes.push_back(node);
    }
    mixer->AllocateMemory(constant);
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    vovoraz::AnimationNodeOutput* output =
        CreateAnimationNodeOutput(*constant.m_Values, false, false, false, allocator);
    if (output == nullptr)
        return kExitFailed;
    // The same frame record serves every evaluation, and input keeps a pointer to it. No time
    // passes between evaluations: the clips are placed by SetTime alone.
    AnimationFrameTime frame;
    AnimationPlayableEvaluationInput input;
    input.m_Time = &frame;
    for (float time : at)
    {
        // All the clips are put at the same time in seconds, with no regard to their different
        // lengths. Times may come in any order, since each evaluation sets them afresh.
        for (AnimationClipPlayable* node : nodes)
            node->SetTime(time);
        mixer->EvaluateRootMotion(constant, input, *output);
        mixer->Evaluate(constant, input, *output);
        PrintValues(time, bindings, *output, clips);
    }
    std::fflush(stdout);
    // The output goes back through the allocator that made it, and the graph is destroyed while
    // the engine is still running.
    DestroyAnimationNodeOutput(output, allocator);
    PlayableGraph::Destroy(graph->GetHandle());
    return kExitOK;
}
// --- The controller ---------------------------------------------------------------------------------

constexpr int kMaxControllerFrames = 1000000;

struct TriggerAt
{
    // The name is hashed with CRC-32 to address the parameter.
    std::string name;
    int frame = 0;
    // Stays -1 until the parameter is seen cleared again, and is printed as "not consumed" in that
    // case.
    int consumedAt = -1;
    // True from the frame that sets the trigger until the frame that consumes it. Without it, a
    // trigger not yet set would read as cleared and count as consumed in frame 0.
    bool pending = false;
};

// A whole number in 0..most.
bool ReadWhole(const std::string& text, int most, int& out)
{
    // The number passes through a float, which holds whole numbers exactly up to 16,777,216, well
    // above the limit of 1,000,000 used here. "1e3" is accepted as 1000; "2.5" and "-1" are
    // refused.
    float value = 0.0f;
    if (!ReadNumber(text, value) || value < 0.0f || value > float(most) || value != std::floor(value))
        return false;
    out = int(value);
    return true;
}

bool ReadTriggers(const std::string& text, std::vector<TriggerAt>& out, std::string& error)
{
    // --trigger is optional, so no text means no triggers. SplitCommas would otherwise return one
    // empty item and cause an error.
    if (text.empty())
        return true;
    for (const std::string& item : SplitCommas(text))
    {
        const size_t at = item.rfind('@');
        TriggerAt trigger;
        // Splits at the last '@', so a parameter name may contain one. Without any '@' the name
        // stays empty, and the test below stops before it reaches substr.
        trigger.name = at == std::string::npos ? std::string() : item.substr(0, at);
        if (trigger.name.empty() || !ReadWhole(item.substr(at + 1), kMaxControllerFrames, trigger.frame))
        {
            error = "--trigger item '" + item + "' is not PARAM@FRAME";
            return false;
        }
        out.push_back(trigger);
    }
    return true;
}

const char* StateName(const RuntimeAnimatorController& controller, uint32_t id)
{
    // An id without a name prints as "?".
    const char* name = controller.StringFromID(id);
    return name != nullptr && *name != '\0' ? name : "?";
}

// What a layer shows after a frame: the current state, and the next one while a transition runs.
struct LayerShown
{
    // Name ids of the states. next has a meaning only while inTransition is true and is 0
    // otherwise.
    uint32_t current = 0;
    uint32_t next = 0;
    bool inTransition = false;
};

LayerShown ShowLayer(const AnimatorControllerPlayable& node, int32_t layer)
{
    LayerShown shown;
    AnimatorStateInfo info;
    // If the layer has no state to report, the id stays 0 and the line is still printed with "?"
    // if something changes.
    if (node.GetStateInfo(layer, ControllerStateSlot::kCurrent, info))
        shown.current = info.m_Name;
    shown.inTransition = node.IsInTransition(layer);
    if (shown.inTransition && node.GetStateInfo(layer, ControllerStateSlot::kNext, info))
        shown.next = info.m_Name;
    return shown;
}

// The controller's clips with compiled data, in its list's order.
std::vector<AnimationClip*> ControllerClips(const RuntimeAnimatorController& controller)
{
    std::vector<AnimationClip*> clips;
    // Clips without compiled data have no bindings to merge and are left out, as are references
    // that lead to nothing.
    for (const PPtr<AnimationClip>& reference : controller.GetAnimationClipList())
    {
        AnimationClip* clip = reference;
        if (clip != nullptr && clip->GetMuscleClip() != nullptr)
            clips.push_back(clip);
    }
    return clips;
}

void PrintLayerChanges(const RuntimeAnimatorController& controller, int frame, int32_t layer,
                       const LayerShown& before, const LayerShown& after)
{
    // Also reports a transition that is interrupted by another: if A -> B is running and the next
    // state becomes C, a second line is printed although the layer never left the transition.
    if (after.inTransition && (!before.inTransition || after.next != before.next))
        std::printf("frame %d layer %d transition %s -> %s\n", frame, layer,
                    StateName(controller, after.current), StateName(controller, after.next));
    // Covers the end of a transition and a change of state within a single frame, where no
    // transition was ever visible. A transition from a state back to itself is reported too,
    // because before.inTransition is enough.
    if (!after.inTransition && (before.inTransition || after.current != before.current))
        std::printf("frame %d layer %d state %s\n", frame, layer, StateName(controller, after.current));
}

// The controller in a controller playable for `frames` frames at 60 a second, the triggers set before
// their frames, each state change printed.
int RunController(const std::string& data, const std::string& name, const std::string& framesText,
                  const std::string& triggersText)
{
    int frames = 0;
    std::vector<TriggerAt> triggers;
    std::string error;
    if (!ReadWhole(framesText, kMaxControllerFrames, frames))
        error = "--frames '" + framesText + "' is not a whole number of at most " +
                std::to_string(kMaxControllerFrames);
    // ReadTriggers reports through error, so its result is not needed here and the test below
    // covers both readers.
    if (error.empty())
        ReadTriggers(triggersText, triggers, error);
    if (!error.empty())
    {
        std::fprintf(stderr, "clip-run: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    HeadlessEngine engine;
    const std::string started = engine.Start(data);
    if (!started.empty())
    {
        std::fprintf(stderr, "clip-run: %s\n", started.c_str());
        return kExitFailed;
    }
    RuntimeAnimatorController* controller = ResourceNamed<RuntimeAnimatorController>(name);
    if (controller == nullptr || controller->GetControllerConstant(true) == nullptr)
    {
        std::printf("clip-run: controller: no animator controller '%s' with compiled data\n", name.c_str());
        std::fflush(stdout);
        return kExitFailed;
    }
    const std::vector<AnimationClip*> clips = ControllerClips(*controller);
    AnimationSetBindingConstant bindings;
    if (!bindings.Build(clips.data(), clips.size()))
    {
        std::printf("clip-run: controller: the clips' bindings could not be merged\n");
        return kExitFailed;
    }
    const AnimatorBindingConstant& constant = bindings.Get();
    PlayableGraph* graph = PlayableGraph::Create("clip-run controller").Resolve();
    AnimatorControllerPlayable* node =
        graph != nullptr ? CreateAnimatorControllerPlayable(*graph, controller) : nullptr;
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    vovoraz::AnimationNodeOutput* output =
        constant.m_Values != nullptr
            ? CreateAnimationNodeOutput(*constant.m_Values, false, false, false, allocator)
            : nullptr;
    // Node, its validity and the output are judged together. On failure the loops below do not
    // run, and control still reaches the clean-up at the end.
    int status = node != nullptr && node->IsValid() && output != nullptr ? kExitOK : kExitFailed;
    if (status != kExitOK)
        std::printf("clip-run: controller: '%s' could not be played\n", name.c_str());
    const float step = 1.0f / 60.0f;
    // Taken before the first frame, so frame 0 prints what changes during it and not the state the
    // controller begins in.
    std::vector<LayerShown> shown;
    for (int32_t layer = 0; status == kExitOK && layer < node->GetLayerCount(); ++layer)
        shown.push_back(ShowLayer(*node, layer));
    for (int frame = 0; status == kExitOK && frame < frames; ++frame)
    {
        // Triggers are set before the state machines update, so a transition waiting for one can
        // start in the same frame.
        for (TriggerAt& trigger : triggers)
        {
            if (trigger.frame != frame)
                continue;
            const uint32_t id = ComputeCrc32(trigger.name.data(), trigger.name.size());
            // A parameter that the controller does not have ends the run with a failure. The
            // current frame is still completed, then the loop's condition stops it.
            if (node->SetTrigger(id) != ControllerParameterResult::kDone)
            {
                std::printf("clip-run: controller: '%s' has no trigger or bool '%s'\n", name.c_str(),
                            trigger.name.c_str());
                status = kExitFailed;
            }
            trigger.pending = true;
        }
        // The order is that of a player's frame: state machines first, then preparing whatever the
        // new states need, then the evaluation. Layer states and triggers are read after all of
        // it, so they show the frame's final result.
        node->UpdateStateMachines(step);
        node->AfterStateMachines();
        PrepareAnimationSubtree(*node, constant);
        AnimationFrameTime time;
        time.m_DeltaTime = step;
        AnimationPlayableEvaluationInput input;
        input.m_Time = &time;
        node->EvaluateRootMotion(constant, input, *output);
        node->Evaluate(constant, input, *output);
        for (int32_t layer = 0; layer < int32_t(shown.size()); ++layer)
        {
            const LayerShown now = ShowLayer(*node, layer);
            PrintLayerChanges(*controller, frame, layer, shown[size_t(layer)], now);
            shown[size_t(layer)] = now;
        }
        for (TriggerAt& trigger : triggers)
        {
            // Starts as true, so a failed read can never look like a consumed trigger. A
            // transition that uses a trigger clears it, so the first frame in which it reads false
            // is the one that consumed it. With Jump@5,Jump@10 and no use of it before frame 12,
            // both entries report frame 12.
            bool set = true;
            const uint32_t id = ComputeCrc32(trigger.name.data(), trigger.name.size());
            if (trigger.pending && node->GetBool(id, set) == ControllerParameterResult::kDone && !set)
            {
                trigger.pending = false;
                trigger.consumedAt = frame;
            }
        }
    }
    for (const TriggerAt& trigger : triggers)
    {
        // After a failed run the summary would be meaningless, so it is left out.
        if (status != kExitOK)
            break;
        if (trigger.consumedAt >= 0)
            std::printf("%s consumed at frame %d\n", trigger.name.c_str(), trigger.consumedAt);
        else
            std::printf("%s not consumed\n", trigger.name.c_str());
    }
    std::fflush(stdout);
    // Reached by success and failure alike, hence the tests for null. The output goes before the
    // graph, and both before the engine stops.
    if (output != nullptr)
        DestroyAnimationNodeOutput(output, allocator);
    if (graph != nullptr)
        PlayableGraph::Destroy(graph->GetHandle());
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    std::string data, check, humanoid, mix, times, controller, frames, triggers;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Answered as soon as it is met, without --data or a mode and without starting the engine.
        if (option == "--help")
        {
            std::printf("%s\n%s", kUsage, kHelp);
            return kExitOK;
        }
        // An option that needs a value but stands last on the line fails this test and ends in the
        // same message as an unknown one.
        if ((option == "--data" || option == "--check" || option == "--humanoid" || option == "--mix" ||
             option == "--times" || option == "--controller" || option == "--frames" ||
             option == "--trigger") &&
            i + 1 < argc)
        {
            std::string& value = option == "--data"         ? data
                                 : option == "--check"      ? check
                                 : option == "--humanoid"   ? humanoid
                                 : option == "--mix"        ? mix
                                 : option == "--times"      ? times
                                 : option == "--controller" ? controller
                                 : option == "--frames"     ? frames
                                                            : triggers;
            // Several --trigger options add up.
            if (option == "--trigger" && !value.empty())
                value += ",";
            value += argv[++i];
            continue;
        }
        std::fprintf(stderr, "clip-run: unknown or incomplete option '%s'\n%s", option.c_str(), kUsage);
        return kExitUsage;
    }
    // Exactly one mode has to be chosen. --times belongs to --mix and --frames to --controller, so
    // each pair has to be given or left out together, and --trigger needs --controller. An empty
    // value counts as not given.
    const int modes =
        int(!check.empty()) + int(!humanoid.empty()) + int(!mix.empty()) + int(!controller.empty());
    if (data.empty() || modes != 1 || mix.empty() != times.empty() || controller.empty() != frames.empty() ||
        (controller.empty() && !triggers.empty()))
    {
        std::fprintf(stderr,
                     "clip-run: --data and one of --check, --humanoid, --mix (with --times) and --controller "
                     "(with --frames) are needed\n%s",
                     kUsage);
        return kExitUsage;
    }
    // Installed before the engine starts, so that its start-up messages go to standard error as
    // well.
    SetConsoleHook(&LogToStandardError);
    // With exactly one mode set, the order of the tests does not matter. Every function called
    // here starts the engine itself and has stopped it by the time it returns.
    const int status = !controller.empty() ? RunController(data, controller, frames, triggers)
                       : !mix.empty()      ? RunMix(data, mix, times)
                       : humanoid.empty()  ? Run(data, check)
                                           : RunHumanoidCheck(data, humanoid);
    // Removed once the run is over and the engine has stopped, so its shutdown messages still go
    // through the hook.
    SetConsoleHook(nullptr);
    return status;
}
