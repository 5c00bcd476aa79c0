// The description's animation clips read and checked (making them is PlayerDataAnimationClipAssets.cpp),
// apart so that the description reader links without the engine's animation area.
#include "Tools/PlayerDataBuilder/PlayerDataAnimationClips.h"

#include <cmath>
#include <limits>
#include <set>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Bounds times, key values, slopes, settings and bounds alike. It lies well inside the range of
// float, so a number that passes can be narrowed without overflow.
constexpr float kMaxMagnitude = 1e9f;
// The upper end for sampleRate; the lower end of 0.001 in ReadClip keeps the rate above zero.
constexpr float kMaxSampleRate = 10000.0f;

// One number of a key; `what` names it in the error.
bool KeyNumber(EntryReader& reader, const char* member, const rapidjson::Value& value, float& out)
{
    // The type is tested first because GetDouble needs a number. The limit is then tested on the
    // double, before narrowing: 1e300 is finite as a double but does not fit a float. Narrowing
    // may still round, so 16777217 becomes 16777216.
    if (!value.IsNumber() || !std::isfinite(value.GetDouble()) ||
        std::fabs(value.GetDouble()) > kMaxMagnitude)
        return reader.Fail(member, "holds a key part that is not a finite number up to 1e9");
    out = float(value.GetDouble());
    return true;
}

// A key value of `width` numbers: a number when the width is 1, else an array of that many.
bool KeyValue(EntryReader& reader, const char* member, const rapidjson::Value& value, size_t width,
              std::array<float, 4>& out)
{
    // With width 1 the value is a bare number, so 5 is accepted and [5] is refused. Other widths
    // fill the first `width` places of out and leave the rest as they were, so the width must not
    // exceed the four places there are.
    if (width == 1)
        return KeyNumber(reader, member, value, out[0]);
    if (!value.IsArray() || value.Size() != width)
        return reader.Fail(member,
                           "holds a key value that is not an array of " + std::to_string(width) + " numbers");
    for (rapidjson::SizeType i = 0; i < width; ++i)
        if (!KeyNumber(reader, member, value[i], out[i]))
            return false;
    return true;
}

// Accepted keys are appended one by one, so on false those before the bad one remain in out. An
// empty array is valid but a missing member is not. With width 1, the key [0.5, 2, 0, 0] gives
// time 0.5, value[0] 2, both slopes 0 and no weights.
bool ReadKeys(EntryReader& reader, size_t width, std::vector<DescribedKey>& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember("keys"))
        return reader.Fail("keys", "is missing");
    const rapidjson::Value& keys = entry["keys"];
    if (!keys.IsArray() || keys.Size() > kDescriptionMaxCurveKeys)
        return reader.Fail("keys", "must be an array of at most " + std::to_string(kDescriptionMaxCurveKeys) +
                                       " keys");
    // Negative infinity lets the first key have any accepted time, negative ones included.
    float previous = -std::numeric_limits<float>::infinity();
    for (rapidjson::SizeType i = 0; i < keys.Size(); ++i)
    {
        const rapidjson::Value& key = keys[i];
        // Mode and weights come together or not at all, so five or six parts are refused. Fixing
        // the size here also makes the indexing below valid.
        if (!key.IsArray() || (key.Size() != 4 && key.Size() != 7))
            return reader.Fail("keys", "holds a key that is not [time, value, in, out] or "
                                       "[time, value, in, out, weightedMode, inWeight, outWeight]");
        DescribedKey described;
        if (!KeyNumber(reader, "keys", key[0], described.time) ||
            !KeyValue(reader, "keys", key[1], width, described.value) ||
            !KeyValue(reader, "keys", key[2], width, described.inSlope) ||
            !KeyValue(reader, "keys", key[3], width, described.outSlope))
            return false;
        if (key.Size() == 7)
        {
            // IsInt is false for a number written with a fraction, so 1.0 is refused where 1 is
            // accepted.
            if (!key[4].IsInt() || key[4].GetInt() < 0 || key[4].GetInt() > 3)
                return reader.Fail("keys", "holds a weighted mode that is not 0 to 3");
            described.weightedMode = key[4].GetInt();
            described.hasWeights = true;
            if (!KeyValue(reader, "keys", key[5], width, described.inWeight) ||
                !KeyValue(reader, "keys", key[6], width, described.outWeight))
                return false;
        }
        // Equal times are allowed: 0, 1, 1, 2 passes, while 0, 2, 1 fails at the third key. The
        // comparison is made on the narrowed floats, so times that differ by less than a float can
        // hold count as equal.
        if (described.time < previous)
            return reader.Fail("keys", "are not in ascending time");
        previous = described.time;
        out.push_back(described);
    }
    return true;
}

