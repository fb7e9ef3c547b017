/*
 * Turns picture files into small WebP blobs for dishes and for the logo, and finds and replaces
 * the logo file. Both kinds of picture are decoded by one checked reader, resized with a Lanczos
 * filter in premultiplied colour and encoded with libwebp. The dish path crops to a square, lowers
 * the quality until the result fits its size limit and throws on failure, whereas reading the logo
 * keeps its proportions and answers nothing on failure. The last reduced logo is kept in a single
 * process-wide entry behind a mutex, keyed by path, modification time and requested side.
 */
#include "datos/imagenes.h"

#include "datos/catalogo.h"
#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/errores.h"
#include "datos/rutas.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace velmora::imagenes {

namespace fs = std::filesystem;

namespace {

// Whether a JPEG's marker segments run to its end-of-image marker. Qt's reader fills a
// truncated JPEG with grey and reports success; this walk catches that. Entropy-coded data
// never holds a bare 0xFF (it is stuffed as FF 00), so a marker found there is real.
bool jpeg_completo(const QByteArray& d)
{
    const auto n = d.size();
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(d[i]); };
    qsizetype i = 2; // after SOI
    while (i + 1 < n) {
        if (byte(i) != 0xFF) {
            return false;
        }
        const unsigned char marca = byte(i + 1);
        // A marker may be preceded by several 0xFF bytes. Advancing by one makes the last of them
        // pair with the marker code.
        if (marca == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (marca == 0xD9) {
            return true;
        }
        // These markers stand alone with no length field, so reading one would take unrelated
        // bytes as a size.
        if (marca == 0x01 || (marca >= 0xD0 && marca <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n) {
            return false;
        }
        // The length is big-endian and counts its own two bytes, so less than 2 is malformed.
        // Bytes 00 10 give 16, and the walk moves 18 with the marker. A length that runs past the
        // data ends the loop, and the file counts as incomplete.
        const qsizetype largo = (qsizetype{byte(i + 2)} << 8) | byte(i + 3);
        if (largo < 2) {
            return false;
        }
        i += 2 + largo;
        // Only a scan header is followed by coded data. The outer loop then resumes at the marker
        // found, so progressive files with several scans are walked to the end.
        if (marca == 0xDA) {
            // Skip the scan's coded data up to the next real marker.
            while (i + 1 < n && !(byte(i) == 0xFF && byte(i + 1) != 0x00 &&
                                  !(byte(i + 1) >= 0xD0 && byte(i + 1) <= 0xD7))) {
                ++i;
            }
        }
    }
    return false;
}

// Photos larger than this are no dish photos; nothing that big is read into memory.
constexpr qint64 MAX_BYTES_ARCHIVO = 256LL * 1024 * 1024;

// Reads an image whatever its name says, with its EXIF orientation applied. Qt's allocation
// limit stays on, so a photo that claims a huge size is refused before it is decoded.
std::optional<QImage> leer(QIODevice& dispositivo, QString& error)
{
    // The limit is global to the process and counted in megabytes, and zero means none. One that
    // is already set is left as it is.
    if (QImageReader::allocationLimit() <= 0) {
        QImageReader::setAllocationLimit(256);
    }
    // Asking for one byte beyond the maximum tells an oversized source from one exactly at the
    // limit without relying on the device to know its size.
    const QByteArray datos = dispositivo.read(MAX_BYTES_ARCHIVO + 1);
    if (datos.size() > MAX_BYTES_ARCHIVO) {
        error = QStringLiteral("archivo de más de 256 MB");
        return std::nullopt;
    }
    // Decoding from memory keeps the raw bytes at hand for the JPEG check after the read.
    QBuffer buffer;
    buffer.setData(datos);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    lector.setDecideFormatFromContent(true);
    lector.setAutoTransform(true);
    const bool es_jpeg = lector.format() == "jpeg"; // asked before reading: afterwards it is gone
    QImage imagen;
    if (!lector.read(&imagen) || imagen.isNull()) {
        error = lector.errorString();
        return std::nullopt;
    }
    if (es_jpeg && !jpeg_completo(datos)) {
        error = QStringLiteral("el archivo JPEG está incompleto");
        return std::nullopt;
    }
    return imagen;
}

// The value at zero is the limit of the quotient, which would otherwise be 0/0 and spread NaN
// through the weights.
double sinc(double x)
{
    if (x == 0.0) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Lanczos (a = 3) weights of one output axis, flat: output i reads `taps` source indexes from
// inicio[i] with weights pesos[i * taps ...] (zero-padded), normalised to sum 1.
struct Pesos
{
    int taps = 0;
    std::vector<int> inicio;
    std::vector<float> pesos;
};

// Reducing 100 pixels to 50 gives a scale of 2, a support of 6 and 14 taps. Output 0 is centred at
// 1.0 and starts at source 0; output 49 is centred at 99 and would start at 93, but is moved back
// to 86 so that its 14 taps end at pixel 99.
Pesos pesos_lanczos(int origen, int destino)
{
    constexpr double A = 3.0;
    const double escala = static_cast<double>(origen) / destino;
    // When shrinking, the filter widens with the scale so that every source pixel contributes,
    // which prevents aliasing. When enlarging it keeps its natural width of three source pixels on
    // each side.
    const double ancho_filtro = std::max(escala, 1.0);
    const double soporte = A * ancho_filtro;
    Pesos p;
    // A source narrower than the filter limits the taps to its own size, which also keeps the
    // start index below from going negative.
    p.taps = std::min(origen, static_cast<int>(std::ceil(soporte)) * 2 + 2);
    p.inicio.resize(static_cast<std::size_t>(destino));
    p.pesos.assign(static_cast<std::size_t>(destino) * static_cast<std::size_t>(p.taps), 0.0f);
    for (int i = 0; i < destino; ++i) {
        const double centro = (i + 0.5) * escala;
        int a = std::max(0, static_cast<int>(std::floor(centro - soporte)));
        a = std::min(a, origen - p.taps); // keep every tap inside the source
        float* w = &p.pesos[static_cast<std::size_t>(i) * static_cast<std::size_t>(p.taps)];
        double suma = 0;
        for (int k = 0; k < p.taps; ++k) {
            const double d = (a + k + 0.5 - centro) / ancho_filtro;
            // Taps outside the support weigh zero, so shifting the window at the right edge adds
            // no stray pixels.
            const double v = std::fabs(d) < A ? sinc(d) * sinc(d / A) : 0.0;
            w[k] = static_cast<float>(v);
            suma += v;
        }
        // Near a border part of the filter is cut off and the raw sum changes. Dividing by it
        // keeps a flat colour flat right up to the edge.
        if (suma != 0) {
            for (int k = 0; k < p.taps; ++k) {
                w[k] = static_cast<float>(w[k] / suma);
            }
        }
        p.inicio[static_cast<std::size_t>(i)] = a;
    }
    return p;
}

// Adding 0.5 before the cast rounds to nearest: 127.6 becomes 128. The clamp is needed because the
// filter's negative lobes can push a sum below 0 or above 255.
std::uint8_t canal(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Whether some pixel is not fully opaque: an alpha channel that is all 255 is no transparency.
bool tiene_transparencia(const QImage& imagen)
{
    if (!imagen.hasAlphaChannel()) {
        return false;
    }
    // This format fixes the byte order as R, G, B, A on every platform, so alpha is at offset 3 of
    // each pixel.
    const QImage rgba = imagen.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* fila = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (fila[x * 4 + 3] != 255) {
                return true;
            }
        }
    }
    return false;
}

// Ties libwebp's picture memory to a scope, so the early returns in a_webp release it too. Copying
// is disabled because two owners would free the same memory.
struct Imagen
{
    WebPPicture pic;
    Imagen() { WebPPictureInit(&pic); }
    ~Imagen() { WebPPictureFree(&pic); }
    Imagen(const Imagen&) = delete;
    Imagen& operator=(const Imagen&) = delete;
};

// The same ownership for the encoder's output buffer, whose bytes must be copied out before it
// goes out of scope.
struct Escritor
{
    WebPMemoryWriter w;
    Escritor() { WebPMemoryWriterInit(&w); }
    ~Escritor() { WebPMemoryWriterClear(&w); }
    Escritor(const Escritor&) = delete;
    Escritor& operator=(const Escritor&) = delete;
};

// WebP at `calidad` with the slowest, smallest encoder effort (6).
std::optional<Blob> a_webp(const QImage& imagen, bool con_alfa, int calidad)
{
    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        return std::nullopt;
    }
    config.quality = static_cast<float>(calidad);
    config.method = 6;
    if (!WebPValidateConfig(&config)) {
        return std::nullopt;
    }
    const QImage q = imagen.convertToFormat(con_alfa ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    Imagen imagen_webp;
    WebPPicture& pic = imagen_webp.pic;
    pic.width = q.width();
    pic.height = q.height();
    // Qt pads rows to four bytes, so the real stride has to be passed: an RGB row 5 pixels wide
    // holds 15 bytes but occupies 16.
    const int paso = static_cast<int>(q.bytesPerLine());
    const int ok = con_alfa ? WebPPictureImportRGBA(&pic, q.constBits(), paso)
                            : WebPPictureImportRGB(&pic, q.constBits(), paso);
    if (!ok) {
        return std::nullopt;
    }
    Escritor escritor;
    // The encoder hands its output to this callback, which appends to the writer behind
    // custom_ptr. The writer must therefore outlive the WebPEncode call.
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &escritor.w;
    if (!WebPEncode(&config, &pic)) {
        return std::nullopt;
    }
    return Blob(escritor.w.mem, escritor.w.mem + escritor.w.size);
}

// Never returns, which is what lets callers use the decoded image or the opened file straight
// after their failure check.
[[noreturn]] void no_se_pudo_leer(const QString& error)
{
    throw ErrorDeRegla("No se pudo leer la imagen. Debe ser un archivo JPG, PNG o WebP válido. (" +
                       error.toStdString() + ")");
}

// All the miniatura_platillo overloads end here. The result measures lado by lado, with a side
// under 1 raised to 1, and a smaller photo is enlarged to it.
Blob hacer_miniatura(QIODevice& dispositivo, int lado)
{
    lado = std::max(lado, 1);
    QString error;
    const auto leida = leer(dispositivo, error);
    if (!leida) {
        no_se_pudo_leer(error);
    }
    // The centre square, the longer side cut evenly on both ends.
    const int w = leida->width();
    const int h = leida->height();
    const int corto = std::min(w, h);
    // For a 400 by 300 photo the square is 300 wide and starts at x = 50, y = 0. With an odd
    // difference the spare pixel is cut from the right or the bottom.
    const QImage cuadro = leida->copy((w - corto) / 2, (h - corto) / 2, corto, corto);
    const QImage miniatura = redimensionar_lanczos(cuadro, lado, lado);
    // Judged after cropping and scaling, so transparency that lay only in the cut-off parts does
    // not cost an alpha channel.
    const bool con_alfa = tiene_transparencia(miniatura);
    // The first quality that fits wins, so the order of the list is the order of preference. Each
    // attempt encodes the same unencoded thumbnail, so losses do not add up.
    for (int calidad : _CALIDADES) {
        const auto bytes = a_webp(miniatura, con_alfa, calidad);
        if (!bytes) {
            no_se_pudo_leer(QStringLiteral("WebP"));
        }
        if (bytes->size() <= MAX_BYTES_IMAGEN_PLATILLO) {
            return *bytes;
        }
    }
    throw ErrorDeRegla(
        "La imagen no se pudo reducir lo suficiente. Prueba con una foto menos pesada o más sencilla.");
}

// Going through char8_t makes the path read the bytes as UTF-8. A plain narrow string would be
// read in the local code page on Windows and garble accented names.
fs::path ruta_utf8(const std::string& texto) { return fs::path(std::u8string(texto.begin(), texto.end())); }

// A stored logo name is used only as a bare file name inside the folder, so an imported
// database cannot make the tablet service serve another file.
bool nombre_simple(const std::string& nombre)
{
    // The colon rules out Windows drive prefixes such as "C:x". Any ".." is refused, even inside a
    // name like "a..b.png". An empty name passes, so the caller tests for that separately.
    return nombre.find_first_of("/\\:") == std::string::npos && nombre.find("..") == std::string::npos &&
           nombre.find('\0') == std::string::npos;
}

// The modification time makes a logo replaced under the same name miss the cache. The side is the
// requested one, before any clamping.
struct ClaveLogo
{
    fs::path ruta;
    fs::file_time_type modificado;
    int lado;
    bool operator==(const ClaveLogo&) const = default;
};

// Holds one logo at one size: requests that alternate between two sizes displace each other's
// entry.
struct CacheLogo
{
    std::mutex candado; // guards clave and bytes together
    std::optional<ClaveLogo> clave;
    Blob bytes;
};

CacheLogo& cache_logo()
{
    static CacheLogo cache;
    return cache;
}

// Fits the logo inside a lado by lado box with its proportions kept, and never enlarges it. Unlike
// the dish thumbnail it is encoded once, with no size limit.
std::optional<Blob> reducir_logo(const fs::path& ruta, int lado)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QString error;
    const auto leida = leer(archivo, error);
    if (!leida) {
        return std::nullopt;
    }
    QImage imagen = *leida;
    lado = std::max(lado, 1);
    if (imagen.width() > lado || imagen.height() > lado) {
        // The smaller ratio makes both sides fit: 1000 by 400 into 256 gives 0.256, hence 256 by
        // 102. The lower clamp keeps a very thin logo at least one pixel thick, as 5000 by 3 would
        // otherwise round to a height of 0.
        const double escala =
            std::min(static_cast<double>(lado) / imagen.width(), static_cast<double>(lado) / imagen.height());
        const int ancho = std::clamp(static_cast<int>(std::lround(imagen.width() * escala)), 1, lado);
        const int alto = std::clamp(static_cast<int>(std::lround(imagen.height() * escala)), 1, lado);
        imagen = redimensionar_lanczos(imagen, ancho, alto);
    }
    return a_webp(imagen, tiene_transparencia(imagen), 80);
}

} // namespace

