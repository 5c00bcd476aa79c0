cmake_policy(SET CMP0007 NEW)
# The GI room's bounce follows its light and its panel: gi-run's mean irradiance of the floor and the
# two side walls and the probes' mean ambient after frames 40 (warm: the light by the red wall), 100
# (moved: the light nearer the green wall, the panel still blue) and 160 (emissive: the panel
# orange). Variables: GI_RUN, DATA.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
        ${GI_RUN} --threads 2 --frames 160 --colours 40,100,160 ${DATA}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 840)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gi-run exited with ${status} (expected 0):\n${log}")
endif()

# A printed value with four decimals as a whole number of ten-thousandths.
function(ten_thousandths text out)
    if(NOT text MATCHES "^([0-9]+)\\.([0-9][0-9][0-9][0-9])$")
        message(FATAL_ERROR "'${text}' is not a value with four decimals")
    endif()
    math(EXPR value "${CMAKE_MATCH_1} * 10000 + 1${CMAKE_MATCH_2} - 10000")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# Sets <prefix>_R, _G, _B from the line "frame F <what> R G B" (what: "colour NAME" or "probes").
function(read_colour frame what prefix)
    string(REGEX MATCH "\nframe ${frame} ${what} ([0-9.]+) ([0-9.]+) ([0-9.]+)\n" line "\n${output}")
    if(line STREQUAL "")
        message(FATAL_ERROR "gi-run printed no 'frame ${frame} ${what} R G B' line:\n${output}")
    endif()
    set(values ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    foreach(channel R G B)
        list(POP_FRONT values text)
        ten_thousandths(${text} value)
        set(${prefix}_${channel} ${value} PARENT_SCOPE)
    endforeach()
endfunction()

function(expect condition_text)
    if(NOT (${ARGN}))
        message(FATAL_ERROR "expected ${condition_text}:\n${output}")
    endif()
endfunction()

foreach(frame 40 100 160)
    read_colour(${frame} "colour Floor" floor${frame})
    read_colour(${frame} "colour Left Wall" red${frame})
    read_colour(${frame} "colour Right Wall" green${frame})
    read_colour(${frame} "probes" probes${frame})
    math(EXPR red_sum${frame} "${red${frame}_R} + ${red${frame}_G} + ${red${frame}_B}")
    math(EXPR green_sum${frame} "${green${frame}_R} + ${green${frame}_G} + ${green${frame}_B}")
endforeach()

# warm: the light by the red wall.
expect("the floor's bounce redder than green at frame 40" floor40_R GREATER floor40_G)
expect("the probes' ambient redder than green at frame 40" probes40_R GREATER probes40_G)
expect("the red wall, nearer the light, receiving more bounce than the green one at frame 40"
    red_sum40 GREATER green_sum40)
# moved: the light nearer the green wall turns the bounce from red to green.
expect("the floor's bounce greener than red at frame 100" floor100_G GREATER floor100_R)
math(EXPR floor_turn_warm "${floor100_R} * ${floor40_G}")
math(EXPR floor_turn_moved "${floor40_R} * ${floor100_G}")
expect("the floor's green to red rising from frame 40 to 100" floor_turn_moved GREATER floor_turn_warm)
math(EXPR probes_turn_warm "${probes100_R} * ${probes40_G}")
math(EXPR probes_turn_moved "${probes40_R} * ${probes100_G}")
expect("the probes' green to red rising from frame 40 to 100" probes_turn_moved GREATER probes_turn_warm)
expect("the green wall, nearer the light, receiving more bounce than the red one at frame 100"
    green_sum100 GREATER red_sum100)
# emissive: the panel gone from blue to orange.
expect("the floor's blue falling from frame 100 to 160" floor100_B GREATER floor160_B)
expect("the floor's red rising from frame 100 to 160" floor160_R GREATER floor100_R)
expect("the probes' blue falling from frame 100 to 160" probes100_B GREATER probes160_B)
