# Writes the page (PAGE) to OUTPUT with the size of the program (PROGRAM) in its
# velmora-program-bytes meta element; cmake -P, at build time. The file is written only when it
# changes, so that its compressed copies are made again only then.
file(SIZE ${PROGRAM} size)
file(READ ${PAGE} page)
set(placeholder "<meta name=\"velmora-program-bytes\" content=\"0\">")
string(FIND "${page}" "${placeholder}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no ${placeholder} for the program's size")
endif()
string(REPLACE "${placeholder}" "<meta name=\"velmora-program-bytes\" content=\"${size}\">" page "${page}")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} written)
  if(written STREQUAL page)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${page}")