// A missing member is not an error and leaves out as the caller had it. IsInt also confines the
// number to 32 bits, so it fits out.
bool ClassID(EntryReader& reader, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember("classID"))
        return true;
    if (!entry["classID"].IsInt() || entry["classID"].GetInt() < -1)
        return reader.Fail("classID", "must be a class ID (an integer, -1 for none)");
    out = entry["classID"].GetInt();
    return true;
}

// Paths inside a clip may be empty (the animated root itself).
bool CurvePath(EntryReader& reader, std::string& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember("path"))
        return true;
    // The length is counted in bytes. A zero byte inside the text is refused because the clip is
    // later given the path as a C string, which would end there: "Arm", a zero byte and "Hand"
    // would become just "Arm".
    if (!entry["path"].IsString() || entry["path"].GetStringLength() > 1024 ||
        std::memchr(entry["path"].GetString(), 0, entry["path"].GetStringLength()) != nullptr)
        return reader.Fail("path", "must be a text of at most 1024 bytes");
    out.assign(entry["path"].GetString(), entry["path"].GetStringLength());
    return true;
}

// Makes the callback that ReadList uses for the entries of a transform curve list. The width is
// captured by value, as the callback outlives this call. ReadClip asks for 4 for rotations and 3
// for Euler angles, positions and scales, matching the types FillClip builds from them.
auto TransformCurveReader(size_t width)
{
    return [width](EntryReader& reader, DescribedCurve& curve)
    {
        return reader.Keys({"path", "keys"}) && CurvePath(reader, curve.path) &&
               ReadKeys(reader, width, curve.keys);
    };
}

// Unlike a transform curve, this one must say what it drives, so it also carries an attribute and
// a class ID. The chain stops at the first failing step. The width of 1 makes values, slopes and
// weights bare numbers.
bool ReadFloatCurve(EntryReader& reader, DescribedCurve& curve)
{
    return reader.Keys({"path", "attribute", "classID", "keys"}) && CurvePath(reader, curve.path) &&
           reader.Text("attribute", curve.attribute, true) && ClassID(reader, curve.classID) &&
           ReadKeys(reader, 1, curve.keys);
}

// ReadKeys cannot serve here because a key is a pair of time and asset path, such as [0.5,
// "ui/a.png"], with no slopes. The limit on the number of keys and the rule for their order are
// therefore repeated, and must be kept in step with ReadKeys.
bool ReadObjectCurve(EntryReader& reader, const std::set<std::string>& targets, DescribedObjectCurve& curve)
{
    if (!reader.Keys({"path", "attribute", "classID", "keys"}) || !CurvePath(reader, curve.path) ||
        !reader.Text("attribute", curve.attribute, true) || !ClassID(reader, curve.classID))
        return false;
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember("keys") || !entry["keys"].IsArray() ||
        entry["keys"].Size() > kDescriptionMaxCurveKeys)
        return reader.Fail("keys", "must be an array of at most " + std::to_string(kDescriptionMaxCurveKeys) +
                                       " keys");
    float previous = -std::numeric_limits<float>::infinity();
    for (const rapidjson::Value& key : entry["keys"].GetArray())
    {
        DescribedObjectKey described;
        if (!key.IsArray() || key.Size() != 2 || !key[1].IsString())
            return reader.Fail("keys", "holds a key that is not [time, \"asset path\"]");
        if (!KeyNumber(reader, "keys", key[0], described.time))
            return false;
        described.target.assign(key[1].GetString(), key[1].GetStringLength());
        // The match is exact, so a path that differs in case or spelling is refused. Checking here
        // reports a wrong name while the description is being read, before any object is made.
        if (targets.count(described.target) == 0)
            return reader.Fail("keys", "\"" + PrintableDescriptionText(described.target) +
                                           "\" is not a described texture or sprite");
        // As with numeric keys, two keys may share a time but none may go back.
        if (described.time < previous)
            return reader.Fail("keys", "are not in ascending time");
        previous = described.time;
        curve.keys.push_back(std::move(described));
    }
    return true;
}

