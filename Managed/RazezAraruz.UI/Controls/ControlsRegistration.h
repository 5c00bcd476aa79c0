#pragma once
// The canvas element operations of the controls that queue themselves for rebuilds (or are only
// told about them): each class has Rebuild, get_transformOfElement, LayoutComplete,
// GraphicUpdateComplete and IsDestroyedOfElement, and its one managed IsDestroyed serves both the
// element interface and the behaviour's virtual. Used from a class's registration body.

#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
template <class Builder>
void DescribeCanvasElement(Builder& builder)
{
    builder.template Implements<ICanvasElement>();
    SCRIPTING_OVERRIDE(CanvasElementVirtuals, Rebuild, Rebuild);
    SCRIPTING_OVERRIDE_AS(CanvasElementVirtuals, get_transform, get_transformOfElement, "get_transform");
    SCRIPTING_OVERRIDE(CanvasElementVirtuals, LayoutComplete, LayoutComplete);
    SCRIPTING_OVERRIDE(CanvasElementVirtuals, GraphicUpdateComplete, GraphicUpdateComplete);
    scripting::MethodRecord& isDestroyed =
        SCRIPTING_OVERRIDE_AS(CanvasElementVirtuals, IsDestroyed, IsDestroyedOfElement, "IsDestroyed");
    using Class = typename std::remove_reference_t<Builder>::Class;
    scripting::AlsoOverride<&EventSystems::UIBehaviourVirtuals::IsDestroyed, &Class::IsDestroyedOfElement>(
        builder, isDestroyed);
}
} // namespace RazezAraruz::UI
