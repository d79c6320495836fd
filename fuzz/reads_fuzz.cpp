// Differential fuzzing of the reads of adb's output and the choice of phone:
// any bytes as a command's output, through the line read, the device list
// read, the listing read and the path check's read, each against a reading
// written the obvious way on std::string; then the same bytes as the device
// list and, cut at each
// \x01, as the devices' package listings, through the choice of phone
// against the rules written plainly on std::vector. The sanitizers watch the
// fixed buffers and the copies; the oracles watch the verdicts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adb/devices.hpp"
#include "adb/listing.hpp"
#include "phone/packages.hpp"
#include "phone/phone_choice.hpp"
#include "system/lines/lines.hpp"

namespace {

struct OracleLine {
  std::string text;  // what the read keeps of it, without its line end
  bool truncated;
};

// Lines end at LF; the last may lack it. Only the first line_capacity bytes
// are kept, and trailing CRs are dropped from what is kept.
std::vector<OracleLine> oracle_lines(const std::string& data) {
  std::vector<OracleLine> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string text = data.substr(start, end - start);
    const bool truncated = text.size() > sys::line_capacity;
    if (truncated) text.resize(sys::line_capacity);
    while (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back({text, truncated});
    start = end + 1;
  }
  return lines;
}

// As C strings see it: up to the first NUL.
std::string c_string(const std::string& text) { return text.substr(0, text.find('\0')); }

struct OracleDevice {
  adb::State state;
  std::string serial;
};

std::size_t emulators_listed = 0;

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// An emulator on this computer: "emulator-" and anything, or a loopback
// host and a port: localhost, [::1], or 127.A.B.C with up to three digits a
// part.
bool oracle_emulator(const std::string& serial) {
  if (serial.rfind("emulator-", 0) == 0) return true;
  const std::size_t colon = serial.rfind(':');
  if (colon == std::string::npos || !all_digits(serial.substr(colon + 1))) return false;
  const std::string host = serial.substr(0, colon);
  if (host == "localhost" || host == "[::1]") return true;
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4 || parts[0] != "127") return false;
  for (const std::string& part : parts) {
    if (!all_digits(part) || part.size() > 3) return false;
  }
  return true;
}

std::vector<OracleDevice> oracle_devices(const std::vector<OracleLine>& lines) {
  std::vector<OracleDevice> devices;
  emulators_listed = 0;
  for (const OracleLine& line : lines) {
    const std::string text = c_string(line.text);
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) continue;
    std::string serial = text.substr(0, tab);
    if (oracle_emulator(serial)) {
      ++emulators_listed;
      continue;
    }
    // adb's words for a device that gives no serial.
    if (serial == "(no serial number)" || serial == "????????????") serial.clear();
    const std::string state = line.truncated ? "" : text.substr(tab + 1);
    const bool recovery = state == "recovery" || state == "sideload" || state == "rescue";
    const bool settling = state == "authorizing" || state == "connecting" || state == "offline";
    devices.push_back({state == "device"                        ? adb::State::ready
                       : state == "unauthorized"                ? adb::State::unauthorized
                       : recovery                               ? adb::State::not_booted
                       : state.rfind("no permissions", 0) == 0 ? adb::State::no_permissions
                       : settling                               ? adb::State::settling
                                                                : adb::State::other,
                       serial});
  }
  return devices;
}

// A line that names the path whole: listed unless it says the path is not
// there; listed wins over absent.
adb::Presence oracle_presence(const std::vector<OracleLine>& lines, const std::string& path) {
  bool listed = false;
  bool absent = false;
  for (const OracleLine& line : lines) {
    const std::string text = c_string(line.text);
    if (line.truncated || text.find(path) == std::string::npos) continue;
    (text.find("No such file or directory") != std::string::npos ? absent : listed) = true;
  }
  return listed ? adb::Presence::listed : absent ? adb::Presence::absent : adb::Presence::unsaid;
}

adb::Listing oracle_listing(const std::vector<OracleLine>& lines) {
  adb::Listing listing;
  for (const OracleLine& line : lines) {
    if (line.text.rfind("package:", 0) != 0) continue;
    ++listing.packages;
    if (line.truncated) continue;
    const std::string name = c_string(line.text.substr(8));
    for (std::size_t i = 0; i < phone::package_count; ++i) {
      if (name == phone::packages[i].name) listing.named |= 1U << i;
    }
  }
  return listing;
}

std::FILE* open_output(const std::string& data) {
  // fmemopen wants at least one byte.
  return data.empty() ? std::fopen("/dev/null", "r")
                      : fmemopen(const_cast<char*>(data.data()), data.size(), "r");
}

// What each device answers to the query of all its packages: the parts of
// the input between \x01 bytes, taken in turn by the devices in their order
// (a serial listed twice answers as the first); an odd first byte fails
// the query.
struct ListingAnswer {
  bool ok;
  adb::Listing listing;
};