// Scaling averages neighbouring pixels, which is meaningless for palette indexes and lets the
// hidden colour of transparent pixels bleed in unless colour is premultiplied. An image already in
// a suitable form is returned as it is.
QImage a_color_pleno(const QImage& imagen)
{
    switch (imagen.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return imagen;
    default:
        return imagen.convertToFormat(imagen.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32);
    }
}

// A null image gives a null image, here and in the two variants below, so callers can pass on a
// failed load and test only the result.
QImage escalar_suave(const QImage& imagen, const QSize& tamano, Qt::AspectRatioMode modo)
{
    if (imagen.isNull()) {
        return {};
    }
    return a_color_pleno(imagen).scaled(tamano, modo, Qt::SmoothTransformation);
}

QImage escalar_suave_a_ancho(const QImage& imagen, int ancho)
{
    return imagen.isNull() ? QImage() : a_color_pleno(imagen).scaledToWidth(ancho, Qt::SmoothTransformation);
}

QImage escalar_suave_a_alto(const QImage& imagen, int alto)
{
    return imagen.isNull() ? QImage() : a_color_pleno(imagen).scaledToHeight(alto, Qt::SmoothTransformation);
}

// Filters each axis separately, which needs the sum of the two tap counts per pixel instead of
// their product. An empty image or a side below 1 gives a null image.
QImage redimensionar_lanczos(const QImage& imagen, int ancho, int alto)
{
    if (imagen.isNull() || ancho < 1 || alto < 1) {
        return {};
    }
    // Through the full-colour form first, as every scaling here: a palette becomes its colours.
    const QImage src = a_color_pleno(imagen).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int w0 = src.width();
    const int h0 = src.height();
    const Pesos ph = pesos_lanczos(w0, ancho);
    const Pesos pv = pesos_lanczos(h0, alto);
    const auto W = static_cast<std::size_t>(ancho);

    // Horizontal pass into floats, then the vertical pass row by row.
    std::vector<float> intermedio(W * static_cast<std::size_t>(h0) * 4);
    for (int y = 0; y < h0; ++y) {
        const uchar* fila = src.constScanLine(y);
        // Every source row is narrowed first, so the buffer is the output width by the source
        // height. It stays in floats so that overshoot and fractions survive until the single
        // rounding at the end.
        float* destino = &intermedio[static_cast<std::size_t>(y) * W * 4];
        for (std::size_t x = 0; x < W; ++x) {
            const float* w = &ph.pesos[x * static_cast<std::size_t>(ph.taps)];
            const uchar* px = fila + static_cast<std::size_t>(ph.inicio[x]) * 4;
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < ph.taps; ++k, px += 4) {
                r += w[k] * px[0];
                g += w[k] * px[1];
                b += w[k] * px[2];
                a += w[k] * px[3];
            }
            destino[x * 4 + 0] = r;
            destino[x * 4 + 1] = g;
            destino[x * 4 + 2] = b;
            destino[x * 4 + 3] = a;
        }
    }
    QImage salida(ancho, alto, QImage::Format_RGBA8888_Premultiplied);
    std::vector<float> acc(W * 4);
    for (int y = 0; y < alto; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = &pv.pesos[static_cast<std::size_t>(y) * static_cast<std::size_t>(pv.taps)];
        for (int k = 0; k < pv.taps; ++k) {
            const float peso = w[k];
            // Padding and taps outside the filter carry zero weight, so a whole row of additions
            // is saved for each.
            if (peso == 0.0f) {
                continue;
            }
            const auto fila_origen = static_cast<std::size_t>(pv.inicio[static_cast<std::size_t>(y)] + k);
            const float* origen = &intermedio[fila_origen * W * 4];
            for (std::size_t i = 0; i < W * 4; ++i) {
                acc[i] += peso * origen[i];
            }
        }
        uchar* fila = salida.scanLine(y);
        for (std::size_t x = 0; x < W; ++x) {
            // Alpha is settled first because it caps the colours: with alpha 100, a colour that
            // overshoots to 103 is stored as 100. A larger value would be invalid in a
            // premultiplied image.
            const std::uint8_t alfa = canal(acc[x * 4 + 3]);
            for (std::size_t c = 0; c < 3; ++c) {
                // Premultiplied colour never exceeds its alpha.
                fila[x * 4 + c] = std::min(canal(acc[x * 4 + c]), alfa);
            }
            fila[x * 4 + 3] = alfa;
        }
    }
    return salida;
}

