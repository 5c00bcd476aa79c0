# text-run over the text package's data and its refusals. The settings run must print GOLDEN exactly,
# and with the probe material's padding asked too, its padding line after it; a missing data folder,
# settings asset or material exits with 1 naming it, bad options with 64, each refusal with nothing
# on standard output. Variables: TEXT_RUN, BUILDER, DATA (the package's data), GOLDEN, SEED (the
# serialized-file fuzz seed made of the data's resources.assets), WORK (a scratch folder).
function(expect_status expected pattern)
    execute_process(COMMAND ${TEXT_RUN} ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "text-run ${ARGN}: exit ${status}, expected ${expected}\n${log}")
    endif()
    if(NOT log MATCHES "${pattern}")
        message(FATAL_ERROR "text-run ${ARGN}: no message matching '${pattern}' in:\n${log}")
    endif()
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "text-run ${ARGN}: printed on standard output:\n${output}")
    endif()
endfunction()

execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --settings
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
file(READ ${GOLDEN} golden)
if(NOT status EQUAL 0 OR NOT output STREQUAL golden)
    message(FATAL_ERROR "text-run --settings: exit ${status}\n--- printed:\n${output}--- expected:\n${golden}${log}")
endif()

# The probe material's padding, with the settings in the same run: no effects over a gradient scale
# of 6 pad by the half unit alone; extra padding widens each side to the full field, 6 + 0.5.
set(probe_line "text-run: padding of 'textmesh/SDF Probe': 0.5, with extra padding 6.5, masking off\n")
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --settings --padding "textmesh/SDF Probe"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0 OR NOT output STREQUAL "${golden}${probe_line}")
    message(FATAL_ERROR "text-run --settings --padding: exit ${status}\n--- printed:\n${output}--- expected:\n"
                        "${golden}${probe_line}${log}")
endif()

# The codes of a stored text, escapes on: a line-feed escape and a four-digit code; then the
# line-break tag and a character outside the 16-bit range (a surrogate pair) as one code each.
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --codes "A\\nB\\u0041" --codes "<br>😀"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
set(codes_lines "text-run: codes 65 10 66 65\ntext-run: codes 10 128512\n")
if(NOT status EQUAL 0 OR NOT output STREQUAL "${codes_lines}")
    message(FATAL_ERROR "text-run --codes: exit ${status}\n--- printed:\n${output}--- expected:\n${codes_lines}${log}")
endif()

# The fuzz seed is this data's resources file (the settings asset, its two text assets, the shader,
# the probe material, the three SDF fonts with their atlases and materials, the sprite set with its
# sheet and material, and the style sheet): it must
# follow the builder's output.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DATA}/resources.assets ${SEED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${SEED} is not the built ${DATA}/resources.assets: copy the built file over it")
endif()

# The game's SDF font read back: its face, point size and spread as described, its atlas one of the
# builder's sizes, every asked-for code a glyph (32-126, 160-255 and seven punctuation marks), five
# records synthesised (zero-width space, word joiner, line feed, carriage return, tab) and kerning.
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
set(font_line "^text-run: font 'fonts/DejaVu Sans SDF': face 'DejaVu Sans', point size 48, atlas (256|512|1024|2048|4096) x (256|512|1024|2048|4096), spread 5, 198 glyphs, 5 synthesised, [1-9][0-9]* kerning pairs\n$")
if(NOT status EQUAL 0 OR NOT output MATCHES "${font_line}")
    message(FATAL_ERROR "text-run --font: exit ${status}\n--- printed:\n${output}${log}")
endif()

