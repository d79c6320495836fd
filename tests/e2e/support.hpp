// What the end-to-end tests and the campaign share beside the harness: the
// texts as the program writes them, the files a case leaves, and its folder.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// The texts of the program's own, as UTF-8, that the transcripts leave to
// each case.
inline constexpr char fallback_notice[] =
    "以下应用手机不允许冻结，将为当前用户卸载(保留数据，可用miui-restore恢复)";
inline constexpr char reason_no_device[] = "没有检测到手机：请用数据线连接手机并打开USB调试，再重新运行程序";
inline constexpr char reason_several[] =
    "检测到多台设备：请只连接一台手机（开着“无线调试”的手机会被列出两次，请在开发者选项中关闭无线调试），"
    "再重新运行程序";
inline constexpr char reason_unauthorized[] =
    "手机还没有允许这台电脑调试：请在手机弹出的窗口中点“允许”，再重新运行程序";
inline constexpr char reason_offline[] = "手机连接异常：请重新插拔数据线，再重新运行程序";
inline constexpr char reason_refused[] = "手机拒绝处理以下应用，重新运行也无法完成：";
inline constexpr char reason_folder[] = "广告缓存文件夹删除失败：请查看上方的错误提示";
inline constexpr char reason_adb_broken[] =
    "adb无法运行：adb.exe需要和AdbWinApi.dll、AdbWinUsbApi.dll放在同一个文件夹里，"
    "请把本程序放进完整的platform-tools文件夹，再重新运行程序";
inline constexpr char reason_not_booted[] = "手机正处于恢复模式：请重启手机进入系统，再重新运行程序";
inline constexpr char reason_adb_server[] =
    "adb服务无法启动：请关闭占用adb端口的其他程序（如手机助手、安卓模拟器），再重新运行程序";
inline constexpr char reason_unknown[] = "请查看上方的错误提示，检查连接后重新运行程序";
inline constexpr char reason_unread[] = "没有读到手机上的结果：请检查数据线连接，再重新运行程序";
inline constexpr char reason_debugging_off[] =
    "手机已连接，但没有打开USB调试：请在“设置→更多设置→开发者选项”中打开“USB调试”，再重新运行程序";
inline constexpr char reason_fastboot[] = "手机正处于Fastboot模式：请长按电源键重启手机进入系统，再重新运行程序";
inline constexpr char reason_no_driver[] =
    "手机的USB调试接口没有驱动：请按常见问题（FAQ.txt）安装ADB驱动，再重新运行程序";
inline constexpr char reason_interface_claimed[] =
    "电脑已识别手机的USB调试接口，但adb没有列出手机：请关闭手机助手等使用adb的其他程序，"
    "重新插拔数据线，再重新运行程序";
inline constexpr char reason_no_permissions[] =
    "adb没有权限访问手机：请按常见问题（docs/faq.zh-CN.md）设置udev规则（或把用户加入plugdev组），"
    "再重新运行程序";
inline constexpr char reason_no_shell[] =
    "系统的命令解释器/bin/sh无法运行：请确认/bin/sh存在并且可以运行，再重新运行程序";
inline constexpr char reason_adb_too_new[] =
    "这个版本的adb不能在此Windows上运行：请按使用说明（README.txt）下载platform-tools 34.0.3，"
    "把本程序放进解压出的文件夹，再重新运行程序";
inline constexpr char reason_no_apps[] =
    "这台设备上没有这四个应用：如果它就是您的小米手机，说明手机上没有这些应用，无须处理；"
    "如果不是，请连接您的小米手机，再重新运行程序";

// The texts that ask for input, and how the boxes end.
inline constexpr char press_enter[] = "如有内容，请按回车继续";
inline constexpr char input_prompt[] = "请输入:";
inline constexpr char rule_dashes[] = "----------------------------";
inline constexpr char done_notice[] = "优化完毕 重启手机后即可生效";
inline constexpr char restore_done[] = "恢复完毕 重启手机后即可生效";

// UTF-8 to GBK, as the program writes its texts.
std::string to_gbk(const std::string& utf8);

std::string read_file(const std::string& path);

// The lines of a text, CR LF or LF ended.
std::vector<std::string> lines_of(const std::string& text);

// The processes still running from a case's folder (the fake adb, say) once
// those that are ending have had up to 3 s to go.
std::vector<std::string> left_running(const std::string& dir);

// A folder of the case's own, removed with it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace e2e
