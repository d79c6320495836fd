// The reads behind the program on adb's port.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "system/port/port.hpp"
#include "system/port/port_rules.hpp"

namespace {

// A row of column titles comes first, so a reader has to get past it; a table of this line alone
// must give inode 0.
const std::string tcp_header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// The two queue sizes share one column, as do the timer and its expiry. The inode is therefore the
// tenth field of a row, though its title is the twelfth in the header.
std::string tcp_row(const std::string& local, const char* state, const char* inode) {
  return "   0: " + local + " 00000000:0000 " + state +
         " 00000000:00000000 00:00000000 00000000     0        0 " + inode +
         " 1 0000000000000000 100 0 0 10 0\n";
}

// An inode of 0 stands for no listener found.
struct ProcCase {
  const char* name;
  std::string table;
  unsigned port;
  unsigned long inode;
};

TEST(ProcNetTcp, FindsTheListenerOnThePort) {
  // Ports are in hexadecimal: 13AD is 5037 and B26E is 45678. State 0A is a listener, while 01 and
  // 06 are connections and must be passed over even on the right port. 013AD has the right value
  // but one digit too many, so the row is refused.
  const ProcCase cases[] = {
      {"listener", tcp_header + tcp_row("0100007F:13AD", "0A", "277983"), 5037, 277983},
      {"on_any_address", tcp_header + tcp_row("00000000:13AD", "0A", "4242"), 5037, 4242},
      {"other_port", tcp_header + tcp_row("0100007F:13AE", "0A", "277983"), 5037, 0},
      {"connection_not_listener", tcp_header + tcp_row("0100007F:13AD", "01", "277983"), 5037, 0},
      {"after_others",
       tcp_header + tcp_row("0100007F:0050", "0A", "11") + tcp_row("0100007F:13AD", "06", "0") +
           tcp_row("0100007F:B26E", "0A", "12"),
       45678, 12},
      {"ipv6", tcp_header + tcp_row("00000000000000000000000001000000:13AD", "0A", "99"), 5037, 99},
      {"none", tcp_header, 5037, 0},
      {"empty", "", 5037, 0},
      {"short_row", tcp_header + "   0: 0100007F:13AD 00000000:0000 0A\n", 5037, 0},
      {"port_field_too_long", tcp_header + tcp_row("0100007F:013AD", "0A", "277983"), 5037, 0},
      {"state_field_too_long", tcp_header + tcp_row("0100007F:13AD", "00A", "277983"), 5037, 0},
  };
  for (const ProcCase& c : cases) {
    std::string bytes = c.table;
    // fmemopen may refuse a buffer of size zero, so the empty table is read from /dev/null. The
    // stream reads bytes in place, so it is closed before bytes goes out of scope.
    std::FILE* in = bytes.empty() ? std::fopen("/dev/null", "r")
                                  : fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(sys::listening_inode(in, c.port), c.inode) << c.name;
    std::fclose(in);
  }
}

// A table as GetExtendedTcpTable lays it out: little-endian fields, the
// port in network order.
struct Row {
  unsigned port;
  unsigned long state;
  unsigned long pid;
};

std::vector<unsigned char> table_of(const std::vector<Row>& rows, const sys::TcpLayout& layout) {
  // Bytes that no field sets stay 0xEE, so a read at a wrong offset meets junk instead of a
  // plausible zero.
  std::vector<unsigned char> table(sys::tcp_rows_at + rows.size() * layout.row_size, 0xEE);
  const auto put32 = [&](std::size_t at, unsigned long value) {
    for (std::size_t i = 0; i < 4; ++i) table[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put32(0, rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t row = sys::tcp_rows_at + i * layout.row_size;
    // Clears all four bytes of the field first; the port then fills the lower two, high byte
    // first: 5037 becomes 13 AD. In the other order the port would be wiped.
    put32(row + layout.port_at, 0);
    table[row + layout.port_at] = static_cast<unsigned char>(rows[i].port >> 8);
    table[row + layout.port_at + 1] = static_cast<unsigned char>(rows[i].port);
    put32(row + layout.state_at, rows[i].state);
    put32(row + layout.pid_at, rows[i].pid);
  }
  return table;
}

TEST(TcpTable, FindsTheListenersProcess) {
  const unsigned long listen = sys::tcp_state_listen;
  for (const sys::TcpLayout& layout : {sys::tcp4_layout, sys::tcp6_layout}) {
    // The first row has the wrong port and the second the wrong state, so matching on one alone
    // would give 4 or 77 instead of 1234.
    const std::vector<unsigned char> found =
        table_of({{80, listen, 4}, {5037, 5, 77}, {5037, listen, 1234}}, layout);
    EXPECT_EQ(sys::listening_pid(found.data(), found.size(), layout, 5037), 1234U);
    const std::vector<unsigned char> other_port = table_of({{5038, listen, 1234}}, layout);
    EXPECT_EQ(sys::listening_pid(other_port.data(), other_port.size(), layout, 5037), 0U);
    const std::vector<unsigned char> none = table_of({}, layout);
    EXPECT_EQ(sys::listening_pid(none.data(), none.size(), layout, 5037), 0U);
    // A count past the rows there are is not read beyond the table.
    std::vector<unsigned char> short_table = table_of({{5038, listen, 1}}, layout);
    // The count now claims 200 rows while the size still covers one. That row's port does not
    // match, so the search has to stop at the size given. A size of 2 cannot even hold the count.
    short_table[0] = 200;
    EXPECT_EQ(sys::listening_pid(short_table.data(), short_table.size(), layout, 5037), 0U);
    EXPECT_EQ(sys::listening_pid(short_table.data(), 2, layout, 5037), 0U);
  }
}

struct BindCase {
  const char* name;
  int error;  // what the probe's bind gave; 0: bound
  bool reserved;
};

// Only Winsock's access error says that Windows keeps the port; a port in
// use, or one the probe could not try, is adb's server failing otherwise.
TEST(PortProbe, OnlyAnAccessErrorIsAReservedPort) {
  // Winsock's codes stand as plain numbers, so these cases also run where its headers are absent.
  const BindCase cases[] = {
      {"bound", 0, false},
      {"access_denied", 10013, true},
      {"in_use", 10048, false},
      {"address_not_available", 10049, false},
      {"not_tried", -1, false},
  };
  for (const BindCase& c : cases) EXPECT_EQ(sys::reserved_by_system(c.error), c.reserved) << c.name;
}

// Off Windows no port is the system's own.
TEST(PortProbe, NoPortIsReservedOffWindows) {
  EXPECT_FALSE(sys::port_reserved(5037));
  // Unix systems commonly deny low ports to ordinary users, yet that must not count as reserved.
  EXPECT_FALSE(sys::port_reserved(1));
}

}  // namespace
