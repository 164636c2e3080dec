#include "conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <stdexcept>
#include <utility>

namespace qirt {
namespace {

iconv_t handle(void* p) {
    return static_cast<iconv_t>(p);
}

// iconv_open's failure value is the address -1: the one cast this needs.
void* invalidHandle() {
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
}

} // namespace

Conversion::Conversion(const std::string& from, const std::string& to)
    : cd_(iconv_open(to.c_str(), from.c_str())), shifts_(from.starts_with("ISO-2022")) {
    if (cd_ == invalidHandle()) {
        throw std::runtime_error("no conversion from " + from + " to " + to);
    }
}

Conversion::Conversion(Conversion&& other) noexcept
    : cd_(std::exchange(other.cd_, invalidHandle())), shifts_(other.shifts_) {}

Conversion& Conversion::operator=(Conversion&& other) noexcept {
    std::swap(cd_, other.cd_);
    std::swap(shifts_, other.shifts_);
    return *this;
}

Conversion::~Conversion() {
    if (cd_ != invalidHandle()) {
        iconv_close(handle(cd_));
    }
}

std::size_t Conversion::convert(std::string_view bytes, std::string& out,
                                std::string_view replacement, const Skip& skip) {
    iconv(handle(cd_), nullptr, nullptr, nullptr, nullptr); // a fresh start each time
    std::size_t replaced = 0;
    std::size_t done = 0;
    char buffer[4096];
    while (done < bytes.size()) {
        char* in = const_cast<char*>(bytes.data() + done); // iconv does not write its input
        std::size_t inLeft = bytes.size() - done;
        char* o = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(handle(cd_), &in, &inLeft, &o, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        done = bytes.size() - inLeft;
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        if (error == EINVAL) {
            break; // a character cut short at the end
        }
        // EILSEQ: step over what cannot be read, as a whole where it seems to be one. What the
        // converter holds back comes first; asking for it starts the converter afresh.
        if (!shifts_) {
            flush(out);
        }
        out.append(replacement);
        ++replaced;
        done += std::max<std::size_t>(1, skip(bytes, done));
    }
    flush(out);
    return replaced;
}

void Conversion::flush(std::string& out) {
    // Some converters (glibc's for windows-1255 and windows-1258) hold each character back in
    // case a combining mark follows; they give it up when asked for the end of the input.
    char buffer[64];
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(handle(cd_), nullptr, nullptr, &o, &outLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
}

} // namespace qirt
