# What makes the exe fit to hand to a Windows user: the manifest and version
# resources, no DLLs beyond the system's, and a ZIP to ship it in.
enable_language(RC)

set(MANIFEST_PATH ${PROJECT_BINARY_DIR}/miui-optimiser.exe.manifest)
configure_file(src/windows/miui-optimiser.exe.manifest.in ${MANIFEST_PATH} @ONLY)
configure_file(src/windows/miui-optimiser.rc.in ${PROJECT_BINARY_DIR}/miui-optimiser.rc @ONLY)
set_source_files_properties(${PROJECT_BINARY_DIR}/miui-optimiser.rc PROPERTIES OBJECT_DEPENDS
                            ${MANIFEST_PATH})
target_sources(miui-optimiser PRIVATE ${PROJECT_BINARY_DIR}/miui-optimiser.rc)

# The user double-clicks the exe beside adb.exe and nothing else: the C++
# runtime must be inside it.
target_link_options(miui-optimiser PRIVATE -static $<$<CONFIG:Release,MinSizeRel>:-s>)

# The usage text in the ZIP is the README's section for users, as a file that
# Notepad opens right on any Windows: UTF-8 with a byte order mark, CR LF.
file(READ README.md readme)
string(REGEX MATCH "\n## 使用说明[^\n]*\n(.*)\n## For developers" _ "${readme}")
string(ASCII 239 187 191 bom)
string(REPLACE "\n" "\r\n" usage "${CMAKE_MATCH_1}")
set(USAGE_TEXT ${PROJECT_BINARY_DIR}/README.txt)
file(WRITE ${USAGE_TEXT} "${bom}${usage}")

install(TARGETS miui-optimiser RUNTIME DESTINATION .)
install(FILES ${USAGE_TEXT} DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME miui-optimiser-${PROJECT_VERSION}-windows-x64)
include(CPack)