Blob miniatura_platillo(const fs::path& archivo, int lado)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        no_se_pudo_leer(f.errorString());
    }
    return hacer_miniatura(f, lado);
}

Blob miniatura_platillo(const Blob& datos, int lado)
{
    // fromRawData wraps the caller's bytes without copying them. That holds because datos outlives
    // the buffer, which is used only within this call.
    const QByteArray crudos = QByteArray::fromRawData(reinterpret_cast<const char*>(datos.data()),
                                                      static_cast<qsizetype>(datos.size()));
    QBuffer buffer;
    buffer.setData(crudos);
    buffer.open(QIODevice::ReadOnly);
    return hacer_miniatura(buffer, lado);
}

// The device must already be open for reading. It is read from its current position and is not
// closed here.
Blob miniatura_platillo(QIODevice& abierto, int lado) { return hacer_miniatura(abierto, lado); }

std::optional<QImage> cargar_miniatura(const Blob& datos)
{
    if (datos.empty()) {
        return std::nullopt;
    }
    QImage imagen;
    if (!imagen.loadFromData(datos.data(), static_cast<int>(datos.size())) || imagen.isNull()) {
        return std::nullopt;
    }
    return imagen;
}

// The configured name has priority; failing that, the folder is searched for "logo" plus each
// known extension, and the first usable file in list order is taken.
std::optional<fs::path> ruta_del_logo(Database& db, const std::optional<fs::path>& carpeta)
{
    try {
        const fs::path dir = carpeta ? *carpeta : rutas::base_dir();
        std::string nombre;
        // The inner handler keeps a failed settings read from skipping the search by extension,
        // which the outer one would do.
        try {
            nombre = db.config_texto("logo_path");
        } catch (const std::exception&) {
            nombre.clear(); // a failing read counts as empty
        }
        // A logo that is the live database (a link in the folder) would be read outside SQLite.
        const auto utilizable = [](const fs::path& ruta) {
            // With an error code, a missing or unreadable path simply counts as no regular file
            // instead of throwing and ending the search.
            std::error_code ec;
            return fs::is_regular_file(ruta, ec) && !Database::es_archivo_en_uso(ruta);
        };
        if (!nombre.empty() && nombre_simple(nombre)) {
            const fs::path ruta = dir / ruta_utf8(nombre);
            if (utilizable(ruta)) {
                return ruta;
            }
        }
        for (const char* extension : EXTENSIONES_LOGO) {
            const fs::path ruta = dir / (std::string("logo") + extension);
            if (utilizable(ruta)) {
                return ruta;
            }
        }
    } catch (const std::exception&) {
        // The logo functions answer nothing rather than fail.
    }
    return std::nullopt;
}

