// The description's animator controllers read and checked (making them is
// PlayerDataAnimatorControllerAssets.cpp), apart so that the description reader links without the
// engine's animation area.
#include "Tools/PlayerDataBuilder/PlayerDataAnimatorControllers.h"

#include <cmath>
#include <set>

#include "Runtime/Utilities/Crc32.h"
#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Also keeps an int parameter's default within int32_t, whose largest value is 2147483647.
constexpr float kMaxMagnitude = 1e9f;

// A whole number member in low..high; a missing member keeps `out`.
template <class T>
bool WholeNumber(EntryReader& reader, const char* member, float low, float high, T& out)
{
    // Goes through float, seeded with the current value so that a missing member gives the default
    // back. A float holds whole numbers exactly only up to 16777216, so limits passed in should
    // stay below that.
    float value = float(out);
    if (!reader.Number(member, value, low, high))
        return false;
    // 3.0 passes, while 2.5 has the floor 2 and is refused rather than rounded.
    if (value != std::floor(value))
        return reader.Fail(member, "must be a whole number");
    // For an unsigned T the caller's `low` must not be negative, since the range check is all that
    // guards this cast.
    out = T(value);
    return true;
}

// The number is stored unchanged as the entry's m_Type. FillValues treats whatever is not 1 or 3
// as a bool, so a type added here may need a branch there.
bool IsParameterType(uint32_t type)
{
    return type == 1 || type == 3 || type == 4 || type == 9;
}

// The type is read before the default because the rules for the default depend on it.
bool ReadParameter(EntryReader& reader, DescribedControllerParameter& parameter)
{
    if (!reader.Keys({"name", "type", "default"}) || !reader.Text("name", parameter.name, true) ||
        !WholeNumber(reader, "type", 0.0f, 100.0f, parameter.type))
        return false;
    if (!IsParameterType(parameter.type))
        return reader.Fail("type", "must be 1 (float), 3 (int), 4 (bool) or 9 (trigger)");
    const rapidjson::Value& entry = reader.Entry();
    // true and false become 1 and 0 and skip the numeric rules below. This is accepted for every
    // type, so a float given true starts at 1.
    if (entry.HasMember("default") && entry["default"].IsBool())
    {
        parameter.defaultValue = entry["default"].GetBool() ? 1.0f : 0.0f;
        return true;
    }
    if (!reader.Number("default", parameter.defaultValue, -kMaxMagnitude, kMaxMagnitude))
        return false;
    // FillValues casts an int default to int32_t, which would silently turn 2.5 into 2. Only type
    // 1 may have a fraction.
    if (parameter.type != 1 && parameter.defaultValue != std::floor(parameter.defaultValue))
        return reader.Fail("default", "must be a whole number for an int, bool or trigger");
    if ((parameter.type == 4 || parameter.type == 9) && parameter.defaultValue != 0.0f &&
        parameter.defaultValue != 1.0f)
        return reader.Fail("default", "must be true, false, 0 or 1 for a bool or trigger");
    return true;
}

// Only the condition itself is in view here. Whether the parameter exists is checked in
// CheckReferences, once the whole controller has been read.
bool ReadCondition(EntryReader& reader, DescribedCondition& condition)
{
    return reader.Keys({"mode", "parameter", "threshold"}) &&
           WholeNumber(reader, "mode", 1.0f, 7.0f, condition.mode) &&
           reader.Text("parameter", condition.parameter, true) &&
           reader.Number("threshold", condition.threshold, -kMaxMagnitude, kMaxMagnitude);
}

// The upper limit on "to" is only a coarse one. The layer's states are still being read, and a
// transition may lead to a later one, so CheckReferences makes the exact test.
bool ReadTransition(EntryReader& reader, DescribedTransition& transition)
{
    return reader.Keys(
               {"to", "duration", "offset", "exitTime", "hasExitTime", "fixedDuration", "conditions"}) &&
           WholeNumber(reader, "to", 0.0f, float(kDescriptionMaxLayerStates), transition.to) &&
           reader.Number("duration", transition.duration, 0.0f, kMaxMagnitude) &&
           reader.Number("offset", transition.offset, 0.0f, 1.0f) &&
           reader.Number("exitTime", transition.exitTime, 0.0f, kMaxMagnitude) &&
           reader.Bool("hasExitTime", transition.hasExitTime) &&
           reader.Bool("fixedDuration", transition.fixedDuration) &&
           ReadList(reader, "conditions", kDescriptionMaxTransitionConditions, transition.conditions,
                    ReadCondition);
}

bool ReadBlendChild(EntryReader& reader, DescribedBlendChild& child)
{
    if (!reader.Keys({"clip", "threshold"}))
        return false;
    // Asked for explicitly, because WholeNumber would accept a missing member and silently keep
    // the child's default.
    if (!reader.Entry().HasMember("clip"))
        return reader.Fail("clip", "is missing");
    return WholeNumber(reader, "clip", 0.0f, float(kDescriptionMaxControllerClips), child.clip) &&
           reader.Number("threshold", child.threshold, -kMaxMagnitude, kMaxMagnitude);
}

