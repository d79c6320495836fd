# What makes the exes fit to hand to a Windows user: the manifest and version
# resources, no DLLs beyond the system's, and a ZIP to ship them in.
enable_language(RC)

function(windows_exe target description)
  set(NAME ${target})
  set(DESCRIPTION ${description})
  set(MANIFEST_PATH ${PROJECT_BINARY_DIR}/${target}.exe.manifest)
  configure_file(src/windows/manifest.in ${MANIFEST_PATH} @ONLY)
  configure_file(src/windows/resources.rc.in ${PROJECT_BINARY_DIR}/${target}.rc @ONLY)
  set_source_files_properties(${PROJECT_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS
                              ${MANIFEST_PATH})
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}.rc)
  # The user double-clicks the exe beside adb.exe and nothing else: the C++
  # runtime must be inside it.
  target_link_options(${target} PRIVATE -static $<$<CONFIG:Release,MinSizeRel>:-s>)
  install(TARGETS ${target} RUNTIME DESTINATION .)
endfunction()

windows_exe(miui-optimiser "MIUI optimiser over adb")
windows_exe(miui-restore "Undoes the MIUI optimiser over adb")

# The usage text in the ZIP is the README's section for users, as a file that
# Notepad opens right on any Windows: UTF-8 with a byte order mark, CR LF.
file(READ README.md readme)
string(REGEX MATCH "\n## 使用说明[^\n]*\n(.*)\n## For developers" _ "${readme}")
string(ASCII 239 187 191 bom)
string(REPLACE "\n" "\r\n" usage "${CMAKE_MATCH_1}")
set(USAGE_TEXT ${PROJECT_BINARY_DIR}/README.txt)
file(WRITE ${USAGE_TEXT} "${bom}${usage}")

install(FILES ${USAGE_TEXT} DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME miui-optimiser-${PROJECT_VERSION}-windows-x64)
include(CPack)
