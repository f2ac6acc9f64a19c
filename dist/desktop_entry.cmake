# Writes the menu entry for the prefix the program is being installed under. The entry starts
# the installed program in the folder that holds its music: the program reads the music from
# the folder it starts in.
#
# In: CMAKE_INSTALL_PREFIX (the install's own), ENTRY_TEMPLATE, ENTRY_OUTPUT, and ENTRY_BINDIR
# and ENTRY_DATADIR, relative to the prefix or absolute.

foreach(folder ENTRY_BINDIR ENTRY_DATADIR)
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "${CMAKE_INSTALL_PREFIX}/${${folder}}")
  endif()
endforeach()
set(program "${ENTRY_BINDIR}/velmora")
set(VELMORA_ENTRY_PATH "${ENTRY_DATADIR}/velmora")

# Other characters would need the Exec key's escapes; no sensible prefix has them.
if(program MATCHES "[^A-Za-z0-9/._+,@ -]")
  message(FATAL_ERROR "A menu entry cannot name a program installed under '${CMAKE_INSTALL_PREFIX}'")
endif()
# A path with spaces is one argument only in quotes.
if(program MATCHES " ")
  set(VELMORA_ENTRY_EXEC "\"${program}\"")
else()
  set(VELMORA_ENTRY_EXEC "${program}")
endif()
configure_file("${ENTRY_TEMPLATE}" "${ENTRY_OUTPUT}" @ONLY)