// The two integers are read through floats, because reader.Number is used for them. The limit of
// 1e7 on intParameter lies below 16777216, up to which a float holds every whole number exactly,
// so no digits are lost.
bool ReadEvent(EntryReader& reader, DescribedAnimationEvent& event)
{
    float intParameter = 0.0f;
    float messageOptions = 0.0f;
    if (!reader.Keys({"time", "functionName", "data", "floatParameter", "intParameter", "messageOptions"}) ||
        !reader.Number("time", event.time, -kMaxMagnitude, kMaxMagnitude) ||
        !reader.Text("functionName", event.functionName, true) || !reader.Text("data", event.data, false) ||
        !reader.Number("floatParameter", event.floatParameter, -kMaxMagnitude, kMaxMagnitude) ||
        !reader.Number("intParameter", intParameter, -1e7f, 1e7f) ||
        !reader.Number("messageOptions", messageOptions, 0.0f, 1.0f))
        return false;
    // The range check lets fractions through, so they are caught here: 2.5 differs from its floor,
    // 2, and is refused. For messageOptions, with its range of 0 to 1, this leaves just 0 and 1.
    // Both faults are reported under intParameter.
    if (intParameter != std::floor(intParameter) || messageOptions != std::floor(messageOptions))
        return reader.Fail("intParameter", "and messageOptions must be whole numbers");
    event.intParameter = int32_t(intParameter);
    event.messageOptions = int32_t(messageOptions);
    return true;
}

