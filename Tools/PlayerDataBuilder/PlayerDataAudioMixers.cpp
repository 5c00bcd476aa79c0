// The description's audio mixers read, checked and laid out as their constant's parameter arrays
// (making the objects is PlayerDataAudioMixerAssets.cpp).
#include "Tools/PlayerDataBuilder/PlayerDataAudioMixers.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Formats a limit for an error message. "%g" drops trailing zeros, so 0.5 reads "0.5" where
// std::to_string would give "0.500000".
std::string NumberText(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// One parameter of an effect: the name a description uses for it, the limits of its number, and
// the value it has when it is not written.
struct EffectParameter
{
    const char* name;
    float low, high, fallback;
};

// One row of the effect table. Only the first `count` entries of `parameters` are filled; the rest
// have a null name, so a loop over them must stop at `count` and not at 7.
struct EffectKindInfo
{
    const char* type;
    DescribedMixerEffectKind kind;
    size_t count;
    EffectParameter parameters[7]; // in the unit's order
};

// A plain table (no allocation): the kit units' parameters, and the duck unit's ranges and defaults
// as its own parameter definitions give them.
constexpr EffectKindInfo kEffectKinds[] = {
    {"lowpass",
     DescribedMixerEffectKind::kLowpass,
     2,
     {{"cutoff", 10, 22000, 5000}, {"resonance", 1, 10, 1}}},
    {"highpass",
     DescribedMixerEffectKind::kHighpass,
     2,
     {{"cutoff", 10, 22000, 5000}, {"resonance", 1, 10, 1}}},
    {"echo",
     DescribedMixerEffectKind::kEcho,
     4,
     {{"delay", 10, 5000, 500}, {"decay", 0, 1, 0.5f}, {"dry", 0, 1, 1}, {"wet", 0, 1, 1}}},
    {"sfxReverb",
     DescribedMixerEffectKind::kSfxReverb,
     3,
     {{"dryLevel", -10000, 0, 0}, {"room", -10000, 0, -10000}, {"decayTime", 0.1f, 20, 1}}},
    {"duckVolume",
     DescribedMixerEffectKind::kDuckVolume,
     7,
     {{"threshold", -80, 0, -10},
      {"ratio", 0.2f, 10, 2},
      {"attack", 0, 10, 0.1f},
      {"release", 0, 10, 0.3f},
      {"makeUp", -80, 40, 0},
      {"knee", 0, 50, 10},
      {"sidechainMix", 0, 1, 1}}},
    {"send", DescribedMixerEffectKind::kSend, 0, {}},
    {"receive", DescribedMixerEffectKind::kReceive, 0, {}},
};

// Finds the row for a written "type"; the match is case-sensitive. The pointer leads into the
// static table and is null for an unknown type, which ReadEffect turns into the error.
const EffectKindInfo* KindByType(const std::string& type)
{
    for (const EffectKindInfo& info : kEffectKinds)
        if (type == info.type)
            return &info;
    return nullptr;
}

// A parameter of the mixer being laid out: its name, default and range.
struct LaidParameter
{
    // The full name, such as "Master/volume" or "Master/echo/delay". The range is kept so that a
    // snapshot's value for the parameter is held to the same limits as the one written in the
    // group.
    std::string name;
    float value, low, high;
};

// What the whole mixer is read into before its snapshots.
struct Layout
{
    // A parameter's position here is its index everywhere else: in the groups' and effects' index
    // fields, in each snapshot's `values`, and in the exposed list. Entries are therefore only
    // ever appended.
    std::vector<LaidParameter> parameters;
    // The same indices by full name, for snapshots and exposed names to look up.
    std::map<std::string, uint32_t> byName;
    std::vector<std::string> sendTargets; // one an effect ("" when not a send)

    // Gives the next free index to a parameter. The map entry is made first because the name is
    // moved away on the line after it. Names do not collide: group names are unique in the mixer,
    // effect names in their group, and neither may hold a slash.
    uint32_t Add(std::string name, float value, float low, float high)
    {
        const auto index = static_cast<uint32_t>(parameters.size());
        byName.emplace(name, index);
        parameters.push_back({std::move(name), value, low, high});
        return index;
    }
};

// Reads one effect and lays out its parameters: the wet level first, if it has one, then the
// unit's own. A send's target is only noted down, since it may lie in a group that is not read
// yet; ReadMixer resolves it.
bool ReadEffect(EntryReader& reader, const DescribedMixerGroup& group, uint32_t groupIndex,
                std::set<std::string>& names, Layout& layout, DescribedMixerEffect& effect)
{
    std::string type;
    if (!reader.Keys({"type", "name", "wetLevel", "bypass", "parameters", "target"}) ||
        !reader.Text("type", type, true))
        return false;
    const EffectKindInfo* info = KindByType(type);
    if (info == nullptr)
        return reader.Fail("type",
                           "must be \"lowpass\", \"highpass\", \"echo\", \"sfxReverb\", \"duckVolume\", "
                           "\"send\" or \"receive\"");
    effect.kind = info->kind;
    effect.group = groupIndex;
    // The type is the default name, so two echoes in one group need at least one written "name" or
    // the second is refused as a duplicate.
    effect.name = type;
    if (!reader.Text("name", effect.name, false) || !reader.Bool("bypass", effect.bypass))
        return false;
    // The slash separates the parts of parameter names and send targets. An effect called "a/b"
    // would make "Group/a/b" ambiguous.
    if (effect.name.find('/') != std::string::npos)
        return reader.Fail("name", "must not hold \"/\"");
    if (!names.insert(effect.name).second)
        return reader.Fail("name", "\"" + PrintableDescriptionText(effect.name) +
                                       "\" names another effect of the group already (give each a \"name\")");
    const std::string prefix = group.name + "/" + effect.name + "/";
    const rapidjson::Value& entry = reader.Entry();
    const bool isSend = effect.kind == DescribedMixerEffectKind::kSend;
    // A send gets a wet level even when none is written, with the value 0. Another effect gets one
    // only when the member is there; otherwise wetIndex stays negative and becomes kMixerNoIndex
    // in the constant.
    if (entry.HasMember("wetLevel") || isSend)
    {
        if (effect.kind == DescribedMixerEffectKind::kDuckVolume ||
            effect.kind == DescribedMixerEffectKind::kReceive)
            return reader.Fail("wetLevel", "a " + type + " effect has no wet level");
        float wet = 0.0f;
        if (!reader.Number("wetLevel", wet, -80.0f, 0.0f))
            return false;
        effect.wetIndex = static_cast<int32_t>(layout.Add(prefix + "wetLevel", wet, -80.0f, 0.0f));
    }
    // Starts from the defaults, lets written numbers replace them, and lays the parameters out
    // only afterwards. The order is thus the table's and not the description's: a lowpass given
    // {"resonance": 2, "cutoff": 800} yields 800, then 2.
    std::vector<float> values;
    for (size_t k = 0; k < info->count; ++k)
        values.push_back(info->parameters[k].fallback);
    if (entry.HasMember("parameters"))
    {
        const rapidjson::Value& given = entry["parameters"];
        if (!given.IsObject())
            return reader.Fail("parameters", "must be an object of parameter names and numbers");
        for (auto member = given.MemberBegin(); member != given.MemberEnd(); ++member)
        {
            // Built with its length, so a name with a NUL inside is compared whole and does not
            // pass for its first part.
            const std::string name(member->name.GetString(), member->name.GetStringLength());
            size_t k = 0;
            while (k < info->count && name != info->parameters[k].name)
                ++k;
            if (k == info->count)
                return reader.Fail("parameters", "a " + type + " effect has no parameter \"" +
                                                     PrintableDescriptionText(name.substr(0, 64)) + "\"");
            const EffectParameter& parameter = info->parameters[k];
            // The comparisons are written as negated ">=" and "<=" so that a NaN, for which both
            // are false, is refused as well.
            if (!member->value.IsNumber() || !(member->value.GetDouble() >= parameter.low) ||
                !(member->value.GetDouble() <= parameter.high))
                return reader.Fail("parameters", "\"" + name + "\" takes a number from " +
                                                     NumberText(parameter.low) + " to " +
                                                     NumberText(parameter.high));
            values[k] = float(member->value.GetDouble());
        }
    }
    for (size_t k = 0; k < info->count; ++k)
        effect.parameterIndices.push_back(layout.Add(prefix + info->parameters[k].name, values[k],
                                                     info->parameters[k].low, info->parameters[k].high));
    std::string target;
    if (!reader.Text("target", target, false))
        return false;
    // Refuses both mismatches at once: a send without a target, and a target on any other kind. An
    // empty "target" counts as none.
    if (isSend != !target.empty())
        return reader.Fail("target", isSend ? "is missing (a send names the \"<group>/<effect>\" it feeds)"
                                            : "goes with a send only");
    // Each effect adds an entry, empty or not, because ReadMixer pairs sendTargets[j] with
    // effects[j].
    layout.sendTargets.push_back(target);
    return true;
}

// `earlier` holds the groups read so far, so its size is this group's index. A parent is looked up
// only there, which guarantees that parents come before their children and that no cycle can
// arise. MakeDescribedAudioMixers relies on that order.
bool ReadGroup(EntryReader& reader, const std::vector<DescribedMixerGroup>& earlier, Layout& layout,
               DescribedAudioMixer& mixer, DescribedMixerGroup& group)
{
    float volume = 0.0f, pitch = 1.0f;
    std::string parent;
    if (!reader.Keys({"name", "parent", "volume", "pitch", "mute", "solo", "bypassEffects", "effects"}) ||
        !reader.Text("name", group.name, true) || !reader.Text("parent", parent, false) ||
        !reader.Number("volume", volume, -80.0f, 20.0f) || !reader.Number("pitch", pitch, 0.01f, 10.0f) ||
        !reader.Bool("mute", group.mute) || !reader.Bool("solo", group.solo) ||
        !reader.Bool("bypassEffects", group.bypassEffects))
        return false;
    // As with effects, a slash would blur "<group>/<effect>" names. It would also add a component
    // to the path the group is listed under.
    if (group.name.find('/') != std::string::npos)
        return reader.Fail("name", "must not hold \"/\"");
    for (const DescribedMixerGroup& other : earlier)
        if (other.name == group.name)
            return reader.Fail("name", "\"" + PrintableDescriptionText(group.name) +
                                           "\" names another group of the mixer already");
    // True in two cases: the first group names a parent, or a later group names none.
    if (earlier.empty() != parent.empty())
        return reader.Fail("parent", earlier.empty()
                                         ? "the first group is the master: it has no parent"
                                         : "is missing (every group but the first names its parent)");
    // group.parent is negative until a match is found, which also ends the loop.
    for (size_t i = 0; i < earlier.size() && group.parent < 0; ++i)
        if (earlier[i].name == parent)
            group.parent = static_cast<int32_t>(i);
    if (!parent.empty() && group.parent < 0)
        return reader.Fail("parent", "\"" + PrintableDescriptionText(parent) +
                                         "\" names no group listed before this one");
    // Indices follow the reading order: volume, pitch, then the effects. A first group with one
    // lowpass and no wet level uses 0 and 1 for itself and 2 and 3 for cutoff and resonance, so
    // the next group's volume is 4.
    group.volumeIndex = layout.Add(group.name + "/volume", volume, -80.0f, 20.0f);
    group.pitchIndex = layout.Add(group.name + "/pitch", pitch, 0.01f, 10.0f);
    // Effect names need to be unique within one group only, so the set starts empty for each.
    std::set<std::string> names;
    const auto groupIndex = static_cast<uint32_t>(earlier.size());
    std::vector<DescribedMixerEffect> effects;
    if (!ReadList(reader, "effects", kDescriptionMaxGroupEffects, effects,
                  [&](EntryReader& one, DescribedMixerEffect& effect)
                  { return ReadEffect(one, group, groupIndex, names, layout, effect); }))
        return false;
    // The group's effects are appended in one block. CompileDescribedAudioMixer depends on this
    // when it finds an effect's predecessor by looking at the one just before it.
    mixer.effects.insert(mixer.effects.end(), effects.begin(), effects.end());
    return true;
}

// Fills a snapshot with a value for every parameter of the mixer, then applies what the entry
// writes. The layout must be complete by now, or the indices and the length of `values` would not
// fit the constant.
bool ReadSnapshot(EntryReader& reader, const Layout& layout,
                  const std::vector<DescribedMixerSnapshot>& earlier, DescribedMixerSnapshot& snapshot)
{
    if (!reader.Keys({"name", "values", "transitions"}) || !reader.Text("name", snapshot.name, true))
        return false;
    for (const DescribedMixerSnapshot& other : earlier)
        if (other.name == snapshot.name)
            return reader.Fail("name", "\"" + PrintableDescriptionText(snapshot.name) +
                                           "\" names another snapshot of the mixer already");
    // Starting from the groups' own values means a snapshot need only write what differs from
    // them.
    for (const LaidParameter& parameter : layout.parameters)
        snapshot.values.push_back(parameter.value);
    const rapidjson::Value& entry = reader.Entry();
    // Both members are objects keyed by parameter name, so one loop does the lookup for both; only
    // the handling of the number differs.
    for (const char* member : {"values", "transitions"})
    {
        if (!entry.HasMember(member))
            continue;
        const bool values = std::strcmp(member, "values") == 0;
        const rapidjson::Value& given = entry[member];
        if (!given.IsObject())
            return reader.Fail(member, "must be an object of parameter names and numbers");
        for (auto m = given.MemberBegin(); m != given.MemberEnd(); ++m)
        {
            const std::string name(m->name.GetString(), m->name.GetStringLength());
            const auto found = layout.byName.find(name);
            if (found == layout.byName.end())
                return reader.Fail(member, "\"" + PrintableDescriptionText(name.substr(0, 64)) +
                                               "\" names no parameter of the mixer (\"<group>/volume\", "
                                               "\"<group>/pitch\" or \"<group>/<effect>/<parameter>\")");
            const LaidParameter& parameter = layout.parameters[found->second];
            if (values)
            {
                if (!m->value.IsNumber() || !(m->value.GetDouble() >= parameter.low) ||
                    !(m->value.GetDouble() <= parameter.high))
                    return reader.Fail(member, "\"" + name + "\" takes a number from " +
                                                   NumberText(parameter.low) + " to " +
                                                   NumberText(parameter.high));
                // The index is within `values`, which was given one entry a parameter above. If a
                // name is written twice, the later number wins.
                snapshot.values[found->second] = float(m->value.GetDouble());
            }
            else
            {
                // A curve must be a JSON integer; 1.0 is refused.
                if (!m->value.IsInt() || m->value.GetInt() < 0 || m->value.GetInt() > 5)
                    return reader.Fail(member, "\"" + name +
                                                   "\" takes a curve from 0 to 5 (0 linear, 1 smooth "
                                                   "step, 2 squared, 3 square root, 4 jump at start, 5 "
                                                   "jump at end)");
                // Transitions stay sparse: only the parameters written here are recorded, as pairs
                // of index and curve.
                snapshot.transitions.emplace_back(found->second, static_cast<uint32_t>(m->value.GetInt()));
            }
        }
    }
    return true;
}

// Reads one mixer in the order its references need: groups and effects build the layout, sends are
// resolved, then snapshots use the finished layout, the start snapshot is looked up among them,
// and exposed names are matched to parameters. Moving snapshots ahead of groups would leave them
// without any parameter to set.
bool ReadMixer(EntryReader& reader, DescribedAudioMixer& mixer)
{
    if (!reader.Keys({"path", "name", "groups", "snapshots", "startSnapshot", "exposed", "suspendThreshold",
                      "enableSuspend", "updateMode"}) ||
        !reader.Text("path", mixer.path, true) ||
        !reader.Number("suspendThreshold", mixer.suspendThreshold, -80.0f, 0.0f) ||
        !reader.Bool("enableSuspend", mixer.enableSuspend))
        return false;
    // The path's last component is set first so that a written "name" can replace it.
    mixer.name = mixer.path.substr(mixer.path.rfind('/') + 1);
    if (!reader.Text("name", mixer.name, false))
        return false;
    const rapidjson::Value& entry = reader.Entry();
    if (entry.HasMember("updateMode"))
    {
        if (!entry["updateMode"].IsInt() || entry["updateMode"].GetInt() < 0 ||
            entry["updateMode"].GetInt() > 1)
            return reader.Fail("updateMode", "must be 0 (scaled time) or 1 (unscaled time)");
        mixer.updateMode = entry["updateMode"].GetInt();
    }
    if (!entry.HasMember("groups"))
        return reader.Fail("groups", "is missing (a mixer has at least its master group)");
    // Names, defaults and ranges are needed only while this mixer is read. What outlasts it are
    // the indices handed out and the names copied to parameterNames.
    Layout layout;
    // ReadGroup is handed mixer.groups itself as its list of earlier groups, while the list is
    // being filled.
    if (!ReadList(reader, "groups", kDescriptionMaxMixerGroups, mixer.groups,
                  [&](EntryReader& one, DescribedMixerGroup& group)
                  { return ReadGroup(one, mixer.groups, layout, mixer, group); }))
        return false;
    if (mixer.groups.empty())
        return reader.Fail("groups", "is empty (a mixer has at least its master group)");
    // Sends name their targets now that every group is read.
    for (size_t j = 0; j < mixer.effects.size(); ++j)
    {
        const std::string& target = layout.sendTargets[j];
        if (target.empty())
            continue;
        DescribedMixerEffect& send = mixer.effects[j];
        // Compares the target with each effect's "<group>/<effect>" name, so a send may feed an
        // effect of a later group. The names are unique, so the first match is the only one.
        for (size_t t = 0; t < mixer.effects.size() && send.sendTarget < 0; ++t)
            if (mixer.groups[mixer.effects[t].group].name + "/" + mixer.effects[t].name == target)
                send.sendTarget = static_cast<int32_t>(t);
        const std::string where = mixer.groups[send.group].name + "/" + send.name;
        if (send.sendTarget < 0)
            return reader.Fail("groups", "the send \"" + PrintableDescriptionText(where) + "\" names \"" +
                                             PrintableDescriptionText(target) + "\": no effect of the mixer");
        // Only these two kinds take a side-chain signal, and they are the ones the constant counts
        // buffers for.
        const DescribedMixerEffectKind kind = mixer.effects[size_t(send.sendTarget)].kind;
        if (kind != DescribedMixerEffectKind::kDuckVolume && kind != DescribedMixerEffectKind::kReceive)
            return reader.Fail("groups", "the send \"" + PrintableDescriptionText(where) + "\" feeds \"" +
                                             PrintableDescriptionText(target) +
                                             "\", which is neither a duckVolume nor a receive effect");
    }
    // Kept in index order, so parameterNames[i] names the parameter that `values[i]` belongs to in
    // each snapshot.
    for (const LaidParameter& parameter : layout.parameters)
        mixer.parameterNames.push_back(parameter.name);
    if (!ReadList(reader, "snapshots", kDescriptionMaxMixerSnapshots, mixer.snapshots,
                  [&](EntryReader& one, DescribedMixerSnapshot& snapshot)
                  { return ReadSnapshot(one, layout, mixer.snapshots, snapshot); }))
        return false;
    // A mixer always ends up with at least one snapshot. When none is listed, one is made from the
    // groups' own values.
    if (mixer.snapshots.empty())
    {
        DescribedMixerSnapshot snapshot;
        snapshot.name = "Snapshot";
        for (const LaidParameter& parameter : layout.parameters)
            snapshot.values.push_back(parameter.value);
        mixer.snapshots.push_back(std::move(snapshot));
    }
    // Read after the default snapshot is added, so "startSnapshot" may name "Snapshot" even when
    // no snapshots are listed.
    std::string start;
    if (!reader.Text("startSnapshot", start, false))
        return false;
    if (!start.empty())
    {
        // When nothing matches, the search ends with s equal to the number of snapshots, which is
        // the error case below.
        size_t s = 0;
        while (s < mixer.snapshots.size() && mixer.snapshots[s].name != start)
            ++s;
        if (s == mixer.snapshots.size())
            return reader.Fail("startSnapshot",
                               "\"" + PrintableDescriptionText(start) + "\" names no snapshot");
        mixer.startSnapshot = static_cast<uint32_t>(s);
    }
    if (entry.HasMember("exposed"))
    {
        const rapidjson::Value& exposed = entry["exposed"];
        if (!exposed.IsObject() || exposed.MemberCount() > kDescriptionMaxExposedParameters)
            return reader.Fail("exposed", "must be an object of at most " +
                                              std::to_string(kDescriptionMaxExposedParameters) +
                                              " exposed names, each naming a parameter");
        // rapidjson keeps repeated members of an object, so a name written twice has to be caught
        // here.
        std::set<std::string> names;
        for (auto m = exposed.MemberBegin(); m != exposed.MemberEnd(); ++m)
        {
            const std::string name(m->name.GetString(), m->name.GetStringLength());
            // CompileDescribedAudioMixer hashes the name as a C string. With a NUL inside, only
            // the part before it would count, and two different names could end up with one hash.
            if (name.empty() || name.size() > 1024 || name.find('\0') != std::string::npos ||
                !names.insert(name).second)
                return reader.Fail("exposed", "takes names of 1 to 1024 bytes without NUL, each once");
            // A value that is not a string is treated as a name that was not found, so both
            // mistakes give the same error.
            const auto found =
                m->value.IsString()
                    ? layout.byName.find(std::string(m->value.GetString(), m->value.GetStringLength()))
                    : layout.byName.end();
            if (found == layout.byName.end())
                return reader.Fail("exposed", "\"" + PrintableDescriptionText(name.substr(0, 64)) +
                                                  "\" must name a parameter of the mixer");
            // Nothing stops two exposed names from leading to the same parameter; each gets its
            // own entry.
            mixer.exposed.emplace_back(name, found->second);
        }
    }
    return true;
}
} // namespace

