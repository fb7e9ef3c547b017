#pragma once
// One-line help for buttons whose label alone does not tell their purpose, looked up by the
// label with counters, emoji and punctuation removed. Pure; any thread may call it.
#include <QString>

#include <optional>

namespace velmora::ayudas_qt {

// The help text for a button label, or nothing when the label needs none.
std::optional<QString> ayuda_de(const QString& texto);
// The lookup form of a label: counters and symbols dropped, blanks collapsed, lower case.
QString normalizar_etiqueta(const QString& texto);

} // namespace velmora::ayudas_qt
