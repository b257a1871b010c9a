#pragma once

#include <exception>
#include <string>

namespace discsplice {

// A run stops at its first failure. The failure carries the one line the user sees; the run prints it
// and ends with status 1.
class Failure : public std::exception {
public:
    explicit Failure(std::string line) : line_(std::move(line)) {}
    const std::string& line() const { return line_; }
    const char* what() const noexcept override { return line_.c_str(); }

private:
    std::string line_;
};

}  // namespace discsplice
