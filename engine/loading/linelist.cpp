#include "linelist.h"

#include "conversion.h"
#include "detection.h"
#include "failure.h"
#include "growth.h"
#include "linereader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qirt {

LineList::LineList() = default;
LineList::LineList(FileBytes bytes) : bytes_(std::move(bytes)) {}
LineList::LineList(LineList&& other) noexcept = default;
LineList& LineList::operator=(LineList&& other) noexcept = default;
LineList::~LineList() {
    stopSecondHalf(); // it reads the file, which goes with the lease
}

void LineList::endTextAt(std::uint64_t end) noexcept {
    if (starts_.size() != 0 && starts_.back() == end) {
        starts_.popBack(); // a line end at the very end adds no empty line
    }
    textEnd_ = end;
}

bool LineList::finish(std::uint64_t end, std::int64_t maxLines) {
    endTextAt(end);
    if (starts_.size() > maxLines) {
        return false;
    }
    count_ = starts_.size();
    encoding_ = detectEncoding(std::string_view(bytes_.data(), static_cast<std::size_t>(end)));
    detected_ = encoding_;
    return true;
}

void LineList::readAs(const std::optional<Encoding>& chosen) {
    if (!convertedFrom_.empty()) {
        return;
    }
    encoding_ = chosen.value_or(detected_);
    byHand_ = chosen.has_value();
}

LineList LineList::fromBytes(std::string_view bytes) {
    LineList list;
    const std::string converted =
        encodingConvertedOnRead(bytes.substr(0, std::min(bytes.size(), kConvertedHead)));
    split(converted.empty() ? bytes : utf8Of(bytes, converted), kMaxLines, list);
    list.convertedFrom_ = converted;
    return list;
}

bool LineList::split(std::string_view bytes, std::int64_t maxLines, LineList& out) {
    LineReader reader(bytes.size(), maxLines);
    if (!bytes.empty()) {
        std::memcpy(reader.data(), bytes.data(), bytes.size());
    }
    reader.split(0, bytes.size());
    return !reader.tooManyLines() && reader.finish(out);
}

std::string_view LineList::lineAt(std::int64_t i) const {
    if (i < 0 || i >= count()) {
        throw Failure::indexOutOfRange(i);
    }
    const char* base = bytes_.data();
    const std::uint64_t start = starts_[i];
    // While the index grows, the next line's start is known for every line counted, but for a
    // first line whose end is not found yet.
    std::uint64_t end = 0;
    if (openFirstEnd_ > 0 && !whole_) {
        end = openFirstEnd_;
    } else {
        end = i + 1 < count() || !whole_ ? starts_[i + 1] : textEnd_;
    }
    // The span runs to the next line's start: drop the line end it holds, LF, CR or CR LF.
    if (end > start && base[end - 1] == '\n') {
        --end;
    }
    if (end > start && base[end - 1] == '\r') {
        --end;
    }
    return {base + start, static_cast<std::size_t>(end - start)};
}

} // namespace qirt
