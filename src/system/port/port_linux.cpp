// The listener found through /proc: the socket's inode in the kernel's TCP
// tables, the process holding that socket, and its executable.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "system/port/port.hpp"
#include "system/port/port_rules.hpp"

namespace sys {
namespace {

// Far longer than a path Linux lets a program be started from.
constexpr std::size_t path_capacity = 4096;

unsigned long inode_listening_on(unsigned port) {
  for (const char* name : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::FILE* table = std::fopen(name, "r");
    if (table == nullptr) continue;
    const unsigned long inode = sys::listening_inode(table, port);
    std::fclose(table);
    if (inode != 0) return inode;
  }
  return 0;
}

bool is_number(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

// Whether the process holds the socket among its open files.
bool holds(const dirent& process, const char* socket_link) {
  char folder[300];
  std::snprintf(folder, sizeof folder, "/proc/%s/fd", process.d_name);
  DIR* const fds = opendir(folder);
  if (fds == nullptr) return false;
  bool found = false;
  while (const dirent* fd = readdir(fds)) {
    char link_path[600];
    char target[64] = {};
    std::snprintf(link_path, sizeof link_path, "%s/%s", folder, fd->d_name);
    const ssize_t size = readlink(link_path, target, sizeof target - 1);
    if (size > 0 && std::strcmp(target, socket_link) == 0) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

}  // namespace

Listener port_listener(unsigned port) {
  const unsigned long inode = inode_listening_on(port);
  if (inode == 0) return {false, nullptr};
  char socket_link[64];
  std::snprintf(socket_link, sizeof socket_link, "socket:[%lu]", inode);
  DIR* const processes = opendir("/proc");
  if (processes == nullptr) return {true, nullptr};
  static char path[path_capacity + 1];
  const char* found = nullptr;
  while (const dirent* process = readdir(processes)) {
    if (!is_number(process->d_name) || !holds(*process, socket_link)) continue;
    char exe[300];
    std::snprintf(exe, sizeof exe, "/proc/%s/exe", process->d_name);
    const ssize_t size = readlink(exe, path, path_capacity);
    if (size > 0) {
      path[size] = '\0';
      found = path;
    }
    break;
  }
  closedir(processes);
  return {true, found};
}

bool port_reserved(unsigned /*port*/) { return false; }

}  // namespace sys
