// Where adb is found, and which device it talks to.
#pragma once

namespace phone {

// Windows: makes the program's own folder the current folder and puts it
// first on the PATH its commands see, so that the adb.exe kept beside it is
// found whatever folder it was started from; and keeps Windows from showing
// an error box for a call that cannot start. Elsewhere adb is found on PATH
// as it stands.
void find_adb_beside_program();

// Every adb call from now on goes to the device with this serial, whatever
// else is attached: it is put in the program's environment as adb's own
// ANDROID_SERIAL, so no command line ever carries it. An empty serial cannot
// be named: the variable goes back to what the program found.
void aim_at(const char* serial);

}  // namespace phone
