// The one way a lower layer reaches a process-wide component above it (or a scene's only table,
// cue, bot ...): the linked type declares a slot, the implementation holds a registration while it
// is alive.
//
//   namespace net {
//   class IHomeScreen {
//    public:
//     virtual void UpdateProfileInfo() = 0;
//     static inline core::Slot<IHomeScreen> Instance;   // read: if (IHomeScreen* s = IHomeScreen::Instance)
//   };
//   }
//   class HomeScreen : public host::Component, public net::IHomeScreen {
//     void Awake() override { homeLink_.Register(this); }   // unregisters itself when destroyed
//     core::Registration<net::IHomeScreen> homeLink_;
//   };
//
// A slot holds at most one registration. Registering while another one holds the slot is a
// program fault, never "first one wins": the fault names the slot on stderr and ends the process
// (a silent refusal is how a component once ended up talking to the wrong interface). A component
// that may legitimately meet a live earlier one (a persistent component whose scene is entered
// again) asks with TryRegister and handles the refusal itself.
// Only the registration can write a slot. Main thread only, like everything the slots link.
#pragma once
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace core {

template <class T>
class Registration;

// The process-wide pointer to the live T, or null. Reads like a T*.
template <class T>
class Slot {
 public:
  constexpr Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  T* Get() const noexcept { return current_; }
  operator T*() const noexcept { return current_; }
  T* operator->() const noexcept { return current_; }

 private:
  friend class Registration<T>;
  T* current_ = nullptr;
};

namespace detail {

template <class T>
std::string LinkName() {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}

[[noreturn]] inline void DoubleRegistration(const std::string& name) {
  std::fprintf(stderr, "fatal: %s::Instance registered twice (a second live implementation)\n", name.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace detail

// Holds T::Instance for as long as it lives (or until Reset). Not copyable: the slot points at the
// object that owns the registration, so a copy would outlive or duplicate it.
template <class T>
class Registration {
 public:
  Registration() = default;
  explicit Registration(T* impl) { Register(impl); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() { Reset(); }

  // Registers impl. The slot held by another is a fault (see above); registering the same one
  // again is harmless.
  void Register(T* impl) {
    if (!TryRegister(impl)) detail::DoubleRegistration(detail::LinkName<T>());
  }
  // False, and nothing changes, when another holds the slot.
  bool TryRegister(T* impl) {
    Slot<T>& slot = T::Instance;
    if (slot.current_ && slot.current_ != held_) return false;
    slot.current_ = held_ = impl;
    return true;
  }
  // Empties the slot if this registration holds it.
  void Reset() {
    Slot<T>& slot = T::Instance;
    if (held_ && slot.current_ == held_) slot.current_ = nullptr;
    held_ = nullptr;
  }
  bool Holds() const { return held_ && T::Instance.Get() == held_; }

 private:
  T* held_ = nullptr;
};

}  // namespace core
