/*
 * Keeps the output's target as an instance ID and looks the object up on each read, so no pointer
 * is stored.
 */
#include "Modules/Director/TexturePlayableOutput.h"

#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

ScriptingClassPtr TexturePlayableOutput::GetScriptClass() const
{
    return GetCoreScriptingClasses().texturePlayableOutput;
}

RenderTexture* TexturePlayableOutput::GetTarget() const
{
    return PPtr<RenderTexture>::FromInstanceID(m_Target).Get();
}

void TexturePlayableOutput::SetTarget(RenderTexture* target)
{
    // 0 stands for no target.
    m_Target = target != nullptr ? target->GetInstanceID() : 0;
}

TexturePlayableOutput* CreateTextureOutput(PlayableGraph& graph, const char* name)
{
    TexturePlayableOutput* output = graph.CreateOutputOf<TexturePlayableOutput>();
    // Creation can fail, and a null name is treated like an empty one.
    if (output != nullptr)
        output->SetNameId(PlayableOutputNameId(name != nullptr ? name : ""));
    return output;
}
