// Differential fuzzing of the reads of adb's output: any bytes as a
// command's output, through the line read, the device list read and the
// listing read, each against a reading written the obvious way on
// std::string. The sanitizers watch the fixed buffers and the copies; the
// oracles watch the verdicts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "phone/devices.hpp"
#include "phone/listing.hpp"
#include "phone/output_lines.hpp"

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
    const bool truncated = text.size() > phone::line_capacity;
    if (truncated) text.resize(phone::line_capacity);
    while (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back({text, truncated});
    start = end + 1;
  }
  return lines;
}

// As C strings see it: up to the first NUL.
std::string c_string(const std::string& text) { return text.substr(0, text.find('\0')); }

struct OracleDevice {
  phone::State state;
  std::string serial;
};

std::vector<OracleDevice> oracle_devices(const std::vector<OracleLine>& lines) {
  std::vector<OracleDevice> devices;
  for (const OracleLine& line : lines) {
    const std::string text = c_string(line.text);
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) continue;
    const std::string serial = text.substr(0, tab);
    if (serial.rfind("emulator-", 0) == 0) continue;
    const std::string state = line.truncated ? "" : text.substr(tab + 1);
    const bool recovery = state == "recovery" || state == "sideload" || state == "rescue";
    devices.push_back({state == "device"         ? phone::State::ready
                       : state == "unauthorized" ? phone::State::unauthorized
                       : recovery                ? phone::State::not_booted
                                                 : phone::State::other,
                       serial});
  }
  return devices;
}

phone::Listing oracle_listing(const std::vector<OracleLine>& lines) {
  phone::Listing listing;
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
  phone::Line line;
  for (const OracleLine& want : expected) {
    if (!phone::read_line(in, line)) fail("line count", data);
    if (line.size > phone::line_capacity || line.text[line.size] != '\0' ||
        std::string(line.text, line.size) != want.text || line.truncated != want.truncated) {
      fail("line", data);
    }
  }
  if (phone::read_line(in, line)) fail("line count", data);
  std::fclose(in);

  in = open_output(data);
  static phone::DeviceList devices;
  devices = phone::read_devices(in);
  std::fclose(in);
  const std::vector<OracleDevice> want_devices = oracle_devices(expected);
  if (devices.count != want_devices.size()) fail("device count", data);
  for (std::size_t i = 0; i < devices.count && i < phone::devices_capacity; ++i) {
    if (devices.items[i].state != want_devices[i].state ||
        devices.items[i].serial != want_devices[i].serial) {
      fail("device", data);
    }
  }
  const phone::Devices summary = phone::summarise(devices);
  const phone::Attached want_attached =
      want_devices.empty()                                  ? phone::Attached::none
      : want_devices.size() > 1                             ? phone::Attached::several
      : want_devices[0].state == phone::State::ready        ? phone::Attached::ready
      : want_devices[0].state == phone::State::unauthorized ? phone::Attached::unauthorized
      : want_devices[0].state == phone::State::not_booted   ? phone::Attached::not_booted
                                                            : phone::Attached::other_state;
  const std::string want_serial = want_devices.size() == 1 ? want_devices[0].serial : "";
  if (summary.attached != want_attached || summary.serial != want_serial) fail("summary", data);

  in = open_output(data);
  const phone::Listing listing = phone::read_listing(in);
  std::fclose(in);
  const phone::Listing want_listing = oracle_listing(expected);
  if (listing.packages != want_listing.packages || listing.named != want_listing.named) {
    fail("listing", data);
  }
  return 0;
}
