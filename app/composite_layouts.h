#pragma once

// The composite tags of the skin: a page layout names a panel by one of these
// tags, and the main window builds it in place from its own layout file.

#include <string_view>

namespace halvorn {

// The layout file of a composite tag (names compared ignoring case); empty
// for any other name.
std::string_view CompositeLayoutFile(std::string_view tag);

}  // namespace halvorn
