#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/DescriptionText.h"
#include "Tools/PlayerDataBuilder/PlayerDataLightProbeCells.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Graphics/QualitySettings.h"

namespace
{
using JsonValue = rapidjson::Value;

// The first fault met; every check returns false after setting it.
struct Checker
{
    std::string& error;

    bool Fail(const std::string& where, const std::string& what)
    {
        error = where + ": " + what;
        return false;
    }
};

std::string Printable(std::string_view text)
{
    return PrintableDescriptionText(text);
}

std::string Quoted(const std::string& text)
{
    return "\"" + Printable(text) + "\"";
}

const char* KindName(const JsonValue& value)
{
    switch (value.GetType())
    {
        case rapidjson::kNullType:
            return "null";
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
            return "a boolean";
        case rapidjson::kObjectType:
            return "an object";
        case rapidjson::kArrayType:
            return "an array";
        case rapidjson::kStringType:
            return "a string";
        case rapidjson::kNumberType:
            return "a number";
    }
    return "a value";
}

std::string Member(const std::string& where, std::string_view key)
{
    return where.empty() ? Printable(key) : where + "." + Printable(key);
}

std::string Element(const std::string& where, size_t index)
{
    return where + "[" + std::to_string(index) + "]";
}

bool HasControlByte(const std::string& text)
{
    for (unsigned char c : text)
    {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// An object whose keys are all known and given once.
bool CheckKeys(Checker& check, const JsonValue& object, const std::string& where,
               const std::set<std::string>& known)
{
    std::set<std::string> seen;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        if (known.count(key) == 0)
        {
            std::string list;
            for (const std::string& k : known)
                list += (list.empty() ? "" : ", ") + Quoted(k);
            return check.Fail(Member(where, key), "unknown key (known here: " + list + ")");
        }
        if (!seen.insert(key).second)
            return check.Fail(Member(where, key), "given twice");
    }
    return true;
}

enum class JsonKind
{
    kObject,
    kArray,
    kString,
    kBoolean,
};

bool IsKind(const JsonValue& value, JsonKind kind)
{
    switch (kind)
    {
        case JsonKind::kObject:
            return value.IsObject();
        case JsonKind::kArray:
            return value.IsArray();
        case JsonKind::kString:
            return value.IsString();
        case JsonKind::kBoolean:
            return value.IsBool();
    }
    return false;
}

bool ExpectKind(Checker& check, const JsonValue& value, JsonKind kind, const char* wanted,
                const std::string& where)
{
    if (IsKind(value, kind))
        return true;
    return check.Fail(where, std::string("must be ") + wanted + ", not " + KindName(value));
}

bool ReadString(Checker& check, const JsonValue& value, const std::string& where, std::string& out)
{
    if (!ExpectKind(check, value, JsonKind::kString, "a string", where))
        return false;
    out.assign(value.GetString(), value.GetStringLength());
    return true;
}

// A name: 1 to kDescriptionMaxNameLength bytes, no control bytes (the JSON may carry them escaped).
bool ReadName(Checker& check, const JsonValue& value, const std::string& where, std::string& out)
{
    if (!ReadString(check, value, where, out))
        return false;
    if (out.empty())
        return check.Fail(where, "must not be empty");
    if (out.size() > kDescriptionMaxNameLength)
        return check.Fail(where, "is longer than " + std::to_string(kDescriptionMaxNameLength) + " bytes");
    if (HasControlByte(out))
        return check.Fail(where, "must not hold control characters");
    return true;
}

bool ReadVector(Checker& check, const JsonValue& value, const std::string& where, float* out, size_t count)
{
    const std::string wanted = "an array of " + std::to_string(count) + " numbers";
    if (!value.IsArray() || value.Size() != count)
        return check.Fail(where, "must be " + wanted);
    for (size_t i = 0; i < count; ++i)
    {
        const JsonValue& element = value[rapidjson::SizeType(i)];
        if (!element.IsNumber())
            return check.Fail(Element(where, i), std::string("must be a number, not ") + KindName(element));
        const double number = element.GetDouble();
        if (!std::isfinite(number) || std::fabs(number) > 3.0e38)
            return check.Fail(Element(where, i), "is outside the range of a float");
        out[i] = float(number);
    }
    return true;
}

bool ReadRotation(Checker& check, const JsonValue& value, const std::string& where, float* out)
{
    if (!ReadVector(check, value, where, out, 4))
        return false;
    const double length = std::sqrt(double(out[0]) * out[0] + double(out[1]) * out[1] +
                                    double(out[2]) * out[2] + double(out[3]) * out[3]);
    if (!(length > 1e-6))
        return check.Fail(where, "is not a rotation (a quaternion of length 0)");
    for (size_t i = 0; i < 4; ++i)
        out[i] = float(out[i] / length);
    return true;
}

// A field value: a scalar, an object of named values, or an array of values (arrays of arrays give
// the vectors of a List<Vector3> or the keys of a curve). `depth` counts the arrays and objects
// around the value.
bool ReadFieldValue(Checker& check, const JsonValue& value, const std::string& where, size_t depth,
                    DescribedValue& out)
{
    switch (value.GetType())
    {
        case rapidjson::kNullType:
            out.kind = DescribedValue::Kind::kNull;
            return true;
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
            out.kind = DescribedValue::Kind::kBoolean;
            out.boolean = value.GetBool();
            return true;
        case rapidjson::kStringType:
            out.kind = DescribedValue::Kind::kString;
            out.text.assign(value.GetString(), value.GetStringLength());
            return true;
        case rapidjson::kNumberType:
            out.kind = DescribedValue::Kind::kNumber;
            out.number = value.GetDouble();
            out.integral = value.IsInt64(); // a whole number beyond 64 signed bits fits no field
            out.integer = out.integral ? value.GetInt64() : 0;
            if (!std::isfinite(out.number))
                return check.Fail(where, "is not a finite number");
            return true;
        case rapidjson::kArrayType:
        case rapidjson::kObjectType:
            break;
    }
    if (depth >= kDescriptionMaxValueDepth)
        return check.Fail(where,
                          "nests deeper than " + std::to_string(kDescriptionMaxValueDepth) + " levels");
    if (value.IsObject())
    {
        if (value.MemberCount() > kDescriptionMaxFieldsPerScript)
            return check.Fail(where, "holds more than " + std::to_string(kDescriptionMaxFieldsPerScript) +
                                         " members");
        out.kind = DescribedValue::Kind::kObject;
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
        {
            std::string name(it->name.GetString(), it->name.GetStringLength());
            const std::string memberWhere = Member(where, name);
            if (name.empty() || name.size() > kDescriptionMaxNameLength || HasControlByte(name))
                return check.Fail(memberWhere, "is not a field name");
            if (out.Member(name) != nullptr)
                return check.Fail(memberWhere, "given twice");
            DescribedValue member;
            if (!ReadFieldValue(check, it->value, memberWhere, depth + 1, member))
                return false;
            out.memberNames.push_back(std::move(name));
            out.elements.push_back(std::move(member));
        }
        return true;
    }
    if (value.Size() > kDescriptionMaxFieldArrayLength)
        return check.Fail(where,
                          "holds more than " + std::to_string(kDescriptionMaxFieldArrayLength) + " elements");
    out.kind = DescribedValue::Kind::kArray;
    out.elements.resize(value.Size());
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        if (!ReadFieldValue(check, value[i], Element(where, i), depth + 1, out.elements[i]))
            return false;
    }
    return true;
}

bool ReadScriptClassAndFields(Checker& check, const JsonValue& className, const JsonValue* fieldsValue,
                              const std::string& where, DescribedScript& out);
bool ReadFieldValues(Checker& check, const JsonValue& fields, const std::string& at,
                     std::vector<DescribedScriptField>& out);

bool ReadScript(Checker& check, const JsonValue& value, const std::string& where, DescribedScript& out)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where, {"class", "fields"}))
        return false;
    if (!value.HasMember("class"))
        return check.Fail(where, "has no \"class\" (the script class, as \"Namespace.Class\")");
    return ReadScriptClassAndFields(check, value["class"],
                                    value.HasMember("fields") ? &value["fields"] : nullptr, where, out);
}

// A script's "class" and its optional "fields" (a script behaviour's, or an asset's).
bool ReadScriptClassAndFields(Checker& check, const JsonValue& className, const JsonValue* fieldsValue,
                              const std::string& where, DescribedScript& out)
{
    if (!ReadName(check, className, Member(where, "class"), out.className))
        return false;
    if (fieldsValue == nullptr)
        return true;
    return ReadFieldValues(check, *fieldsValue, Member(where, "fields"), out.fields);
}

// An object of stored field names and their values.
bool ReadFieldValues(Checker& check, const JsonValue& fields, const std::string& at,
                     std::vector<DescribedScriptField>& out)
{
    if (!ExpectKind(check, fields, JsonKind::kObject, "an object of field names and values", at))
        return false;
    if (fields.MemberCount() > kDescriptionMaxFieldsPerScript)
        return check.Fail(at,
                          "holds more than " + std::to_string(kDescriptionMaxFieldsPerScript) + " fields");
    std::set<std::string> seen;
    for (auto it = fields.MemberBegin(); it != fields.MemberEnd(); ++it)
    {
        DescribedScriptField field;
        field.name.assign(it->name.GetString(), it->name.GetStringLength());
        const std::string fieldWhere = Member(at, field.name);
        if (field.name.empty() || field.name.size() > kDescriptionMaxNameLength || HasControlByte(field.name))
            return check.Fail(fieldWhere, "is not a field name");
        if (!seen.insert(field.name).second)
            return check.Fail(fieldWhere, "given twice");
        if (!ReadFieldValue(check, it->value, fieldWhere, 0, field.value))
            return false;
        out.push_back(std::move(field));
    }
    return true;
}

bool ReadScripts(Checker& check, const JsonValue& list, const std::string& at,
                 std::vector<DescribedScript>& out)
{
    if (!ExpectKind(check, list, JsonKind::kArray, "an array of scripts", at))
        return false;
    if (list.Size() > kDescriptionMaxScriptsPerObject)
        return check.Fail(at,
                          "holds more than " + std::to_string(kDescriptionMaxScriptsPerObject) + " scripts");
    out.resize(list.Size());
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        if (!ReadScript(check, list[i], Element(at, i), out[i]))
            return false;
    }
    return true;
}

bool ReadRect(Checker& check, const JsonValue& value, const std::string& where, DescribedObject& out)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where, {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"}))
        return false;
    out.hasRect = true;
    for (int i = 0; i < DescribedRect::kValueCount; ++i)
    {
        const char* name = DescribedRect::kNames[i];
        if (!value.HasMember(name))
            continue;
        if (!ReadVector(check, value[name], Member(where, name), out.rect.values[i], 2))
            return false;
        out.rect.given[i] = true;
    }
    return true;
}

bool ReadObject(Checker& check, const JsonValue& value, const std::string& where, DescribedObject& out)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where,
                   {"name", "parent", "active", "layer", "tag", "position", "rotation", "scale", "rect",
                    "components", "scripts", "pipeline"}))
        return false;
    if (!value.HasMember("name"))
        return check.Fail(where, "has no \"name\"");
    if (!ReadName(check, value["name"], Member(where, "name"), out.name))
        return false;
    if (value.HasMember("parent") && !value["parent"].IsNull() &&
        !ReadName(check, value["parent"], Member(where, "parent"), out.parent))
        return false;
    if (value.HasMember("active"))
    {
        if (!ExpectKind(check, value["active"], JsonKind::kBoolean, "a boolean", Member(where, "active")))
            return false;
        out.active = value["active"].GetBool();
    }
    if (value.HasMember("layer"))
    {
        const JsonValue& layer = value["layer"];
        if (!layer.IsInt() || layer.GetInt() < 0 || layer.GetInt() >= kDescriptionLayerCount)
            return check.Fail(Member(where, "layer"), "must be a whole number from 0 to " +
                                                          std::to_string(kDescriptionLayerCount - 1));
        out.layer = layer.GetInt();
    }
    if (value.HasMember("tag") && !ReadName(check, value["tag"], Member(where, "tag"), out.tag))
        return false;
    if (value.HasMember("position") &&
        !ReadVector(check, value["position"], Member(where, "position"), out.position, 3))
        return false;
    if (value.HasMember("rotation") &&
        !ReadRotation(check, value["rotation"], Member(where, "rotation"), out.rotation))
        return false;
    if (value.HasMember("scale") && !ReadVector(check, value["scale"], Member(where, "scale"), out.scale, 3))
        return false;
    if (value.HasMember("rect") && !ReadRect(check, value["rect"], Member(where, "rect"), out))
        return false;
    if (value.HasMember("components"))
    {
        const JsonValue& list = value["components"];
        const std::string at = Member(where, "components");
        if (!ExpectKind(check, list, JsonKind::kArray, "an array of class names", at))
            return false;
        if (list.Size() > kDescriptionMaxComponentsPerObject)
            return check.Fail(at, "holds more than " + std::to_string(kDescriptionMaxComponentsPerObject) +
                                      " components");
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        {
            // A class name, or {"class": name, "fields": {stored name: value, ...}}; a particle
            // system also takes "modules": {module class: {stored name: value, ...}, ...}.
            DescribedScript component;
            std::vector<DescribedScriptField> modules;
            if (list[i].IsObject())
            {
                const std::string element = Element(at, i);
                if (!CheckKeys(check, list[i], element, {"class", "fields", "modules"}))
                    return false;
                if (!list[i].HasMember("class"))
                    return check.Fail(element, "has no \"class\" (the component class)");
                if (!ReadScriptClassAndFields(check, list[i]["class"],
                                              list[i].HasMember("fields") ? &list[i]["fields"] : nullptr,
                                              element, component))
                    return false;
                if (list[i].HasMember("modules"))
                {
                    if (component.className != "ParticleSystem")
                        return check.Fail(Member(element, "modules"),
                                          "is taken only by a ParticleSystem, not by " + component.className);
                    if (!ReadFieldValues(check, list[i]["modules"], Member(element, "modules"), modules))
                        return false;
                }
            }
            else if (!ReadName(check, list[i], Element(at, i), component.className))
            {
                return false;
            }
            out.components.push_back(std::move(component.className));
            out.componentValues.push_back(std::move(component.fields));
            out.componentModules.push_back(std::move(modules));
        }
    }
    if (value.HasMember("scripts") &&
        !ReadScripts(check, value["scripts"], Member(where, "scripts"), out.scripts))
        return false;
    if (value.HasMember("pipeline"))
    {
        if (!ReadScripts(check, value["pipeline"], Member(where, "pipeline"), out.pipeline))
            return false;
        out.hasPipeline = true;
    }
    return true;
}

