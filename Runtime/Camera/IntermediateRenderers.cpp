#include "Runtime/Camera/IntermediateRenderers.h"

IntermediateRendererList& GetIntermediateRenderers()
{
    static IntermediateRendererList list;
    return list;
}
