#pragma once
// The one std::string -> QString conversion of the program: the store keeps UTF-8 text.
// Below the widgets, so the document drawers and the screens share it. Any thread.
#include <QString>

#include <string_view>

namespace velmora {

inline QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace velmora