// Lists each standard camera's "pipeline" as a child object of the camera: listed name
// "CAMERA/Pipeline", stored name "Pipeline", the given stage scripts and then the pipeline marker
// (unless given), and names that child in the camera script's m_PipelineObject.
bool ExpandPipelines(Checker& check, std::vector<DescribedObject>& listed,
                     std::vector<std::string>& listedWhere)
{
    const size_t count = listed.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (!listed[i].hasPipeline)
            continue;
        const std::string at = Member(listedWhere[i], "pipeline");
        DescribedScript* camera = nullptr;
        for (DescribedScript& script : listed[i].scripts)
            if (script.className == kDescribedPipelineCameraClass)
                camera = &script;
        if (camera == nullptr)
            return check.Fail(at, "a pipeline needs a " + std::string(kDescribedPipelineCameraClass) +
                                      " script on " + Quoted(listed[i].name));
        for (const DescribedScriptField& field : camera->fields)
            if (field.name == kDescribedPipelineField)
                return check.Fail(at, "the pipeline and the " + std::string(kDescribedPipelineField) +
                                          " field of " + Quoted(listed[i].name) +
                                          " both name its pipeline object");
        DescribedObject child;
        child.name = listed[i].name + kDescribedPipelineSuffix;
        child.storedName = kDescribedPipelineName;
        child.parent = listed[i].name;
        // The stage scripts keep their indices (a refusal's place names the listed script); the
        // marker follows them.
        bool hasHost = false;
        for (DescribedScript& script : listed[i].pipeline)
        {
            hasHost = hasHost || script.className == kDescribedPipelineHostClass;
            child.scripts.push_back(std::move(script));
        }
        if (!hasHost)
        {
            if (child.scripts.size() >= kDescriptionMaxScriptsPerObject)
                return check.Fail(at, "holds more than " + std::to_string(kDescriptionMaxScriptsPerObject - 1) +
                                          " scripts (the pipeline marker is added to them)");
            DescribedScript host;
            host.className = kDescribedPipelineHostClass;
            child.scripts.push_back(std::move(host));
        }
        listed[i].pipeline.clear();
        DescribedValue name;
        name.kind = DescribedValue::Kind::kString;
        name.text = child.name;
        DescribedScriptField reference;
        reference.name = kDescribedPipelineField;
        reference.value.kind = DescribedValue::Kind::kObject;
        reference.value.memberNames.push_back("object");
        reference.value.elements.push_back(std::move(name));
        camera->fields.push_back(std::move(reference));
        listed.push_back(std::move(child));
        listedWhere.push_back(at);
    }
    if (listed.size() > kDescriptionMaxObjectsPerList)
        return check.Fail(listedWhere[count - 1], "the list and its pipeline objects hold more than " +
                                                      std::to_string(kDescriptionMaxObjectsPerList) +
                                                      " objects");
    return true;
}

// Puts the listed objects into creation order and checks the parent links: every parent is listed,
// no object is its own ancestor, the depth stays within kDescriptionMaxHierarchyDepth.
bool OrderHierarchy(Checker& check, std::vector<DescribedObject>& listed,
                    std::vector<std::string>& listedWhere, DescribedHierarchy& out)
{
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        if (!byName.emplace(listed[i].name, i).second)
            return check.Fail(Member(listedWhere[i], "name"),
                              "the name " + Quoted(listed[i].name) + " is given to two objects of this list");
    }
    std::vector<int64_t> parentOf(listed.size(), -1);
    std::vector<std::vector<size_t>> children(listed.size());
    std::vector<size_t> roots;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        if (listed[i].parent.empty())
        {
            roots.push_back(i);
            continue;
        }
        const auto found = byName.find(listed[i].parent);
        if (found == byName.end())
            return check.Fail(Member(listedWhere[i], "parent"), "the parent " + Quoted(listed[i].parent) +
                                                                    " of " + Quoted(listed[i].name) +
                                                                    " is not in this list");
        parentOf[i] = int64_t(found->second);
        children[found->second].push_back(i);
    }
    // Walk up from each object not seen yet; meeting an object of the current walk again is a cycle.
    // Each object is walked once.
    enum : uint8_t
    {
        kUnseen,
        kOnWalk,
        kChecked
    };
    std::vector<uint8_t> state(listed.size(), kUnseen);
    std::vector<size_t> walk;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        walk.clear();
        int64_t at = int64_t(i);
        while (at >= 0 && state[size_t(at)] == kUnseen)
        {
            state[size_t(at)] = kOnWalk;
            walk.push_back(size_t(at));
            at = parentOf[size_t(at)];
        }
        if (at >= 0 && state[size_t(at)] == kOnWalk)
        {
            const size_t first = size_t(at);
            std::string chain = listed[first].name;
            for (int64_t up = parentOf[first]; up >= 0; up = parentOf[size_t(up)])
            {
                chain += " -> " + listed[size_t(up)].name;
                if (size_t(up) == first)
                    break;
            }
            return check.Fail(Member(listedWhere[first], "parent"),
                              "the parents form a cycle (" + chain + ")");
        }
        for (size_t visited : walk)
            state[visited] = kChecked;
    }
    // Depth-first pre-order without recursion.
    std::vector<std::pair<size_t, size_t>> stack; // (listed index, depth)
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        stack.emplace_back(*root, 1);
    std::vector<int32_t> placed(listed.size(), -1);
    while (!stack.empty())
    {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        if (depth > kDescriptionMaxHierarchyDepth)
            return check.Fail(listedWhere[index], "the hierarchy is deeper than " +
                                                      std::to_string(kDescriptionMaxHierarchyDepth) +
                                                      " levels");
        placed[index] = int32_t(out.objects.size());
        out.parentIndex.push_back(parentOf[index] < 0 ? -1 : placed[size_t(parentOf[index])]);
        out.where.push_back(listedWhere[index]);
        out.objects.push_back(std::move(listed[index]));
        for (auto child = children[index].rbegin(); child != children[index].rend(); ++child)
            stack.emplace_back(*child, depth + 1);
    }
    return true;
}

bool ReadHierarchy(Checker& check, const JsonValue& value, const std::string& where, DescribedHierarchy& out)
{
    if (!ExpectKind(check, value, JsonKind::kArray, "an array of objects", where))
        return false;
    if (value.Size() > kDescriptionMaxObjectsPerList)
        return check.Fail(where,
                          "holds more than " + std::to_string(kDescriptionMaxObjectsPerList) + " objects");
    std::vector<DescribedObject> listed(value.Size());
    std::vector<std::string> listedWhere(value.Size());
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        listedWhere[i] = Element(where, i);
        if (!ReadObject(check, value[i], listedWhere[i], listed[i]))
            return false;
    }
    if (!ExpandPipelines(check, listed, listedWhere))
        return false;
    return OrderHierarchy(check, listed, listedWhere, out);
}

// A boot.config key or value must stay on its line; a key must not hold "=" either, and must not
// start with "-" (the command line's option marker).
bool ReadBootConfig(Checker& check, const JsonValue& value, std::vector<DescribedBootConfigEntry>& out)
{
    const std::string where = "bootConfig";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object of keys and values", where))
        return false;
    if (value.MemberCount() > kDescriptionMaxBootConfigEntries)
        return check.Fail(where,
                          "holds more than " + std::to_string(kDescriptionMaxBootConfigEntries) + " keys");
    std::set<std::string> seen;
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        DescribedBootConfigEntry entry;
        entry.key.assign(it->name.GetString(), it->name.GetStringLength());
        const std::string at = Member(where, entry.key.c_str());
        if (entry.key.empty() || entry.key.size() > kDescriptionMaxNameLength || HasControlByte(entry.key) ||
            entry.key.find('=') != std::string::npos || entry.key.front() == '-' ||
            entry.key.front() == ' ' || entry.key.back() == ' ')
            return check.Fail(at, "is not a boot.config key (1 to " +
                                      std::to_string(kDescriptionMaxNameLength) +
                                      " bytes without \"=\", control characters, a leading \"-\" or outer "
                                      "spaces)");
        if (!seen.insert(entry.key).second)
            return check.Fail(at, "given twice");
        const JsonValue& v = it->value;
        if (v.IsString())
            entry.value.assign(v.GetString(), v.GetStringLength());
        else if (v.IsBool())
            entry.value = v.GetBool() ? "1" : "0";
        else if (v.IsInt64())
            entry.value = std::to_string(v.GetInt64());
        else if (v.IsNumber())
            return check.Fail(
                at, "must be a string, a whole number or a boolean, not a number with a fraction or "
                    "beyond 64 bits");
        else
            return check.Fail(at, std::string("must be a string, a whole number or a boolean, not ") +
                                      KindName(v));
        if (entry.value.size() > kDescriptionMaxNameLength || HasControlByte(entry.value) ||
            (!entry.value.empty() && (entry.value.front() == ' ' || entry.value.back() == ' ')))
            return check.Fail(at, "is not a boot.config value (at most " +
                                      std::to_string(kDescriptionMaxNameLength) +
                                      " bytes without control characters or outer spaces)");
        out.push_back(std::move(entry));
    }
    return true;
}

// "info": { "CFBundleIdentifier": "com.example.game", ... }: names and texts without control
// characters. The bundle is the data folder's parent, so the data folder must lie below the output.
bool ReadInfo(Checker& check, const JsonValue& value, PlayerDataDescription& out)
{
    const std::string where = "info";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object of Info keys and texts", where))
        return false;
    if (value.MemberCount() > kDescriptionMaxInfoKeys)
        return check.Fail(where, "holds more than " + std::to_string(kDescriptionMaxInfoKeys) + " keys");
    if (out.dataFolder == ".")
        return check.Fail(where, "needs a data folder below the output folder: info.json goes into the "
                                 "folder that holds the data folder");
    std::set<std::string> seen;
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const std::string at = Member(where, key);
        if (key.empty() || key.size() > kDescriptionMaxNameLength || HasControlByte(key))
            return check.Fail(at, "is not an Info key (1 to " + std::to_string(kDescriptionMaxNameLength) +
                                      " bytes without control characters)");
        if (!seen.insert(key).second)
            return check.Fail(at, "given twice");
        std::string text;
        if (!ReadString(check, it->value, at, text))
            return false;
        if (text.size() > kDescriptionMaxNameLength || HasControlByte(text))
            return check.Fail(at, "is not an Info text (at most " +
                                      std::to_string(kDescriptionMaxNameLength) +
                                      " bytes without control characters)");
        out.info.emplace_back(key, std::move(text));
    }
    out.infoGiven = true;
    return true;
}

bool ReadPlayer(Checker& check, const JsonValue& value, PlayerDataDescription& out)
{
    const std::string where = "player";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where,
                   {"companyName", "productName", "gpuSkinning", "colorSpace", "enabledVRDevices",
                    "stereoRenderingPath"}))
        return false;
    if (value.HasMember("enabledVRDevices"))
    {
        const std::string at = Member(where, "enabledVRDevices");
        const JsonValue& devices = value["enabledVRDevices"];
        if (!ExpectKind(check, devices, JsonKind::kArray, "an array", at))
            return false;
        if (devices.Size() > 16)
            return check.Fail(at, "lists more than 16 devices");
        for (rapidjson::SizeType i = 0; i < devices.Size(); ++i)
        {
            std::string name;
            if (!ReadName(check, devices[i], at + "[" + std::to_string(i) + "]", name))
                return false;
            out.enabledVRDevices.push_back(std::move(name));
        }
    }
    if (value.HasMember("stereoRenderingPath"))
    {
        const JsonValue& path = value["stereoRenderingPath"];
        if (!path.IsInt() || path.GetInt() < 0 || path.GetInt() > 2)
            return check.Fail(Member(where, "stereoRenderingPath"),
                              "must be 0 (multi-pass), 1 (single-pass) or 2 (instancing)");
        out.stereoRenderingPath = path.GetInt();
    }
    if (value.HasMember("colorSpace"))
    {
        const JsonValue& space = value["colorSpace"];
        if (!space.IsInt() || space.GetInt() < 0 || space.GetInt() > 1)
            return check.Fail(Member(where, "colorSpace"), "must be 0 (gamma) or 1 (linear)");
        out.colorSpace = space.GetInt();
    }
    if (value.HasMember("gpuSkinning"))
    {
        if (!ExpectKind(check, value["gpuSkinning"], JsonKind::kBoolean, "a boolean", Member(where, "gpuSkinning")))
            return false;
        out.gpuSkinning = value["gpuSkinning"].GetBool();
    }
    if (value.HasMember("companyName") &&
        !ReadName(check, value["companyName"], Member(where, "companyName"), out.companyName))
        return false;
    if (value.HasMember("productName") &&
        !ReadName(check, value["productName"], Member(where, "productName"), out.productName))
        return false;
    return true;
}

// "audio": { "volume": 0.8, "speakerMode": 2, "sampleRate": 48000, "realVoiceCount": 16, ... }.
bool ReadAudio(Checker& check, const JsonValue& value, DescribedAudio& out)
{
    const std::string where = "audio";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where,
                   {"volume", "rolloffScale", "dopplerFactor", "speakerMode", "sampleRate", "dspBufferSize",
                    "virtualVoiceCount", "realVoiceCount", "spatializerPlugin", "ambisonicDecoderPlugin",
                    "disableAudio", "virtualizeEffects"}))
        return false;
    const std::pair<const char*, double*> numbers[] = {
        {"volume", &out.volume}, {"rolloffScale", &out.rolloffScale}, {"dopplerFactor", &out.dopplerFactor}};
    for (const auto& [key, target] : numbers)
    {
        if (!value.HasMember(key))
            continue;
        if (!value[key].IsNumber())
            return check.Fail(Member(where, key),
                              std::string("must be a number, not ") + KindName(value[key]));
        *target = value[key].GetDouble();
    }
    const std::pair<const char*, int32_t*> integers[] = {{"speakerMode", &out.speakerMode},
                                                         {"sampleRate", &out.sampleRate},
                                                         {"dspBufferSize", &out.dspBufferSize},
                                                         {"virtualVoiceCount", &out.virtualVoiceCount},
                                                         {"realVoiceCount", &out.realVoiceCount}};
    for (const auto& [key, target] : integers)
    {
        if (!value.HasMember(key))
            continue;
        if (!value[key].IsInt())
            return check.Fail(Member(where, key),
                              std::string("must be a whole number, not ") + KindName(value[key]));
        *target = value[key].GetInt();
    }
    const std::pair<const char*, bool*> flags[] = {{"disableAudio", &out.disableAudio},
                                                   {"virtualizeEffects", &out.virtualizeEffects}};
    for (const auto& [key, target] : flags)
    {
        if (!value.HasMember(key))
            continue;
        if (!ExpectKind(check, value[key], JsonKind::kBoolean, "a boolean", Member(where, key)))
            return false;
        *target = value[key].GetBool();
    }
    if (value.HasMember("spatializerPlugin") &&
        !ReadName(check, value["spatializerPlugin"], Member(where, "spatializerPlugin"),
                  out.spatializerPlugin))
        return false;
    if (value.HasMember("ambisonicDecoderPlugin") &&
        !ReadName(check, value["ambisonicDecoderPlugin"], Member(where, "ambisonicDecoderPlugin"),
                  out.ambisonicDecoderPlugin))
        return false;
    return true;
}

