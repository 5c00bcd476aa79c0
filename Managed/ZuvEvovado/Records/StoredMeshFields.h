#pragma once
// The stored forms of an editable mesh's face and group records: the managed serializable classes
// the component's stored fields hold ("ZuvEvovado.MeshFace", "ZuvEvovado.FaceUvSettings",
// "ZuvEvovado.SharedVertexGroup"). The component keeps its live faces and groups as native records
// (EditableMesh.h); these classes carry them through the stored data and the data builder's
// descriptions, and are turned into native records (and back) by the functions below.
//
// A face's stored fields are its persisted ones: the triangle indexes, the smoothing group, the UV
// settings, the material, the manual-UV flag and the two group numbers (the derived caches are
// rebuilt on reading). Enumerations are stored as their 32-bit values.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Material;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct FaceUvSettingsFields : scripting::Object
{
    SCRIPTING_OBJECT(FaceUvSettingsFields, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/FaceUvSettingsFields.members.inc"
};

struct MeshFaceFields : scripting::Object
{
    SCRIPTING_OBJECT(MeshFaceFields, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/MeshFaceFields.members.inc"
};

struct SharedVertexGroupFields : scripting::Object
{
    SCRIPTING_OBJECT(SharedVertexGroupFields, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/SharedVertexGroupFields.members.inc"
};

// A stored array of faces (null or holding null entries allowed) as native faces. False with the
// reason in `error` when an entry is null, has no indexes, holds a negative index or one at or past
// `vertexCount`, or an enumeration value is unknown; `faces` is left empty then.
bool FacesFromStored(scripting::Array* stored, std::size_t vertexCount, std::vector<MeshFace>& faces,
                     std::string& error);
// Native faces as a new stored array; materials by instance ID are looked up (none when gone or
// when the ID names an object that is not a material).
scripting::Array* StoredFromFaces(const std::vector<MeshFace>& faces);

// A stored group array as native groups; false (reason in `error`, `groups` empty) when an entry is
// null or an index is negative or at or past `vertexCount`.
bool GroupsFromStored(scripting::Array* stored, std::size_t vertexCount, GroupArray& groups, std::string& error);
scripting::Array* StoredFromGroups(const GroupArray& groups);
} // namespace ZuvEvovado