// The mixer's path followed by one path a group. Groups lie directly under the mixer whatever
// their parent is: "audio/Main" with Master and its child SFX gives "audio/Main",
// "audio/Main/Master" and "audio/Main/SFX". The texts must stay equal to those
// MakeDescribedAudioMixers lists.
std::vector<std::string> DescribedAudioMixerPaths(const DescribedAudioMixer& mixer)
{
    std::vector<std::string> paths{mixer.path};
    for (const DescribedMixerGroup& group : mixer.groups)
        paths.push_back(mixer.path + "/" + group.name);
    return paths;
}

// Reads the mixers in order and stops at the first bad one; those before it are already in `out`,
// so the list counts only when this returns true.
bool ReadDescribedAudioMixers(const rapidjson::Value& mixers, const std::vector<std::string>& usedPaths,
                              std::vector<DescribedAudioMixer>& out, std::string& error)
{
    if (!mixers.IsArray() || mixers.Size() > kDescriptionMaxAudioMixers)
    {
        error = "audioMixers: must be an array of at most " + std::to_string(kDescriptionMaxAudioMixers) +
                " audio mixers";
        return false;
    }
    // Starts with the paths in use elsewhere and grows with each mixer, so clashes with either are
    // found by the same insert.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < mixers.Size(); ++i)
    {
        EntryReader reader(mixers[i], "audioMixers[" + std::to_string(i) + "]", error);
        DescribedAudioMixer mixer;
        mixer.where = reader.Where();
        if (!ReadMixer(reader, mixer))
            return false;
        if (!IsContainedRelativePath(mixer.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        // The group paths are claimed as well. A mixer "a" with a group "b" therefore clashes with
        // anything already listed as "a/b".
        for (const std::string& path : DescribedAudioMixerPaths(mixer))
            if (!paths.insert(path).second)
                return reader.Fail("path",
                                   "\"" + PrintableDescriptionText(path) +
                                       "\" names a resource, an asset or another listed object already");
        out.push_back(std::move(mixer));
    }
    return true;
}