// "connect": { "enabled": false, "testMode": false, "testConfigUrl": "", "testEventUrl": "",
// "testInitMode": 0, "analytics": false, "performanceReporting": false, "crashReporting": false,
// "purchasing": false, "ads": false }. The initialisation mode must be 0, 1 or 2.
bool ReadConnect(Checker& check, const JsonValue& value, DescribedConnect& out)
{
    const std::string where = "connect";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where,
                   {"enabled", "testMode", "testConfigUrl", "testEventUrl", "testInitMode", "analytics",
                    "performanceReporting", "crashReporting", "purchasing", "ads"}))
        return false;
    const std::pair<const char*, bool*> flags[] = {{"enabled", &out.enabled},
                                                   {"testMode", &out.testMode},
                                                   {"analytics", &out.analytics},
                                                   {"performanceReporting", &out.performanceReporting},
                                                   {"crashReporting", &out.crashReporting},
                                                   {"purchasing", &out.purchasing},
                                                   {"ads", &out.ads}};
    for (const auto& [key, target] : flags)
    {
        if (!value.HasMember(key))
            continue;
        if (!ExpectKind(check, value[key], JsonKind::kBoolean, "a boolean", Member(where, key)))
            return false;
        *target = value[key].GetBool();
    }
    if (value.HasMember("testConfigUrl") &&
        !ReadString(check, value["testConfigUrl"], Member(where, "testConfigUrl"), out.testConfigUrl))
        return false;
    if (value.HasMember("testEventUrl") &&
        !ReadString(check, value["testEventUrl"], Member(where, "testEventUrl"), out.testEventUrl))
        return false;
    if (value.HasMember("testInitMode"))
    {
        const JsonValue& mode = value["testInitMode"];
        if (!mode.IsInt() || mode.GetInt() < 0 || mode.GetInt() > 2)
            return check.Fail(Member(where, "testInitMode"), "must be 0, 1 or 2");
        out.testInitMode = mode.GetInt();
    }
    return true;
}

// "physics2d": { "gravity": [0, -9.81], "velocityIterations": 8, "positionIterations": 3,
// "autoSimulation": true, "autoSyncTransforms": true, "m_JobOptions": { "useMultithreading": false,
// "useConsistencySorting": false } }. The iteration counts must be from 1 to 1000000.
bool ReadPhysics2D(Checker& check, const JsonValue& value, DescribedPhysics2D& out)
{
    const std::string where = "physics2d";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where,
                   {"gravity", "velocityIterations", "positionIterations", "autoSimulation", "autoSyncTransforms",
                    "m_JobOptions"}))
        return false;
    if (value.HasMember("gravity") && !ReadVector(check, value["gravity"], Member(where, "gravity"), out.gravity, 2))
        return false;
    const std::pair<const char*, int32_t*> counts[] = {{"velocityIterations", &out.velocityIterations},
                                                       {"positionIterations", &out.positionIterations}};
    for (const auto& [key, target] : counts)
    {
        if (!value.HasMember(key))
            continue;
        if (!value[key].IsInt())
            return check.Fail(Member(where, key), std::string("must be a whole number, not ") + KindName(value[key]));
        const int32_t number = value[key].GetInt();
        if (number < 1 || number > 1000000)
            return check.Fail(Member(where, key), "must be from 1 to 1000000");
        *target = number;
    }
    auto readFlags = [&](const JsonValue& object, const std::string& at,
                         std::initializer_list<std::pair<const char*, bool*>> flags)
    {
        for (const auto& [key, target] : flags)
        {
            if (!object.HasMember(key))
                continue;
            if (!ExpectKind(check, object[key], JsonKind::kBoolean, "a boolean", Member(at, key)))
                return false;
            *target = object[key].GetBool();
        }
        return true;
    };
    if (!readFlags(value, where,
                   {{"autoSimulation", &out.autoSimulation}, {"autoSyncTransforms", &out.autoSyncTransforms}}))
        return false;
    if (value.HasMember("m_JobOptions"))
    {
        const std::string options = Member(where, "m_JobOptions");
        const JsonValue& jobs = value["m_JobOptions"];
        if (!ExpectKind(check, jobs, JsonKind::kObject, "an object", options) ||
            !CheckKeys(check, jobs, options, {"useMultithreading", "useConsistencySorting"}) ||
            !readFlags(jobs, options,
                       {{"useMultithreading", &out.useMultithreading},
                        {"useConsistencySorting", &out.useConsistencySorting}}))
            return false;
    }
    return true;
}

// "physics": { "gravity": [0, -9.81, 0], "broadphaseType": 1, "worldSubdivisions": 4, ... }. Kinds
// are checked for every key; the choices (contacts generation, contact pairs, broad phase), the
// subdivisions (at most 16, the kit's 256 regions) and a positive contact offset are checked here,
// since the player would refuse them.
bool ReadPhysics(Checker& check, const JsonValue& value, DescribedPhysics& out)
{
    const std::string where = "physics";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where,
                   {"gravity", "bounceThreshold", "sleepThreshold", "defaultContactOffset",
                    "defaultSolverIterations", "defaultSolverVelocityIterations", "queriesHitTriggers",
                    "queriesHitBackfaces", "enableAdaptiveForce", "autoSimulation", "autoSyncTransforms",
                    "contactsGeneration", "contactPairsMode", "broadphaseType", "worldBounds",
                    "worldSubdivisions"}))
        return false;
    if (value.HasMember("gravity") &&
        !ReadVector(check, value["gravity"], Member(where, "gravity"), out.gravity, 3))
        return false;
    const std::pair<const char*, double*> numbers[] = {{"bounceThreshold", &out.bounceThreshold},
                                                       {"sleepThreshold", &out.sleepThreshold},
                                                       {"defaultContactOffset", &out.defaultContactOffset}};
    for (const auto& [key, target] : numbers)
    {
        if (!value.HasMember(key))
            continue;
        if (!value[key].IsNumber())
            return check.Fail(Member(where, key),
                              std::string("must be a number, not ") + KindName(value[key]));
        const double number = value[key].GetDouble();
        if (!(number >= 0.0) || number > 3.0e38)
            return check.Fail(Member(where, key), "must be a number from 0 to the largest float");
        *target = number;
    }
    if (!(out.defaultContactOffset > 0.0))
        return check.Fail(Member(where, "defaultContactOffset"), "must be greater than 0");
    struct Whole
    {
        const char* key;
        int32_t* target;
        int32_t low;
        int32_t high;
    };
    const Whole integers[] = {
        {"defaultSolverIterations", &out.defaultSolverIterations, INT32_MIN, INT32_MAX},
        {"defaultSolverVelocityIterations", &out.defaultSolverVelocityIterations, INT32_MIN, INT32_MAX},
        {"contactsGeneration", &out.contactsGeneration, 0, 1},
        {"contactPairsMode", &out.contactPairsMode, 0, 3},
        {"broadphaseType", &out.broadphaseType, 0, 1},
        {"worldSubdivisions", &out.worldSubdivisions, 1, 16}};
    for (const Whole& w : integers)
    {
        if (!value.HasMember(w.key))
            continue;
        if (!value[w.key].IsInt())
            return check.Fail(Member(where, w.key),
                              std::string("must be a whole number, not ") + KindName(value[w.key]));
        const int32_t number = value[w.key].GetInt();
        if (number < w.low || number > w.high)
            return check.Fail(Member(where, w.key),
                              "must be from " + std::to_string(w.low) + " to " + std::to_string(w.high));
        *w.target = number;
    }
    const std::pair<const char*, bool*> flags[] = {{"queriesHitTriggers", &out.queriesHitTriggers},
                                                   {"queriesHitBackfaces", &out.queriesHitBackfaces},
                                                   {"enableAdaptiveForce", &out.enableAdaptiveForce},
                                                   {"autoSimulation", &out.autoSimulation},
                                                   {"autoSyncTransforms", &out.autoSyncTransforms}};
    for (const auto& [key, target] : flags)
    {
        if (!value.HasMember(key))
            continue;
        if (!ExpectKind(check, value[key], JsonKind::kBoolean, "a boolean", Member(where, key)))
            return false;
        *target = value[key].GetBool();
    }
    if (value.HasMember("worldBounds"))
    {
        const std::string bounds = Member(where, "worldBounds");
        const JsonValue& box = value["worldBounds"];
        if (!ExpectKind(check, box, JsonKind::kObject, "an object", bounds) ||
            !CheckKeys(check, box, bounds, {"center", "extent"}))
            return false;
        if (box.HasMember("center") &&
            !ReadVector(check, box["center"], Member(bounds, "center"), out.worldBoundsCenter, 3))
            return false;
        if (box.HasMember("extent") &&
            !ReadVector(check, box["extent"], Member(bounds, "extent"), out.worldBoundsExtent, 3))
            return false;
    }
    return true;
}

// "runOnLoad": [ { "assembly": "Game.dll", "class": "DebugOverlay", "method": "Create",
// "time": "afterSceneLoad" } ]: static methods the player runs at start, in listed order; "time" is
// "beforeSceneLoad" or "afterSceneLoad" (the default).
bool ReadRunOnLoad(Checker& check, const JsonValue& list, const std::string& where,
                   PlayerDataDescription& out)
{
    if (!ExpectKind(check, list, JsonKind::kArray, "an array of methods", where))
        return false;
    if (list.Size() > kDescriptionMaxRunOnLoad)
        return check.Fail(where, "holds more than " + std::to_string(kDescriptionMaxRunOnLoad) + " methods");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const std::string at = Element(where, i);
        const JsonValue& entry = list[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", at) ||
            !CheckKeys(check, entry, at, {"assembly", "class", "method", "time"}))
            return false;
        for (const char* required : {"assembly", "class", "method"})
        {
            if (!entry.HasMember(required))
                return check.Fail(at, std::string("has no \"") + required + "\"");
        }
        DescribedRunOnLoad method;
        std::string fullName;
        if (!ReadName(check, entry["assembly"], Member(at, "assembly"), method.assembly) ||
            !ReadName(check, entry["class"], Member(at, "class"), fullName) ||
            !ReadName(check, entry["method"], Member(at, "method"), method.method))
            return false;
        const size_t dot = fullName.rfind('.');
        method.nameSpace = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
        method.className = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
        if (method.className.empty() || (dot != std::string::npos && method.nameSpace.empty()))
            return check.Fail(Member(at, "class"),
                              Quoted(fullName) + " is not a class name (\"Namespace.Class\")");
        if (entry.HasMember("time"))
        {
            std::string time;
            if (!ReadString(check, entry["time"], Member(at, "time"), time))
                return false;
            if (time != "beforeSceneLoad" && time != "afterSceneLoad")
                return check.Fail(Member(at, "time"), Quoted(time) + " is neither \"beforeSceneLoad\" nor "
                                                                     "\"afterSceneLoad\"");
            method.beforeSceneLoad = time == "beforeSceneLoad";
        }
        out.runOnLoad.push_back(std::move(method));
    }
    return true;
}

// "scripting": { "assemblies": [ { "name": "RazezAraruz.CoreModule.dll", "type": 2 } ] }; the list
// replaces the default one.
bool ReadScripting(Checker& check, const JsonValue& value, PlayerDataDescription& out)
{
    const std::string where = "scripting";
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where, {"assemblies", "runOnLoad"}))
        return false;
    if (value.HasMember("runOnLoad") &&
        !ReadRunOnLoad(check, value["runOnLoad"], Member(where, "runOnLoad"), out))
        return false;
    if (!value.HasMember("assemblies"))
        return true;
    const std::string listWhere = Member(where, "assemblies");
    const JsonValue& list = value["assemblies"];
    if (!ExpectKind(check, list, JsonKind::kArray, "an array of assemblies", listWhere))
        return false;
    if (list.Size() > kDescriptionMaxAssemblies)
        return check.Fail(listWhere,
                          "holds more than " + std::to_string(kDescriptionMaxAssemblies) + " assemblies");
    out.assemblies.clear();
    out.assembliesListed = true;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const std::string at = Element(listWhere, i);
        const JsonValue& entry = list[i];
        DescribedAssembly assembly;
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", at) ||
            !CheckKeys(check, entry, at, {"name", "type"}))
            return false;
        if (!entry.HasMember("name"))
            return check.Fail(at, "has no \"name\"");
        if (!ReadName(check, entry["name"], Member(at, "name"), assembly.name))
            return false;
        if (entry.HasMember("type"))
        {
            const JsonValue& type = entry["type"];
            if (!type.IsInt64() || type.GetInt64() < 0 || type.GetInt64() > INT32_MAX)
                return check.Fail(Member(at, "type"), "must be a whole number from 0 to 2147483647");
            assembly.type = static_cast<int32_t>(type.GetInt64());
        }
        out.assemblies.push_back(std::move(assembly));
    }
    return true;
}

