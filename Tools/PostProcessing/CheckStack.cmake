# The stack's data as scenes include it (Tools/PostProcessing/stack.json): the data builder (BUILDER)
# builds DESCRIPTION into WORK, and the serialized-file dump (DUMP) of its resources shows the
# resources asset "postprocessing/resources" holding the copy, blend, grain, composite, final and
# occlusion, bloom, exposure, grading-strip and reflection programs in their positions (each
# reference naming the shader object of that name), the test program among the resources and the
# eight blue-noise textures dithering takes in turn.
# Usage: cmake -DBUILDER=... -DDUMP=... -DDESCRIPTION=... -DWORK=... -P CheckStack.cmake
foreach(_var BUILDER DUMP DESCRIPTION WORK)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "CheckStack.cmake needs -D${_var}=...")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${BUILDER}" "${DESCRIPTION}" "${WORK}" RESULT_VARIABLE _built
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 300)
if(NOT _built EQUAL 0)
    message(FATAL_ERROR "the data builder failed (${_built}):\n${_out}${_err}")
endif()
execute_process(COMMAND "${DUMP}" --objects "${WORK}/Data/resources.assets" RESULT_VARIABLE _dumped
    OUTPUT_VARIABLE _text ERROR_VARIABLE _err TIMEOUT 300)
if(NOT _dumped EQUAL 0)
    message(FATAL_ERROR "the dump failed (${_dumped}):\n${_err}")
endif()
if(NOT _text MATCHES "m_Name \\(string\\): \"PostProcessResources\"")
    message(FATAL_ERROR "no resources asset in resources.assets")
endif()
# Field, then the name of the shader it must reference.
set(_expected
    "engineBlitCopy|Vantorel/Post Copy Blit"
    "triangleCopy|Vantorel/Post Copy"
    "sliceCopy|Vantorel/Post Copy Slice"
    "plainCopy|Vantorel/Post Copy"
    "textureBlender|Vantorel/Post Texture Blend"
    "grainBaker|Vantorel/Post Grain Baker"
    "composite|Vantorel/Post Composite"
    "finalPass|Vantorel/Post Final Pass"
    "depthOfField|Vantorel/Post Depth of Field"
    "motionBlur|Vantorel/Post Motion Blur"
    "scalableAO|Vantorel/Post Scalable Occlusion"
    "multiScaleAO|Vantorel/Post Multi-Scale Occlusion"
    "bloom|Vantorel/Post Bloom"
    "lut2DBaker|Vantorel/Post Lut2D Baker"
    "temporalAntialiasing|Vantorel/Post Temporal AA"
    "deferredFog|Vantorel/Post Deferred Fog"
    "screenSpaceReflections|Vantorel/Post Screen-space Reflections"
    "debugOverlays|Vantorel/Post Debug Overlays"
    "subpixelMorphologicalAntialiasing|Vantorel/Post Subpixel Morphological AA")
foreach(_pair IN LISTS _expected)
    string(REPLACE "|" ";" _parts "${_pair}")
    list(GET _parts 0 _field)
    list(GET _parts 1 _name)
    if(NOT _text MATCHES "\n    ${_field} \\(PPtr<\\$Shader>\\): file 0, path ID ([0-9]+)\n")
        message(FATAL_ERROR "the resources asset has no ${_field} reference")
    endif()
    set(_id "${CMAKE_MATCH_1}")
    if(_id EQUAL 0)
        message(FATAL_ERROR "${_field} references nothing")
    endif()
    if(NOT _text MATCHES "\nObject ${_id} \\(Shader, [^\n]*\n  m_Name \\(string\\): \"([^\"]*)\"")
        message(FATAL_ERROR "${_field} references object ${_id}, which is no shader")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL _name)
        message(FATAL_ERROR "${_field} references \"${CMAKE_MATCH_1}\", not \"${_name}\"")
    endif()
    message(STATUS "${_field} -> object ${_id} \"${_name}\"")
endforeach()
# The kernels' programs in their compute positions.
foreach(_pair "texture3dBlend|Vantorel/Post Blend 3D" "exposureHistogram|Vantorel/Post Exposure Histogram"
              "exposure|Vantorel/Post Auto Exposure"
        "lut3DBaker|Vantorel/Post Lut3D Baker"
        "multiScaleAODownsample1|Vantorel/Post Multi-Scale Occlusion Downsample 1"
        "multiScaleAODownsample2|Vantorel/Post Multi-Scale Occlusion Downsample 2"
        "multiScaleAORender|Vantorel/Post Multi-Scale Occlusion Scales"
        "multiScaleAOUpsample|Vantorel/Post Multi-Scale Occlusion Upsample"
        "reflectionMipChain|Vantorel/Post Reflection Mips"
        "histogramMonitor|Vantorel/Post Monitor Histogram"
        "waveform|Vantorel/Post Monitor Waveform"
        "vectorscope|Vantorel/Post Monitor Vectorscope")
    string(REPLACE "|" ";" _parts "${_pair}")
    list(GET _parts 0 _field)
    list(GET _parts 1 _name)
    if(NOT _text MATCHES "\n    ${_field} \\(PPtr<\\$ComputeShader>\\): file 0, path ID ([1-9][0-9]*)\n")
        message(FATAL_ERROR "the resources asset has no ${_field} reference")
    endif()
    set(_id "${CMAKE_MATCH_1}")
    if(NOT _text MATCHES "\nObject ${_id} \\(ComputeShader, [^\n]*\n  m_Name \\(string\\): \"${_name}\"")
        message(FATAL_ERROR "${_field} references object ${_id}, which is not \"${_name}\"")
    endif()
    message(STATUS "${_field} -> object ${_id} \"${_name}\"")
