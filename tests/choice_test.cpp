// The phone's decisions on what adb said, on their own types: what the
// device list's exit status says of adb, what the devices left say of the
// phone, and where a run that went on failed.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "phone/calls.hpp"
#include "phone/choice.hpp"
#include "screen_texts/reasons.hpp"

namespace {

using phone::Attached;
using phone::Reason;

struct StatusCase {
  int status;
  std::optional<Reason> reason;
};

TEST(ListReason, TellsAdbsTroubleFromItsExitStatus) {
  const StatusCase cases[] = {
      {0, std::nullopt},
      {phone::ended, Reason::adb_silent},
      {phone::not_found, Reason::no_adb},
      {1, Reason::adb_server},
      {-1, Reason::adb_server},
      // Windows' loader: DLL not found, entry point not found, bad image,
      // DLL initialisation failed, as cmd.exe hands them on.
      {static_cast<int>(0xC0000135U), Reason::adb_broken},
      {static_cast<int>(0xC0000139U), Reason::adb_broken},
      {static_cast<int>(0xC000007BU), Reason::adb_broken},
      {static_cast<int>(0xC0000142U), Reason::adb_broken},
      // Another NTSTATUS, an access violation say, is adb failing otherwise.
      {static_cast<int>(0xC0000005U), Reason::adb_server},
  };
  for (const StatusCase& c : cases) EXPECT_EQ(phone::list_reason(c.status), c.reason) << c.status;
}

struct DevicesCase {
  Attached attached;
  bool any_left_out;
  std::optional<Reason> reason;
};

TEST(DevicesReason, TellsWhyThereIsNoPhone) {
  const DevicesCase cases[] = {
      {Attached::ready, false, std::nullopt},
      {Attached::ready, true, std::nullopt},
      {Attached::none, false, Reason::no_device},
      // Devices there, none with the four apps.
      {Attached::none, true, Reason::no_apps},
      {Attached::several, false, Reason::several},
      {Attached::several, true, Reason::several},
      {Attached::unauthorized, true, Reason::unauthorized},
      {Attached::not_booted, false, Reason::not_booted},
      {Attached::other_state, false, Reason::offline},
  };
  for (const DevicesCase& c : cases) {
    EXPECT_EQ(phone::devices_reason(c.attached, c.any_left_out), c.reason)
        << static_cast<int>(c.attached) << " " << c.any_left_out;
  }
}

struct PhoneCase {
  phone::PackageSet not_as_wanted;
  bool judged_failed;
  Reason reason;
};

TEST(CauseOnPhone, NamesThePackagesBeforeTheFolder) {
  const PhoneCase cases[] = {
      {0b0100, false, Reason::refused},
      {0b1001, true, Reason::refused},
      {0, true, Reason::folder},
      {0, false, Reason::unknown},
  };
  for (const PhoneCase& c : cases) {
    const phone::Cause cause = phone::cause_on_phone(c.not_as_wanted, c.judged_failed);
    EXPECT_EQ(cause.reason, c.reason);
    EXPECT_EQ(cause.packages, c.reason == Reason::refused ? c.not_as_wanted : 0U);
    EXPECT_EQ(cause.port_holder, nullptr);
  }
}

// Every reason has a text of its own.
TEST(ReasonText, OneForEachReason) {
  std::set<const char*> texts;
  for (int i = 0; i <= static_cast<int>(Reason::unknown); ++i) {
    const char* text = screen::reason_text(static_cast<Reason>(i));
    ASSERT_NE(text, nullptr) << i;
    EXPECT_TRUE(texts.insert(text).second) << "reason " << i << " shares its text";
  }
}

}  // namespace
