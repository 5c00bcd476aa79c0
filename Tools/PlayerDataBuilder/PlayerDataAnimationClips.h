#pragma once
// The description's "animationClips": animation clips of resources.assets (class 74), listed in the
// resource manager's table by their path, after the sprites and atlases.
//
// A clip has a "sampleRate" (default 60), a "wrapMode" (0), "legacy" and "compressed" flags (false),
// "bounds" ({"center": [x, y, z], "extent": [x, y, z]}), curves of six kinds and "events".
// "rotationCurves", "eulerCurves", "positionCurves" and "scaleCurves" are lists of {"path", "keys"};
// "floatCurves" adds "attribute" and "classID" (the persistent class ID of the animated component,
// -1 or absent for none) and "pptrCurves" the same with keys of [time, "asset path"] naming a
// described texture or sprite. A key is [time, value, inSlope, outSlope], or with weights
// [time, value, inSlope, outSlope, weightedMode, inWeight, outWeight]; a value is a number, or an
// array of 3 (Euler, position, scale) or 4 (rotation) numbers. Keys and events are in ascending time.
// An event is {"time", "functionName", "data", "floatParameter", "intParameter", "messageOptions"}.
// "settings" holds the clip settings the constant is built with, by their field names: the numbers
// "m_StartTime" (0), "m_StopTime" (1), "m_OrientationOffsetY", "m_Level", "m_CycleOffset",
// "m_ReferencePoseTime" (0), the flags "m_LoopTime", "m_LoopBlend", "m_LoopBlendOrientation",
// "m_LoopBlendPositionY", "m_LoopBlendPositionXZ", "m_KeepOriginalOrientation",
// "m_KeepOriginalPositionY" (true), "m_KeepOriginalPositionXZ", "m_HeightFromFeet", "m_Mirror",
// "m_HasReferencePose" (false) and "m_ReferencePoseClip" (the path of a described clip).
// "generateMotionCurves" (false) derives the motion curves from the root transform curves. Every clip
// that is not legacy is stored with its compiled constant.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

class Object;

struct DescribedKey
{
    float time = 0.0f;
    std::array<float, 4> value = {0, 0, 0, 0};
    std::array<float, 4> inSlope = {0, 0, 0, 0};
    std::array<float, 4> outSlope = {0, 0, 0, 0};
    int32_t weightedMode = 0;
    bool hasWeights = false;
    std::array<float, 4> inWeight = {0, 0, 0, 0};
    std::array<float, 4> outWeight = {0, 0, 0, 0};
};

struct DescribedCurve
{
    std::string path;
    std::string attribute; // float and object-reference curves
    int32_t classID = -1;  // float and object-reference curves
    std::vector<DescribedKey> keys;
};

struct DescribedObjectKey
{
    float time = 0.0f;
    std::string target; // a described texture's or sprite's path
};

struct DescribedObjectCurve
{
    std::string path;
    std::string attribute;
    int32_t classID = -1;
    std::vector<DescribedObjectKey> keys;
};

struct DescribedAnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
};

struct DescribedClipSettings
{
    float startTime = 0.0f;
    float stopTime = 1.0f;
    float orientationOffsetY = 0.0f;
    float level = 0.0f;
    float cycleOffset = 0.0f;
    float referencePoseTime = 0.0f;
    bool loopTime = false;
    bool loopBlend = false;
    bool loopBlendOrientation = false;
    bool loopBlendPositionY = false;
    bool loopBlendPositionXZ = false;
    bool keepOriginalOrientation = false;
    bool keepOriginalPositionY = true;
    bool keepOriginalPositionXZ = false;
    bool heightFromFeet = false;
    bool mirror = false;
    bool hasReferencePose = false;
    std::string referencePoseClip; // a described clip's path, empty for none
};

struct DescribedAnimationClip
{
    std::string path;
    std::string name;
    float sampleRate = 60.0f;
    int32_t wrapMode = 0;
    bool legacy = false;
    bool compressed = false;
    std::array<float, 3> boundsCenter = {0, 0, 0};
    std::array<float, 3> boundsExtent = {0, 0, 0};
    std::vector<DescribedCurve> rotationCurves;
    std::vector<DescribedCurve> eulerCurves;
    std::vector<DescribedCurve> positionCurves;
    std::vector<DescribedCurve> scaleCurves;
    std::vector<DescribedCurve> floatCurves;
    std::vector<DescribedObjectCurve> pptrCurves;
    std::vector<DescribedAnimationEvent> events;
    DescribedClipSettings settings;
    bool generateMotionCurves = false;
    std::string where; // "animationClips[0]"
};
inline constexpr size_t kDescriptionMaxAnimationClips = 1000;
inline constexpr size_t kDescriptionMaxClipCurves = 1000; // per kind
inline constexpr size_t kDescriptionMaxCurveKeys = 10000;
inline constexpr size_t kDescriptionMaxClipEvents = 1000;

// Reads "animationClips". Paths are unique and not in `usedPaths`; object keys name one of
// `targets` (described textures and sprites); numbers are finite and times ascending. False with
// `error` set ("animationClips[i].field: what").
bool ReadDescribedAnimationClips(const rapidjson::Value& clips, const std::vector<std::string>& usedPaths,
                                 const std::vector<std::string>& targets,
                                 std::vector<DescribedAnimationClip>& out, std::string& error);

// The object made for a described texture's or sprite's path (null when there is none).
using FindDescribedObject = std::function<Object*(const std::string& path)>;

// Makes the clips from nextPathID on, listing (path, path ID) pairs. False with `error` set.
bool MakeDescribedAnimationClips(const std::vector<DescribedAnimationClip>& clips, const MakeFileObject& make,
                                 const FindDescribedObject& findObject, int64_t nextPathID,
                                 std::vector<std::pair<std::string, int64_t>>& listed, std::string& error);
