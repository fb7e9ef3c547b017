// Dish thumbnails, their storage, and the business logo with its tablet cache.
#include "comun/datos_test.h"
#include "comun/nombre_de_caso.h"

#include "datos/database.h"
#include "datos/imagenes.h"
#include "datos/rutas.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <webp/decode.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace velmora::pruebas {
namespace {

namespace fs = std::filesystem;

// Follows pictures from encoded bytes to what the program stores and hands out. Tests draw an
// image whose right result is known, encode it here in a chosen format, pass it to the thumbnail
// or logo code, and inspect the WebP that comes back, reading its header with libwebp itself.
// Unreadable sources must be refused with a fixed phrase. The storage and logo tests add the
// database and the program's folder, where the saved name, the files present and their
// modification times decide the answer.
Blob codificar(const QImage& imagen, const char* formato, int calidad = 90,
               QImageIOHandler::Transformations giro = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, formato);
    escritor.setQuality(calidad);
    escritor.setTransformation(giro);
    EXPECT_TRUE(escritor.write(imagen)) << escritor.errorString().toStdString();
    return Blob(bytes.begin(), bytes.end());
}

// A photo-like image: smooth colour with a little noise.
QImage foto(int ancho, int alto, QImage::Format formato = QImage::Format_RGB32)
{
    QImage imagen(ancho, alto, formato);
    // A fixed seed gives the same pixels on every run, so compressed sizes and results do not
    // vary.
    std::uint32_t semilla = 12345;
    for (int y = 0; y < alto; ++y) {
        for (int x = 0; x < ancho; ++x) {
            // Unsigned arithmetic wraps on overflow, which the generator relies on. The noise is
            // taken from the upper bits and stays between 0 and 23.
            semilla = semilla * 1103515245u + 12345u;
            const int ruido = static_cast<int>((semilla >> 16) % 24);
            // Each channel has to stay within 0 to 255 for QColor. Red can pass it and wraps: at x
            // = 399 of 400 it is 254, and with noise 23 it becomes 277, then 21. Blue reaches 151
            // at most.
            imagen.setPixelColor(
                x, y, QColor((x * 255 / ancho + ruido) % 256, (y * 255 / alto) % 256, 128 + ruido));
        }
    }
    return imagen;
}

// Starts from a zeroed struct and does not stop the test on failure, so a bad file also shows up
// in the caller's checks of width and height.
WebPBitstreamFeatures rasgos(const Blob& webp)
{
    WebPBitstreamFeatures f{};
    EXPECT_EQ(WebPGetFeatures(webp.data(), webp.size(), &f), VP8_STATUS_OK);
    return f;
}