// A scene asset path as the build settings list it: "Assets/...name.durez", contained components.
bool CheckScenePath(Checker& check, const std::string& path, const std::string& where)
{
    static const std::string kPrefix = "Assets/";
    static const std::string kExtension = ".durez";
    if (!IsContainedRelativePath(path, false))
        return check.Fail(where, Quoted(path) +
                                     " is not a relative path of plain components (no \"..\", \".\", "
                                     "empty component, backslash or leading \"/\")");
    if (path.compare(0, kPrefix.size(), kPrefix) != 0 || path.size() <= kPrefix.size() + kExtension.size() ||
        path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return check.Fail(where, Quoted(path) + " is not a scene asset path (\"Assets/<name>.durez\")");
    return true;
}

// A texture path of a lightmap, or null (none).
bool ReadLightmapTexture(Checker& check, const JsonValue& value, const char* key, const std::string& where,
                         std::string& out)
{
    if (!value.HasMember(key) || value[key].IsNull())
        return true;
    return ReadString(check, value[key], Member(where, key), out) &&
           (!out.empty() || check.Fail(Member(where, key), "is an empty path"));
}

// An integer from lo to hi.
bool ReadIntegerIn(Checker& check, const JsonValue& value, const std::string& where, int64_t lo, int64_t hi,
                   int64_t& out)
{
    const std::string wanted = "must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
    if (!value.IsInt64() || value.GetInt64() < lo || value.GetInt64() > hi)
        return check.Fail(where, wanted);
    out = value.GetInt64();
    return true;
}

// Two integers from lo to hi.
bool ReadIntegerPair(Checker& check, const JsonValue& value, const std::string& where, int64_t lo, int64_t hi,
                     int32_t& first, int32_t& second)
{
    if (!value.IsArray() || value.Size() != 2)
        return check.Fail(where, "must be an array of 2 integers");
    int64_t a = 0, b = 0;
    if (!ReadIntegerIn(check, value[0], Element(where, 0), lo, hi, a) ||
        !ReadIntegerIn(check, value[1], Element(where, 1), lo, hi, b))
        return false;
    first = int32_t(a);
    second = int32_t(b);
    return true;
}

// "settings": {"m_BounceScale": n, "m_IndirectOutputScale": n, "m_AlbedoBoost": n,
// "m_TemporalCoherenceThreshold": n, "m_EnvironmentLightingMode": 0 or 1, "m_EnableBakedLightmaps":
// bool, "m_EnableRealtimeLightmaps": bool}; the scales are finite and not negative.
bool ReadGISettings(Checker& check, const JsonValue& value, const std::string& where,
                    DescribedGISettings& out)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where,
                   {"m_BounceScale", "m_IndirectOutputScale", "m_AlbedoBoost", "m_TemporalCoherenceThreshold",
                    "m_EnvironmentLightingMode", "m_EnableBakedLightmaps", "m_EnableRealtimeLightmaps"}))
        return false;
    const std::pair<const char*, float*> scales[] = {
        {"m_BounceScale", &out.bounceScale},
        {"m_IndirectOutputScale", &out.indirectOutputScale},
        {"m_AlbedoBoost", &out.albedoBoost},
        {"m_TemporalCoherenceThreshold", &out.temporalCoherenceThreshold},
    };
    for (const auto& [key, target] : scales)
    {
        if (!value.HasMember(key))
            continue;
        const JsonValue& number = value[key];
        if (!number.IsNumber() || !std::isfinite(number.GetDouble()) || number.GetDouble() < 0.0 ||
            number.GetDouble() > 3.0e38)
            return check.Fail(Member(where, key), "must be a number from 0");
        *target = float(number.GetDouble());
    }
    if (value.HasMember("m_EnvironmentLightingMode"))
    {
        int64_t mode = 0;
        if (!ReadIntegerIn(check, value["m_EnvironmentLightingMode"],
                           Member(where, "m_EnvironmentLightingMode"), 0, 1, mode))
            return false;
        out.environmentLightingMode = uint32_t(mode);
    }
    const std::pair<const char*, bool*> switches[] = {
        {"m_EnableBakedLightmaps", &out.enableBakedLightmaps},
        {"m_EnableRealtimeLightmaps", &out.enableRealtimeLightmaps},
    };
    for (const auto& [key, target] : switches)
    {
        if (!value.HasMember(key))
            continue;
        if (!ExpectKind(check, value[key], JsonKind::kBoolean, "a boolean", Member(where, key)))
            return false;
        *target = value[key].GetBool();
    }
    return true;
}

// "atlases": [{"size": n}], square atlases of 1 to kDescriptionMaxGIOutputSize texels a side.
bool ReadGIAtlases(Checker& check, const JsonValue& value, const std::string& where,
                   std::vector<int32_t>& out)
{
    if (!ExpectKind(check, value, JsonKind::kArray, "an array", where))
        return false;
    if (value.Size() > kDescriptionMaxGISystems)
        return check.Fail(where, "lists more than " + std::to_string(kDescriptionMaxGISystems) + " atlases");
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const std::string each = Element(where, i);
        if (!ExpectKind(check, value[i], JsonKind::kObject, "an object", each) ||
            !CheckKeys(check, value[i], each, {"size"}))
            return false;
        if (!value[i].HasMember("size"))
            return check.Fail(each, "has no \"size\"");
        int64_t size = 0;
        if (!ReadIntegerIn(check, value[i]["size"], Member(each, "size"), 1, kDescriptionMaxGIOutputSize,
                           size))
            return false;
        out.push_back(int32_t(size));
    }
    return true;
}

// Texel rectangles [x0, x1) x [y0, y1).
struct TexelRect
{
    int64_t x0, y0, x1, y1;
    bool Overlaps(const TexelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// A scale-offset's edge in texels: a whole number within 1e-3 of a texel.
bool WholeTexel(double value, int64_t& out)
{
    const double rounded = std::round(value);
    if (!std::isfinite(value) || std::fabs(value - rounded) > 1e-3)
        return false;
    out = int64_t(rounded);
    return true;
}

// One renderer of a system: {"object": name, "scaleOffset": [sx, sy, ox, oy]} covering whole texels
// of the system's width x height output, inside it.
bool ReadGIRenderer(Checker& check, const JsonValue& value, const std::string& where, int32_t width,
                    int32_t height, DescribedGIRenderer& out, TexelRect& texels)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where, {"object", "scaleOffset"}))
        return false;
    if (!value.HasMember("object"))
        return check.Fail(where, "has no \"object\"");
    if (!ReadName(check, value["object"], Member(where, "object"), out.object))
        return false;
    out.where = where;
    if (value.HasMember("scaleOffset") &&
        !ReadVector(check, value["scaleOffset"], Member(where, "scaleOffset"), out.scaleOffset.data(), 4))
        return false;
    const std::array<float, 4>& st = out.scaleOffset;
    const std::string at = Member(where, "scaleOffset");
    if (!(st[0] > 0.0f) || !(st[1] > 0.0f))
        return check.Fail(at, "must scale by more than 0");
    if (!WholeTexel(double(st[2]) * width, texels.x0) || !WholeTexel(double(st[3]) * height, texels.y0) ||
        !WholeTexel((double(st[0]) + st[2]) * width, texels.x1) ||
        !WholeTexel((double(st[1]) + st[3]) * height, texels.y1))
        return check.Fail(at, "must cover whole texels of the system's " + std::to_string(width) + " x " +
                                  std::to_string(height) + " output");
    if (texels.x0 < 0 || texels.y0 < 0 || texels.x1 > width || texels.y1 > height || texels.x1 <= texels.x0 ||
        texels.y1 <= texels.y0)
        return check.Fail(at, "leaves the system's " + std::to_string(width) + " x " +
                                  std::to_string(height) + " output");
    return true;
}

// "systems": [{"renderers": [...], "resolution": [w, h], "atlas": i, "atlasOffset": [x, y]}]; a system
// lies inside its atlas and overlaps no other system there; its renderers cover whole texels of it
// without overlapping; an object lies in one system at most; every atlas holds a system.
bool ReadGISystems(Checker& check, const JsonValue& value, const std::string& where,
                   DescribedHierarchy& hierarchy)
{
    if (!ExpectKind(check, value, JsonKind::kArray, "an array", where))
        return false;
    if (value.Size() > kDescriptionMaxGISystems)
        return check.Fail(where, "lists more than " + std::to_string(kDescriptionMaxGISystems) + " systems");
    std::vector<TexelRect> placed;
    std::vector<std::pair<std::string, size_t>> objects;
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const std::string each = Element(where, i);
        const JsonValue& entry = value[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", each) ||
            !CheckKeys(check, entry, each, {"renderers", "resolution", "atlas", "atlasOffset"}))
            return false;
        for (const char* key : {"renderers", "resolution", "atlas"})
            if (!entry.HasMember(key))
                return check.Fail(each, std::string("has no \"") + key + "\"");
        DescribedGISystem system;
        system.where = each;
        if (!ReadIntegerPair(check, entry["resolution"], Member(each, "resolution"), 1,
                             kDescriptionMaxGIOutputSize, system.width, system.height))
            return false;
        int64_t atlas = 0;
        if (hierarchy.giAtlases.empty())
            return check.Fail(Member(each, "atlas"), "names an atlas, but no atlases are listed");
        if (!ReadIntegerIn(check, entry["atlas"], Member(each, "atlas"), 0,
                           int64_t(hierarchy.giAtlases.size()) - 1, atlas))
            return false;
        system.atlas = int32_t(atlas);
        if (entry.HasMember("atlasOffset") &&
            !ReadIntegerPair(check, entry["atlasOffset"], Member(each, "atlasOffset"), 0,
                             kDescriptionMaxGIOutputSize - 1, system.offsetX, system.offsetY))
            return false;
        const int32_t size = hierarchy.giAtlases[size_t(atlas)];
        if (system.offsetX + system.width > size || system.offsetY + system.height > size)
            return check.Fail(each, "does not fit its " + std::to_string(size) + " x " +
                                        std::to_string(size) + " atlas at (" +
                                        std::to_string(system.offsetX) + ", " +
                                        std::to_string(system.offsetY) + ")");
        const TexelRect rect{system.offsetX, system.offsetY, int64_t(system.offsetX) + system.width,
                             int64_t(system.offsetY) + system.height};
        for (size_t o = 0; o < placed.size(); ++o)
            if (hierarchy.giSystems[o].atlas == system.atlas && placed[o].Overlaps(rect))
                return check.Fail(each, "overlaps system " + std::to_string(o) + " in atlas " +
                                            std::to_string(atlas));
        const JsonValue& renderers = entry["renderers"];
        const std::string rat = Member(each, "renderers");
        if (!ExpectKind(check, renderers, JsonKind::kArray, "an array", rat))
            return false;
        if (renderers.Size() == 0 || renderers.Size() > kDescriptionMaxGIRenderersPerSystem)
            return check.Fail(rat, "must list 1 to " + std::to_string(kDescriptionMaxGIRenderersPerSystem) +
                                       " renderers");
        std::vector<TexelRect> covered;
        for (rapidjson::SizeType r = 0; r < renderers.Size(); ++r)
        {
            DescribedGIRenderer renderer;
            TexelRect texels{};
            if (!ReadGIRenderer(check, renderers[r], Element(rat, r), system.width, system.height, renderer,
                                texels))
                return false;
            for (size_t o = 0; o < covered.size(); ++o)
                if (covered[o].Overlaps(texels))
                    return check.Fail(Member(Element(rat, r), "scaleOffset"),
                                      "overlaps renderer " + std::to_string(o) + " of the system");
            for (const auto& [name, in] : objects)
                if (name == renderer.object)
                    return check.Fail(Member(Element(rat, r), "object"),
                                      Quoted(name) + " already lies in system " + std::to_string(in));
            objects.emplace_back(renderer.object, size_t(i));
            covered.push_back(texels);
            system.renderers.push_back(std::move(renderer));
        }
        placed.push_back(rect);
        hierarchy.giSystems.push_back(std::move(system));
    }
    for (size_t a = 0; a < hierarchy.giAtlases.size(); ++a)
    {
        bool held = false;
        for (const DescribedGISystem& system : hierarchy.giSystems)
            held = held || system.atlas == int32_t(a);
        if (!held)
            return check.Fail(Element(Member(hierarchy.realtimeGIWhere, "atlases"), a), "holds no system");
    }
    return true;
}

// "realtimeGI": {"settings": {...}, "atlases": [...], "systems": [...], "probeSets": [{"positions":
// [[x, y, z], ...], "tetrahedra": [[a, b, c, d], ...]}]}; every index names a probe of the scene (the
// sets' probes in listed order, at most kDescriptionMaxProbes), so one tetrahedron may join probes of
// several sets.
bool ReadRealtimeGI(Checker& check, const JsonValue& value, const std::string& where,
                    DescribedHierarchy& hierarchy)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where, {"settings", "atlases", "systems", "probeSets"}))
        return false;
    hierarchy.realtimeGIWhere = where;
    if (value.HasMember("settings"))
    {
        if (!ReadGISettings(check, value["settings"], Member(where, "settings"), hierarchy.giSettings))
            return false;
        hierarchy.hasGISettings = true;
    }
    if (value.HasMember("atlases") &&
        !ReadGIAtlases(check, value["atlases"], Member(where, "atlases"), hierarchy.giAtlases))
        return false;
    if (value.HasMember("systems"))
    {
        if (!ReadGISystems(check, value["systems"], Member(where, "systems"), hierarchy))
            return false;
    }
    else if (!hierarchy.giAtlases.empty())
        return check.Fail(Element(Member(where, "atlases"), 0), "holds no system");
    if (!value.HasMember("probeSets"))
        return true;
    const JsonValue& sets = value["probeSets"];
    const std::string at = Member(where, "probeSets");
    if (!ExpectKind(check, sets, JsonKind::kArray, "an array", at))
        return false;
    if (sets.Size() > kDescriptionMaxProbeSets)
        return check.Fail(at, "lists more than " + std::to_string(kDescriptionMaxProbeSets) + " probe sets");
    size_t probes = 0;
    for (rapidjson::SizeType i = 0; i < sets.Size(); ++i)
    {
        const std::string each = Element(at, i);
        const JsonValue& entry = sets[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", each) ||
            !CheckKeys(check, entry, each, {"positions", "tetrahedra"}))
            return false;
        if (!entry.HasMember("positions"))
            return check.Fail(each, "has no \"positions\"");
        const JsonValue& positions = entry["positions"];
        const std::string positionsAt = Member(each, "positions");
        if (!ExpectKind(check, positions, JsonKind::kArray, "an array", positionsAt))
            return false;
        if (positions.Size() == 0)
            return check.Fail(positionsAt, "must hold at least one probe");
        probes += positions.Size();
        if (probes > kDescriptionMaxProbes)
            return check.Fail(positionsAt, "makes more than " + std::to_string(kDescriptionMaxProbes) +
                                               " probes in the scene");
        DescribedProbeSet set;
        set.positions.resize(positions.Size());
        for (rapidjson::SizeType p = 0; p < positions.Size(); ++p)
            if (!ReadVector(check, positions[p], Element(positionsAt, p), set.positions[p].data(), 3))
                return false;
        if (entry.HasMember("tetrahedra"))
        {
            const JsonValue& tetrahedra = entry["tetrahedra"];
            const std::string tetrahedraAt = Member(each, "tetrahedra");
            if (!ExpectKind(check, tetrahedra, JsonKind::kArray, "an array", tetrahedraAt))
                return false;
            if (tetrahedra.Size() > kMaxLightProbeCellTetrahedra)
                return check.Fail(tetrahedraAt, "lists more than " +
                                                    std::to_string(kMaxLightProbeCellTetrahedra) +
                                                    " tetrahedra");
            set.tetrahedra.resize(tetrahedra.Size());
            for (rapidjson::SizeType t = 0; t < tetrahedra.Size(); ++t)
            {
                const JsonValue& cell = tetrahedra[t];
                const std::string cellAt = Element(tetrahedraAt, t);
                if (!cell.IsArray() || cell.Size() != 4)
                    return check.Fail(cellAt, "must be an array of 4 probe indices");
                for (rapidjson::SizeType k = 0; k < 4; ++k)
                {
                    if (!cell[k].IsInt() || cell[k].GetInt() < 0)
                        return check.Fail(Element(cellAt, k), "must be a probe index (an integer from 0)");
                    set.tetrahedra[t][k] = cell[k].GetInt();
                }
            }
        }
        hierarchy.probeSets.push_back(std::move(set));
    }
    // Indices name the scene's probes: every set's, in listed order.
    for (size_t i = 0; i < hierarchy.probeSets.size(); ++i)
        for (size_t t = 0; t < hierarchy.probeSets[i].tetrahedra.size(); ++t)
            for (size_t k = 0; k < 4; ++k)
                if (size_t(hierarchy.probeSets[i].tetrahedra[t][k]) >= probes)
                    return check.Fail(Element(Element(Member(Element(at, i), "tetrahedra"), t), k),
                                      "names probe " +
                                          std::to_string(hierarchy.probeSets[i].tetrahedra[t][k]) +
                                          " of the scene's " + std::to_string(probes) + " probes");
    return true;
}