# The default sprite set (ten icons of Tools/TextMesh/icons.png, each found by name and code point)
# and the two styles of the style sheet, read back as text.json describes them.
set(sprite_line "text-run: sprites 'sprites/Default': 10 sprites on a 320 x 32 sheet, material 'Default Material': circle square triangle diamond star heart cross ring solid star outline star\n")
set(style_lines "text-run: style 'Title': opens '<size=48><b>' (12 codes), closes '</b></size>'\ntext-run: style 'Note': opens '<size=24><i><color=#808080>' (27 codes), closes '</color></i></size>'\n")
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --sprites sprites/Default --style Title --style Note
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0 OR NOT output STREQUAL "${sprite_line}${style_lines}")
    message(FATAL_ERROR "text-run --sprites --style: exit ${status}\n--- printed:\n${output}--- expected:\n"
                        "${sprite_line}${style_lines}${log}")
endif()

# A rich text measured on an interface text: the pre-pass's records (the bold word, the half-size
# word, a sprite, a serif letter and three spaces) over four materials (regular, the bold weight,
# the sprites and the serif font through a tag), then the preferred sizes; wrapped into a narrow
# rectangle the same words are taller.
set(measured "<b>Vantorel</b> <size=50%>puzzles</size> <sprite index=1> <font=\"DejaVu Serif SDF\">x</font>")
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --size 36 --measure "${measured}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
set(measure_lines "\ntext-run: 20 characters, 4 materials\ntext-run: preferred width ([0-9]+\\.[0-9][0-9]), height ([0-9]+\\.[0-9][0-9]) at 36 points in 200 x 50\n$")
if(NOT status EQUAL 0 OR NOT output MATCHES "${measure_lines}")
    message(FATAL_ERROR "text-run --measure: exit ${status}\n--- printed:\n${output}${log}")
endif()
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --measure "Vantorel puzzles"
    --rect 100x50 --wrap RESULT_VARIABLE status OUTPUT_VARIABLE wide ERROR_VARIABLE log TIMEOUT 300)
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --measure "Vantorel puzzles"
    RESULT_VARIABLE status2 OUTPUT_VARIABLE narrow ERROR_VARIABLE log2 TIMEOUT 300)
string(REGEX MATCH "height ([0-9.]+) at 36 points in 100 x 50, wrapped" wrapped "${wide}")
set(wrapped_height ${CMAKE_MATCH_1})
string(REGEX MATCH "height ([0-9.]+) at 36 points in 200 x 50\n" one_line "${narrow}")
set(line_height ${CMAKE_MATCH_1})
if(NOT status EQUAL 0 OR NOT status2 EQUAL 0 OR wrapped_height STREQUAL "" OR line_height STREQUAL ""
   OR NOT wrapped_height GREATER line_height)
    message(FATAL_ERROR "text-run --measure --wrap: a wrapped text is not taller\n${wide}${narrow}${log}${log2}")
endif()

# A paragraph laid out by the generation pass, its words wrapped and justified in 320 x 160: every
# line record follows the one before it, fits the width (justified lines may run 5 % over it) and
# sits lower, and the last one ends the text. In a rectangle too low for it, the size search shrinks it between its bounds, and the
# ellipsis mode cuts it short.
set(paragraph "<u>Vantorel</u> <s>puzzles</s> are <mark=#FFFF0080>tile</mark> boards of light, stone and gate; each level is solved by a path of turns.")
function(check_lines what)
    string(REGEX MATCHALL "line [0-9]+: characters [0-9]+ to [0-9]+, width [0-9.]+, baseline -?[0-9.]+" records
        "${ARGN}")
    list(LENGTH records count)
    if(count EQUAL 0)
        message(FATAL_ERROR "text-run --lines (${what}): no line records in:\n${ARGN}")
    endif()
    set(next 0)
    set(above "")
    foreach(record IN LISTS records)
        string(REGEX MATCH "characters ([0-9]+) to ([0-9]+), width ([0-9.]+), baseline (-?[0-9.]+)" parts "${record}")
        if(NOT CMAKE_MATCH_1 EQUAL next OR CMAKE_MATCH_2 LESS CMAKE_MATCH_1 OR CMAKE_MATCH_3 GREATER 336.5
           OR (NOT above STREQUAL "" AND NOT CMAKE_MATCH_4 LESS above))
            message(FATAL_ERROR "text-run --lines (${what}): '${record}' does not follow character ${next} "
                                "below baseline ${above} within 336:\n${ARGN}")
        endif()
        math(EXPR next "${CMAKE_MATCH_2} + 1")
        set(above ${CMAKE_MATCH_4})
    endforeach()
    set(last_end ${next} PARENT_SCOPE)
