# Run by cpack on the staged files before they become the .deb: what Debian's
# policy asks of installed files that `cmake --install` does not do, done as
# debhelper does it (dh_strip, dh_compress).
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

file(GLOB programs ${root}/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_VELMORA_STRIP} --remove-section=.comment --remove-section=.note ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE manual_pages ${root}/share/man/*)
foreach(file IN LISTS manual_pages ITEMS ${root}/share/doc/velmora/changelog)
  execute_process(COMMAND ${CPACK_VELMORA_GZIP} -9n ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