// "lightmapSettings": {"lightmaps": [{"lightmap": path, "dirLightmap": path, "shadowMask": path}],
// "lightmapsMode": 0 or 1, "useShadowmask": bool, "realtimeGI": {...}}.
bool ReadLightmapSettings(Checker& check, const JsonValue& value, const std::string& where,
                          DescribedHierarchy& hierarchy)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where, {"lightmaps", "lightmapsMode", "useShadowmask", "realtimeGI"}))
        return false;
    hierarchy.hasLightmapSettings = true;
    hierarchy.lightmapSettingsWhere = where;
    if (value.HasMember("realtimeGI") &&
        !ReadRealtimeGI(check, value["realtimeGI"], Member(where, "realtimeGI"), hierarchy))
        return false;
    if (value.HasMember("lightmapsMode"))
    {
        const JsonValue& mode = value["lightmapsMode"];
        if (!mode.IsInt() || (mode.GetInt() != 0 && mode.GetInt() != 1))
            return check.Fail(Member(where, "lightmapsMode"),
                              "must be 0 (Non-Directional) or 1 (Directional)");
        hierarchy.lightmapsMode = mode.GetInt();
    }
    if (value.HasMember("useShadowmask"))
    {
        if (!ExpectKind(check, value["useShadowmask"], JsonKind::kBoolean, "a boolean",
                        Member(where, "useShadowmask")))
            return false;
        hierarchy.useShadowmask = value["useShadowmask"].GetBool();
    }
    if (!value.HasMember("lightmaps"))
        return true;
    const JsonValue& lightmaps = value["lightmaps"];
    const std::string at = Member(where, "lightmaps");
    if (!ExpectKind(check, lightmaps, JsonKind::kArray, "an array", at))
        return false;
    if (lightmaps.Size() > kDescriptionMaxLightmaps)
        return check.Fail(at, "lists more than " + std::to_string(kDescriptionMaxLightmaps) + " lightmaps");
    for (rapidjson::SizeType i = 0; i < lightmaps.Size(); ++i)
    {
        const std::string each = at + "[" + std::to_string(i) + "]";
        const JsonValue& entry = lightmaps[i];
        DescribedLightmap lightmap;
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", each) ||
            !CheckKeys(check, entry, each, {"lightmap", "dirLightmap", "shadowMask"}) ||
            !ReadLightmapTexture(check, entry, "lightmap", each, lightmap.lightmap) ||
            !ReadLightmapTexture(check, entry, "dirLightmap", each, lightmap.dirLightmap) ||
            !ReadLightmapTexture(check, entry, "shadowMask", each, lightmap.shadowMask))
            return false;
        hierarchy.lightmaps.push_back(std::move(lightmap));
    }
    return true;
}

bool ReadScene(Checker& check, const JsonValue& value, const std::string& where, std::string& path,
               DescribedHierarchy& hierarchy)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", where) ||
        !CheckKeys(check, value, where, {"path", "objects", "renderSettings", "lightmapSettings"}))
        return false;
    if (!value.HasMember("path"))
        return check.Fail(where, "has no \"path\"");
    if (!ReadString(check, value["path"], Member(where, "path"), path) ||
        !CheckScenePath(check, path, Member(where, "path")))
        return false;
    if (value.HasMember("objects") &&
        !ReadHierarchy(check, value["objects"], Member(where, "objects"), hierarchy))
        return false;
    if (value.HasMember("renderSettings"))
    {
        hierarchy.hasRenderSettings = true;
        hierarchy.renderSettingsWhere = Member(where, "renderSettings");
        if (!ReadFieldValues(check, value["renderSettings"], hierarchy.renderSettingsWhere,
                             hierarchy.renderSettings))
            return false;
    }
    if (value.HasMember("lightmapSettings") &&
        !ReadLightmapSettings(check, value["lightmapSettings"], Member(where, "lightmapSettings"), hierarchy))
        return false;
    return true;
}

// "scenes": the first goes where "scene" would, the others after it; paths are distinct.
bool ReadScenes(Checker& check, const JsonValue& value, PlayerDataDescription& out)
{
    const std::string where = "scenes";
    if (!ExpectKind(check, value, JsonKind::kArray, "an array", where))
        return false;
    const JsonValue& scenes = value;
    if (scenes.Size() == 0)
        return check.Fail(where, "lists no scene");
    if (scenes.Size() > kDescriptionMaxScenes)
        return check.Fail(where, "lists more than " + std::to_string(kDescriptionMaxScenes) + " scenes");
    for (rapidjson::SizeType i = 0; i < scenes.Size(); ++i)
    {
        const std::string at = where + "[" + std::to_string(i) + "]";
        std::string path;
        DescribedHierarchy hierarchy;
        if (!ReadScene(check, scenes[i], at, path, hierarchy))
            return false;
        if (path == out.scenePath)
            return check.Fail(Member(at, "path"), Quoted(path) + " is listed twice");
        for (const DescribedScene& earlier : out.moreScenes)
            if (earlier.path == path)
                return check.Fail(Member(at, "path"), Quoted(path) + " is listed twice");
        if (i == 0)
        {
            out.scenePath = std::move(path);
            out.scene = std::move(hierarchy);
        }
        else
            out.moreScenes.push_back({std::move(path), std::move(hierarchy)});
    }
    return true;
}

bool ReadResources(Checker& check, const JsonValue& value, std::vector<DescribedResource>& out)
{
    const std::string where = "resources";
    if (!ExpectKind(check, value, JsonKind::kArray, "an array of resources", where))
        return false;
    if (value.Size() > kDescriptionMaxResources)
        return check.Fail(where,
                          "holds more than " + std::to_string(kDescriptionMaxResources) + " resources");
    std::set<std::string> paths;
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const std::string at = Element(where, i);
        const JsonValue& entry = value[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", at) ||
            !CheckKeys(check, entry, at, {"path", "objects"}))
            return false;
        DescribedResource resource;
        if (!entry.HasMember("path"))
            return check.Fail(at, "has no \"path\"");
        if (!ReadName(check, entry["path"], Member(at, "path"), resource.path))
            return false;
        if (!IsContainedRelativePath(resource.path, false))
            return check.Fail(Member(at, "path"),
                              Quoted(resource.path) +
                                  " is not a relative path of plain components (no \"..\", "
                                  "\".\", empty component, backslash or leading \"/\")");
        if (!paths.insert(resource.path).second)
            return check.Fail(Member(at, "path"), Quoted(resource.path) + " names two resources");
        if (!entry.HasMember("objects"))
            return check.Fail(at, "has no \"objects\"");
        if (!ReadHierarchy(check, entry["objects"], Member(at, "objects"), resource.hierarchy))
            return false;
        size_t roots = 0;
        for (int32_t parent : resource.hierarchy.parentIndex)
            roots += parent < 0 ? 1 : 0;
        if (roots != 1)
            return check.Fail(Member(at, "objects"),
                              "a resource is one hierarchy: it needs exactly one root, not " +
                                  std::to_string(roots));
        out.push_back(std::move(resource));
    }
    return true;
}

// The paths the resource manager's table already holds: resources, assets, shaders and materials
// read so far.
std::set<std::string> UsedAssetPaths(const PlayerDataDescription& description)
{
    std::set<std::string> paths;
    for (const DescribedResource& resource : description.resources)
        paths.insert(resource.path);
    for (const DescribedAsset& asset : description.assets)
        paths.insert(asset.path);
    for (const DescribedShader& shader : description.shaders)
        paths.insert(shader.path);
    for (const DescribedMaterial& material : description.materials)
        paths.insert(material.path);
    return paths;
}

// A list of {"path", "file"} entries, both relative paths of plain components, each path new to
// the resource manager's table: "shaders", "computeShaders" and "textAssets".
template <class Entry>
bool ReadPathFileList(Checker& check, const JsonValue& value, const PlayerDataDescription& description,
                      std::vector<Entry>& out, const std::string& where, std::size_t maxEntries,
                      const char* wanted, const char* noun)
{
    if (!ExpectKind(check, value, JsonKind::kArray, wanted, where))
        return false;
    if (value.Size() > maxEntries)
        return check.Fail(where, "holds more than " + std::to_string(maxEntries) + " " + noun);
    std::set<std::string> paths = UsedAssetPaths(description);
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const std::string at = Element(where, i);
        const JsonValue& entry = value[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", at) ||
            !CheckKeys(check, entry, at, {"path", "file"}))
            return false;
        Entry read;
        read.where = at;
        for (const char* key : {"path", "file"})
        {
            if (!entry.HasMember(key))
                return check.Fail(at, std::string("has no \"") + key + "\"");
            std::string& text = std::strcmp(key, "path") == 0 ? read.path : read.file;
            if (!ReadName(check, entry[key], Member(at, key), text))
                return false;
            if (!IsContainedRelativePath(text, false))
                return check.Fail(Member(at, key),
                                  Quoted(text) + " is not a relative path of plain components (no \"..\", "
                                                 "\".\", empty component, backslash or leading \"/\")");
        }
        if (!paths.insert(read.path).second)
            return check.Fail(Member(at, "path"), Quoted(read.path) + " names another resource or asset");
        out.push_back(std::move(read));
    }
    return true;
}

// "dataFiles": [{"path": NAME, "file": FILE}]: NAME a plain file name (no folder), each once; FILE a
// contained relative path beside the description.
bool ReadDataFiles(Checker& check, const JsonValue& value, std::vector<DescribedTextAssetFile>& out)
{
    const std::string where = "dataFiles";
    if (!ExpectKind(check, value, JsonKind::kArray, "an array of data files", where))
        return false;
    if (value.Size() > kDescriptionMaxDataFiles)
        return check.Fail(where, "holds more than " + std::to_string(kDescriptionMaxDataFiles) + " data files");
    std::set<std::string> names;
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const std::string at = Element(where, i);
        const JsonValue& entry = value[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", at) ||
            !CheckKeys(check, entry, at, {"path", "file"}))
            return false;
        DescribedTextAssetFile read;
        read.where = at;
        for (const char* key : {"path", "file"})
        {
            if (!entry.HasMember(key))
                return check.Fail(at, std::string("has no \"") + key + "\"");
            std::string& text = std::strcmp(key, "path") == 0 ? read.path : read.file;
            if (!ReadName(check, entry[key], Member(at, key), text))
                return false;
            if (!IsContainedRelativePath(text, false))
                return check.Fail(Member(at, key),
                                  Quoted(text) + " is not a relative path of plain components (no \"..\", "
                                                 "\".\", empty component, backslash or leading \"/\")");
        }
        if (read.path.find('/') != std::string::npos)
            return check.Fail(Member(at, "path"), Quoted(read.path) + " is not a plain file name (no folder)");
        if (!names.insert(read.path).second)
            return check.Fail(Member(at, "path"), Quoted(read.path) + " names another data file");
        out.push_back(std::move(read));
    }
    return true;
}

// "shaders" and "computeShaders": shader assets from their own descriptions (files beside this
// one), listed in the resource manager's table by path like the other assets.
bool ReadShaders(Checker& check, const JsonValue& value, const PlayerDataDescription& description,
                 std::vector<DescribedShader>& out, const std::string& where = "shaders")
{
    return ReadPathFileList(check, value, description, out, where, kDescriptionMaxShaders,
                            "an array of shaders", "shaders");
}

// A material's map of property names to values: each name once, each value read by `read`.
template <class T, class ReadValue>
bool ReadPropertyMap(Checker& check, const JsonValue& value, const std::string& where, const char* wanted,
                     std::vector<std::pair<std::string, T>>& out, ReadValue read)
{
    if (!ExpectKind(check, value, JsonKind::kObject, wanted, where))
        return false;
    if (value.MemberCount() > kDescriptionMaxMaterialValues)
        return check.Fail(where,
                          "holds more than " + std::to_string(kDescriptionMaxMaterialValues) + " values");
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
    {
        std::string name;
        if (!ReadName(check, it->name, where, name))
            return false;
        const std::string at = Member(where, name);
        for (const auto& entry : out)
            if (entry.first == name)
                return check.Fail(at, "is given twice");
        T parsed{};
        if (!read(it->value, at, parsed))
            return false;
        out.emplace_back(name, parsed);
    }
    return true;
}

