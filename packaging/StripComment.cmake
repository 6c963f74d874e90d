# Run by CPack on the staged files before packing: drops the compilers' version notes, as
# Debian's own builds (dh_strip) do.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(binary IN LISTS binaries)
    execute_process(COMMAND strip --remove-section=.comment "${binary}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
