#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qirt {

// The local paths in a text/uri-list, as the exact bytes of each name: lines end in CR LF,
// "#" lines are comments, and only file: URIs on this host (no host, or "localhost") count.
// A path is percent-decoded byte for byte, so a name that is not UTF-8 stays what it is.
std::vector<std::string> localPathsOfUriList(std::string_view list);

// The local paths of files that a file manager copied or cut to the clipboard, in the form
// that GNOME Files and others use (x-special/gnome-copied-files): a first line "copy" or
// "cut", then one URI a line, read as a text/uri-list.
std::vector<std::string> localPathsOfCopiedFiles(std::string_view copied);

} // namespace qirt