endfunction()
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --size 24 --rect 320x160
    --wrap --lines --align top-justified --color 255,200,0 --outline 0.2,0,0,0 --measure "${paragraph}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0 OR NOT output MATCHES "text-run: 99 characters, 1 materials\n.*text-run: 4 lines, 19 words at 24 points\n")
    message(FATAL_ERROR "text-run --lines: exit ${status}\n--- printed:\n${output}${log}")
endif()
check_lines("justified" "${output}")
if(NOT last_end EQUAL 99 OR log MATCHES "no underline character")
    message(FATAL_ERROR "text-run --lines: the lines end at ${last_end}, not at the text's 99 characters\n${log}")
endif()
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --size 24 --rect 320x60
    --wrap --lines --autosize 10,40 --measure "${paragraph}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
string(REGEX MATCH "lines, [0-9]+ words at ([0-9.]+) points" sized "${output}")
if(NOT status EQUAL 0 OR CMAKE_MATCH_1 STREQUAL "" OR NOT CMAKE_MATCH_1 LESS 24 OR CMAKE_MATCH_1 LESS 10)
    message(FATAL_ERROR "text-run --lines --autosize 10,40: exit ${status}, not shrunk into 320 x 60\n${output}${log}")
endif()
check_lines("auto-sized" "${output}")
execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --size 24 --rect 320x60
    --wrap --lines --overflow ellipsis --measure "${paragraph}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0 OR NOT output MATCHES "text-run: 2 lines, ")
    message(FATAL_ERROR "text-run --lines --overflow ellipsis: exit ${status}, not two lines\n${output}${log}")
