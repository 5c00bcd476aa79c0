#pragma once
// Class-block helpers of the layout components: the size properties of a size source registered
// in one call, from members named as the interface names them (get_minWidth ... get_priority).
// Include it only from the files that describe classes.
//
// Threads: static initialisation and class description.

#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
// The class implements the size source; its min, preferred and flexible sizes and its priority
// fill the slots (the compute steps are the caller's).
template <class Builder>
void DescribeLayoutSizes(Builder& builder)
{
    builder.template Implements<ILayoutSizeSource>();
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_minWidth, get_minWidth);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_preferredWidth, get_preferredWidth);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_flexibleWidth, get_flexibleWidth);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_minHeight, get_minHeight);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_preferredHeight, get_preferredHeight);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_flexibleHeight, get_flexibleHeight);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, get_priority, get_priority);
}
} // namespace RazezAraruz::UI
