// The package's marker attributes' class records (see MarkerAttributes.h).

#include "Managed/ZuvEvovado/Records/MarkerAttributes.h"

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

using ZuvEvovado::MarkerAttributeA;
using ZuvEvovado::MarkerAttributeB;

// The empty body adds nothing through the builder, so the class is registered with just the
// namespace, name and file name given here.
SCRIPTING_CLASS(MarkerAttributeA, ZuvEvovado::kZuvEvovadoNamespace, "MarkerAttributeA",
                ZuvEvovado::kZuvEvovadoFileName) {}

SCRIPTING_CLASS(MarkerAttributeB, ZuvEvovado::kZuvEvovadoNamespace, "MarkerAttributeB",
                ZuvEvovado::kZuvEvovadoFileName) {}
