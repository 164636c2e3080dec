// Any bytes as a text/uri-list: every path that comes out is absolute and has no NUL, and
// each one, written back as a file: URI, reads back as itself.
#include "fuzzing.h"
#include "urilist.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string uriOf(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto b = static_cast<std::uint8_t>(c);
        if (c == '/' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (c >= '0' && c <= '9')) {
            uri.push_back(c);
        } else {
            uri += {'%', kHex[b >> 4], kHex[b & 15]};
        }
    }
    return uri;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = qirt::localPathsOfUriList(list);
    std::size_t lines = 0;
    for (const char c : list) {
        lines += c == '\n' ? 1 : 0;
    }
    require(paths.size() <= lines + 1);
    for (const std::string& path : paths) {
        require(!path.empty() && path.front() == '/');
        require(path.find('\0') == std::string::npos);
        const std::vector<std::string> again = qirt::localPathsOfUriList(uriOf(path) + "\r\n");
        require(again.size() == 1 && again.front() == path);
    }
    return 0;
}
