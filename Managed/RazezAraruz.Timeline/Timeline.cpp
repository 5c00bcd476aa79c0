// The class records of the timeline package's generic definitions.

#include "Managed/RazezAraruz.Timeline/IntervalTree.h"

SCRIPTING_CLASS(RazezAraruz::Timeline::IntervalTreeDefinition, RazezAraruz::Timeline::kTimelineNamespace,
                "IntervalTree`1", RazezAraruz::Timeline::kTimelineFileName)
{
    builder.GenericDefinition();
}

SCRIPTING_CLASS(RazezAraruz::Timeline::IntervalTreeNodeDefinition, RazezAraruz::Timeline::kTimelineNamespace,
                "IntervalTreeNode`1", RazezAraruz::Timeline::kTimelineFileName)
{
    builder.GenericDefinition();
}