// Must run after the state's "clip" has been read, because it refuses a state that has both a clip
// and a blend tree.
bool ReadBlend(EntryReader& reader, DescribedControllerState& state)
{
    if (!reader.Text("blendParameter", state.blendParameter, false) ||
        !ReadList(reader, "blend", kDescriptionMaxBlendChildren, state.blend, ReadBlendChild))
        return false;
    // Without a blend list the state is fine only if it names no blend parameter either. Fail
    // returns false, so the second half both reports the error and gives the result.
    if (state.blend.empty())
        return state.blendParameter.empty() || reader.Fail("blendParameter", "needs a \"blend\" list");
    if (state.blend.size() < 2)
        return reader.Fail("blend", "must list at least two children");
    if (state.blendParameter.empty())
        return reader.Fail("blendParameter", "is missing");
    // -1 stands for no clip, so a blend tree with an explicit "clip" of -1 is still accepted.
    if (state.clip != -1)
        return reader.Fail("clip", "cannot be given with a blend tree");
    // Equal neighbours are allowed: 0, 0.5, 0.5, 1 passes, while 0, 1, 0.5 fails at i = 2.
    for (size_t i = 1; i < state.blend.size(); ++i)
        if (state.blend[i].threshold < state.blend[i - 1].threshold)
            return reader.Fail("blend", "thresholds must be in ascending order");
    return true;
}

// The chain stops at the first member that fails, so `error` describes that one. Keep "clip" ahead
// of ReadBlend, which looks at its value. A negative speed is allowed.
bool ReadState(EntryReader& reader, DescribedControllerState& state)
{
    return reader.Keys({"name", "clip", "blendParameter", "blend", "speed", "loop", "transitions", "behaviours"}) &&
           reader.Text("name", state.name, true) &&
           WholeNumber(reader, "clip", -1.0f, float(kDescriptionMaxControllerClips), state.clip) &&
           ReadBlend(reader, state) && reader.Number("speed", state.speed, -kMaxMagnitude, kMaxMagnitude) &&
           reader.Bool("loop", state.loop) &&
           ReadList(reader, "transitions", kDescriptionMaxStateTransitions, state.transitions,
                    ReadTransition) &&
           reader.Texts("behaviours", state.behaviours, kDescriptionMaxStateBehaviours);
}

bool ReadLayer(EntryReader& reader, DescribedControllerLayer& layer)
{
    if (!reader.Keys({"name", "defaultWeight", "defaultState", "states"}) ||
        !reader.Text("name", layer.name, true) ||
        !reader.Number("defaultWeight", layer.defaultWeight, 0.0f, 1.0f) ||
        !WholeNumber(reader, "defaultState", 0.0f, float(kDescriptionMaxLayerStates), layer.defaultState) ||
        !ReadList(reader, "states", kDescriptionMaxLayerStates, layer.states, ReadState))
        return false;
    // Comes before the defaultState test, which would otherwise fail first for an empty layer and
    // blame the wrong member.
    if (layer.states.empty())
        return reader.Fail("states", "must list at least one state");
    // With two states, 0 and 1 pass and 2 is refused. The coarse limit used while reading cannot
    // catch this, as the states are read after it.
    if (layer.defaultState >= layer.states.size())
        return reader.Fail("defaultState", "is not one of the layer's states");
    return true;
}

