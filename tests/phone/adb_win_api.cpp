// Stands in for AdbWinApi.dll only so that broken_adb.exe can be linked
// against it; the tests leave it out.
__declspec(dllexport) int AdbWinApiVersion() { return 0; }
