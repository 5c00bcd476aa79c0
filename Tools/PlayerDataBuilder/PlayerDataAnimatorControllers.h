#pragma once
// The description's "animatorControllers": animator controllers of resources.assets (class 91), listed in
// the resource manager's table by their path, after the animation clips.
//
// A controller has a "path", a "name" (the path's last component by default), "clips" (paths of
// described animation clips, in the order the states' "clip" indices count), "parameters" and "layers".
// A parameter is {"name", "type", "default"} with the type as its code (1 float, 3 int, 4 bool,
// 9 trigger) and a number or boolean default. A layer is {"name", "defaultWeight", "defaultState",
// "states"}; a state is {"name", "clip" (an index into "clips", or -1 for none), "speed", "loop",
// "transitions"}, or in place of "clip" a 1D blend tree: "blendParameter" (a described float parameter)
// and "blend", two or more children {"clip", "threshold"} with thresholds in ascending order; a
// transition is {"to" (a state index of the layer), "duration", "offset", "exitTime",
// "hasExitTime", "fixedDuration", "conditions"}; a state may list "behaviours", the paths of described
// scriptable-object assets whose class derives from StateMachineBehaviour, told of the state's steps
// in that order (the controller's behaviour list and its ranges by the state's full path and layer); a
// condition is {"mode" (its code, 1 to 7), "parameter"
// (a described parameter's name), "threshold"}. Layer, state and parameter names are hashed with CRC-32
// into the constant, and the texts go into the controller's table of strings ("m_TOS").

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

class Object;

struct DescribedControllerParameter
{
    std::string name;
    uint32_t type = 1;
    float defaultValue = 0.0f;
};

struct DescribedCondition
{
    uint32_t mode = 1;
    std::string parameter;
    float threshold = 0.0f;
};

struct DescribedTransition
{
    uint32_t to = 0;
    float duration = 0.0f;
    float offset = 0.0f;
    float exitTime = 0.0f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    std::vector<DescribedCondition> conditions;
};

struct DescribedBlendChild
{
    int32_t clip = 0;
    float threshold = 0.0f;
};

struct DescribedControllerState
{
    std::string name;
    int32_t clip = -1;
    std::string blendParameter;
    std::vector<DescribedBlendChild> blend; // empty: the state plays `clip`
    float speed = 1.0f;
    bool loop = false;
    std::vector<DescribedTransition> transitions;
    std::vector<std::string> behaviours; // asset paths
};

struct DescribedControllerLayer
{
    std::string name;
    float defaultWeight = 1.0f;
    uint32_t defaultState = 0;
    std::vector<DescribedControllerState> states;
};

struct DescribedAnimatorController
{
    std::string path;
    std::string name;
    std::vector<std::string> clips;
    std::vector<DescribedControllerParameter> parameters;
    std::vector<DescribedControllerLayer> layers;
    std::string where; // "animatorControllers[0]"
};
inline constexpr size_t kDescriptionMaxAnimatorControllers = 1000;
inline constexpr size_t kDescriptionMaxControllerClips = 1000;
inline constexpr size_t kDescriptionMaxControllerParameters = 1000;
inline constexpr size_t kDescriptionMaxControllerLayers = 64;
inline constexpr size_t kDescriptionMaxLayerStates = 1000;
inline constexpr size_t kDescriptionMaxStateTransitions = 100;
inline constexpr size_t kDescriptionMaxTransitionConditions = 100;
inline constexpr size_t kDescriptionMaxBlendChildren = 64;
inline constexpr size_t kDescriptionMaxStateBehaviours = 64;

// Reads "animatorControllers". Paths are unique and not in `usedPaths`; clips name one of `clipPaths`;
// clip, state and parameter references resolve; numbers are finite. False with `error` set
// ("animatorControllers[i].field: what").
bool ReadDescribedAnimatorControllers(const rapidjson::Value& controllers,
                                      const std::vector<std::string>& usedPaths,
                                      const std::vector<std::string>& clipPaths,
                                      std::vector<DescribedAnimatorController>& out, std::string& error);

// The clip object made for a described clip's path (null when there is none).
using FindDescribedClip = std::function<Object*(const std::string& path)>;

// Makes the controllers from nextPathID on, listing (path, path ID) pairs. False with `error` set.
bool MakeDescribedAnimatorControllers(const std::vector<DescribedAnimatorController>& controllers,
                                      const MakeFileObject& make, const FindDescribedClip& findClip,
                                      int64_t nextPathID,
                                      std::vector<std::pair<std::string, int64_t>>& listed,
                                      std::string& error);

// The CRC-32 of a name as the constant stores it.
uint32_t ControllerNameHash(const std::string& name);