std::map<std::string, ListingAnswer> answers;
std::string aimed;
std::vector<std::string> asked;
const std::vector<OracleDevice>* listed = nullptr;

sys::Outcome list_devices(adb::DeviceList& list) {
  list.count = listed->size();
  list.emulators = emulators_listed;
  for (std::size_t i = 0; i < listed->size() && i < adb::devices_capacity; ++i) {
    list.items[i].state = (*listed)[i].state;
    std::memcpy(list.items[i].serial, (*listed)[i].serial.c_str(), (*listed)[i].serial.size() + 1);
  }
  return {sys::End::exited, 0};
}

sys::Outcome list_packages(const char* /*query_line*/, adb::Listing& listing) {
  asked.push_back(aimed);
  const auto found = answers.find(aimed);
  listing = found == answers.end() ? adb::Listing{} : found->second.listing;
  return {sys::End::exited, found == answers.end() || found->second.ok ? 0 : 1};
}

adb::Presence check_path(const adb::PathCheck& /*check*/) { return adb::Presence::unsaid; }
void aim_at(const char* serial) { aimed = serial; }
bool was_ended() { return false; }
sys::Listener port_holder() { return {false, nullptr}; }
bool is_own_adb(const sys::PathChar* /*path*/) { return false; }
bool port_reserved() { return false; }
bool usb_devices(const sys::UsbVisitor& /*visitor*/) { return false; }
void wait_for_adb() {}
sys::Outcome adb_version(adb::Version& /*version*/) { return {sys::End::exited, 1}; }

const phone::AdbAccess fuzz_adb = {
    .list_devices = list_devices,
    .list_packages = list_packages,
    .check_path = check_path,
    .aim_at = aim_at,
    .was_ended = was_ended,
    .port_holder = port_holder,
    .is_own_adb = is_own_adb,
    .port_reserved = port_reserved,
    .usb_devices = usb_devices,
    .wait_for_adb = wait_for_adb,
    .adb_version = adb_version,
};

// The name mDNS gives a phone with wireless debugging on: "adb-", its USB
// serial, "-", letters and digits, then the service, perhaps with a final
// dot.
bool oracle_wireless_name_of(const std::string& name, const std::string& usb_serial) {
  const std::string head = "adb-" + usb_serial + "-";
  if (usb_serial.empty() || name.rfind(head, 0) != 0) return false;
  for (const std::string end : {"._adb-tls-connect._tcp", "._adb-tls-connect._tcp.", "._adb._tcp", "._adb._tcp."}) {
    if (name.size() <= head.size() + end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0) {
      continue;
    }
    const std::string random = name.substr(head.size(), name.size() - head.size() - end.size());
    const auto alphanumeric = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (std::all_of(random.begin(), random.end(), alphanumeric)) return true;
  }
  return false;
}

struct OracleChoice {
  std::optional<phone::Reason> reason;
  std::string phone;
  std::vector<std::string> asked;
};

// The choice's rules, written plainly. A device still settling is waited
// for, and the same list looked at again: what is asked then is what the
// first look kept, and nothing kept is ready and asked but the settling one,
// which goes where its serial was left out.
OracleChoice oracle_choice(const std::vector<OracleDevice>& devices) {
  OracleChoice choice;
  if (devices.size() > 64) {
    choice.reason = phone::Reason::several;
    return choice;
  }
  std::vector<OracleDevice> kept;
  std::vector<std::string> left_out;
  bool any_left_out = false;
  for (const OracleDevice& device : devices) {
    if (!device.serial.empty() &&
        std::find(left_out.begin(), left_out.end(), device.serial) != left_out.end()) {
      continue;
    }
    // Listed by USB too: the same phone, reached through USB alone.
    const bool twin = std::any_of(devices.begin(), devices.end(), [&device](const OracleDevice& other) {
      return oracle_wireless_name_of(device.serial, other.serial);
    });
    if (twin) {
      any_left_out = true;
      left_out.push_back(device.serial);
      continue;
    }
    if (device.state == adb::State::ready && !device.serial.empty()) {
      choice.asked.push_back(device.serial);
      const ListingAnswer& answer = answers.at(device.serial);
      if (answer.ok && answer.listing.packages > 0 && answer.listing.named == 0) {
        any_left_out = true;
        left_out.push_back(device.serial);
        continue;
      }
    }
    kept.push_back(device);
  }
  // The second look leaves out a serial the first left out, wherever it is
  // listed: a settling entry before one of the same serial that lacks the
  // four goes then.
  if (kept.size() == 1 && kept[0].state == adb::State::settling && !kept[0].serial.empty() &&
      std::find(left_out.begin(), left_out.end(), kept[0].serial) != left_out.end()) {
    kept.clear();
  }
  if (kept.empty()) {
    choice.reason = any_left_out ? phone::Reason::no_apps : phone::Reason::no_device;
  } else if (kept.size() > 1) {
    choice.reason = phone::Reason::several;
  } else if (kept[0].state == adb::State::unauthorized) {
    choice.reason = phone::Reason::unauthorized;
  } else if (kept[0].state == adb::State::not_booted) {
    choice.reason = phone::Reason::not_booted;
  } else if (kept[0].state == adb::State::no_permissions) {
    choice.reason = phone::Reason::no_permissions;
  } else if (kept[0].state == adb::State::other || kept[0].state == adb::State::settling) {
    choice.reason = phone::Reason::offline;
  } else if (kept[0].serial.empty() && (any_left_out || emulators_listed > 0)) {
    choice.reason = phone::Reason::several;
  } else {
    choice.phone = kept[0].serial;
  }
  return choice;
}