// "floats" (name to a number) or "colors" (name to four numbers) of a material.
template <size_t Count>
bool ReadMaterialValues(Checker& check, const JsonValue& value, const std::string& where,
                        std::vector<std::pair<std::string, std::array<float, Count>>>& out)
{
    auto read = [&](const JsonValue& entry, const std::string& at, std::array<float, Count>& values)
    {
        if (Count != 1)
            return ReadVector(check, entry, at, values.data(), Count);
        if (!entry.IsNumber())
            return check.Fail(at, std::string("must be a number, not ") + KindName(entry));
        const double number = entry.GetDouble();
        if (!std::isfinite(number) || std::fabs(number) > 3.0e38)
            return check.Fail(at, "is outside the range of a float");
        values[0] = float(number);
        return true;
    };
    return ReadPropertyMap(check, value, where, "an object of property names to values", out, read);
}

// "textures" of a material: property names to texture paths (checked against the described textures
// once they are read).
bool ReadMaterialTextures(Checker& check, const JsonValue& value, const std::string& where,
                          std::vector<std::pair<std::string, std::string>>& out)
{
    auto read = [&](const JsonValue& entry, const std::string& at, std::string& path)
    { return ReadName(check, entry, at, path); };
    return ReadPropertyMap(check, value, where, "an object of property names to texture paths", out, read);
}

// Every texture a material names is a described texture.
bool CheckMaterialTextures(Checker& check, const PlayerDataDescription& description)
{
    std::set<std::string> textures;
    for (const DescribedTexture& texture : description.textures)
        textures.insert(texture.path);
    for (const DescribedRenderTexture& texture : description.renderTextures)
        textures.insert(texture.path);
    for (const DescribedMaterial& material : description.materials)
        for (const auto& [name, path] : material.textures)
            if (textures.count(path) == 0)
                return check.Fail(Member(Member(material.where, "textures"), name),
                                  Quoted(path) + " is not the path of a described texture or render texture");
    return true;
}

// "materials": material assets of resources.assets, each naming one of the described shaders by its
// path, listed in the resource manager's table by their own path.
bool ReadMaterials(Checker& check, const JsonValue& value, const PlayerDataDescription& description,
                   std::vector<DescribedMaterial>& out)
{
    const std::string where = "materials";
    if (!ExpectKind(check, value, JsonKind::kArray, "an array of materials", where))
        return false;
    if (value.Size() > kDescriptionMaxMaterials)
        return check.Fail(where,
                          "holds more than " + std::to_string(kDescriptionMaxMaterials) + " materials");
    std::set<std::string> paths = UsedAssetPaths(description), shaders;
    for (const DescribedShader& shader : description.shaders)
        shaders.insert(shader.path);
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const std::string at = Element(where, i);
        const JsonValue& entry = value[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", at) ||
            !CheckKeys(check, entry, at,
                       {"path", "name", "shader", "floats", "colors", "textures", "lightmapFlags"}))
            return false;
        DescribedMaterial material;
        material.where = at;
        for (const char* key : {"path", "shader"})
            if (!entry.HasMember(key))
                return check.Fail(at, std::string("has no \"") + key + "\"");
        if (!ReadName(check, entry["path"], Member(at, "path"), material.path) ||
            !ReadName(check, entry["shader"], Member(at, "shader"), material.shaderPath))
            return false;
        if (!IsContainedRelativePath(material.path, false))
            return check.Fail(Member(at, "path"),
                              Quoted(material.path) +
                                  " is not a relative path of plain components (no \"..\", "
                                  "\".\", empty component, backslash or leading \"/\")");
        if (!paths.insert(material.path).second)
            return check.Fail(Member(at, "path"), Quoted(material.path) + " names another resource or asset");
        if (shaders.count(material.shaderPath) == 0 && FindBuiltinSkyShaderPathID(material.shaderPath) == 0)
            return check.Fail(Member(at, "shader"),
                              Quoted(material.shaderPath) +
                                  " is not the path of a described shader or a built-in sky");
        material.name = material.path.substr(material.path.rfind('/') + 1);
        if (entry.HasMember("name") && !ReadName(check, entry["name"], Member(at, "name"), material.name))
            return false;
        if (entry.HasMember("floats") &&
            !ReadMaterialValues<1>(check, entry["floats"], Member(at, "floats"), material.floats))
            return false;
        if (entry.HasMember("colors") &&
            !ReadMaterialValues<4>(check, entry["colors"], Member(at, "colors"), material.colors))
            return false;
        if (entry.HasMember("textures") &&
            !ReadMaterialTextures(check, entry["textures"], Member(at, "textures"), material.textures))
            return false;
        // The GI emission flags: realtime 1, baked 2, off 4.
        int64_t lightmapFlags = 0;
        if (entry.HasMember("lightmapFlags"))
        {
            if (!ReadIntegerIn(check, entry["lightmapFlags"], Member(at, "lightmapFlags"), 0, 7,
                               lightmapFlags))
                return false;
            material.lightmapFlags = int32_t(lightmapFlags);
        }
        out.push_back(std::move(material));
    }
    return true;
}

bool ReadAssets(Checker& check, const JsonValue& value, const std::vector<DescribedResource>& resources,
                std::vector<DescribedAsset>& out)
{
    const std::string where = "assets";
    if (!ExpectKind(check, value, JsonKind::kArray, "an array of assets", where))
        return false;
    if (value.Size() > kDescriptionMaxAssets)
        return check.Fail(where, "holds more than " + std::to_string(kDescriptionMaxAssets) + " assets");
    // Asset and prefab paths share the resource manager's table.
    std::set<std::string> resourcePaths;
    for (const DescribedResource& resource : resources)
        resourcePaths.insert(resource.path);
    std::set<std::string> paths;
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const std::string at = Element(where, i);
        const JsonValue& entry = value[i];
        if (!ExpectKind(check, entry, JsonKind::kObject, "an object", at) ||
            !CheckKeys(check, entry, at, {"path", "class", "name", "fields"}))
            return false;
        DescribedAsset asset;
        asset.where = at;
        if (!entry.HasMember("path"))
            return check.Fail(at, "has no \"path\"");
        const std::string pathWhere = Member(at, "path");
        if (!ReadName(check, entry["path"], pathWhere, asset.path))
            return false;
        if (!IsContainedRelativePath(asset.path, false))
            return check.Fail(pathWhere, Quoted(asset.path) +
                                             " is not a relative path of plain components (no \"..\", "
                                             "\".\", empty component, backslash or leading \"/\")");
        if (!paths.insert(asset.path).second)
            return check.Fail(pathWhere, Quoted(asset.path) + " names two assets");
        if (resourcePaths.count(asset.path) != 0)
            return check.Fail(pathWhere, Quoted(asset.path) + " names a resource already");
        if (!entry.HasMember("class"))
            return check.Fail(at, "has no \"class\" (the asset's script class, as \"Namespace.Class\" or "
                                  "\"Class\")");
        // The class and the fields read as a script behaviour's do.
        if (!ReadScriptClassAndFields(check, entry["class"],
                                      entry.HasMember("fields") ? &entry["fields"] : nullptr, at,
                                      asset.script))
            return false;
        if (entry.HasMember("name"))
        {
            if (!ReadName(check, entry["name"], Member(at, "name"), asset.name))
                return false;
        }
        else
            asset.name = asset.path.substr(asset.path.rfind('/') + 1);
        out.push_back(std::move(asset));
    }
    return true;
}

// "line L, column C" of a byte offset into the text.
std::string TextPosition(const std::string& text, size_t offset)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
} // namespace

bool IsContainedRelativePath(const std::string& path, bool allowSelf)
{
    if (allowSelf && path == ".")
        return true;
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos || HasControlByte(path))
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

namespace
{
// "xrPlugins": plug-in folder names to their manifests, each written as
// DurezSubsystems/NAME/DurezSubsystemsManifest.json of the data folder (compact, members in the given
// order). A name is one plain path component; a manifest is an object.
bool ReadXRPlugins(Checker& check, const JsonValue& value, std::vector<DescribedXRPlugin>& out)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object of plug-in names to manifests", "xrPlugins"))
        return false;
    if (value.MemberCount() > kDescriptionMaxXRPlugins)
        return check.Fail("xrPlugins", "names more than " + std::to_string(kDescriptionMaxXRPlugins) + " plug-ins");
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
    {
        const std::string name(member->name.GetString(), member->name.GetStringLength());
        const std::string where = "xrPlugins." + name;
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
            !IsContainedRelativePath(name, false))
            return check.Fail(where, "is not a plain folder name");
        for (const DescribedXRPlugin& earlier : out)
        {
            if (earlier.name == name)
                return check.Fail(where, "names the plug-in folder a second time");
        }
        if (!ExpectKind(check, member->value, JsonKind::kObject, "an object (the plug-in's manifest)", where))
            return false;
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        member->value.Accept(writer);
        out.push_back({name, std::string(text.GetString(), text.GetSize())});
    }
    return true;
}
} // namespace

bool AddDescribedTextAsset(PlayerDataDescription& description, DescribedTextAsset asset, std::string& error)
{
    const std::string quoted = "\"" + asset.path + "\"";
    if (description.textAssets.size() >= kDescriptionMaxTextAssets)
        error = "more than " + std::to_string(kDescriptionMaxTextAssets) + " text assets";
    else if (!IsContainedRelativePath(asset.path, false))
        error = quoted + " is not a relative path of plain components (no \"..\", \".\", empty component, "
                         "backslash or leading \"/\")";
    for (const DescribedResource& resource : description.resources)
        if (error.empty() && resource.path == asset.path)
            error = quoted + " names a resource already";
    for (const DescribedAsset& other : description.assets)
        if (error.empty() && other.path == asset.path)
            error = quoted + " names an asset already";
    for (const DescribedTextAsset& other : description.textAssets)
        if (error.empty() && other.path == asset.path)
            error = quoted + " names two text assets";
    for (const DescribedTexture& texture : description.textures)
        if (error.empty() && texture.path == asset.path)
            error = quoted + " names a texture already";
    if (!error.empty())
        return false;
    description.textAssets.push_back(std::move(asset));
    return true;
}

namespace
{
// Sets an object value's member, adding it when missing.
void SetMember(DescribedValue& object, const std::string& name, DescribedValue value)
{
    for (std::size_t i = 0; i < object.memberNames.size(); ++i)
        if (object.memberNames[i] == name)
        {
            object.elements[i] = std::move(value);
            return;
        }
    object.memberNames.push_back(name);
    object.elements.push_back(std::move(value));
}
} // namespace

bool SetDescribedSavePassword(PlayerDataDescription& description, const std::string& password,
                              std::string& error)
{
    if (password.empty())
    {
        error = "the save password is empty";
        return false;
    }
    std::vector<DescribedValue*> targets;
    auto collect = [&](DescribedHierarchy& hierarchy)
    {
        for (DescribedObject& object : hierarchy.objects)
            for (DescribedScript& script : object.scripts)
                if (script.className == kDescriptionSaveDefaultsClass)
                {
                    DescribedValue* settings = nullptr;
                    for (DescribedScriptField& field : script.fields)
                        if (field.name == "settings" && field.value.kind == DescribedValue::Kind::kObject)
                            settings = &field.value;
                    if (settings == nullptr && error.empty())
                        error = "the " + std::string(kDescriptionSaveDefaultsClass) + " of \"" + object.name +
                                "\" describes no settings object";
                    targets.push_back(settings);
                }
    };
    error.clear();
    collect(description.scene);
    for (DescribedScene& scene : description.moreScenes)
        collect(scene.hierarchy);
    for (DescribedResource& resource : description.resources)
        collect(resource.hierarchy);
    if (error.empty() && targets.empty())
        error = "no object carries a " + std::string(kDescriptionSaveDefaultsClass) +
                " to take the save password";
    if (!error.empty())
        return false;
    DescribedValue text;
    text.kind = DescribedValue::Kind::kString;
    text.text = password;
    DescribedValue aes;
    aes.kind = DescribedValue::Kind::kNumber;
    aes.integral = true;
    aes.integer = 1;
    aes.number = 1.0;
    for (DescribedValue* settings : targets)
    {
        SetMember(*settings, "encryptionType", aes);
        SetMember(*settings, "encryptionPassword", text);
    }
    return true;
}

size_t AddDescribedSaveReferenceManagers(PlayerDataDescription& description)
{
    auto add = [](DescribedHierarchy& hierarchy) -> bool
    {
        bool needed = false;
        DescribedObject* holder = nullptr;
        for (DescribedObject& object : hierarchy.objects)
        {
            for (const DescribedScript& script : object.scripts)
            {
                if (script.className == kDescriptionSaveReferenceManagerClass)
                    return false;
                for (const char* saving : kDescriptionSaveReferenceClasses)
                    needed = needed || script.className == saving;
            }
            if (object.name == kDescriptionSaveReferenceManagerObject)
                holder = &object;
        }
        if (!needed)
            return false;
        if (holder != nullptr && holder->scripts.size() < kDescriptionMaxScriptsPerObject)
        {
            holder->scripts.push_back(DescribedScript{kDescriptionSaveReferenceManagerClass, {}});
            return true;
        }
        if (holder != nullptr)
            return false; // a full object of that name: a second one would make the name ambiguous
        DescribedObject object;
        object.name = kDescriptionSaveReferenceManagerObject;
        object.scripts.push_back(DescribedScript{kDescriptionSaveReferenceManagerClass, {}});
        hierarchy.where.push_back("the scene's save reference manager (added by the builder)");
        hierarchy.parentIndex.push_back(-1);
        hierarchy.objects.push_back(std::move(object));
        return true;
    };
    size_t added = add(description.scene) ? 1 : 0;
    for (DescribedScene& scene : description.moreScenes)
        added += add(scene.hierarchy) ? 1 : 0;
    return added;
}

