# Every line of the game's texts inside its box: each localised string of the game's table (STRINGS,
# key,text rows), each line of the credits texts (CREDITS, a folder of .txt files), each level's display
# name (LEVELS, a level pack), the sample paragraph (PARAGRAPH, rich text with a soft hyphen) and a
# text broken only at soft hyphens are laid out wrapped by text-run in the game's font at each of the
# game's small, middle and large sizes in boxes 120, 320 and 750 wide, left aligned and justified.
# Every line text-run prints must be drawn inside its box: its visible characters, aligned, from the
# box's left edge to its right by the advances the mesh is built from (the laid-out width also counts
# a line's trailing spaces, and a justified line may be laid out a little past the box and drawn closer). Variables: TEXT_RUN, DATA, STRINGS, CREDITS,
# LEVELS, PARAGRAPH.
set(texts)
file(STRINGS ${STRINGS} rows ENCODING UTF-8)
list(POP_FRONT rows) # the key,language header
foreach(row IN LISTS rows)
    string(FIND "${row}" "," comma)
    if(comma LESS 0)
        message(FATAL_ERROR "${STRINGS}: a row without a text: '${row}'")
    endif()
    math(EXPR start "${comma} + 1")
    string(SUBSTRING "${row}" ${start} -1 text)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" text "${text}")
    list(APPEND texts "${text}")
endforeach()
file(GLOB credit_files ${CREDITS}/*.txt)
foreach(credit_file IN LISTS credit_files)
    file(STRINGS ${credit_file} lines ENCODING UTF-8)
    list(APPEND texts ${lines})
endforeach()
file(READ ${LEVELS} pack)
string(REGEX MATCHALL "\"m_DisplayName\": *\"[^\"]*\"" names "${pack}")
foreach(name IN LISTS names)
    string(REGEX REPLACE "^\"m_DisplayName\": *\"(.*)\"$" "\\1" name "${name}")
    list(APPEND texts "${name}")
endforeach()
file(READ ${PARAGRAPH} paragraph)
string(STRIP "${paragraph}" paragraph)
list(APPEND texts "${paragraph}")
# U+00AD between the syllables: the only places this text may break short of a character break.
string(ASCII 194 173 shy_bytes)
string(REPLACE "-" "${shy_bytes}" hyphenated "un-lock-ev-ery-lev-el-and-ev-ery-world-to-geth-er")
list(APPEND texts "${hyphenated}")
list(LENGTH texts count)
if(count LESS 30)
    message(FATAL_ERROR "only ${count} game texts were read: the inputs moved")
endif()

set(measures)
foreach(text IN LISTS texts)
    list(APPEND measures --measure "${text}")
endforeach()

foreach(width 120 320 750)
    foreach(size 22 36 64)
        foreach(align top-left top-justified)
            execute_process(COMMAND ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --size ${size}
                    --rect ${width}x2000 --wrap --lines --align ${align} ${measures}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "text-run at ${size} points in ${width}: exit ${status}\n${log}")
            endif()
            string(REGEX MATCHALL "text-run: [0-9]+ lines," laid "${output}")
            list(LENGTH laid laid_count)
            if(NOT laid_count EQUAL count)
                message(FATAL_ERROR "text-run at ${size} points in ${width}: ${laid_count} texts laid out of "
                                    "${count}\n${output}")
            endif()
            string(REGEX MATCHALL "line [0-9]+: characters [0-9]+ to [0-9]+, width [0-9.]+, baseline [-0-9.]+, drawn [-0-9.]+ to [-0-9.]+"
                records "${output}")
            if(records STREQUAL "")
                message(FATAL_ERROR "text-run at ${size} points in ${width} printed no line records\n${output}")
            endif()
            foreach(record IN LISTS records)
                string(REGEX REPLACE ".*, drawn ([-0-9.]+) to ([-0-9.]+)$" "\\1;\\2" drawn "${record}")
                list(GET drawn 0 drawn_from)
                list(GET drawn 1 drawn_to)
                # A hundredth of a pixel for the printed rounding.
                if(drawn_from LESS -0.01 OR drawn_to GREATER ${width}.01)
                    message(FATAL_ERROR "a line outside its box at ${size} points, ${align}, in ${width}: "
                                        "${record}\n${output}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()