endif()
check_lines("ellipsis" "${output}")
if(NOT last_end LESS 99)
    message(FATAL_ERROR "text-run --lines --overflow ellipsis: the text was not cut\n${output}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
expect_status(64 "\"--lines\" and \"--out\" lay out a \"--measure\" text" --data ${DATA} --settings --lines)
expect_status(64 "set the \"--lines\" or \"--out\" layout" --data ${DATA} --font "fonts/DejaVu Sans SDF" --align top-left
    --measure abc)
expect_status(64 "\"--align\" needs V-H" --data ${DATA} --font "fonts/DejaVu Sans SDF" --lines --align top
    --measure abc)
expect_status(64 "\"--overflow\" needs overflow, ellipsis" --data ${DATA} --font "fonts/DejaVu Sans SDF" --lines
    --overflow wrap --measure abc)
expect_status(64 "\"--autosize\" needs MIN,MAX with 0 < MIN <= MAX, not '40,10'" --data ${DATA}
    --font "fonts/DejaVu Sans SDF" --lines --autosize 40,10 --measure abc)
expect_status(64 "\"--color\" needs R,G,B or R,G,B,A bytes" --data ${DATA} --font "fonts/DejaVu Sans SDF" --lines
    --color 1,2,300 --measure abc)
expect_status(64 "\"--outline\" needs W,R,G,B" --data ${DATA} --font "fonts/DejaVu Sans SDF" --lines
    --outline 2,0,0,0 --measure abc)
expect_status(64 "\"--gles\" and \"--clear\" set the \"--out\" frame" --data ${DATA} --font "fonts/DejaVu Sans SDF"
    --lines --gles 3.0 --measure abc)
expect_status(64 "\"--gles\" needs 2.0 or 3.0, not '3.2'" --data ${DATA} --font "fonts/DejaVu Sans SDF"
    --out ${WORK}/a.png --gles 3.2 --measure abc)
expect_status(64 "\"--out\" draws one \"--measure\" text, not 2" --data ${DATA} --font "fonts/DejaVu Sans SDF"
    --out ${WORK}/a.png --measure abc --measure def)
expect_status(64 "\"--clear\" needs R,G,B or R,G,B,A bytes" --data ${DATA} --font "fonts/DejaVu Sans SDF"
    --out ${WORK}/a.png --clear 1,2 --measure abc)
expect_status(64 "\"--data\" is required" --settings)
expect_status(64 "nothing to print" --data ${DATA})
expect_status(64 "\"--padding\" needs a material path" --data ${DATA} --padding)
expect_status(64 "\"--codes\" needs a text" --data ${DATA} --codes)
expect_status(64 "unknown option|not an option|--size" --data ${DATA} --size 3)
expect_status(64 "\"--measure\" needs a \"--font\" before it" --data ${DATA} --measure abc)
expect_status(64 "\"--size\" needs a positive size in points, not '-1'" --data ${DATA} --font "fonts/DejaVu Sans SDF"
    --size -1 --measure abc)
expect_status(64 "\"--rect\" needs a rectangle WxH of positive numbers, not '3'" --data ${DATA}
    --font "fonts/DejaVu Sans SDF" --rect 3 --measure abc)
expect_status(64 "\"--measure\" needs a text" --data ${DATA} --font "fonts/DejaVu Sans SDF" --measure)
expect_status(1 "no font asset at resource path 'fonts/Nothing'" --data ${DATA} --font fonts/Nothing --measure abc)
expect_status(64 "unexpected argument" --data ${DATA} --settings extra)
expect_status(1 "is not a folder" --data ${WORK}/no-such-folder --settings)
expect_status(1 "no material at resource path 'textmesh/Nothing'" --data ${DATA} --padding textmesh/Nothing)
expect_status(1 "no font asset at resource path 'fonts/Nothing'" --data ${DATA} --font fonts/Nothing)
expect_status(1 "no font asset at resource path 'textmesh/SDF Probe'" --data ${DATA} --font "textmesh/SDF Probe")
expect_status(64 "\"--font\" needs a font path" --data ${DATA} --font)
expect_status(1 "no sprite asset at resource path 'sprites/Nothing'" --data ${DATA} --sprites sprites/Nothing)
expect_status(1 "the style sheet has no style 'Nothing'" --data ${DATA} --style Nothing)

# A data folder without the settings asset.
file(WRITE ${WORK}/bare.json "{\"scene\": {\"path\": \"Assets/Scenes/Bare.durez\"}}\n")
execute_process(COMMAND ${BUILDER} ${WORK}/bare.json ${WORK}/Bare RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder refused the bare scene:\n${build_log}")
endif()
expect_status(1 "no settings asset at resource path 'textmesh/Settings'" --data ${WORK}/Bare/Data --settings)

# An SDF font of a family no installed face has: the builder names it and exits 1.
file(WRITE ${WORK}/nofont.json "{\"scene\": {\"path\": \"Assets/Scenes/Bare.durez\"},
  \"shaders\": [{\"path\": \"textmesh/Text SDF\", \"file\": \"none.json\"}],
  \"sdfFonts\": [{\"path\": \"fonts/Missing SDF\", \"family\": \"No Such Family Anywhere\"}]}\n")
execute_process(COMMAND ${BUILDER} ${WORK}/nofont.json ${WORK}/NoFont RESULT_VARIABLE built
    OUTPUT_QUIET ERROR_VARIABLE build_log TIMEOUT 300)
if(NOT built EQUAL 1 OR NOT build_log MATCHES "sdfFonts\\[0\\] \\(\"fonts/Missing SDF\"\\): no installed font 'No Such Family Anywhere'")
    message(FATAL_ERROR "the data builder took an SDF font of no installed family: exit ${built}\n${build_log}")
endif()
