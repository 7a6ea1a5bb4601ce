// Runs part of a test under another C library locale (LC_ALL) and puts the
// old one back: "C" is what a lab PC without a configured locale runs with.
#pragma once

#include <clocale>
#include <string>

namespace jex::test {

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    set_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool IsSet() const { return set_; }

 private:
  std::string old_;
  bool set_ = false;
};

}  // namespace jex::test