// Allows for the loss of JPEG and WebP compression, yet stays far too narrow to confuse the pure
// red, green and blue the tests paint. Alpha is not compared.
bool parecido(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Ends at the opening parenthesis because the detail after it depends on the failure; the tests
// check this fixed part and, in espera_ilegible, the closing parenthesis.
const std::string PREFIJO_ILEGIBLE =
    "No se pudo leer la imagen. Debe ser un archivo JPG, PNG o WebP válido. (";

void espera_ilegible(const Blob& datos)
{
    try {
        imagenes::miniatura_platillo(datos);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        ADD_FAILURE() << "se aceptó";
    } catch (const ErrorDeRegla& e) {
        const std::string frase = e.what();
        EXPECT_EQ(frase.substr(0, PREFIJO_ILEGIBLE.size()), PREFIJO_ILEGIBLE) << frase;
        EXPECT_EQ(frase.back(), ')');
    }
}

// ---- resampling ----

struct CasoLanczos
{
    // Source size first, then the size asked for.
    int ancho0, alto0, ancho, alto;
};
class Lanczos : public ::testing::TestWithParam<CasoLanczos>
{
};
// A flat colour stays that colour at any size, and a transparent half leaves no dark fringe
// on the opaque half (the colour is resampled premultiplied).
TEST_P(Lanczos, ColorPlanoYBordeTransparente)
{
    const auto [ancho0, alto0, ancho, alto] = GetParam();
    QImage imagen(ancho0, alto0, QImage::Format_ARGB32);
    // Transparent is black with zero alpha, so resampling the colour without weighting it by alpha
    // would pull the red edge toward black. That is the dark fringe the pixel loop looks for.
    imagen.fill(Qt::transparent);
    QPainter pintor(&imagen);
    pintor.fillRect(0, 0, ancho0 / 2, alto0, QColor("#c62828"));
    // Painting has to be finished before the image is read.
    pintor.end();
    const QImage r = imagenes::redimensionar_lanczos(imagen, ancho, alto);
    ASSERT_EQ(r.size(), QSize(ancho, alto));
    for (int y = 0; y < alto; ++y) {
        for (int x = 0; x < ancho; ++x) {
            const QColor c = r.pixelColor(x, y);
            // A mostly opaque pixel by the edge may ring brighter, never darker.
            if (c.alpha() >= 128) {
                EXPECT_GE(c.red(), 0xc6 - 8) << x << "," << y;
            }
        }
    }
    // A quarter of the way across is the middle of the opaque half, away from the edge, so here
    // the colour must match closely in both directions.
    const QColor centro = r.pixelColor(ancho / 4, alto / 2);
    EXPECT_NEAR(centro.red(), 0xc6, 2);
    EXPECT_NEAR(centro.green(), 0x28, 2);
    EXPECT_NEAR(centro.blue(), 0x28, 2);
    EXPECT_EQ(r.pixelColor(0, alto / 2).alpha(), 255);
    EXPECT_EQ(r.pixelColor(ancho - 1, alto / 2).alpha(), 0);
}
// Covers shrinking and enlarging tenfold, very different factors on each axis (1000 to 7 across,
// 10 to 3 down), and a size that does not change.
INSTANTIATE_TEST_SUITE_P(Tamanos, Lanczos,
                         ::testing::Values(CasoLanczos{400, 300, 40, 30}, CasoLanczos{40, 30, 400, 300},
                                           CasoLanczos{1000, 10, 7, 3}, CasoLanczos{8, 8, 8, 8}),
                         [](const auto& prueba) {
                             const auto& c = prueba.param;
                             // Gives names such as 400x300_a_40x30.
                             return std::to_string(c.ancho0) + "x" + std::to_string(c.alto0) + "_a_" +
                                    std::to_string(c.ancho) + "x" + std::to_string(c.alto);
                         });

TEST(Lanczos, SinTamanoDaImagenNula)
{
    QImage imagen(10, 10, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    // Neither a zero side nor a null source is an error: both give a null image, which callers
    // have to check for.
    EXPECT_TRUE(imagenes::redimensionar_lanczos(imagen, 0, 5).isNull());
    EXPECT_TRUE(imagenes::redimensionar_lanczos(QImage(), 5, 5).isNull());
}

// ---- thumbnails ----

// A two-colour logo in each of the forms an image file may load as, and each way it is scaled:
// orange stays orange (Qt's smooth scaling of a one-bit image alone gives dithered dots).
struct CasoDosColores
{
    const char* nombre;
    QImage::Format formato;
};
class DosColores : public ::testing::TestWithParam<CasoDosColores>
{
};

TEST_P(DosColores, EscaladoConservaSusColores)
{
    QImage logo(400, 200, GetParam().formato);
    // Pixels hold an index into this table: 0 is orange, 1 is blue. Filling with 0 makes the whole
    // image orange, so any other colour in a result was brought in by the scaling.
    logo.setColorTable({qRgb(255, 165, 0), qRgb(0, 0, 255)});
    logo.fill(0);
    const std::vector<std::pair<const char*, QImage>> escaladas{
        {"escalar_suave", imagenes::escalar_suave(logo, QSize(84, 84))},
        {"a_ancho", imagenes::escalar_suave_a_ancho(logo, 130)},
        {"a_alto", imagenes::escalar_suave_a_alto(logo, 33)},
        {"lanczos", imagenes::redimensionar_lanczos(logo, 96, 48)}};
    for (const auto& [como, img] : escaladas) {
        ASSERT_FALSE(img.isNull()) << como;
        // Sampling every fifth row and seventh column is enough to hit a dither pattern without
        // visiting every pixel.
        for (int y = 0; y < img.height(); y += 5) {
            for (int x = 0; x < img.width(); x += 7) {
                const QColor c = img.pixelColor(x, y);
                // Stops at the first wrong pixel, since a dithered result would otherwise report
                // hundreds of them.
                ASSERT_TRUE(std::abs(c.red() - 255) <= 3 && std::abs(c.green() - 165) <= 3 && c.blue() <= 3)
                    << como << " at " << x << "," << y << ": " << c.name().toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Imagenes, DosColores,
                         ::testing::Values(CasoDosColores{"UnBit", QImage::Format_Mono},
                                           CasoDosColores{"UnBitLsb", QImage::Format_MonoLSB},
                                           CasoDosColores{"Paleta", QImage::Format_Indexed8}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST(Miniatura, FotoGrandeGuardaElCuadroDelCentro)
{
    // Red bands on both sides; the middle 3000 x 3000 square is green.
    QImage imagen(4000, 3000, QImage::Format_RGB32);
    imagen.fill(Qt::green);
    QPainter pintor(&imagen);
    pintor.fillRect(0, 0, 500, 3000, Qt::red);
    pintor.fillRect(3500, 0, 500, 3000, Qt::red);
    pintor.end();
    // PNG loses nothing, so any colour shift comes from making the thumbnail.
    const Blob webp = imagenes::miniatura_platillo(codificar(imagen, "png"));
    EXPECT_LE(webp.size(), MAX_BYTES_IMAGEN_PLATILLO);
    const auto f = rasgos(webp);
    EXPECT_EQ(f.width, 200);
    EXPECT_EQ(f.height, 200);
    EXPECT_FALSE(f.has_alpha);
    const auto m = imagenes::cargar_miniatura(webp);
    ASSERT_TRUE(m);
    // Points near the edges tell cropping from squeezing. If the full 4000 pixels were squeezed
    // into 200, each 500-pixel band would take 25, and the points at x = 1 and x = 198 would be
    // red.
    for (QPoint p : {QPoint(1, 1), QPoint(198, 100), QPoint(1, 198), QPoint(100, 100)}) {
        EXPECT_TRUE(parecido(m->pixelColor(p), Qt::green)) << p.x() << "," << p.y();
    }
}

TEST(Miniatura, AplicaLaOrientacionExif)
{
    // Left half red, right half blue; stored turned a quarter clockwise.
    QImage imagen(400, 200, QImage::Format_RGB32);
    imagen.fill(Qt::blue);
    QPainter pintor(&imagen);
    pintor.fillRect(0, 0, 200, 200, Qt::red);
    pintor.end();
    // The writer records the turn as orientation data beside the pixels, which remain 400 x 200
    // with red on the left.
    const Blob jpg = codificar(imagen, "jpeg", 95, QImageIOHandler::TransformationRotate90);
    const auto m = imagenes::cargar_miniatura(imagenes::miniatura_platillo(jpg));
    ASSERT_TRUE(m);
    // After a clockwise quarter turn the left side is on top, so red must be above blue. With the
    // turn ignored, both points would lie in the same column of an image that only changes from
    // left to right, and would have the same colour.
    EXPECT_TRUE(parecido(m->pixelColor(100, 20), Qt::red));
    EXPECT_TRUE(parecido(m->pixelColor(100, 180), Qt::blue));
}

struct CasoAlfa
{
    const char* nombre;
    // A plain function pointer, so the picture is drawn when its test runs and not while the list
    // of cases is built. The lambdas below can fill it because they capture nothing.
    QImage (*hacer)();
    const char* formato;
    bool alfa;
};
class AlfaDeMiniatura : public ::testing::TestWithParam<CasoAlfa>
{
};
TEST_P(AlfaDeMiniatura, SoloCuandoHayTransparencia)
{
    const auto& caso = GetParam();
    const Blob webp = imagenes::miniatura_platillo(codificar(caso.hacer(), caso.formato));
    const auto f = rasgos(webp);
    EXPECT_EQ(f.has_alpha != 0, caso.alfa);
    EXPECT_EQ(f.width, 200);
}
// What counts is whether any pixel is really transparent, not whether the format has room for it:
// the opaque ARGB picture must come out without alpha, just like the grey, palette and RGB ones.
INSTANTIATE_TEST_SUITE_P(
    Modos, AlfaDeMiniatura,
    ::testing::Values(
        CasoAlfa{"PngRgbaTransparente",
                 [] {
                     QImage i = foto(300, 300, QImage::Format_ARGB32);
                     QPainter p(&i);
                     // With the default mode, painting a transparent colour over the photo would
                     // change nothing; this mode replaces the pixels, alpha included.
                     p.setCompositionMode(QPainter::CompositionMode_Source);
                     p.fillRect(0, 0, 300, 150, Qt::transparent);
                     return i;
                 },
                 "png", true},
        CasoAlfa{"PngRgbaOpaco", [] { return foto(300, 300, QImage::Format_ARGB32); }, "png", false},
        CasoAlfa{"JpegGris", [] { return foto(300, 240).convertToFormat(QImage::Format_Grayscale8); }, "jpeg",
                 false},
        CasoAlfa{"PngPaleta",
                 [] { return foto(240, 300).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither); },
                 "png", false},
        CasoAlfa{"WebpRgb", [] { return foto(500, 300); }, "webp", false}),
    [](const auto& prueba) { return std::string(prueba.param.nombre); });

// The checksum every PNG chunk ends with, worked out bit by bit. The term 0u - (c & 1u) is all
// ones when the low bit is set and zero otherwise, so the constant is applied only in the first
// case.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

// A 64 x 64 grey-with-alpha PNG (colour type 4), its top half transparent: Qt writes no such
// file, so it is put together here.
Blob png_gris_con_alfa()
{
    Blob png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Appends one chunk: length, four-letter type, data, checksum. The length counts the data
    // alone, while the checksum covers type and data, which is why those two are joined first.
    auto trozo = [&](const char* tipo, const Blob& datos) {
        const auto n = static_cast<std::uint32_t>(datos.size());
        // PNG numbers go highest byte first: a length of 13 is written 0, 0, 0, 13.
        for (int i = 3; i >= 0; --i) {
            png.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        }
        Blob con_tipo(tipo, tipo + 4);
        con_tipo.insert(con_tipo.end(), datos.begin(), datos.end());
        png.insert(png.end(), con_tipo.begin(), con_tipo.end());
        const std::uint32_t c = crc32(con_tipo.data(), con_tipo.size());
        for (int i = 3; i >= 0; --i) {
            png.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
        }
    };
    // Width 64, height 64, 8 bits per channel, colour type 4, then the standard compression and
    // filter methods and no interlacing.
    trozo("IHDR", {0, 0, 0, 64, 0, 0, 0, 64, 8, 4, 0, 0, 0});
    QByteArray filas;
    for (int y = 0; y < 64; ++y) {
        // Each row opens with its filter type, 0 for none. A row is therefore 1 + 64 * 2 = 129
        // bytes; leaving this byte out would shift every pixel after it.
        filas.append('\0');
        for (int x = 0; x < 64; ++x) {
            filas.append(static_cast<char>(x * 4));
            filas.append(static_cast<char>(y < 32 ? 0 : 255));
        }
    }
    const QByteArray comprimido = qCompress(filas).mid(4); // a zlib stream behind Qt's length
    trozo("IDAT", Blob(comprimido.begin(), comprimido.end()));
    trozo("IEND", {});
    return png;
}

TEST(Miniatura, PngGrisConAlfaGuardaLaTransparencia)
{
    const Blob png = png_gris_con_alfa();
    // Makes sure the handmade file can be read at all, so a later failure points to the thumbnail
    // and not to the sample.
    ASSERT_TRUE(imagenes::cargar_miniatura(png)) << "el PNG de prueba no se lee";
    const Blob webp = imagenes::miniatura_platillo(png);
    EXPECT_TRUE(rasgos(webp).has_alpha);
    const auto m = imagenes::cargar_miniatura(webp);
    ASSERT_TRUE(m);
    // Row 20 of 200 falls on source row 6, in the transparent half, and row 180 falls on row 57,
    // in the opaque half. Both are well away from the blended border at 32.
    EXPECT_LT(m->pixelColor(100, 20).alpha(), 10);
    EXPECT_GT(m->pixelColor(100, 180).alpha(), 245);
}

TEST(Miniatura, ArchivoYDispositivoAbierto)
{
    QTemporaryDir dir;
    const fs::path ruta = fs::path(dir.path().toStdString()) / "platillo.jpg";
    const Blob jpg = codificar(foto(640, 480), "jpeg");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(ruta, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpg.data()), static_cast<std::streamsize>(jpg.size()));
    EXPECT_EQ(rasgos(imagenes::miniatura_platillo(ruta)).width, 200);
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    // An already open device works too, and the second argument sets the side of the thumbnail
    // instead of the usual 200.
    EXPECT_EQ(rasgos(imagenes::miniatura_platillo(archivo, 120)).width, 120);
    try {
        // A missing file must give the same rule error as a damaged one, not a file system
        // exception.
        imagenes::miniatura_platillo(fs::path(dir.path().toStdString()) / "no-existe.jpg");
        ADD_FAILURE();
    } catch (const ErrorDeRegla& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, PREFIJO_ILEGIBLE.size()), PREFIJO_ILEGIBLE);
    }
}

struct CasoIlegible
{
    const char* nombre;
    Blob (*datos)();
};
class Ilegible : public ::testing::TestWithParam<CasoIlegible>
{
};
TEST_P(Ilegible, SeRechazaConSuFrase) { espera_ilegible(GetParam().datos()); }

// A BMP header that claims 40000 x 40000 pixels with no pixel data behind it.
Blob bmp_gigante()
{
    // Fourteen bytes of file header plus forty of image header, and nothing after them.
    Blob b(54, 0);
    // BMP numbers go lowest byte first, the reverse of PNG: 40000 is 0x9C40 and is stored as 40,
    // 9C, 00, 00 in hexadecimal.
    auto poner32 = [&](std::size_t en, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[en + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    b[0] = 'B';
    b[1] = 'M';
    poner32(2, 54);
    poner32(10, 54);
    poner32(14, 40);
    // Width here and height below. At the 24 bits per pixel set further down, decoding would need
    // about 4.8 GB, so the picture must be refused and not attempted.
    poner32(18, 40000);
    poner32(22, 40000);
    b[26] = 1;
    b[28] = 24;
    return b;
}

Blob truncado(const char* formato)
{
    Blob b = codificar(foto(400, 300), formato);
    // The header survives and still announces a full picture, but half the data is gone. Some
    // decoders return such an image partly filled, and that must not become a thumbnail.
    b.resize(b.size() / 2);
    return b;
}

INSTANTIATE_TEST_SUITE_P(Fuentes, Ilegible,
                         ::testing::Values(CasoIlegible{"Vacio", [] { return Blob{}; }},
                                           CasoIlegible{"Texto",
                                                        [] {
                                                            return Blob{'h', 'o', 'l', 'a'};
                                                        }},
                                           CasoIlegible{"PngTruncado", [] { return truncado("png"); }},
                                           CasoIlegible{"JpegTruncado", [] { return truncado("jpeg"); }},
                                           CasoIlegible{"WebpTruncado", [] { return truncado("webp"); }},
                                           CasoIlegible{"BmpDemasiadoGrande", bmp_gigante}),
                         [](const auto& prueba) { return std::string(prueba.param.nombre); });

TEST(Miniatura, JpegProgresivoOConBytesTrasElFinalSeAcepta)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "jpeg");
    escritor.setProgressiveScanWrite(true);
    ASSERT_TRUE(escritor.write(foto(320, 240)));
    Blob jpg(bytes.begin(), bytes.end());
    EXPECT_EQ(rasgos(imagenes::miniatura_platillo(jpg)).width, 200);
    // Extra bytes after the end of the picture are harmless, unlike missing ones: the image itself
    // is complete.
    jpg.insert(jpg.end(), {0, 1, 2, 3});
    EXPECT_EQ(rasgos(imagenes::miniatura_platillo(jpg)).width, 200);
}

TEST(Miniatura, DemasiadoPesadaAunACalidad40)
{
    // Random pixels hardly compress, which is what keeps the result too heavy.
    QImage ruido(500, 500, QImage::Format_RGB32);
    std::uint32_t s = 7;
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 500; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top byte must be 0xff in this format, so it is forced on whatever the generator
            // gave.
            ruido.setPixel(x, y, s | 0xff000000u);
        }
    }
    try {
        // As with the 120 given for the open file, 500 is the side asked for. It equals the
        // source's own side, so no shrinking averages the noise away.
        imagenes::miniatura_platillo(codificar(ruido, "png"), 500);
        ADD_FAILURE();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(
            e.what(),
            "La imagen no se pudo reducir lo suficiente. Prueba con una foto menos pesada o más sencilla.");
    }
}

TEST(Miniatura, CargarNadaONoImagen)
{
    // Loading answers with an empty result for no bytes and for bytes that are no image, while
    // making a thumbnail throws.
    EXPECT_FALSE(imagenes::cargar_miniatura({}));
    EXPECT_FALSE(imagenes::cargar_miniatura({1, 2, 3}));
}

// ---- storing ----

class ImagenProducto : public DatosTest
{
};

TEST_F(ImagenProducto, LimiteDe60KB)
{
    const auto id = db().agregar_producto({.nombre = "Pozole"});
    // Exactly the limit is accepted. The bytes are no real picture, so saving looks at their size
    // and not at their content.
    db().guardar_imagen_producto(id, Blob(MAX_BYTES_IMAGEN_PLATILLO, 7), "ana");
    EXPECT_EQ(valor("SELECT detalle FROM auditoria WHERE accion = 'GUARDAR_IMAGEN'"), "Foto de 60 KB");
    EXPECT_EQ(db().obtener_imagen_producto(id)->size(), MAX_BYTES_IMAGEN_PLATILLO);
    try {
        // One byte too many is refused. Both sizes in the message round to 60 KB, so it names the
        // same figure twice.
        db().guardar_imagen_producto(id, Blob(MAX_BYTES_IMAGEN_PLATILLO + 1, 8));
        ADD_FAILURE();
    } catch (const ErrorDeRegla& e) {
        EXPECT_STREQ(e.what(),
                     "La imagen pesa 60 KB y el máximo es 60 KB. Debe reducirse antes de guardarla.");
    }
    // The refused save leaves nothing behind: the stored bytes are still the first ones, filled
    // with 7, and the audit table holds only the entry of the save that worked.
    EXPECT_EQ((*db().obtener_imagen_producto(id))[0], 7);
    EXPECT_EQ(contar("auditoria"), 1);
}

TEST_F(ImagenProducto, QuitarYListar)
{
    const auto con = db().agregar_producto({.nombre = "Pozole"});
    const auto sin = db().agregar_producto({.nombre = "Sopa"});
    db().guardar_imagen_producto(con, Blob{1, 2, 3});
    EXPECT_EQ(db().productos_con_imagen(), (std::set<std::int64_t>{con}));
    // A product without a photo and a product that does not exist give the same empty answer.
    EXPECT_FALSE(db().obtener_imagen_producto(sin));
    EXPECT_FALSE(db().obtener_imagen_producto(999));
    // No value means remove, and the removal gets its own audit entry, read below as the newest
    // row.
    db().guardar_imagen_producto(con, std::nullopt, "ana");
    EXPECT_TRUE(db().productos_con_imagen().empty());
    EXPECT_EQ(valor("SELECT detalle FROM auditoria ORDER BY id DESC"), "Se quitó la foto del platillo");
    EXPECT_EQ(valor("SELECT entidad FROM auditoria ORDER BY id DESC"), "productos");
    // An empty blob is not stored as a photo either, so the product stays out of the list of those
    // with one.
    db().guardar_imagen_producto(con, Blob{});
    EXPECT_TRUE(db().productos_con_imagen().empty());
}

// ---- the logo ----

class Logo : public DatosTest
{
  protected:
    fs::path carpeta() { return rutas::base_dir(); }
    void escribir(const fs::path& ruta, const Blob& datos)
    {
        std::ofstream(ruta, std::ios::binary)
            .write(reinterpret_cast<const char*>(datos.data()), static_cast<std::streamsize>(datos.size()));
    }
};

TEST_F(Logo, GuardarCopiaConNombreEnMinusculasYBorraLasOtrasExtensiones)
{
    const fs::path origen = ruta("Mi Logo.PNG");
    escribir(origen, codificar(foto(20, 10), "PNG"));
    escribir(carpeta() / "logo.jpg", {1});
    escribir(carpeta() / "logo.ico", {2}); // the program's icon is never swept
    // The result is the bare file name with its extension in lower case, not the path of the
    // original.
    EXPECT_EQ(imagenes::guardar_logo(origen), "logo.png");
    EXPECT_EQ(QImage(QString::fromStdString((carpeta() / "logo.png").string())).size(), QSize(20, 10));
    EXPECT_FALSE(fs::exists(carpeta() / "logo.jpg"));
    EXPECT_TRUE(fs::exists(carpeta() / "logo.ico"));
    // Copying the logo onto itself keeps it.
    EXPECT_EQ(imagenes::guardar_logo(carpeta() / "logo.png"), "logo.png");
    // Opening the destination for writing first would have emptied the source, as both are the
    // same file; the unchanged size shows that did not happen.
    EXPECT_EQ(fs::file_size(carpeta() / "logo.png"), fs::file_size(origen));
}

TEST_F(Logo, GuardarUnoQueNoSePuedeLeerDejaElQueHabia)
{
    escribir(carpeta() / "logo.png", {9, 9, 9});
    // The two failures differ in type: a source that cannot be read is a runtime error, an
    // extension that is not accepted is an invalid argument. In both cases the old logo must not
    // have been touched yet.
    EXPECT_THROW(imagenes::guardar_logo(ruta("no_existe.png")), std::runtime_error);
    EXPECT_THROW(imagenes::guardar_logo(ruta("icono.ico")), std::invalid_argument);
    // Still the three bytes written at the start, so nothing was deleted or cut short.
    EXPECT_EQ(fs::file_size(carpeta() / "logo.png"), 3u);
}

TEST_F(Logo, SeBuscaPorSuNombreGuardadoOPorExtension)
{
    EXPECT_FALSE(imagenes::ruta_del_logo(db()));
    escribir(carpeta() / "logo.jpg", {1});
    escribir(carpeta() / "logo.png", {1});
    // With no saved name the extensions are tried in a fixed order, and PNG comes before JPG.
    EXPECT_EQ(imagenes::ruta_del_logo(db()), carpeta() / "logo.png");
    db().set_config("logo_path", "mi logo.jpg");
    escribir(carpeta() / "mi logo.jpg", {1});
    // A saved name wins over logo.png and logo.jpg, which are both still there.
    EXPECT_EQ(imagenes::ruta_del_logo(db()), carpeta() / "mi logo.jpg");
    // The named file was deleted: the search by extension goes on.
    fs::remove(carpeta() / "mi logo.jpg");
    fs::remove(carpeta() / "logo.png");
    fs::remove(carpeta() / "logo.jpg");
    escribir(carpeta() / "logo.webp", {1});
    EXPECT_EQ(imagenes::ruta_del_logo(db()), carpeta() / "logo.webp");
}

struct CasoNombreLogo
{
    const char* nombre;
};
// The fixture is already a gtest test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second test base.
class NombreDeLogoAjeno : public Logo, public ::testing::WithParamInterface<CasoNombreLogo>
{
};
TEST_P(NombreDeLogoAjeno, SeIgnora)
{
    const fs::path sub = carpeta() / "sub";
    fs::create_directories(sub);
    // Real files stand where the forbidden names point. If they were missing, the names would be
    // ignored simply for not existing and the test would prove nothing.
    escribir(carpeta() / "secreto.png", {1});
    escribir(sub / "secreto.png", {1});
    escribir(carpeta() / "logo.gif", {1});
    std::string nombre = GetParam().nombre;
    // The folder is known only at run time, so the list of cases holds this word and the full path
    // is built here.
    if (nombre == "ABSOLUTA") {
        nombre = (carpeta() / "secreto.png").string();
    }
    db().set_config("logo_path", nombre);
    // Searched from the subfolder, so "../secreto.png" would name a real file.
    escribir(sub / "logo.gif", {1});
    // The saved name is passed over and the search goes on inside the folder given, so the answer
    // is its own logo.gif and not the one in the parent.
    EXPECT_EQ(imagenes::ruta_del_logo(db(), sub), sub / "logo.gif");
}
INSTANTIATE_TEST_SUITE_P(Rutas, NombreDeLogoAjeno,
                         ::testing::Values(CasoNombreLogo{"../secreto.png"},
                                           CasoNombreLogo{"..\\secreto.png"}, CasoNombreLogo{"ABSOLUTA"},
                                           CasoNombreLogo{"sub/../secreto.png"}),
                         pruebas::NombrePor<&CasoNombreLogo::nombre>{});

TEST_F(Logo, TabletRecibeElLogoNuevoYNadaSiEstaDanado)
{
    EXPECT_FALSE(imagenes::logo_para_tablet(db()));
    const fs::path ruta = carpeta() / "logo.png";
    escribir(ruta, codificar(foto(1024, 600), "png"));
    const auto primero = imagenes::logo_para_tablet(db());
    ASSERT_TRUE(primero);
    const auto f = rasgos(*primero);
    // The longer side is brought down to 512 and the proportions are kept: 1024 x 600 is halved to
    // 512 x 300.
    EXPECT_EQ(f.width, 512);
    EXPECT_EQ(f.height, 300);
    EXPECT_EQ(imagenes::logo_para_tablet(db()), primero);

    escribir(ruta, codificar(foto(100, 80), "png"));
    // Two quick writes can carry the same modification time on a coarse file clock. Moving it five
    // seconds on makes the change visible to a cache that goes by that time.
    fs::last_write_time(ruta, fs::last_write_time(ruta) + std::chrono::seconds(5));
    const auto nuevo = imagenes::logo_para_tablet(db());
    ASSERT_TRUE(nuevo);
    EXPECT_EQ(rasgos(*nuevo).width, 100); // a smaller logo is not enlarged
    EXPECT_EQ(imagenes::logo_para_tablet(db()), nuevo);

    escribir(ruta, {'n', 'o'});
    fs::last_write_time(ruta, fs::last_write_time(ruta) + std::chrono::seconds(10));
    // A damaged logo gives nothing, not the last good copy left in the cache.
    EXPECT_FALSE(imagenes::logo_para_tablet(db()));
}

TEST_F(Logo, VariosHilosLeenLaMismaCache)
{
    escribir(carpeta() / "logo.png", codificar(foto(700, 700, QImage::Format_ARGB32), "png"));
    // Worked out before the threads start, so they all have one known answer to compare with.
    const auto esperado = imagenes::logo_para_tablet(db());
    ASSERT_TRUE(esperado);
    std::vector<std::thread> hilos;
    // Six threads add to it at once, so it has to be atomic. The threads count matches and leave
    // the assertion to the main thread.
    std::atomic<int> iguales{0};
    for (int i = 0; i < 6; ++i) {
        hilos.emplace_back([&] {
            for (int k = 0; k < 10; ++k) {
                if (imagenes::logo_para_tablet(db()) == esperado) {
                    ++iguales;
                }
            }
            // Each thread closes the database connection it opened before it ends.
            db().cerrar_conexion_del_hilo();
        });
    }
    // The threads hold references to local variables, so they must all finish before the count is
    // read and the test returns.
    for (auto& h : hilos) {
        h.join();
    }
    // Six threads of ten reads each: a single differing answer would leave the count below 60.
    EXPECT_EQ(iguales.load(), 60);
}

} // namespace
} // namespace velmora::pruebas
