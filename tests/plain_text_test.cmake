# The rules of the ZIP's plain texts fail on a text that breaks any of them,
# and pass on one that keeps them all.
include(${CMAKE_CURRENT_LIST_DIR}/windows/plain-text-rules.cmake)

set(failed "")
macro(expect name sample said)
  plain_text_faults(${name} "${sample}" ${TEXTS} faults)
  if("${said}" STREQUAL "")
    if(NOT faults STREQUAL "")
      string(APPEND failed "a clean ${name} was faulted: ${faults}")
    endif()
  else()
    string(FIND "${faults}" "${said}" at)
    if(at EQUAL -1)
      string(APPEND failed "${name} \"${sample}\" should be faulted for ${said}; said: \"${faults}\"\n")
    endif()
  endif()
endmacro()

expect(README.txt "【如何恢复】\r\n显示“恢复完毕 重启手机后即可生效”，否则显示“部分恢复未完成”。\r\n" "")
expect(FAQ.txt "运行 netstat -ano | findstr 5037\r\n" "")
expect(README.txt "运行 `adb devices`\r\n" "holds \"`\"")
expect(README.txt "## 结果怎么看\r\n" "holds \"#\"")
expect(README.txt "见[常见问题](faq.zh-CN.md)\r\n" "holds \"](\"")
expect(FAQ.txt "在 Linux 上运行\r\n" "holds \"Linux\"")
expect(README.txt "运行 scripts/test\r\n" "holds \"scripts/\"")
expect(README.txt "  提示：该怎么做 | 表格\r\n" "holds \"|\"")
# A text of the screen split by a line end, at a space or between two
# characters, whole or by its first words.
expect(README.txt "显示“恢复完毕\r\n重启手机后即可生效”\r\n" "splits \"恢复完毕 重启手机后即可生效\"")
expect(FAQ.txt "结果框写着“手机连接\r\n  异常”\r\n" "splits \"手机连接异常\"")
expect(README.txt "只有“程序将于30s自动结束 您也可以\r\n手动关闭”\r\n" "splits \"程序将于30s自动结束 您也可以手动关闭\"")

if(NOT failed STREQUAL "")
  message(FATAL_ERROR "${failed}")
endif()
