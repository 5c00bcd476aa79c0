# text-run's frame against its golden: the sample paragraph (PARAGRAPH) drawn on OpenGL ES GLES into
# OUT must match GOLDEN under the text frames' rule (frame-run --compare --tolerance 4 --outliers
# 0.005); without EGL the same run exits 1 naming the cause and writes nothing. Variables: TEXT_RUN,
# FRAME_RUN, DATA, PARAGRAPH, GOLDEN, GLES, OUT.
file(READ ${PARAGRAPH} paragraph)
string(STRIP "${paragraph}" paragraph)
set(run ${TEXT_RUN} --data ${DATA} --font "fonts/DejaVu Sans SDF" --size 20 --rect 320x160 --wrap
    --align top-justified --clear 32,32,48 --gles ${GLES} --out ${OUT} --measure "${paragraph}")
file(REMOVE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json ${run}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 1 OR NOT log MATCHES "--out needs an OpenGL ES device: no OpenGL ES device could start \\(EGL gave no surfaceless context\\)"
   OR EXISTS ${OUT})
    message(FATAL_ERROR "text-run --out without EGL: exit ${status}, expected 1 naming EGL\n${output}${log}")
endif()
execute_process(COMMAND ${run} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0 OR NOT output MATCHES "text-run: wrote '[^']*' \\(320 x 160, 4 materials\\)\n")
    message(FATAL_ERROR "text-run --out at OpenGL ES ${GLES}: exit ${status}\n${output}${log}")
endif()
execute_process(COMMAND ${FRAME_RUN} --compare ${OUT} ${GOLDEN} --tolerance 4 --outliers 0.005
    RESULT_VARIABLE status OUTPUT_VARIABLE compared ERROR_VARIABLE log TIMEOUT 300)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OUT} differs from ${GOLDEN} at OpenGL ES ${GLES}:\n${compared}${log}")
endif()