// Copies the chosen picture to "logo" plus its extension and returns that bare file name, the form
// ruta_del_logo accepts. It does not store the name in the settings itself. Unlike the reading
// functions, it reports failures by throwing.
std::string guardar_logo(const fs::path& ruta_origen, const std::optional<fs::path>& carpeta_dada)
{
    // Copying the live database would open it outside SQLite and drop its locks.
    if (Database::es_archivo_en_uso(ruta_origen)) {
        throw std::invalid_argument(Database::FRASE_ARCHIVO_EN_USO);
    }
    // Lower case makes "Foto.PNG" match the list and be saved as "logo.png".
    const std::string extension = minusculas_ascii(ruta_origen.extension().string());
    // Only the six names the sweep knows: "logo.ico" is the program's own icon.
    if (std::find(EXTENSIONES_LOGO.begin(), EXTENSIONES_LOGO.end(), extension) == EXTENSIONES_LOGO.end()) {
        throw std::invalid_argument("Ese archivo no es una imagen PNG, JPG, JPEG, GIF, BMP o WEBP.");
    }
    const fs::path carpeta = carpeta_dada ? *carpeta_dada : rutas::base_dir();
    const fs::path destino = carpeta / ("logo" + extension);
    std::error_code ec;
    // When the chosen file already is the logo there is nothing to copy. A destination that does
    // not exist yet compares as different, so the copy goes ahead.
    if (!fs::equivalent(ruta_origen, destino, ec)) {
        QFile origen(QString::fromStdString(ruta_origen.string()));
        if (!origen.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(origen.errorString().toStdString());
        }
        // The error code is not examined, since a folder that could not be created shows up when
        // the new file is opened just below.
        fs::create_directories(carpeta, ec);
        // Written beside the logo and renamed over it at the end, so a failed copy leaves the old one.
        QSaveFile nuevo(QString::fromStdString(destino.string()));
        if (!nuevo.open(QIODevice::WriteOnly)) {
            throw std::runtime_error(nuevo.errorString().toStdString());
        }
        // Copying in 64 KiB pieces keeps memory use flat whatever the size of the file.
        while (!origen.atEnd()) {
            const QByteArray trozo = origen.read(1 << 16);
            if (trozo.isEmpty() && origen.error() != QFileDevice::NoError) {
                nuevo.cancelWriting();
                throw std::runtime_error(origen.errorString().toStdString());
            }
            if (nuevo.write(trozo) != trozo.size()) {
                nuevo.cancelWriting();
                throw std::runtime_error(nuevo.errorString().toStdString());
            }
        }
        // The old logo is replaced only at this point, and a failure here still leaves it in
        // place.
        if (!nuevo.commit()) {
            throw std::runtime_error(nuevo.errorString().toStdString());
        }
    }
    // Runs only once the new file is in place. A leftover "logo" with another extension could
    // otherwise be found first by the search in ruta_del_logo.
    for (const char* otra : EXTENSIONES_LOGO) {
        if (otra == extension) {
            continue;
        }
        fs::remove(carpeta / (std::string("logo") + otra), ec); // a failure leaves that file
    }
    return destino.filename().string();
}

