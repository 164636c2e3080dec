#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace qirt {

// The one failure the reading engine raises: a message for the user, as bytes.
// The texts are the system's own; tests compare them byte for byte.
class Failure : public std::exception {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}

    // "ファイル <path> は開けません", the path inserted as the caller's bytes; why, for the
    // error output and the tests (never shown in the box).
    static Failure cannotOpen(std::string_view path, std::string reason = {});
    // The same for a call that failed with errno error: its name and the system's text for it.
    static Failure cannotOpen(std::string_view path, std::string_view call, int error);
    // "リストのインデックスが範囲を超えています (<index>)".
    static Failure indexOutOfRange(std::int64_t index);
    // "タイマーを取得できません".
    static Failure noTimer();

    const std::string& message() const noexcept { return message_; }
    // Why, where it is known: the call that failed and its errno text, or what stopped the
    // read. Empty for the failures that are their own reason.
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::string reason_;
};

} // namespace qirt
