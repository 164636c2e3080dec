#pragma once

#include "linelist.h"
#include "reader.h"

#include <memory>
#include <string>

// Loads the file at path as a drop of a small file does: read whole, then line 0 shown.
inline void loadFile(qirt::Reader& reader, const std::string& path) {
    reader.loadLines(std::make_unique<qirt::LineList>(qirt::LineList::read(path)));
}
