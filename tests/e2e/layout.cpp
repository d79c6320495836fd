#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "e2e/target.hpp"

namespace e2e {

// Expects bare line feeds: "a\n" becomes "a\r\n", but a text that already has "\r\n" would get a
// second carriage return.
std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

std::vector<std::string> own_server_port(const std::vector<std::string>& env) {
  const std::string name = "ANDROID_ADB_SERVER_PORT=";
  // A row that sets the port itself keeps it; an empty result saves the caller from adding a
  // second entry of that name.
  if (std::any_of(env.begin(), env.end(),
                  [&](const std::string& entry) { return entry.rfind(name, 0) == 0; })) {
    return {};
  }
  // A port that nothing listens on now: the system's pick for a loopback
  // socket, closed at once.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which makes bind choose one; getsockname then writes the choice back into
  // this struct.
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof loopback;
  const bool picked = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&loopback), size) == 0 &&
                      getsockname(fd, reinterpret_cast<sockaddr*>(&loopback), &size) == 0;
  if (fd >= 0) close(fd);
  if (!picked) throw std::runtime_error("no free loopback port");
  return {name + std::to_string(ntohs(loopback.sin_port))};
}

const char* program_file(const Setup& setup) {
  if (setup.build == Build::shipped) {
    return setup.program == ProgramKind::restore ? RESTORE_EXE : MIUI_EXE;
  }
  return setup.program == ProgramKind::restore ? RESTORE_TWIN : MIUI_TWIN;
}

std::string lay_out_phone(const std::string& dir, const Setup& setup, const std::string& adb_name) {
  if (!setup.phone.empty()) {
#ifdef BROKEN_ADB
    const char* const adb = setup.broken_adb ? BROKEN_ADB : FAKE_ADB;
#else
    const char* const adb = FAKE_ADB;
#endif
    std::filesystem::copy_file(adb, dir + "/" + adb_name,
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/phone") << setup.phone;
  }
  // A double-click starts a program in its own folder; a shortcut or a
  // terminal may start it anywhere.
  if (!setup.elsewhere) return dir;
  const std::string elsewhere = dir + "/elsewhere";
  std::filesystem::create_directory(elsewhere);
  // The decoy gets the same phone state, and is laid out only when the program starts elsewhere.
  if (setup.decoy_adb) {
    std::filesystem::copy_file(FAKE_ADB, elsewhere + "/" + adb_name);
    std::ofstream(elsewhere + "/phone") << setup.phone;
  }
  return elsewhere;
}

std::string lay_out_usb_tree(const std::string& dir, const std::vector<UsbDevice>& usb) {
  const std::string tree = dir + "/usb";
  // Pads with zeros to the given width and ends the line: hex(9, 2) gives "09\n".
  const auto hex = [](unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x\n", digits, value);
    return std::string(text);
  };
  const auto write = [](const std::string& folder, const std::string& file, const std::string& text) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + file) << text;
  };
  // A root hub, as every computer has, beside the fixture's devices.
  write(tree + "/usb1", "idVendor", hex(0x1d6b, 4));
  write(tree + "/usb1", "idProduct", hex(0x0002, 4));
  write(tree + "/1-0:1.0", "bInterfaceClass", hex(9, 2));
  for (std::size_t i = 0; i < usb.size(); ++i) {
    // The first device with two interfaces gives the sibling folders 1-1, 1-1:1.0 and 1-1:1.1.
    const std::string name = tree + "/1-" + std::to_string(i + 1);
    write(name, "idVendor", hex(usb[i].vendor, 4));
    write(name, "idProduct", hex(usb[i].product, 4));
    if (!usb[i].serial.empty()) write(name, "serial", usb[i].serial + "\n");
    for (std::size_t j = 0; j < usb[i].interfaces.size(); ++j) {
      const std::string interface_folder = name + ":1." + std::to_string(j);
      // Each interface must hold three numbers, as they are indexed unchecked.
      write(interface_folder, "bInterfaceClass", hex(usb[i].interfaces[j][0], 2));
      write(interface_folder, "bInterfaceSubClass", hex(usb[i].interfaces[j][1], 2));
      write(interface_folder, "bInterfaceProtocol", hex(usb[i].interfaces[j][2], 2));
    }
  }
  return tree;
}

}  // namespace e2e
