# What makes the exes fit to hand to a Windows user: the manifest and version
# resources, no DLLs beyond the system's, and a ZIP to ship them in.
enable_language(RC)

function(windows_exe target description)
  set(NAME ${target})
  set(DESCRIPTION ${description})
  set(MANIFEST_PATH ${PROJECT_BINARY_DIR}/${target}.exe.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/src/windows/manifest.in ${MANIFEST_PATH} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/src/windows/resources.rc.in ${PROJECT_BINARY_DIR}/${target}.rc @ONLY)
  set_source_files_properties(${PROJECT_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS
                              ${MANIFEST_PATH})
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}.rc)
  # The user double-clicks the exe beside adb.exe and nothing else: the C++
  # runtime must be inside it. No link time in the header either, so that
  # anyone can build the same bytes from the same source.
  target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp
                      $<$<CONFIG:Release,MinSizeRel>:-s>)
endfunction()

windows_exe(miui-optimiser "MIUI optimiser over adb")
windows_exe(miui-restore "Undoes the MIUI optimiser over adb")
install(TARGETS miui-optimiser miui-restore RUNTIME DESTINATION .)

# The usage texts and the release date below are read from these: a change
# to any configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/usage.zh-CN.md
                                                               docs/faq.zh-CN.md CHANGELOG.md)

# The user guide and the FAQ in the ZIP, as plain text that Notepad opens
# right on any Windows, Windows 7's included: UTF-8 with a byte order mark,
# CR LF.
include(${PROJECT_SOURCE_DIR}/cmake/usage-text.cmake)
string(ASCII 239 187 191 bom)
function(plain_text guide txt)
  file(READ ${guide} markdown)
  usage_text("${markdown}" text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${txt} "${bom}${text}")
endfunction()
set(USAGE_TEXT ${PROJECT_BINARY_DIR}/README.txt)
set(FAQ_TEXT ${PROJECT_BINARY_DIR}/FAQ.txt)
plain_text(docs/usage.zh-CN.md ${USAGE_TEXT})
plain_text(docs/faq.zh-CN.md ${FAQ_TEXT})

install(FILES ${USAGE_TEXT} ${FAQ_TEXT} DESTINATION .)

# The ZIP gets the same bytes from any build of the same source: each entry
# dated the day of the release in CHANGELOG.md, whose newest entry is this
# version's, with fixed permissions, in a fixed order, and without the extra
# fields in which the build machine's times and owners would go.
find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
file(STRINGS CHANGELOG.md newest REGEX "^## [0-9]" LIMIT_COUNT 1 ENCODING UTF-8)
if(NOT newest MATCHES "^## ([0-9.]+) .* ([0-9]+-[0-9]+-[0-9]+)$")
  message(FATAL_ERROR "CHANGELOG.md's newest entry has no version and date: ${newest}")
endif()
set(release_date ${CMAKE_MATCH_2})
execute_process(COMMAND date -u -d ${release_date} +%s OUTPUT_VARIABLE release_time
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME miui-optimiser-${PROJECT_VERSION}-windows-x64)
# Read by release-files.cmake, which CPack runs once the ZIP is made.
set(CPACK_MIUI_STRIP_NONDETERMINISM ${STRIP_NONDETERMINISM})
set(CPACK_MIUI_RELEASE_TIME ${release_time})
set(CPACK_MIUI_EXES ${PROJECT_BINARY_DIR}/miui-optimiser.exe ${PROJECT_BINARY_DIR}/miui-restore.exe)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/release-files.cmake)
include(CPack)
