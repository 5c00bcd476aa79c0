/*
 * Copies native clip infos into a managed list by checking the element type, resizing to the count
 * and copying the records over the items; the query gathers them in a temporary array first, so a
 * wrong list raises only after the playable has been asked.
 */
#include "Runtime/Export/Animation/AnimatorClipInfoList.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Export/ManagedListFields.h"

// The managed AnimatorClipInfo is the native record field for field.
static_assert(sizeof(AnimatorClipInfo) == 8, "AnimatorClipInfo is 8 bytes in managed memory");

namespace
{
// The list arrives typed as object: of the lists of 8-byte elements only one of AnimatorClipInfo is
// written.
ListFields& ClipInfoListOrThrow(ScriptingObjectPtr list)
{
    ListFields& fields = ListOrThrow(list, sizeof(AnimatorClipInfo), "clips");
    auto* klass = static_cast<scripting::ClassRecord*>(ScriptingObjectGetClass(list));
    // ListOrThrow has to run first, since front() needs a class with at least one generic
    // argument.
    ScriptingClassPtr element = klass->m_GenericArguments.front();
    if (std::strcmp(ScriptingClassGetName(element), "AnimatorClipInfo") != 0 ||
        std::strcmp(ScriptingClassGetNamespace(element), "RazezAraruz") != 0)
        ThrowArgumentException("clips must be a list of AnimatorClipInfo.");
    return fields;
}
} // namespace

void FillAnimatorClipInfoList(const dynamic_array<AnimatorClipInfo>& infos, ScriptingObjectPtr list)
{
    ListFields& fields = ClipInfoListOrThrow(list);
    AnimatorClipInfo* items = ResizeList<AnimatorClipInfo>(list, fields, int32_t(infos.size()));
    // With no infos the resize to 0 has already emptied the list, so skipping the copy for a null
    // item pointer loses nothing.
    if (items != nullptr)
        std::copy(infos.begin(), infos.end(), items);
}

void GetAnimatorClipInfoInternal(const AnimatorControllerPlayable* playable, int32_t layer, bool current,
                                 ScriptingObjectPtr list)
{
    dynamic_array<AnimatorClipInfo> infos(kMemTempAlloc);
    if (playable != nullptr)
        playable->GetClipInfo(layer, current, infos);
    FillAnimatorClipInfoList(infos, list);
}
