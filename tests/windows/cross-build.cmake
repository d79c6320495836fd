# The Windows exe, cross-built with MinGW-w64 from this same source tree, the
# fake adb and the twins beside it, and the Wine prefix its cases run in.
# Included before every other target: these are the build's longest steps,
# and Ninja starts first what the build lists first.
include(ExternalProject)

find_program(MINGW_CXX x86_64-w64-mingw32-g++ REQUIRED)
find_program(WINE64 wine64 PATHS /usr/lib/wine REQUIRED)

set(WINDOWS_BUILD_DIR ${PROJECT_BINARY_DIR}/windows)
set(WINDOWS_EXE ${WINDOWS_BUILD_DIR}/miui-optimiser.exe)
set(WINDOWS_RESTORE_EXE ${WINDOWS_BUILD_DIR}/miui-restore.exe)
set(WINDOWS_FAKE_ADB ${WINDOWS_BUILD_DIR}/tests/phone/fake_adb.exe)
set(WINDOWS_BROKEN_ADB ${WINDOWS_BUILD_DIR}/tests/phone/broken_adb.exe)
set(WINDOWS_TWIN ${WINDOWS_BUILD_DIR}/tests/twins/miui-optimiser-twin.exe)
set(WINDOWS_RESTORE_TWIN ${WINDOWS_BUILD_DIR}/tests/twins/miui-restore-twin.exe)
set(WINDOWS_LAUNCH ${WINDOWS_BUILD_DIR}/tests/windows/launch/launch.exe)
ExternalProject_Add(
  windows_exe
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${WINDOWS_BUILD_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
             -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMIUI_TEST_PHONE=ON
             -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${WINDOWS_EXE} ${WINDOWS_RESTORE_EXE} ${WINDOWS_FAKE_ADB} ${WINDOWS_BROKEN_ADB}
                   ${WINDOWS_TWIN} ${WINDOWS_RESTORE_TWIN} ${WINDOWS_LAUNCH}
  INSTALL_COMMAND "")

set(WINE_PREFIX ${PROJECT_BINARY_DIR}/tests/windows/wineprefix)
# Made while the rest builds, so that the Wine cases need not wait for it.
add_custom_command(OUTPUT ${WINE_PREFIX}/system.reg
                   COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/wine-prefix.sh init ${WINE64} ${WINE_PREFIX}
                   DEPENDS tests/windows/wine-prefix.sh tests/windows/check-trace
                   COMMENT "Making the Wine prefix of the exe's tests")
add_custom_target(wine_prefix ALL DEPENDS ${WINE_PREFIX}/system.reg)
