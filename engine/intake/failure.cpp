/*
 * Builds the reading engine's failures, each message fixed Japanese text with a path or number
 * joined on. Only cannotOpen carries a reason; the errno overload forms it and passes it to the
 * other.
 */
#include "failure.h"

#include <system_error>

namespace qirt {

Failure Failure::cannotOpen(std::string_view path, std::string reason) {
    // Concatenated, never formatted: a path may hold '%' or any other byte.
    std::string text = "ファイル ";
    text.append(path);
    text.append(" は開けません");
    Failure failure(std::move(text));
    failure.reason_ = std::move(reason);
    return failure;
}

Failure Failure::cannotOpen(std::string_view path, std::string_view call, int error) {
    // For call "read", the reason is "read: " followed by the system's text for error.
    return cannotOpen(path, std::string(call) + ": " +
                                std::error_code(error, std::generic_category()).message());
}

Failure Failure::indexOutOfRange(std::int64_t index) {
    return Failure("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")");
}

Failure Failure::noTimer() {
    return Failure("タイマーを取得できません");
}

} // namespace qirt