// The references inside one controller: clips of the controller, states of the layer, parameters.
bool CheckReferences(EntryReader& reader, const DescribedAnimatorController& controller)
{
    // `floats` is the part of `parameters` that a blend may use; a condition may name a parameter
    // of any type.
    std::set<std::string> parameters, floats;
    for (const DescribedControllerParameter& parameter : controller.parameters)
    {
        // insert gives false for a name already present. Parameters are found by the hash of their
        // name, so two with one name could not be told apart.
        if (!parameters.insert(parameter.name).second)
            return reader.Fail("parameters",
                               "name \"" + PrintableDescriptionText(parameter.name) + "\" twice");
        if (parameter.type == 1)
            floats.insert(parameter.name);
    }
    std::set<std::string> layers;
    for (size_t l = 0; l < controller.layers.size(); ++l)
    {
        const DescribedControllerLayer& layer = controller.layers[l];
        const std::string where = "layers[" + std::to_string(l) + "]";
        if (!layers.insert(layer.name).second)
            return reader.Fail(where.c_str(), "has the name of an earlier layer");
        // Started afresh for each layer: "Idle" may appear in two layers, because a state's path
        // begins with its layer's name.
        std::set<std::string> states;
        for (size_t s = 0; s < layer.states.size(); ++s)
        {
            const DescribedControllerState& state = layer.states[s];
            const std::string at = where + ".states[" + std::to_string(s) + "]";
            if (!states.insert(state.name).second)
                return reader.Fail(at.c_str(), "has the name of an earlier state of the layer");
            // The size is cast so that the comparison is signed. Compared as unsigned, the -1 of a
            // state without a clip would become a huge number and be refused. With three clips, -1
            // to 2 pass.
            if (state.clip >= int32_t(controller.clips.size()))
                return reader.Fail((at + ".clip").c_str(), "is not an index into the controller's clips");
            if (!state.blend.empty() && floats.count(state.blendParameter) == 0)
                return reader.Fail((at + ".blendParameter").c_str(),
                                   "\"" + PrintableDescriptionText(state.blendParameter) +
                                       "\" is not a described float parameter");
            for (const DescribedBlendChild& child : state.blend)
                if (child.clip >= int32_t(controller.clips.size()))
                    return reader.Fail((at + ".blend").c_str(), "names a clip that is not the controller's");
            for (size_t t = 0; t < state.transitions.size(); ++t)
            {
                const DescribedTransition& transition = state.transitions[t];
                const std::string on = at + ".transitions[" + std::to_string(t) + "]";
                // MakeTransition indexes the layer's states with this value unchecked, so this
                // test protects that access. A state may name itself.
                if (transition.to >= layer.states.size())
                    return reader.Fail((on + ".to").c_str(), "is not a state of the layer");
                for (const DescribedCondition& condition : transition.conditions)
                    if (parameters.count(condition.parameter) == 0)
                        return reader.Fail((on + ".conditions").c_str(),
                                           "name \"" + PrintableDescriptionText(condition.parameter) +
                                               "\", which is not a described parameter");
            }
        }
    }
    return true;
}

// Lists are read first and CheckReferences runs last, since it needs clips, parameters and layers
// together. `clipPaths` holds all described clips, of which the controller's own list may name
// only a part.
bool ReadController(EntryReader& reader, const std::set<std::string>& clipPaths,
                    DescribedAnimatorController& out)
{
    if (!reader.Keys({"path", "name", "clips", "parameters", "layers"}) ||
        !reader.Text("path", out.path, true) || !reader.Text("name", out.name, false) ||
        !reader.Texts("clips", out.clips, kDescriptionMaxControllerClips) ||
        !ReadList(reader, "parameters", kDescriptionMaxControllerParameters, out.parameters, ReadParameter) ||
        !ReadList(reader, "layers", kDescriptionMaxControllerLayers, out.layers, ReadLayer))
        return false;
    // "ui/Main" gives "Main". For a path without a slash rfind returns npos, and npos + 1 wraps to
    // 0, so the whole path becomes the name.
    if (out.name.empty())
        out.name = out.path.substr(out.path.rfind('/') + 1);
    for (const std::string& clip : out.clips)
        if (clipPaths.count(clip) == 0)
            return reader.Fail("clips", "\"" + PrintableDescriptionText(clip) +
                                            "\" is not a described animation clip");
    return CheckReferences(reader, out);
}
} // namespace

// Outside the unnamed namespace because the code that builds the controllers hashes with it too.
// It covers the exact bytes of the name, so upper and lower case give different hashes.
uint32_t ControllerNameHash(const std::string& name)
{
    return ComputeCrc32(name.data(), name.size());
}

bool ReadDescribedAnimatorControllers(const rapidjson::Value& controllers,
                                      const std::vector<std::string>& usedPaths,
                                      const std::vector<std::string>& clipPaths,
                                      std::vector<DescribedAnimatorController>& out, std::string& error)
{
    // The type is tested first, as rapidjson's Size() may only be called on an array.
    if (!controllers.IsArray() || controllers.Size() > kDescriptionMaxAnimatorControllers)
    {
        error = "animatorControllers: must be an array of at most " +
                std::to_string(kDescriptionMaxAnimatorControllers) + " controllers";
        return false;
    }
    // Starts with every path already taken and gains each controller's path in the loop, so
    // clashes with earlier controllers are found as well.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    paths.insert(clipPaths.begin(), clipPaths.end());
    // Kept apart from `paths` so that a controller's clip list can name only clips, not some other
    // used path.
    const std::set<std::string> clips(clipPaths.begin(), clipPaths.end());
    for (rapidjson::SizeType i = 0; i < controllers.Size(); ++i)
    {
        EntryReader reader(controllers[i], "animatorControllers[" + std::to_string(i) + "]", error);
        DescribedAnimatorController controller;
        // Kept in the result so that the making step can name the same entry, such as
        // "animatorControllers[0]", in its own errors.
        controller.where = reader.Where();
        if (!ReadController(reader, clips, controller))
            return false;
        if (!IsContainedRelativePath(controller.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        // One insert both tests the path and reserves it for the controllers that follow.
        if (!paths.insert(controller.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(controller.path) +
                                           "\" names a resource, an asset, a texture, a sprite, a clip or a "
                                           "controller already");
        // Added only after every check has passed. If a later entry fails, `out` still holds the
        // earlier ones, so its contents count only when the result is true.
        out.push_back(std::move(controller));
    }
    return true;
}
