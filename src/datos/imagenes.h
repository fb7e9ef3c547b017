#pragma once
// Dish thumbnails and the business logo, over Qt's image readers and libwebp.
// Threads: any thread. The tablet logo cache is the one memory shared between threads,
// under its own lock.
#include "datos/catalogo.h"
#include "datos/fila.h"

#include <QImage>

#include <array>
#include <filesystem>
#include <optional>

class QIODevice;

namespace velmora {
class Database;
}

namespace velmora::imagenes {

// WebP qualities tried in turn for a thumbnail.
inline constexpr std::array<int, 5> _CALIDADES{80, 70, 60, 50, 40};
// Logo file endings, in search order.
inline constexpr std::array<const char*, 6> EXTENSIONES_LOGO{".png", ".jpg", ".jpeg",
                                                             ".gif", ".bmp", ".webp"};
inline constexpr int LADO_LOGO_TABLET = 512;

// A square WebP thumbnail of at most MAX_BYTES_IMAGEN_PLATILLO bytes, made once when a photo
// is chosen: EXIF orientation applied, the centre kept, transparency only when the photo
// really has some. A photo that cannot be read (or would decode beyond Qt's allocation limit)
// and one that will not shrink enough are refused with ErrorDeRegla.
Blob miniatura_platillo(const std::filesystem::path& archivo, int lado = LADO_MINIATURA_PLATILLO);
Blob miniatura_platillo(const Blob& datos, int lado = LADO_MINIATURA_PLATILLO);
Blob miniatura_platillo(QIODevice& abierto, int lado = LADO_MINIATURA_PLATILLO);

// `imagen` in a full-colour format: premultiplied ARGB32 when it has an alpha channel, else RGB32.
// Smooth scaling a palette or one-bit image as it comes dithers it to black and white dots.
QImage a_color_pleno(const QImage& imagen);
// `imagen` smoothly scaled to `tamano` under `modo`, converted with a_color_pleno first. Every
// logo and dish picture on screen is scaled through here.
QImage escalar_suave(const QImage& imagen, const QSize& tamano,
                     Qt::AspectRatioMode modo = Qt::KeepAspectRatio);
// The same at `ancho` (or `alto`), the other side in proportion.
QImage escalar_suave_a_ancho(const QImage& imagen, int ancho);
QImage escalar_suave_a_alto(const QImage& imagen, int alto);

// `imagen` resampled to ancho x alto with the Lanczos (a = 3) filter, on premultiplied colour so
// transparent edges leave no dark fringe; premultiplied RGBA. A null image for an empty source
// or size.
QImage redimensionar_lanczos(const QImage& imagen, int ancho, int alto);

// A stored thumbnail as an image; nothing for empty or unreadable bytes.
std::optional<QImage> cargar_miniatura(const Blob& datos);

// The logo file in `carpeta` (the program folder when absent): the stored `logo_path` when
// it is a bare file name that exists there, else the first "logo" + EXTENSIONES_LOGO.
// Never raises.
std::optional<std::filesystem::path>
ruta_del_logo(Database& db, const std::optional<std::filesystem::path>& carpeta = std::nullopt);

// Copies the chosen image over "logo" + its extension (lower case) in `carpeta` (the program
// folder when absent), through a temporary file and a rename, so a failed copy never destroys
// the logo in place; then removes the logo files of the other five extensions. Returns the new
// file name. Throws std::filesystem::filesystem_error (or std::runtime_error) when the copy
// fails, and std::invalid_argument for an extension outside the six of the logo.
std::string guardar_logo(const std::filesystem::path& ruta_origen,
                         const std::optional<std::filesystem::path>& carpeta = std::nullopt);

// The logo reduced to fit `lado` x `lado`, as WebP, made once per logo file and then served
// from memory. Nothing when there is no readable logo; never raises.
std::optional<Blob> logo_para_tablet(Database& db, int lado = LADO_LOGO_TABLET,
                                     const std::optional<std::filesystem::path>& carpeta = std::nullopt);

} // namespace velmora::imagenes
