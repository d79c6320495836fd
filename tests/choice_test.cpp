// The phone's decisions on what adb said, on their own types: what the
// device list's exit status says of adb, what the devices left say of the
// phone, and where a run that went on failed.
#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <string>
#include <set>

#include "phone/calls.hpp"
#include "phone/choice.hpp"
#include "screen_texts/reasons.hpp"

namespace {

using phone::Attached;
using phone::Reason;

using phone::End;
using phone::Outcome;

struct StatusCase {
  Outcome outcome;
  std::optional<Reason> reason;
};

TEST(ListReason, TellsAdbsTroubleFromHowTheListEnded) {
  const StatusCase cases[] = {
      {{End::exited, 0}, std::nullopt},
      {{End::past_limit, 0}, Reason::adb_silent},
      {{End::not_started, 0}, Reason::unknown},
      {{End::exited, phone::not_found}, Reason::no_adb},
      {{End::exited, 1}, Reason::adb_server},
      // Every status is adb's own, whatever its value: none stands for a
      // call past its limit.
      {{End::exited, -1}, Reason::adb_server},
      {{End::exited, -2}, Reason::adb_server},
      {{End::exited, static_cast<int>(0xFFFFFFFEU)}, Reason::adb_server},
      {{End::exited, 126}, Reason::adb_server},
      {{End::exited, 255}, Reason::adb_server},
      // Windows' loader: DLL not found, entry point not found, bad image,
      // DLL initialisation failed, as cmd.exe hands them on.
      {{End::exited, static_cast<int>(0xC0000135U)}, Reason::adb_broken},
      {{End::exited, static_cast<int>(0xC0000139U)}, Reason::adb_broken},
      {{End::exited, static_cast<int>(0xC000007BU)}, Reason::adb_broken},
      {{End::exited, static_cast<int>(0xC0000142U)}, Reason::adb_broken},
      // Another NTSTATUS, an access violation say, is adb failing otherwise.
      {{End::exited, static_cast<int>(0xC0000005U)}, Reason::adb_server},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(phone::list_reason(c.outcome), c.reason)
        << static_cast<int>(c.outcome.end) << " " << c.outcome.status;
  }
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

// The new reason's text is the GBK of its words, made here from UTF-8.
TEST(ReasonText, PortReservedSaysWhatToDo) {
  const std::string utf8 =
      "adb的端口被Windows保留：请重启电脑后再运行程序；仍然不行时，以管理员身份运行net stop "
      "winnat和net start winnat";
  iconv_t to_gbk = iconv_open("GBK", "UTF-8");
  ASSERT_NE(to_gbk, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  std::string out(in.size() * 2, '\0');
  char* in_at = in.data();
  char* out_at = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  ASSERT_NE(iconv(to_gbk, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1));
  iconv_close(to_gbk);
  out.resize(out.size() - out_left);
  EXPECT_EQ(out.size(), 109U);
  EXPECT_EQ(screen::reason_text(Reason::port_reserved), out);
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
