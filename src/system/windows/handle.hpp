// Windows: an object the program holds (a handle, a device list, a library),
// closed with its own function when its owner goes or lets it go.
#pragma once

#include <windows.h>

namespace sys {

template <typename Value>
class Owned {
 public:
  using Close = BOOL(WINAPI*)(Value);

  explicit Owned(Close close, Value value = nullptr) : close_(close), value_(value) {}
  ~Owned() { reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Value get() const { return value_; }
  // Neither of the values by which Windows says there is none.
  bool held() const {
    return value_ != nullptr && reinterpret_cast<void*>(value_) != INVALID_HANDLE_VALUE;
  }
  // Lets go of what it holds without closing it: another owner has it.
  Value release() {
    const Value value = value_;
    value_ = nullptr;
    return value;
  }
  // Closes what it held, and holds value instead.
  void reset(Value value = nullptr) {
    if (held()) close_(value_);
    value_ = value;
  }

 private:
  Close close_;
  Value value_;
};

// A kernel object's handle.
struct Handle : Owned<HANDLE> {
  Handle() : Owned(CloseHandle) {}
  explicit Handle(HANDLE value) : Owned(CloseHandle, value) {}
};

}  // namespace sys
