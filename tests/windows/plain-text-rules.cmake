# What keeps a text of the ZIP from being plain text a Windows user reads in
# Notepad, a line each in out_var; empty where nothing does. name is the
# file's name, text its content, texts the program's text catalogue
# (texts.txt), whose every text must stand on one line wherever it is quoted:
# Notepad's search finds no text that a line end splits.

# How often needle stands in haystack.
function(occurrences haystack needle out_var)
  set(count 0)
  string(LENGTH "${needle}" length)
  string(FIND "${haystack}" "${needle}" at)
  while(NOT at EQUAL -1)
    math(EXPR count "${count} + 1")
    math(EXPR from "${at} + ${length}")
    string(SUBSTRING "${haystack}" ${from} -1 haystack)
    string(FIND "${haystack}" "${needle}" at)
  endwhile()
  set(${out_var} ${count} PARENT_SCOPE)
endfunction()

# A text's first words, as a reason is quoted: up to its colon, or where it
# has none, its first comma; none where it has neither.
function(first_words text out_var)
  set(words "")
  foreach(stop "：" "，")
    string(FIND "${text}" "${stop}" at)
    if(words STREQUAL "" AND at GREATER 0)
      string(SUBSTRING "${text}" 0 ${at} words)
    endif()
  endforeach()
  set(${out_var} "${words}" PARENT_SCOPE)
endfunction()

function(plain_text_faults name text texts out_var)
  set(faults "")
  # Each mark on its own: a CMake list cannot hold "](", whose bracket would
  # join every mark after it into one.
  macro(forbid mark)
    string(FIND "${text}" "${mark}" at)
    if(NOT at EQUAL -1)
      string(APPEND faults "${name} holds \"${mark}\"\n")
    endif()
  endmacro()
  forbid("`")
  forbid("#")
  forbid("](")
  forbid("Linux")
  forbid("scripts/")
  # The FAQ's commands hold a pipe of their own.
  if(NOT name STREQUAL "FAQ.txt")
    forbid("|")
  endif()

  # The text with every line end gone, the next line's indent too: a text of
  # the catalogue found more often so was split across lines.
  string(REGEX REPLACE "\r?\n *" "" joined "${text}")
  string(REGEX REPLACE "\r?\n *" " " spaced "${text}")
  file(STRINGS ${texts} entries ENCODING UTF-8 REGEX "^[a-z_0-9]+\t")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^[a-z_0-9]+\t" "" quoted "${entry}")
    # A reason is quoted by its first words too.
    first_words("${quoted}" head)
    set(heads "${quoted}")
    if(NOT head STREQUAL "")
      list(APPEND heads "${head}")
    endif()
    foreach(head IN LISTS heads)
      occurrences("${text}" "${head}" whole)
      occurrences("${joined}" "${head}" unbroken)
      occurrences("${spaced}" "${head}" unbroken_at_a_space)
      if(unbroken GREATER whole OR unbroken_at_a_space GREATER whole)
        string(APPEND faults "${name} splits \"${head}\" across lines\n")
      endif()
    endforeach()
  endforeach()
  set(${out_var} "${faults}" PARENT_SCOPE)
endfunction()

# The reasons a Windows box can show whose first words no heading of the FAQ
# (a line "【…】" of FAQ.txt) quotes, a line each in out_var. The Linux
# texts and the reason only Linux's adb gives are the source's FAQ's alone.
function(faq_sections_missing text texts out_var)
  set(missing "")
  string(REGEX MATCHALL "【[^\r\n]*】" headings "${text}")
  string(REPLACE ";" "\n" headings "${headings}")
  file(STRINGS ${texts} entries ENCODING UTF-8 REGEX "^reason_[a-z_0-9]+\t")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^reason_[a-z_0-9]*_linux\t" OR entry MATCHES "^reason_no_permissions\t")
      continue()
    endif()
    string(REGEX REPLACE "^[a-z_0-9]+\t" "" quoted "${entry}")
    first_words("${quoted}" quoted)
    string(FIND "${headings}" "“${quoted}”" at)
    if(at EQUAL -1)
      string(APPEND missing "FAQ.txt has no heading for \"${quoted}\"\n")
    endif()
  endforeach()
  set(${out_var} "${missing}" PARENT_SCOPE)
endfunction()
