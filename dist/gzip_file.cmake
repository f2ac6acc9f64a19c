# Compresses one file as Debian wants its manual pages and changelogs: gzip -9n, so that the
# header holds neither the file's name nor the time, and the same text always gives the same
# bytes. The compressed file is dated by the latest changelog entry rather than by the build,
# and an install copies that date into the package.
#
# In: INPUT, OUTPUT, CHANGELOG (a Debian changelog; its first trailer line gives the date).

file(STRINGS "${CHANGELOG}" trailers REGEX "^ -- .*>  ")
list(GET trailers 0 trailer)
string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")

execute_process(COMMAND gzip -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip could not compress ${INPUT}: ${result}")
endif()
execute_process(COMMAND touch -d "${date}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not date ${OUTPUT} by '${date}' from ${CHANGELOG}")
endif()
