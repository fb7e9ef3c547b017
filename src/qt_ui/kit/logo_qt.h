#pragma once
// The business logo as the screens show it: scaled in a square, or framed in a label. The
// register, the shift dialogs, sign-in and the settings all show it, so it lives in the kit.
// Interface thread only.
#include <QImage>

#include <optional>

class QLabel;
class QWidget;

namespace velmora {

class Database;

namespace sistema_qt {

inline constexpr int LADO_LOGO = 132;
inline constexpr int LADO_LOGO_CHICO = 84;
inline constexpr int AIRE_LOGO = 8;
inline constexpr double MAXIMO_AGRANDAR = 2.0;

// The logo scaled to fit alto x alto (enlarged at most twofold), or nothing.
std::optional<QImage> logo_del_negocio(Database& db, double alto = LADO_LOGO);
// The logo centred in a fixed (lado + 16) square frame, or nullptr when there is none.
QLabel* etiqueta_de_logo(Database& db, int lado = LADO_LOGO, bool oscuro = false, QWidget* padre = nullptr);

} // namespace sistema_qt
} // namespace velmora
