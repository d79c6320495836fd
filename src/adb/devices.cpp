#include "adb/devices.hpp"

#include <cstddef>
#include <cstring>

namespace adb {
namespace {

// How adb names the emulators on this computer: Android Studio's and those
// that come with LDPlayer, BlueStacks and the like.
constexpr char emulator_prefix[] = "emulator-";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits, as many as there are, from text on; where they end.
const char* past_digits(const char* text) {
  while (is_digit(*text)) ++text;
  return text;
}

// An IPv4 address in 127.0.0.0/8, the whole of the text given.
bool is_loopback_ipv4(const char* host, const char* end) {
  constexpr char shortest[] = "127.0.0.1";
  constexpr char first_part[] = "127.";
  if (end - host < static_cast<std::ptrdiff_t>(sizeof shortest - 1) ||
      std::strncmp(host, first_part, sizeof first_part - 1) != 0) {
    return false;
  }
  const char* at = host + sizeof first_part - 1;
  for (int part = 0; part < 3; ++part) {
    const char* const digits_end = past_digits(at);
    if (digits_end == at || digits_end - at > 3) return false;
    at = digits_end;
    if (part < 2) {
      if (at == end || *at != '.') return false;
      ++at;
    }
  }
  return at == end;
}

// A device adb reaches at a loopback address and a port: an emulator on
// this computer, as MuMu (127.0.0.1:16384), Nox and BlueStacks attach
// themselves. A phone over Wi-Fi has an address of its own.
bool is_at_loopback(const char* serial) {
  const char* const colon = std::strrchr(serial, ':');
  if (colon == nullptr || colon[1] == '\0' || *past_digits(colon + 1) != '\0') return false;
  const auto host_is = [serial, colon](const char* name) {
    const std::size_t length = std::strlen(name);
    return static_cast<std::size_t>(colon - serial) == length && std::strncmp(serial, name, length) == 0;
  };
  return host_is("localhost") || host_is("[::1]") || is_loopback_ipv4(serial, colon);
}

bool is_emulator(const char* serial) {
  return std::strncmp(serial, emulator_prefix, sizeof emulator_prefix - 1) == 0 || is_at_loopback(serial);
}

// The states of a phone in its recovery, not its system: a Xiaomi phone in
// its recovery's "connect with assistant" mode shows as sideload. Plugging
// the cable again does not help there.
bool is_recovery(const char* state) {
  return std::strcmp(state, "recovery") == 0 || std::strcmp(state, "sideload") == 0 ||
         std::strcmp(state, "rescue") == 0;
}

// The states adb lists a phone in for a moment after it is plugged in, on
// its way to "device": the key exchange, the connection, the transport not
// up yet.
bool is_settling(const char* state) {
  return std::strcmp(state, "authorizing") == 0 || std::strcmp(state, "connecting") == 0 ||
         std::strcmp(state, "offline") == 0;
}

// Linux's adb lists a device it may not open with the reason after it:
// "no permissions (user in plugdev group; are your udev rules wrong?); ...".
bool is_without_permissions(const char* state) {
  constexpr char words[] = "no permissions";
  return std::strncmp(state, words, sizeof words - 1) == 0;
}

// What adb prints in place of a serial for a device that gives none (older
// adb: question marks): no serial at all, which nothing can aim at.
bool is_no_serial(const char* serial) {
  return std::strcmp(serial, "(no serial number)") == 0 || std::strcmp(serial, "????????????") == 0;
}

bool is_alphanumeric(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether text is exactly the other, or the other with a final dot.
bool is_name(const char* text, const char* name) {
  const std::size_t length = std::strlen(name);
  return std::strncmp(text, name, length) == 0 && (text[length] == '\0' || std::strcmp(text + length, ".") == 0);
}

}  // namespace

bool is_wireless_name_of(const char* serial, const char* usb_serial) {
  constexpr char start[] = "adb-";
  constexpr std::size_t start_length = sizeof start - 1;
  const std::size_t usb_length = std::strlen(usb_serial);
  if (usb_length == 0 || std::strncmp(serial, start, start_length) != 0 ||
      std::strncmp(serial + start_length, usb_serial, usb_length) != 0 || serial[start_length + usb_length] != '-') {
    return false;
  }
  // The random part the phone adds, then the service it is found by: the
  // paired connection since Android 11, or the older unpaired one.
  const char* const random = serial + start_length + usb_length + 1;
  const char* at = random;
  while (is_alphanumeric(*at)) ++at;
  return at != random && (is_name(at, "._adb-tls-connect._tcp") || is_name(at, "._adb._tcp"));
}

DeviceList read_devices(std::FILE* in) {
  DeviceList list;
  list.count = 0;
  list.emulators = 0;
  sys::Line line;
  while (sys::read_line(in, line)) {
    char* const tab = std::strchr(line.text, '\t');
    if (tab == nullptr) continue;
    *tab = '\0';
    if (is_emulator(line.text)) {
      ++list.emulators;
      continue;
    }
    if (list.count++ >= devices_capacity) continue;
    Device& device = list.items[list.count - 1];
    // A cut line's state is not known, and so is none of the two it is
    // compared with.
    const char* const state = line.truncated ? "" : tab + 1;
    device.state = std::strcmp(state, "device") == 0         ? State::ready
                   : std::strcmp(state, "unauthorized") == 0 ? State::unauthorized
                   : is_recovery(state)                      ? State::not_booted
                   : is_without_permissions(state)           ? State::no_permissions
                   : is_settling(state)                      ? State::settling
                                                             : State::other;
    if (is_no_serial(line.text)) *line.text = '\0';
    std::memcpy(device.serial, line.text, std::strlen(line.text) + 1);
  }
  return list;
}

}  // namespace adb