namespace
{
// The paths the resources table holds before a later list: `used`, the textures, sprites and atlases,
// and with `withAnimation` the clips and controllers too.
std::vector<std::string> TakenResourcePaths(const std::vector<std::string>& used, const PlayerDataDescription& out,
                                            bool withAnimation)
{
    std::vector<std::string> taken = used;
    for (const DescribedTexture& texture : out.textures)
        taken.push_back(texture.path);
    for (const DescribedSprite& sprite : out.sprites)
        taken.push_back(sprite.path);
    for (const DescribedSpriteAtlas& atlas : out.spriteAtlases)
        taken.push_back(atlas.path);
    if (withAnimation)
    {
        for (const DescribedAnimationClip& clip : out.animationClips)
            taken.push_back(clip.path);
        for (const DescribedAnimatorController& controller : out.animatorControllers)
            taken.push_back(controller.path);
    }
    return taken;
}

bool IsDescribedShader(const PlayerDataDescription& description, const std::string& path)
{
    return std::any_of(description.shaders.begin(), description.shaders.end(),
                       [&](const DescribedShader& shader) { return shader.path == path; });
}

// "graphicsSettings.alwaysIncludedShaders": [shader path], each a described shader, once. With
// includes, a path may be one of theirs: the builder checks it once they are merged.
bool ReadAlwaysIncludedShaders(Checker& check, const JsonValue& list, PlayerDataDescription& out)
{
    const std::string at = "graphicsSettings.alwaysIncludedShaders";
    if (!ExpectKind(check, list, JsonKind::kArray, "an array of shader paths", at))
        return false;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const std::string where = at + "[" + std::to_string(i) + "]";
        std::string path;
        if (!ReadString(check, list[i], where, path))
            return false;
        if (!IsDescribedShader(out, path) && out.includes.empty())
            return check.Fail(where, Quoted(path) + " is not a described shader");
        if (std::find(out.alwaysIncludedShaders.begin(), out.alwaysIncludedShaders.end(), path) !=
            out.alwaysIncludedShaders.end())
            return check.Fail(where, Quoted(path) + " is listed twice");
        out.alwaysIncludedShaders.push_back(path);
    }
    return true;
}

// "graphicsSettings": {"builtinShaders": {kind: shader path}, "alwaysIncludedShaders": [shader path],
// "useCascadedShadowMaps": bool, "useHDR": bool, "renderingPath": 0..3}, each kind a built-in shader
// kind by its managed name and each path a described shader; the two flags and the rendering path
// (the path of every camera left at its default: 0 vertex lit, 1 forward, 2 legacy deferred, 3
// deferred) set every tier, as does "realtimeGICPUUsage" (the share of the processors the realtime GI
// workers take: 25, 50, 75 or 100).
bool ReadGraphicsSettings(Checker& check, const JsonValue& value, PlayerDataDescription& out)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", "graphicsSettings") ||
        !CheckKeys(check, value, "graphicsSettings",
                   {"builtinShaders", "alwaysIncludedShaders", "useCascadedShadowMaps", "useHDR",
                    "renderingPath", "realtimeGICPUUsage"}))
        return false;
    if (value.HasMember("realtimeGICPUUsage"))
    {
        const JsonValue& usage = value["realtimeGICPUUsage"];
        if (!usage.IsInt() ||
            (usage.GetInt() != 25 && usage.GetInt() != 50 && usage.GetInt() != 75 && usage.GetInt() != 100))
            return check.Fail("graphicsSettings.realtimeGICPUUsage", "must be 25, 50, 75 or 100");
        out.tierRealtimeGICPUUsage = usage.GetInt();
    }
    if (value.HasMember("renderingPath"))
    {
        const JsonValue& path = value["renderingPath"];
        if (!path.IsInt() || path.GetInt() < 0 || path.GetInt() > 3)
            return check.Fail("graphicsSettings.renderingPath", "must be a whole number from 0 to 3");
        out.tierRenderingPath = path.GetInt();
    }
    for (const auto& [key, flag] : {std::pair<const char*, int32_t*>("useCascadedShadowMaps", &out.tierCascadedShadowMaps),
                                    std::pair<const char*, int32_t*>("useHDR", &out.tierHDR)})
    {
        if (!value.HasMember(key))
            continue;
        const JsonValue& given = value[key];
        if (!ExpectKind(check, given, JsonKind::kBoolean, "a boolean",
                        (std::string("graphicsSettings.") + key).c_str()))
            return false;
        *flag = given.GetBool() ? 1 : 0;
    }
    if (value.HasMember("alwaysIncludedShaders") &&
        !ReadAlwaysIncludedShaders(check, value["alwaysIncludedShaders"], out))
        return false;
    if (!value.HasMember("builtinShaders"))
        return true;
    const JsonValue& shaders = value["builtinShaders"];
    if (!ExpectKind(check, shaders, JsonKind::kObject, "an object", "graphicsSettings.builtinShaders"))
        return false;
    for (auto member = shaders.MemberBegin(); member != shaders.MemberEnd(); ++member)
    {
        const std::string kind(member->name.GetString(), member->name.GetStringLength());
        const std::string at = "graphicsSettings.builtinShaders." + kind;
        if (std::none_of(std::begin(kDescribedBuiltinShaderKinds), std::end(kDescribedBuiltinShaderKinds),
                         [&](const char* known) { return kind == known; }))
            return check.Fail(at, "is not a built-in shader kind");
        std::string path;
        if (!ReadString(check, member->value, at, path))
            return false;
        if (std::none_of(out.shaders.begin(), out.shaders.end(),
                         [&](const DescribedShader& shader) { return shader.path == path; }))
            return check.Fail(at, Quoted(path) + " is not a described shader");
        out.builtinShaders.emplace_back(kind, path);
    }
    return true;
}

// "quality": the name of one of the quality settings' default levels.
bool ReadQualityLevel(Checker& check, const JsonValue& value, PlayerDataDescription& out)
{
    std::string name;
    if (!ReadString(check, value, "quality", name))
        return false;
    std::string known;
    for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
    {
        const QualitySetting level = MakeDefaultQualityLevel(i);
        if (name == level.name.c_str())
        {
            out.qualityLevel = i;
            return true;
        }
        known += (i == 0 ? "" : ", ") + Quoted(level.name.c_str());
    }
    return check.Fail("quality", Quoted(name) + " is not a quality level (" + known + ")");
}

// One whole number of "qualityShadows" within [low, high].
bool ReadQualityShadowInteger(Checker& check, const JsonValue& value, const char* key, int32_t low,
                              int32_t high, int32_t& out)
{
    const std::string where = std::string("qualityShadows.") + key;
    if (!value.IsInt() || value.GetInt() < low || value.GetInt() > high)
        return check.Fail(where, "must be a whole number from " + std::to_string(low) + " to " +
                                     std::to_string(high));
    out = value.GetInt();
    return true;
}

// "qualityShadows": {"shadows": 0..2, "shadowResolution": 0..3, "shadowProjection": 0..1,
// "shadowCascades": 1, 2 or 4, "shadowDistance": at least 0}, each optional.
bool ReadQualityShadows(Checker& check, const JsonValue& value, PlayerDataDescription& out)
{
    if (!ExpectKind(check, value, JsonKind::kObject, "an object", "qualityShadows") ||
        !CheckKeys(check, value, "qualityShadows",
                   {"shadows", "shadowResolution", "shadowProjection", "shadowCascades", "shadowDistance"}))
        return false;
    if (value.HasMember("shadows") &&
        !ReadQualityShadowInteger(check, value["shadows"], "shadows", 0, 2, out.qualityShadows))
        return false;
    if (value.HasMember("shadowResolution") &&
        !ReadQualityShadowInteger(check, value["shadowResolution"], "shadowResolution", 0, 3,
                                  out.qualityShadowResolution))
        return false;
    if (value.HasMember("shadowProjection") &&
        !ReadQualityShadowInteger(check, value["shadowProjection"], "shadowProjection", 0, 1,
                                  out.qualityShadowProjection))
        return false;
    if (value.HasMember("shadowCascades"))
    {
        int32_t cascades = 0;
        if (!ReadQualityShadowInteger(check, value["shadowCascades"], "shadowCascades", 1, 4, cascades))
            return false;
        if (cascades == 3)
            return check.Fail("qualityShadows.shadowCascades", "must be 1, 2 or 4, not 3");
        out.qualityShadowCascades = cascades;
    }
    if (value.HasMember("shadowDistance"))
    {
        const JsonValue& distance = value["shadowDistance"];
        if (!distance.IsNumber() || !(distance.GetDouble() >= 0.0) || distance.GetDouble() > 1.0e9)
            return check.Fail("qualityShadows.shadowDistance", "must be a number from 0 to 1e9");
        out.qualityShadowDistance = float(distance.GetDouble());
    }
    return true;
}
} // namespace

bool ParsePlayerDataDescription(const std::string& json, PlayerDataDescription& out, std::string& error)
{
    Checker check{error};
    error.clear();
    out = PlayerDataDescription();
    if (json.size() > kDescriptionMaxFileSize)
        return check.Fail("description",
                          "is larger than " + std::to_string(kDescriptionMaxFileSize) + " bytes");
    rapidjson::Document document;
    // Iterative: nesting depth costs heap, not stack.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(json.data(),
                                                                                           json.size());
    if (document.HasParseError())
        return check.Fail("description", std::string("is not valid JSON at ") +
                                             TextPosition(json, document.GetErrorOffset()) + ": " +
                                             rapidjson::GetParseError_En(document.GetParseError()));
    if (!ExpectKind(check, document, JsonKind::kObject, "an object", "description") ||
        !CheckKeys(
            check, document, "",
            {"dataFolder", "bootConfig",       "info",           "player",         "include",
             "scene",      "scenes",           "resources",      "assets",         "scripting",
             "typeTrees",  "textures",         "shaders",        "materials",      "computeShaders",
             "sprites",    "spriteAtlases",    "splash",         "animationClips", "animatorControllers",
             "meshes",     "graphicsSettings", "flares",         "quality",        "qualityShadows",
             "fonts",      "textAssets",       "sdfFonts",       "audio",          "physics",
             "physics2d",  "audioClips",       "physicMaterials", "xrPlugins", "audioMixers",
             "connect",    "videoClips",       "renderTextures",  "dataFiles",      "avatars"}))
        return false;
    if (document.HasMember("dataFolder"))
    {
        if (!ReadString(check, document["dataFolder"], "dataFolder", out.dataFolder))
            return false;
        if (!IsContainedRelativePath(out.dataFolder, true))
            return check.Fail("dataFolder",
                              Quoted(out.dataFolder) +
                                  " leaves the output folder: it must be a relative path of plain "
                                  "components (no \"..\", empty component, backslash or leading "
                                  "\"/\")");
    }
    if (document.HasMember("bootConfig") && !ReadBootConfig(check, document["bootConfig"], out.bootConfig))
        return false;
    if (document.HasMember("info") && !ReadInfo(check, document["info"], out))
        return false;
    if (document.HasMember("player") && !ReadPlayer(check, document["player"], out))
        return false;
    if (document.HasMember("audio") && !ReadAudio(check, document["audio"], out.audio))
        return false;
    if (document.HasMember("physics2d") && !ReadPhysics2D(check, document["physics2d"], out.physics2d))
        return false;
    if (document.HasMember("connect") && !ReadConnect(check, document["connect"], out.connect))
        return false;
    if (document.HasMember("physics") && !ReadPhysics(check, document["physics"], out.physics))
        return false;
    if (document.HasMember("include"))
    {
        const JsonValue& includes = document["include"];
        if (!ExpectKind(check, includes, JsonKind::kArray, "an array of paths", "include"))
            return false;
        if (includes.Size() > kDescriptionMaxIncludes)
            return check.Fail("include",
                              "lists more than " + std::to_string(kDescriptionMaxIncludes) + " files");
        for (rapidjson::SizeType i = 0; i < includes.Size(); ++i)
        {
            std::string path;
            const std::string at = "include[" + std::to_string(i) + "]";
            if (!ReadString(check, includes[i], at, path))
                return false;
            if (path.empty() || path.find('\0') != std::string::npos || path.front() == '/')
                return check.Fail(at, Quoted(path) + " is not a path relative to the description");
            out.includes.push_back(std::move(path));
        }
    }
    if (document.HasMember("scene") && document.HasMember("scenes"))
        return check.Fail("description", "has both \"scene\" and \"scenes\" (one list of scenes)");
    if (document.HasMember("scenes"))
    {
        if (!ReadScenes(check, document["scenes"], out))
            return false;
    }
    else if (!document.HasMember("scene"))
        return check.Fail("description", "has no \"scene\" (the first scene, level0)");
    else if (!ReadScene(check, document["scene"], "scene", out.scenePath, out.scene))
        return false;
    if (document.HasMember("resources") && !ReadResources(check, document["resources"], out.resources))
        return false;
    if (document.HasMember("assets") && !ReadAssets(check, document["assets"], out.resources, out.assets))
        return false;
    if (document.HasMember("shaders") && !ReadShaders(check, document["shaders"], out, out.shaders))
        return false;
    if (document.HasMember("materials") && !ReadMaterials(check, document["materials"], out, out.materials))
        return false;
    if (document.HasMember("computeShaders") &&
        !ReadShaders(check, document["computeShaders"], out, out.computeShaders, "computeShaders"))
        return false;
    if (document.HasMember("scripting") && !ReadScripting(check, document["scripting"], out))
        return false;
    if (document.HasMember("dataFiles") && !ReadDataFiles(check, document["dataFiles"], out.dataFiles))
        return false;
    if (document.HasMember("textAssets") &&
        !ReadPathFileList(check, document["textAssets"], out, out.textAssetFiles, "textAssets",
                          kDescriptionMaxTextAssets, "an array of text assets", "text assets"))
        return false;
    // Textures, sprites and atlases share the resource manager's table with the resources, the
    // assets, the shaders, the materials and the compute shaders.
    const std::set<std::string> listed = UsedAssetPaths(out);
    std::vector<std::string> used(listed.begin(), listed.end());
    for (const DescribedComputeShader& shader : out.computeShaders)
        used.push_back(shader.path);
    if (document.HasMember("textures") &&
        !ReadDescribedTextures(document["textures"], used, out.textures, error))
        return false;
    if (document.HasMember("sprites") || document.HasMember("spriteAtlases"))
    {
        for (const DescribedTexture& texture : out.textures)
            used.push_back(texture.path);
        if (!ReadDescribedSprites(document.HasMember("sprites") ? &document["sprites"] : nullptr,
                                  document.HasMember("spriteAtlases") ? &document["spriteAtlases"] : nullptr,
                                  used, out.textures, out.sprites, out.spriteAtlases, error))
            return false;
    }
    if (document.HasMember("animationClips"))
    {
        // Object curves name textures and sprites; clips share the table with everything above.
        std::vector<std::string> targets;
        for (const DescribedTexture& texture : out.textures)
            targets.push_back(texture.path);
        for (const DescribedSprite& sprite : out.sprites)
            targets.push_back(sprite.path);
        std::vector<std::string> taken = used;
        taken.insert(taken.end(), targets.begin(), targets.end());
        for (const DescribedSpriteAtlas& atlas : out.spriteAtlases)
            taken.push_back(atlas.path);
        if (!ReadDescribedAnimationClips(document["animationClips"], taken, targets, out.animationClips,
                                         error))
            return false;
    }
    if (document.HasMember("animatorControllers"))
    {
        // Controllers play the described clips and share the table with everything above.
        const std::vector<std::string> taken = TakenResourcePaths(used, out, false);
        std::vector<std::string> clips;
        for (const DescribedAnimationClip& clip : out.animationClips)
            clips.push_back(clip.path);
        if (!ReadDescribedAnimatorControllers(document["animatorControllers"], taken, clips,
                                              out.animatorControllers, error))
            return false;
    }
    if (document.HasMember("meshes"))
    {
        // Meshes share the table with everything above.
        const std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        if (!ReadDescribedMeshes(document["meshes"], taken, out.meshes, error))
            return false;
    }
    if (document.HasMember("flares"))
    {
        // Flares share the table with everything above and name the described textures.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        std::vector<std::string> textures;
        for (const DescribedTexture& texture : out.textures)
            textures.push_back(texture.path);
        if (!ReadDescribedFlares(document["flares"], taken, textures, out.flares, error))
            return false;
    }
    if (document.HasMember("fonts"))
    {
        // Fonts share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        if (!ReadDescribedFonts(document["fonts"], taken, out.fonts, error))
            return false;
    }
    if (document.HasMember("sdfFonts"))
    {
        // SDF fonts (with their atlases and materials) share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        for (const DescribedFont& font : out.fonts)
            taken.push_back(font.path);
        if (!ReadDescribedSdfFonts(document["sdfFonts"], taken, out.sdfFonts, error))
            return false;
    }
    if (document.HasMember("audioClips"))
    {
        // Audio clips share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        for (const DescribedFont& font : out.fonts)
            taken.push_back(font.path);
        for (const DescribedSdfFont& font : out.sdfFonts)
            taken.push_back(font.path);
        if (!ReadDescribedAudioClips(document["audioClips"], taken, out.audioClips, error))
            return false;
    }
    if (document.HasMember("videoClips"))
    {
        // Video clips share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        for (const DescribedFont& font : out.fonts)
            taken.push_back(font.path);
        for (const DescribedSdfFont& font : out.sdfFonts)
            taken.push_back(font.path);
        for (const DescribedAudioClip& clip : out.audioClips)
            taken.push_back(clip.path);
        if (!ReadDescribedVideoClips(document["videoClips"], taken, out.videoClips, error))
            return false;
    }
    if (document.HasMember("renderTextures"))
    {
        // Render textures share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        for (const DescribedFont& font : out.fonts)
            taken.push_back(font.path);
        for (const DescribedSdfFont& font : out.sdfFonts)
            taken.push_back(font.path);
        for (const DescribedAudioClip& clip : out.audioClips)
            taken.push_back(clip.path);
        for (const DescribedVideoClip& clip : out.videoClips)
            taken.push_back(clip.path);
        if (!ReadDescribedRenderTextures(document["renderTextures"], taken, out.renderTextures, error))
            return false;
    }
    if (document.HasMember("physicMaterials"))
    {
        // Physic materials share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        for (const DescribedFont& font : out.fonts)
            taken.push_back(font.path);
        for (const DescribedSdfFont& font : out.sdfFonts)
            taken.push_back(font.path);
        for (const DescribedAudioClip& clip : out.audioClips)
            taken.push_back(clip.path);
        for (const DescribedVideoClip& clip : out.videoClips)
            taken.push_back(clip.path);
        for (const DescribedRenderTexture& texture : out.renderTextures)
            taken.push_back(texture.path);
        if (!ReadDescribedPhysicMaterials(document["physicMaterials"], taken, out.physicMaterials, error))
            return false;
    }
    if (document.HasMember("audioMixers"))
    {
        // Audio mixers and their groups share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        for (const DescribedFont& font : out.fonts)
            taken.push_back(font.path);
        for (const DescribedSdfFont& font : out.sdfFonts)
            taken.push_back(font.path);
        for (const DescribedAudioClip& clip : out.audioClips)
            taken.push_back(clip.path);
        for (const DescribedPhysicMaterial& material : out.physicMaterials)
            taken.push_back(material.path);
        if (!ReadDescribedAudioMixers(document["audioMixers"], taken, out.audioMixers, error))
            return false;
    }
    if (document.HasMember("avatars"))
    {
        // Avatars share the table with everything above.
        std::vector<std::string> taken = TakenResourcePaths(used, out, true);
        for (const DescribedMesh& mesh : out.meshes)
            taken.push_back(mesh.path);
        for (const DescribedFlare& flare : out.flares)
            taken.push_back(flare.path);
        for (const DescribedFont& font : out.fonts)
            taken.push_back(font.path);
        for (const DescribedSdfFont& font : out.sdfFonts)
            taken.push_back(font.path);
        for (const DescribedAudioClip& clip : out.audioClips)
            taken.push_back(clip.path);
        for (const DescribedVideoClip& clip : out.videoClips)
            taken.push_back(clip.path);
        for (const DescribedRenderTexture& texture : out.renderTextures)
            taken.push_back(texture.path);
        for (const DescribedPhysicMaterial& material : out.physicMaterials)
            taken.push_back(material.path);
        for (const DescribedAudioMixer& mixer : out.audioMixers)
            taken.push_back(mixer.path);
        if (!ReadDescribedAvatars(document["avatars"], taken, out.avatars, error))
            return false;
    }
    if (!CheckMaterialTextures(check, out))
        return false;
    if (document.HasMember("splash") &&
        !ReadDescribedSplash(document["splash"], out.textures, out.sprites, out.splash, error))
        return false;
    if (document.HasMember("quality") && !ReadQualityLevel(check, document["quality"], out))
        return false;
    if (document.HasMember("qualityShadows") && !ReadQualityShadows(check, document["qualityShadows"], out))
        return false;
    if (document.HasMember("graphicsSettings") &&
        !ReadGraphicsSettings(check, document["graphicsSettings"], out))
        return false;
    if (document.HasMember("xrPlugins") && !ReadXRPlugins(check, document["xrPlugins"], out.xrPlugins))
        return false;
    if (document.HasMember("typeTrees"))
    {
        if (!ExpectKind(check, document["typeTrees"], JsonKind::kBoolean, "a boolean", "typeTrees"))
            return false;
        out.typeTrees = document["typeTrees"].GetBool();
    }
    return true;
}

