#pragma once
// The one exception class of the program. Every layer (the XML library
// included) throws it or a class derived from it; the default error handler
// shows Message() to the user. Messages are byte strings in the code page.

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;  // the fixed text shown to the user, in the code page
};