// Looks up the file, serves the cached bytes if the key matches and otherwise reduces the logo and
// stores it. Failures are not cached, so the next request tries again.
std::optional<Blob> logo_para_tablet(Database& db, int lado, const std::optional<fs::path>& carpeta)
{
    try {
        const auto ruta = ruta_del_logo(db, carpeta);
        if (!ruta) {
            return std::nullopt;
        }
        std::error_code ec;
        // Taken before the file is read: if the logo is replaced during the reduction, the entry
        // carries the old time and the next request misses it.
        const auto modificado = fs::last_write_time(*ruta, ec);
        if (ec) {
            return std::nullopt;
        }
        const ClaveLogo clave{*ruta, modificado, lado};
        CacheLogo& cache = cache_logo();
        {
            std::lock_guard lock(cache.candado);
            // An empty cache holds no key and so never matches. The bytes are copied for the
            // caller while the lock is still held.
            if (cache.clave == clave) {
                return cache.bytes;
            }
        }
        // Reduced outside the lock: other requests keep reading the old entry meanwhile.
        auto bytes = reducir_logo(*ruta, lado);
        if (!bytes) {
            return std::nullopt;
        }
        // Key and bytes change under one lock, so a reader never sees one without the other. Two
        // requests that miss together both do the reduction, and the later one's entry stays.
        std::lock_guard lock(cache.candado);
        cache.clave = clave;
        cache.bytes = *bytes;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace velmora::imagenes