endforeach()
if(NOT _text MATCHES "\nObject [0-9]+ \\(Shader, [^\n]*\n  m_Name \\(string\\): \"Vantorel/Post Test Invert\"")
    message(FATAL_ERROR "the test program is not among the resources")
endif()
message(STATUS "the stack's resources asset holds its programs")
execute_process(COMMAND "${DUMP}" --objects "${WORK}/Data/globalgamemanagers" RESULT_VARIABLE _dumped
    OUTPUT_VARIABLE _managers ERROR_VARIABLE _err TIMEOUT 300)
if(NOT _dumped EQUAL 0)
    message(FATAL_ERROR "the managers' dump failed (${_dumped}):\n${_err}")
endif()
# The three copy programs, in order, wherever the resources file put them (its lookup textures come
# first).
if(NOT _managers MATCHES "m_AlwaysIncludedShaders \\(vector\\): 3 elements\n    \\[0\\] \\(PPtr<Shader>\\): file [0-9]+, path ID ([0-9]+)\n    \\[1\\] \\(PPtr<Shader>\\): file [0-9]+, path ID ([0-9]+)\n    \\[2\\] \\(PPtr<Shader>\\): file [0-9]+, path ID ([0-9]+)\n")
    message(FATAL_ERROR "the graphics settings do not list three included programs")
endif()
set(_included "${CMAKE_MATCH_1}|Vantorel/Post Copy Blit" "${CMAKE_MATCH_2}|Vantorel/Post Copy"
    "${CMAKE_MATCH_3}|Vantorel/Post Copy Slice")
foreach(_pair IN LISTS _included)
    string(REPLACE "|" ";" _parts "${_pair}")
    list(GET _parts 0 _id)
    list(GET _parts 1 _name)
    if(NOT _text MATCHES "\nObject ${_id} \\(Shader, [^\n]*\n  m_Name \\(string\\): \"${_name}\"")
        message(FATAL_ERROR "the graphics settings' included program ${_id} is not \"${_name}\"")
    endif()
endforeach()
# The morphological anti-aliasing's lookups, point-sampled textures of the resources.
foreach(_pair "areaTex|post-smaa-area" "searchTex|post-smaa-search")
    string(REPLACE "|" ";" _parts "${_pair}")
    list(GET _parts 0 _field)
    list(GET _parts 1 _name)
    if(NOT _text MATCHES "\n    ${_field} \\(PPtr<\\$Texture2D>\\): file 0, path ID ([1-9][0-9]*)\n")
        message(FATAL_ERROR "the resources asset has no smaaLookups.${_field} reference")
    endif()
    set(_id "${CMAKE_MATCH_1}")
    if(NOT _text MATCHES "\nObject ${_id} \\(Texture2D, [^\n]*\n  m_Name \\(string\\): \"${_name}\"")
        message(FATAL_ERROR "smaaLookups.${_field} references object ${_id}, which is not \"${_name}\"")
    endif()
    message(STATUS "smaaLookups.${_field} -> object ${_id} \"${_name}\"")
endforeach()
message(STATUS "the graphics settings list the included copy programs")
# Dithering's blue-noise tiles, in order: point-sampled, repeating 64 x 64 textures of the resources.
if(NOT _text MATCHES "\n  noiseTextures \\(vector\\): 8 elements\n((    [^\n]*\n)*)  noiseTexturesLarge ")
    message(FATAL_ERROR "the resources asset does not list eight noiseTextures")
endif()
set(_noise "${CMAKE_MATCH_1}")
foreach(_index RANGE 7)
    if(NOT _noise MATCHES "    \\[${_index}\\] \\(PPtr<\\$Texture2D>\\): file 0, path ID ([1-9][0-9]*)\n")
        message(FATAL_ERROR "noiseTextures[${_index}] references no texture")
    endif()
    set(_id "${CMAKE_MATCH_1}")
    if(NOT _text MATCHES "\nObject ${_id} \\(Texture2D, [^\n]*\n  m_Name \\(string\\): \"post-blue-noise-${_index}\"\n(  [^\n]*\n)*  m_Width \\(int\\): 64\n  m_Height \\(int\\): 64\n(  [^\n]*\n)*    m_FilterMode \\(int\\): 0\n(    [^\n]*\n)*    m_WrapU \\(int\\): 0\n    m_WrapV \\(int\\): 0\n")
        message(FATAL_ERROR "noiseTextures[${_index}] references object ${_id}, which is not the point-sampled, repeating 64 x 64 \"post-blue-noise-${_index}\"")
    endif()
    message(STATUS "noiseTextures[${_index}] -> object ${_id} \"post-blue-noise-${_index}\"")
endforeach()

