# Run by CPack once it has made the ZIP, before it moves it to the package
# folder: makes the ZIP's bytes depend on its contents alone, and puts the
# release's files there with SHA256SUMS, so that `sha256sum -c SHA256SUMS`
# in that folder checks the ZIP and both exes.
set(folder ${CPACK_PACKAGE_DIRECTORY})
set(sums "")
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_MIUI_STRIP_NONDETERMINISM} --type zip
                          --timestamp ${CPACK_MIUI_RELEASE_TIME} ${zip}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(SHA256 ${zip} hash)
  get_filename_component(name ${zip} NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
foreach(exe IN LISTS CPACK_MIUI_EXES)
  get_filename_component(name ${exe} NAME)
  file(COPY_FILE ${exe} ${folder}/${name} ONLY_IF_DIFFERENT)
  file(SHA256 ${exe} hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${folder}/SHA256SUMS "${sums}")