[[noreturn]] void fail(const char* what, const std::string& data) {
  std::fprintf(stderr, "%s differs for input:", what);
  for (const char c : data) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string data(reinterpret_cast<const char*>(bytes), size);
  const std::vector<OracleLine> expected = oracle_lines(data);

  std::FILE* in = open_output(data);
  sys::Line line;
  for (const OracleLine& want : expected) {
    if (!sys::read_line(in, line)) fail("line count", data);
    if (line.size > sys::line_capacity || line.text[line.size] != '\0' ||
        std::string(line.text, line.size) != want.text || line.truncated != want.truncated) {
      fail("line", data);
    }
  }
  if (sys::read_line(in, line)) fail("line count", data);
  std::fclose(in);

  in = open_output(data);
  static adb::DeviceList devices;
  devices = adb::read_devices(in);
  std::fclose(in);
  const std::vector<OracleDevice> want_devices = oracle_devices(expected);
  if (devices.count != want_devices.size()) fail("device count", data);
  for (std::size_t i = 0; i < devices.count && i < adb::devices_capacity; ++i) {
    if (devices.items[i].state != want_devices[i].state ||
        devices.items[i].serial != want_devices[i].serial) {
      fail("device", data);
    }
  }
  const phone::DevicesLeft summary = phone::summarise(devices);
  const phone::Attached want_attached =
      want_devices.empty()                                  ? phone::Attached::none
      : want_devices.size() > 1                             ? phone::Attached::several
      : want_devices[0].state == adb::State::ready        ? phone::Attached::ready
      : want_devices[0].state == adb::State::unauthorized ? phone::Attached::unauthorized
      : want_devices[0].state == adb::State::not_booted   ? phone::Attached::not_booted
      : want_devices[0].state == adb::State::no_permissions ? phone::Attached::no_permissions
      : want_devices[0].state == adb::State::settling       ? phone::Attached::settling
                                                            : phone::Attached::other_state;
  const std::string want_serial = want_devices.size() == 1 ? want_devices[0].serial : "";
  if (summary.attached != want_attached || summary.serial != want_serial) fail("summary", data);

  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = data.find('\x01', start);
    parts.push_back(data.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  answers.clear();
  for (std::size_t i = 0; i < want_devices.size(); ++i) {
    const std::string& part = parts[(i + 1) % parts.size()];
    std::FILE* listing_in = open_output(part);
    const adb::Listing read = adb::read_listing(listing_in, phone::package_names, phone::package_count);
    std::fclose(listing_in);
    answers.emplace(want_devices[i].serial,
                    ListingAnswer{part.empty() || (static_cast<unsigned char>(part[0]) & 1U) == 0, read});
  }
  listed = &want_devices;
  asked.clear();
  aimed = "unaimed";
  static phone::PhoneChoice known;
  const std::optional<phone::Cause> cause = phone::choose_phone(fuzz_adb, {false}, known);
  const std::optional<phone::Reason> reason = cause ? std::optional(cause->reason) : std::nullopt;
  const OracleChoice want_choice = oracle_choice(want_devices);
  if (reason != want_choice.reason || asked != want_choice.asked ||
      (!reason && (known.phone != want_choice.phone || aimed != want_choice.phone))) {
    fail("choice", data);
  }

  in = open_output(data);
  const adb::Listing listing = adb::read_listing(in, phone::package_names, phone::package_count);
  std::fclose(in);
  const adb::Listing want_listing = oracle_listing(expected);
  if (listing.packages != want_listing.packages || listing.named != want_listing.named) {
    fail("listing", data);
  }

  in = open_output(data);
  const adb::Presence presence = adb::read_presence(in, phone::ad_folder.text);
  std::fclose(in);
  if (presence != oracle_presence(expected, phone::ad_folder.text)) fail("presence", data);
  return 0;
}