bool DescriptionHasScripts(const PlayerDataDescription& description)
{
    auto any = [](const DescribedHierarchy& hierarchy)
    {
        for (const DescribedObject& object : hierarchy.objects)
        {
            if (!object.scripts.empty())
                return true;
        }
        return false;
    };
    if (!description.assets.empty())
        return true;
    for (const DescribedHierarchy* scene : DescribedSceneHierarchies(description))
        if (any(*scene))
            return true;
    for (const DescribedResource& resource : description.resources)
    {
        if (any(resource.hierarchy))
            return true;
    }
    return false;
}

namespace
{
// Every path of the resource manager's table the description gives.
std::set<std::string> ListedPaths(const PlayerDataDescription& description)
{
    std::set<std::string> paths = UsedAssetPaths(description);
    const std::vector<std::string> used(paths.begin(), paths.end());
    for (const std::string& path : TakenResourcePaths(used, description, true))
        paths.insert(path);
    for (const DescribedComputeShader& shader : description.computeShaders)
        paths.insert(shader.path);
    for (const DescribedMesh& mesh : description.meshes)
        paths.insert(mesh.path);
    for (const DescribedFlare& flare : description.flares)
        paths.insert(flare.path);
    for (const DescribedFont& font : description.fonts)
        paths.insert(font.path);
    for (const DescribedSdfFont& font : description.sdfFonts)
    {
        paths.insert(font.path);
        paths.insert(font.path + kSdfFontAtlasSuffix);
        paths.insert(font.path + kSdfFontMaterialSuffix);
    }
    for (const DescribedPhysicMaterial& material : description.physicMaterials)
        paths.insert(material.path);
    for (const DescribedAudioClip& clip : description.audioClips)
        paths.insert(clip.path);
    for (const DescribedAudioMixer& mixer : description.audioMixers)
        for (const std::string& path : DescribedAudioMixerPaths(mixer))
            paths.insert(path);
    return paths;
}

// `theirs` before `ours`, unless the two together hold more than `limit`.
template <class Entry>
bool PrependIncluded(std::vector<Entry>& ours, const std::vector<Entry>& theirs, size_t limit)
{
    if (ours.size() + theirs.size() > limit)
        return false;
    std::vector<Entry> merged = theirs;
    merged.insert(merged.end(), ours.begin(), ours.end());
    ours = std::move(merged);
    return true;
}
} // namespace

bool MergeIncludedDescription(PlayerDataDescription& description, const PlayerDataDescription& included,
                              const std::string& includedFolder, std::string& error)
{
    const std::set<std::string> ours = ListedPaths(description);
    for (const std::string& path : ListedPaths(included))
        if (ours.count(path) != 0)
        {
            error = "the path \"" + path + "\" is given here and by the included description";
            return false;
        }
    std::vector<DescribedShader> shaders = included.shaders;
    for (DescribedShader& shader : shaders)
        if (shader.folder.empty())
            shader.folder = includedFolder.empty() ? std::string(".") : includedFolder;
    std::vector<DescribedResource> resources = description.resources;
    std::vector<DescribedAsset> assets = description.assets;
    std::vector<DescribedTexture> textures = description.textures;
    std::vector<DescribedSprite> sprites = description.sprites;
    std::vector<DescribedShader> ownShaders = description.shaders;
    std::vector<DescribedMaterial> materials = description.materials;
    std::vector<DescribedSdfFont> sdfFonts = included.sdfFonts;
    for (DescribedSdfFont& font : sdfFonts)
        if (font.folder.empty())
            font.folder = includedFolder.empty() ? std::string(".") : includedFolder;
    std::vector<DescribedSdfFont> ownSdfFonts = description.sdfFonts;
    // Its fonts' files lie beside it too.
    std::vector<DescribedFont> fonts = included.fonts;
    for (DescribedFont& font : fonts)
        if (font.folder.empty())
            font.folder = includedFolder.empty() ? std::string(".") : includedFolder;
    std::vector<DescribedFont> ownFonts = description.fonts;
    if (!PrependIncluded(ownFonts, fonts, kDescriptionMaxFonts))
    {
        error = "the included description brings more fonts than one description may hold";
        return false;
    }
    // The included prefabs' animators name the included controllers, and those its clips.
    std::vector<DescribedAnimationClip> clips = description.animationClips;
    std::vector<DescribedAnimatorController> controllers = description.animatorControllers;
    // Its prefabs' mesh filters name its meshes.
    std::vector<DescribedMesh> meshes = description.meshes;
    if (!PrependIncluded(clips, included.animationClips, kDescriptionMaxAnimationClips) ||
        !PrependIncluded(controllers, included.animatorControllers, kDescriptionMaxAnimatorControllers) ||
        !PrependIncluded(meshes, included.meshes, kDescriptionMaxMeshes))
    {
        error = "the included description brings more animation clips, animator controllers or meshes than "
                "one description may hold";
        return false;
    }
    if (!PrependIncluded(resources, included.resources, kDescriptionMaxResources) ||
        !PrependIncluded(assets, included.assets, kDescriptionMaxAssets) ||
        !PrependIncluded(textures, included.textures, kDescriptionMaxTextures) ||
        !PrependIncluded(sprites, included.sprites, kDescriptionMaxSprites) ||
        !PrependIncluded(ownShaders, shaders, kDescriptionMaxShaders) ||
        !PrependIncluded(materials, included.materials, kDescriptionMaxMaterials) ||
        !PrependIncluded(ownSdfFonts, sdfFonts, kDescriptionMaxSdfFonts))
    {
        error = "the included description brings more resources, assets, textures, sprites, shaders, "
                "materials or SDF fonts than one description may hold";
        return false;
    }
    description.resources = std::move(resources);
    description.assets = std::move(assets);
    description.textures = std::move(textures);
    description.sprites = std::move(sprites);
    description.shaders = std::move(ownShaders);
    description.materials = std::move(materials);
    description.sdfFonts = std::move(ownSdfFonts);
    description.fonts = std::move(ownFonts);
    description.animationClips = std::move(clips);
    description.animatorControllers = std::move(controllers);
    description.meshes = std::move(meshes);
    // Its prefabs' colliders name its physic materials.
    std::vector<DescribedPhysicMaterial> physicMaterials = description.physicMaterials;
    if (!PrependIncluded(physicMaterials, included.physicMaterials, kDescriptionMaxPhysicMaterials))
    {
        error = "the included description brings more physic materials than one description may hold";
        return false;
    }
    description.physicMaterials = std::move(physicMaterials);
    // Its prefabs' audio sources name its mixers' groups.
    std::vector<DescribedAudioMixer> audioMixers = description.audioMixers;
    if (!PrependIncluded(audioMixers, included.audioMixers, kDescriptionMaxAudioMixers))
    {
        error = "the included description brings more audio mixers than one description may hold";
        return false;
    }
    description.audioMixers = std::move(audioMixers);
    // Its assets and prefabs name its audio clips; each clip's source was resolved beside it
    // (LoadDescribedAudioClipFiles) before the merge.
    std::vector<DescribedAudioClip> audioClips = description.audioClips;
    if (!PrependIncluded(audioClips, included.audioClips, kDescriptionMaxAudioClips))
    {
        error = "the included description brings more audio clips than one description may hold";
        return false;
    }
    description.audioClips = std::move(audioClips);
    // Its assets name its compute shaders, whose files lie beside it.
    std::vector<DescribedComputeShader> computeShaders = included.computeShaders;
    for (DescribedComputeShader& shader : computeShaders)
        if (shader.folder.empty())
            shader.folder = includedFolder.empty() ? std::string(".") : includedFolder;
    std::vector<DescribedComputeShader> ownComputeShaders = description.computeShaders;
    if (!PrependIncluded(ownComputeShaders, computeShaders, kDescriptionMaxShaders))
    {
        error = "the included description brings more compute shaders than one description may hold";
        return false;
    }
    description.computeShaders = std::move(ownComputeShaders);
    return true;
}

std::vector<const DescribedHierarchy*> DescribedSceneHierarchies(const PlayerDataDescription& description)
{
    std::vector<const DescribedHierarchy*> scenes{&description.scene};
    for (const DescribedScene& scene : description.moreScenes)
        scenes.push_back(&scene.hierarchy);
    return scenes;
}

std::vector<DescribedAssembly> DefaultDescribedAssemblies()
{
    return {{"RazezAraruz.dll", 2}, {"RazezAraruz.CoreModule.dll", 2}};
}