// Without the member, the bounds in out stay as they were. The nested reader has its own place
// name but shares the clip's error text, so a fault in the third clip is reported under
// "animationClips[2].bounds". An extent may be zero but not negative.
bool ReadBounds(EntryReader& clip, DescribedAnimationClip& out)
{
    const rapidjson::Value& entry = clip.Entry();
    if (!entry.HasMember("bounds"))
        return true;
    EntryReader reader(entry["bounds"], clip.Where() + ".bounds", clip.ErrorSink());
    return reader.Keys({"center", "extent"}) &&
           reader.Numbers("center", out.boundsCenter, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Numbers("extent", out.boundsExtent, 0.0f, kMaxMagnitude);
}

// Settings are optional as well, and a missing member leaves out unchanged. The reference pose is
// taken as text here; whether it names a clip can be checked only after all clips are read, which
// ReadDescribedAnimationClips does at its end.
bool ReadSettings(EntryReader& clip, DescribedClipSettings& out)
{
    const rapidjson::Value& entry = clip.Entry();
    if (!entry.HasMember("settings"))
        return true;
    EntryReader reader(entry["settings"], clip.Where() + ".settings", clip.ErrorSink());
    if (!entry["settings"].IsObject())
        return reader.Fail("", "must be an object of clip settings");
    // The list and the reads that follow name the same members. A new setting belongs in both, and
    // also in the copying in FillClip, or it will not reach the clip.
    return reader.Keys({"m_StartTime", "m_StopTime", "m_OrientationOffsetY", "m_Level", "m_CycleOffset",
                        "m_ReferencePoseTime", "m_LoopTime", "m_LoopBlend", "m_LoopBlendOrientation",
                        "m_LoopBlendPositionY", "m_LoopBlendPositionXZ", "m_KeepOriginalOrientation",
                        "m_KeepOriginalPositionY", "m_KeepOriginalPositionXZ", "m_HeightFromFeet", "m_Mirror",
                        "m_HasReferencePose", "m_ReferencePoseClip"}) &&
           reader.Number("m_StartTime", out.startTime, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Number("m_StopTime", out.stopTime, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Number("m_OrientationOffsetY", out.orientationOffsetY, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Number("m_Level", out.level, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Number("m_CycleOffset", out.cycleOffset, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Number("m_ReferencePoseTime", out.referencePoseTime, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Bool("m_LoopTime", out.loopTime) && reader.Bool("m_LoopBlend", out.loopBlend) &&
           reader.Bool("m_LoopBlendOrientation", out.loopBlendOrientation) &&
           reader.Bool("m_LoopBlendPositionY", out.loopBlendPositionY) &&
           reader.Bool("m_LoopBlendPositionXZ", out.loopBlendPositionXZ) &&
           reader.Bool("m_KeepOriginalOrientation", out.keepOriginalOrientation) &&
           reader.Bool("m_KeepOriginalPositionY", out.keepOriginalPositionY) &&
           reader.Bool("m_KeepOriginalPositionXZ", out.keepOriginalPositionXZ) &&
           reader.Bool("m_HeightFromFeet", out.heightFromFeet) && reader.Bool("m_Mirror", out.mirror) &&
           reader.Bool("m_HasReferencePose", out.hasReferencePose) &&
           reader.Text("m_ReferencePoseClip", out.referencePoseClip, false);
}

// Single values are read first, then the lists, and last the order of the events. The clip is
// filled along the way, so on false it is incomplete, and the caller drops it.
bool ReadClip(EntryReader& reader, const std::set<std::string>& targets, DescribedAnimationClip& clip)
{
    float wrapMode = 0.0f;
    if (!reader.Keys({"path", "name", "sampleRate", "wrapMode", "legacy", "compressed", "bounds",
                      "rotationCurves", "eulerCurves", "positionCurves", "scaleCurves", "floatCurves",
                      "pptrCurves", "events", "settings", "generateMotionCurves"}) ||
        !reader.Text("path", clip.path, true) || !reader.Text("name", clip.name, false) ||
        !reader.Number("sampleRate", clip.sampleRate, 0.001f, kMaxSampleRate) ||
        !reader.Number("wrapMode", wrapMode, 0.0f, 8.0f) || !reader.Bool("legacy", clip.legacy) ||
        !reader.Bool("compressed", clip.compressed) || !ReadBounds(reader, clip) ||
        !ReadSettings(reader, clip.settings) ||
        !reader.Bool("generateMotionCurves", clip.generateMotionCurves))
        return false;
    // wrapMode is read as a float between 0 and 8, so 2.5 passes the range and must be refused
    // here before the cast would cut it to 2.
    if (wrapMode != std::floor(wrapMode))
        return reader.Fail("wrapMode", "must be a whole number");
    clip.wrapMode = int32_t(wrapMode);
    // A clip without a name takes the last component of its path, extension included:
    // "anims/walk.anim" gives "walk.anim". With no slash, rfind returns npos, and npos + 1 wraps
    // to 0, so the whole path is taken.
    if (clip.name.empty())
        clip.name = clip.path.substr(clip.path.rfind('/') + 1);
    // The limit on curves is passed for each kind of curve separately, not for their sum. The
    // lambda for pptrCurves is there to hand the set of allowed targets to ReadObjectCurve, which
    // needs one argument more than the other callbacks.
    if (!ReadList(reader, "rotationCurves", kDescriptionMaxClipCurves, clip.rotationCurves,
                  TransformCurveReader(4)) ||
        !ReadList(reader, "eulerCurves", kDescriptionMaxClipCurves, clip.eulerCurves,
                  TransformCurveReader(3)) ||
        !ReadList(reader, "positionCurves", kDescriptionMaxClipCurves, clip.positionCurves,
                  TransformCurveReader(3)) ||
        !ReadList(reader, "scaleCurves", kDescriptionMaxClipCurves, clip.scaleCurves,
                  TransformCurveReader(3)) ||
        !ReadList(reader, "floatCurves", kDescriptionMaxClipCurves, clip.floatCurves, ReadFloatCurve) ||
        !ReadList(reader, "pptrCurves", kDescriptionMaxClipCurves, clip.pptrCurves,
                  [&](EntryReader& each, DescribedObjectCurve& curve)
                  { return ReadObjectCurve(each, targets, curve); }) ||
        !ReadList(reader, "events", kDescriptionMaxClipEvents, clip.events, ReadEvent))
        return false;
    // ReadEvent sees one event at a time, so their order is checked once the list is complete.
    // Starting at 1 lets a list of no events or one event pass, and equal times are allowed.
    for (size_t i = 1; i < clip.events.size(); ++i)
        if (clip.events[i].time < clip.events[i - 1].time)
            return reader.Fail("events", "are not in ascending time");
    return true;
}
} // namespace

// usedPaths holds names that clips may not take, targets those that object curves may point to.
// Clips are appended to out as they pass, so on false it may hold the earlier ones. The last check
// goes over all of out, including entries it held on entry.
bool ReadDescribedAnimationClips(const rapidjson::Value& clips, const std::vector<std::string>& usedPaths,
                                 const std::vector<std::string>& targets,
                                 std::vector<DescribedAnimationClip>& out, std::string& error)
{
    if (!clips.IsArray() || clips.Size() > kDescriptionMaxAnimationClips)
    {
        error = "animationClips: must be an array of at most " +
                std::to_string(kDescriptionMaxAnimationClips) + " clips";
        return false;
    }
    // Starts with the paths already taken and grows by each accepted clip, so one set catches both
    // a clash with another asset and a clash between two clips.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    const std::set<std::string> targetPaths(targets.begin(), targets.end());
    for (rapidjson::SizeType i = 0; i < clips.Size(); ++i)
    {
        EntryReader reader(clips[i], "animationClips[" + std::to_string(i) + "]", error);
        DescribedAnimationClip clip;
        // The place name is kept in the clip because later errors need it when this reader is
        // gone, both in the last check below and in FillClip.
        clip.where = reader.Where();
        if (!ReadClip(reader, targetPaths, clip))
            return false;
        if (!IsContainedRelativePath(clip.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        // insert gives false in second when the path is already present. Unique paths are what
        // allow MakeDescribedAnimationClips to find a reference pose by path without ambiguity.
        if (!paths.insert(clip.path).second)
            return reader.Fail("path",
                               "\"" + PrintableDescriptionText(clip.path) +
                                   "\" names a resource, an asset, a texture, a sprite or a clip already");
        out.push_back(std::move(clip));
    }
    // A second pass, so that a clip may refer to one described after it, or to itself. The set is
    // built from the clips alone, because paths also holds resources and textures, which must not
    // pass as a reference pose.
    std::set<std::string> clipPaths;
    for (const DescribedAnimationClip& clip : out)
        clipPaths.insert(clip.path);
    for (const DescribedAnimationClip& clip : out)
    {
        const std::string& reference = clip.settings.referencePoseClip;
        // An empty reference means that the clip has no reference pose clip, and
        // MakeDescribedAnimationClips skips it in the same way.
        if (!reference.empty() && clipPaths.count(reference) == 0)
        {
            error = clip.where + ".settings.m_ReferencePoseClip: \"" + PrintableDescriptionText(reference) +
                    "\" is not a described clip";
            return false;
        }
    }
    return true;
}
