// Which file the command interpreter runs for a command given by its name
// alone: cmd.exe's search on Windows, sh's on POSIX, as one walk over the
// folders and extensions that each platform fills in.
#pragma once

#include <cstddef>

namespace sys {

template <typename Char>
struct CommandSearch {
  // Searched before PATH (cmd.exe's current folder); null: none.
  const Char* first_folder;
  // PATH's value; null: unset. cmd.exe takes an entry in double quotes as
  // one, whatever separator it holds; sh takes an empty entry as the
  // current folder.
  const Char* path;
  Char separator;  // between PATH's entries
  Char slash;      // between a folder and a name
  // PATHEXT's value, each tried in turn in each folder; null: the name
  // alone, as sh runs it.
  const Char* extensions;
};

namespace command_search {

template <typename Char>
bool append(Char* to, std::size_t& size, std::size_t capacity, const Char* from, std::size_t length) {
  if (size + length >= capacity) return false;
  for (std::size_t i = 0; i < length; ++i) to[size++] = from[i];
  to[size] = Char{};
  return true;
}

template <typename Char>
std::size_t length_of(const Char* text) {
  std::size_t length = 0;
  while (text[length] != Char{}) ++length;
  return length;
}

// Tries the name in one folder, with each extension in turn.
template <typename Char, typename Exists>
bool try_folder(const CommandSearch<Char>& search, const Char* folder, std::size_t folder_length,
                const Char* name, Exists& exists, Char* found, std::size_t capacity) {
  std::size_t base = 0;
  found[0] = Char{};
  if (!append(found, base, capacity, folder, folder_length)) return false;
  if (base > 0 && found[base - 1] != search.slash && found[base - 1] != Char('/')) {
    if (!append(found, base, capacity, &search.slash, 1)) return false;
  }
  if (!append(found, base, capacity, name, length_of(name))) return false;
  if (search.extensions == nullptr) return exists(static_cast<const Char*>(found));
  for (const Char* extension = search.extensions; *extension != Char{};) {
    std::size_t length = 0;
    while (extension[length] != Char{} && extension[length] != Char(';')) ++length;
    std::size_t size = base;
    if (length > 0 && append(found, size, capacity, extension, length) &&
        exists(static_cast<const Char*>(found))) {
      return true;
    }
    found[base] = Char{};
    extension += length;
    if (*extension == Char(';')) ++extension;
  }
  return false;
}

}  // namespace command_search

// The file the interpreter runs for the command name, into found; false
// where it runs none. exists(candidate) says whether the interpreter would
// run that file.
template <typename Char, typename Exists>
bool find_command(const CommandSearch<Char>& search, const Char* name, Exists exists, Char* found,
                  std::size_t capacity) {
  using command_search::try_folder;
  if (capacity == 0) return false;
  if (search.first_folder != nullptr &&
      try_folder(search, search.first_folder, command_search::length_of(search.first_folder), name,
                 exists, found, capacity)) {
    return true;
  }
  if (search.path == nullptr) return false;
  const Char quote = Char('"');
  for (const Char* entry = search.path;;) {
    // An entry runs to the next separator outside double quotes, which are
    // not part of the folder.
    Char folder[1024];
    std::size_t length = 0;
    bool quoted = false;
    bool fits = true;
    const Char* at = entry;
    for (; *at != Char{} && (quoted || *at != search.separator); ++at) {
      if (search.extensions != nullptr && *at == quote) {
        quoted = !quoted;
      } else if (length + 1 < sizeof folder / sizeof folder[0]) {
        folder[length++] = *at;
      } else {
        fits = false;
      }
    }
    folder[length] = Char{};
    // A folder longer than any the system opens holds no command.
    if (fits && (length > 0 || search.extensions == nullptr)) {
      // sh's empty entry is the current folder: the name as it stands.
      const Char here[] = {Char('.'), Char{}};
      const bool empty = length == 0;
      if (try_folder(search, empty ? here : folder, empty ? 1 : length, name, exists, found,
                     capacity)) {
        return true;
      }
    }
    if (*at == Char{}) return false;
    entry = at + 1;
  }
}

}  // namespace sys
