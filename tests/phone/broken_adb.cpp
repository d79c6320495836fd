// An adb.exe copied without the DLL it needs, as users often have it: it
// imports a function from AdbWinApi.dll, which the tests never put beside it,
// so Windows cannot load it at all.
__declspec(dllimport) int AdbWinApiVersion();

int main() { return AdbWinApiVersion(); }
