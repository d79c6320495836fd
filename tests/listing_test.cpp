/*
 * Checks, without running adb, what adb::read_listing, adb::read_presence and adb::read_version
 * make of the text that adb and a phone's shell print. A case's text is put behind a FILE*, handed
 * to the reader, and the result compared; one more getc then shows whether the reader came to the
 * end of the stream. The listing and presence tables become one test per row, while the version
 * cases share a single test that ends by checking how adb::at_least orders releases.
 */
#include "adb/listing.hpp"
#include "adb/version.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "phone/packages.hpp"

namespace {

struct ListingCase {
  // Ends the test's name, so it must be unique in its table and hold only letters, digits and
  // underscores, as GoogleTest demands.
  const char* name;
  std::string output;  // what pm list packages printed
  // Counts package lines, not distinct names: named_twice expects 2 here but a single bit in
  // named.
  std::size_t packages;
  unsigned named;  // bit i: phone::package_names[i]
};

// Must stay above listing_cases: both are built at start-up in the order they are defined, and the
// overlong cases copy this string.
const std::string long_name(600, 'x');

// The programs' packages by their place in the fixed order.
constexpr unsigned ad_solution = 1, ab = 2, bugreport = 4, analytics = 8;

// A row's last number is a mask of the constants above: all four packages give 1 | 2 | 4 | 8 = 15
// whatever order they are printed in, and com.xiaomi.ab alone gives 2, which is bit 1.
const ListingCase listing_cases[] = {
    {"empty", "", 0, 0},
    {"others_only", "package:android\npackage:com.android.phone\n", 2, 0},
    {"watched_among_others", "package:android\npackage:com.xiaomi.ab\npackage:com.android.phone\n", 3,
     ab},
    {"crlf_line_ends", "package:android\r\npackage:com.miui.analytics\r\n", 2, analytics},
    {"all_four_in_any_order",
     "package:com.miui.analytics\npackage:com.miui.bugreport\npackage:com.xiaomi.ab\n"
     "package:com.miui.systemAdSolution\n",
     4, ad_solution | ab | bugreport | analytics},
    {"named_twice", "package:com.miui.bugreport\npackage:com.miui.bugreport\n", 2, bugreport},
    {"last_line_without_line_end", "package:android\npackage:com.miui.bugreport", 2, bugreport},
    {"longer_name_is_another_package", "package:com.xiaomi.abc\npackage:com.xiaomi.ab.x\n", 2, 0},
    {"shorter_name_is_another_package", "package:com.xiaomi.a\npackage:com.miui\n", 2, 0},
    {"name_not_at_line_start", "xpackage:com.xiaomi.ab\n  package:com.xiaomi.ab\n", 0, 0},
    {"errors_are_not_packages",
     "Error: java.lang.SecurityException: Shell has no access\ncom.xiaomi.ab\n", 0, 0},
    {"blank_lines_skipped", "\n\r\npackage:android\n\n", 1, 0},
    // A line longer than any name is one package, and not a watched one even
    // where its start looks like one; the line after it is read as usual.
    {"overlong_line", "package:com.xiaomi.ab" + long_name + "\npackage:com.miui.analytics\n", 2,
     analytics},
    {"overlong_line_alone", "package:com.xiaomi.ab" + long_name + "\n", 1, 0},
    {"overlong_non_package_line", long_name + "package:com.xiaomi.ab\n", 0, 0},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class ReadListing : public testing::TestWithParam<ListingCase> {};

TEST_P(ReadListing, CountsPackagesAndNamesTheProgramsOnes) {
  const ListingCase& c = GetParam();
  // fmemopen wants a writable buffer and GetParam gives a const case, hence the copy; it has to
  // outlive the stream, which reads straight from it.
  std::string bytes = c.output;
  std::FILE* in = fmemopen(bytes.data(), bytes.size(), "r");
  ASSERT_NE(in, nullptr);
  // The order of phone::package_names sets the meaning of the bits, so reordering it means
  // changing the constants above too.
  const adb::Listing listing = adb::read_listing(in, phone::package_names, phone::package_count);
  EXPECT_EQ(listing.packages, c.packages);
  EXPECT_EQ(listing.named, c.named);
  // Catches a reader that stops early, say once it has seen all the watched names.
  EXPECT_EQ(std::getc(in), EOF) << "the listing must be read to its end";
  std::fclose(in);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReadListing, testing::ValuesIn(listing_cases),
                         [](const testing::TestParamInfo<ListingCase>& p) {
                           return std::string(p.param.name);
                         });

struct PresenceCase {
  const char* name;
  std::string output;
  adb::Presence presence;
};

// Defined before presence_cases because the rows are put together from it at start-up.
const std::string ad_folder = phone::ad_folder.text;

// Only the phone's own words about the path tell: adb's errors and an empty
// output say nothing either way.
const PresenceCase presence_cases[] = {
    {"listed", ad_folder + "\n", adb::Presence::listed},
    {"listed_on_legacy_shell", ad_folder + "\r\n", adb::Presence::listed},
    {"absent_in_toyboxs_words", "ls: " + ad_folder + ": No such file or directory\n",
     adb::Presence::absent},
    {"absent_in_toolboxs_words", ad_folder + ": No such file or directory\r\n", adb::Presence::absent},
    {"denied", "ls: " + ad_folder + ": Permission denied\n", adb::Presence::listed},
    {"adbs_own_error", "error: closed\n", adb::Presence::unsaid},
    {"device_gone", "adb: device '8a7c1d2e' not found\n", adb::Presence::unsaid},
    {"nothing", "", adb::Presence::unsaid},
    {"another_path_absent", "ls: /sdcard/x: No such file or directory\n", adb::Presence::unsaid},
    {"listed_wins", "ls: " + ad_folder + ": No such file or directory\n" + ad_folder + "\n",
     adb::Presence::listed},
};

void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }

class ReadPresence : public testing::TestWithParam<PresenceCase> {};

// A refusal counts as listed, since only "No such file or directory" for this very path means
// absent. In listed_wins the absent line comes first and the path after it, so the reader may not
// settle on the first line that tells it something.
TEST_P(ReadPresence, TakesOnlyThePhonesWordForIt) {
  const PresenceCase& c = GetParam();
  std::string bytes = c.output;
  // An empty output is read from /dev/null, which is at its end at once, because fmemopen may
  // refuse a size of zero.
  std::FILE* in = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(adb::read_presence(in, ad_folder.c_str()), c.presence);
  EXPECT_EQ(std::getc(in), EOF) << "the output must be read to its end";
  std::fclose(in);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReadPresence, testing::ValuesIn(presence_cases),
                         [](const testing::TestParamInfo<PresenceCase>& p) {
                           return std::string(p.param.name);
                         });

// Which release adb is, as `adb version` says it: none where it says none.
TEST(ReadVersion, TakesTheReleaseLine) {
  struct VersionCase {
    const char* name;
    std::string output;
    adb::Version version;
  };
  // Holds a three-part number of its own, 1.0.41, which must not be taken for the release:
  // heading_only expects none.
  const std::string heading = "Android Debug Bridge version 1.0.41\n";
  const std::string installed = "Installed as C:\\platform-tools\\adb.exe\n";
  // The build after the dash is dropped, so 34.0.3-10161052 gives 34, 0, 3. A release needs all
  // three parts and nothing but a build after them: 37.0 and 37.0.0x both count as none.
  const VersionCase cases[] = {
      {"37", heading + "Version 37.0.0-14910828\n" + installed, {true, 37, 0, 0}},
      {"34_0_3", heading + "Version 34.0.3-10161052\n" + installed, {true, 34, 0, 3}},
      {"crlf", heading + "Version 34.0.5-10900879\r\n", {true, 34, 0, 5}},
      {"no_build", heading + "Version 33.0.3\n", {true, 33, 0, 3}},
      {"none_at_all", "", {false, 0, 0, 0}},
      {"heading_only", heading, {false, 0, 0, 0}},
      {"not_a_release", heading + "Version 37.0\n", {false, 0, 0, 0}},
      {"letters_after", heading + "Version 37.0.0x\n", {false, 0, 0, 0}},
      {"error_words", "adb: unknown command version\n", {false, 0, 0, 0}},
  };
  for (const VersionCase& c : cases) {
    std::string bytes = c.output;
    std::FILE* in = bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(in, nullptr);
    const adb::Version version = adb::read_version(in);
    EXPECT_EQ(std::getc(in), EOF) << c.name << ": read to its end";
    std::fclose(in);
    EXPECT_EQ(version.known, c.version.known) << c.name;
    // Without a release only known is checked; the zeros in those rows are fillers.
    if (!c.version.known) continue;
    EXPECT_EQ(version.major, c.version.major) << c.name;
    EXPECT_EQ(version.minor, c.version.minor) << c.name;
    EXPECT_EQ(version.patch, c.version.patch) << c.name;
  }
  // The releases on either side of the first that fails on Windows 7.
  constexpr adb::Version first{true, 34, 0, 5};
  EXPECT_FALSE(adb::at_least({true, 34, 0, 3}, first));
  // The major number decides first: 33.9.9 is below 34.0.5 although its other parts are larger.
  EXPECT_FALSE(adb::at_least({true, 33, 9, 9}, first));
  // The bound itself counts as reached.
  EXPECT_TRUE(adb::at_least({true, 34, 0, 5}, first));
  // A higher minor number outweighs a lower patch, 0 against 5.
  EXPECT_TRUE(adb::at_least({true, 34, 1, 0}, first));
  EXPECT_TRUE(adb::at_least({true, 37, 0, 0}, first));
}

}  // namespace
