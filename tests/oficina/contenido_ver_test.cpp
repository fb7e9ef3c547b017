// The "Ver" pages' texts: order, icons, one paragraph each within the card's length.
#include "oficina/contenido_ver.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velmora::contenido_ver {
namespace {

// The icon names a card may use. A new icon must be added here as well, or revisar fails for its
// card.
const std::set<std::string> ICONOS = {"ventas",   "espera",   "atajos", "alertas",   "caja",
                                      "respaldo", "permisos", "estilo", "impresion", "ejemplo",
                                      "correo",   "destello", "monitor"};

void revisar_parrafo(const char* texto, const std::string& de)
{
    const QString t = QString::fromUtf8(texto);
    // Counts code points, not bytes: "ó" is one here but two in UTF-8, so accents do not use up
    // the limit. Both ends, 150 and 360, are allowed.
    const auto largo = t.toUcs4().size();
    EXPECT_GE(largo, 150) << de;
    EXPECT_LE(largo, 360) << de;
    EXPECT_FALSE(t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')) ||
                 t.contains(QLatin1Char('\t')))
        << de;
    EXPECT_FALSE(t.contains(QStringLiteral("  "))) << de;
    EXPECT_FALSE(t.contains(QStringLiteral("Lorem"), Qt::CaseInsensitive) ||
                 t.contains(QStringLiteral("TODO")) || t.contains(QStringLiteral("{")))
        << de;
}

// Takes the array size as a template parameter, so lists of different lengths share the same
// checks.
template <std::size_t N> void revisar(const std::array<Tarjeta, N>& tarjetas)
{
    std::set<std::string> titulos;
    for (const auto& c : tarjetas) {
        EXPECT_TRUE(ICONOS.count(c.icono)) << c.titulo << ": " << c.icono;
        // insert reports false in second when the title is already in the set, so a repeated title
        // fails here.
        EXPECT_TRUE(titulos.insert(c.titulo).second) << c.titulo;
        revisar_parrafo(c.texto, c.titulo);
    }
}

TEST(ContenidoVer, ConsejosEnSuOrdenConSusIconos)
{
    revisar(CONSEJOS_SISTEMA);
    EXPECT_STREQ(CONSEJOS_SISTEMA.front().titulo, "El croquis es tu salón, acomódalo como está de verdad");
    EXPECT_STREQ(CONSEJOS_SISTEMA.back().titulo, "Pon tu RFC en el ticket donde tú quieras");
    // One icon per card, in card order. The loop below runs to CONSEJOS_SISTEMA.size(), so this
    // list must have at least that many entries; 42 are written here. Adding, removing or moving a
    // card means changing the same position here.
    const char* iconos[] = {"monitor",  "estilo",    "espera",    "caja",    "destello", "impresion",
                            "caja",     "caja",      "impresion", "alertas", "espera",   "monitor",
                            "respaldo", "alertas",   "ejemplo",   "ventas",  "espera",   "ventas",
                            "espera",   "atajos",    "alertas",   "caja",    "respaldo", "permisos",
                            "estilo",   "impresion", "ejemplo",   "correo",  "correo",   "destello",
                            "ventas",   "ejemplo",   "monitor",   "caja",    "alertas",  "espera",
                            "ejemplo",  "impresion", "ventas",    "atajos",  "permisos", "impresion"};
    for (std::size_t n = 0; n < CONSEJOS_SISTEMA.size(); ++n) {
        // The message adds 1, so a failure names the card counting from one.
        EXPECT_STREQ(CONSEJOS_SISTEMA[n].icono, iconos[n]) << n + 1;
    }
}

TEST(ContenidoVer, LasReglasQueLosTextosDebenDecir)
{
    // These checks find cards by position, counting from zero: 2 is the third tip, 14 the
    // fifteenth, and 4 the fifth guideline. Reordering the cards means updating the indexes.
    EXPECT_STREQ(CONSEJOS_SISTEMA[2].titulo, "Nada llega a la cocina hasta que confirmas");
    EXPECT_NE(std::string(CONSEJOS_SISTEMA[2].texto).find("\"Sin confirmar\""), std::string::npos);
    EXPECT_NE(std::string(CONSEJOS_SISTEMA[14].texto).find("botella"), std::string::npos);
    const std::string mp = LINEAMIENTOS_SISTEMA[4].texto;
    // The text has to name the menu path and the button word for word, so renaming either on
    // screen means changing the card and this test together.
    EXPECT_NE(mp.find("Configuración > Mi Sistema > Terminal de cobro"), std::string::npos);
    EXPECT_NE(mp.find("Probar conexión"), std::string::npos);
}

TEST(ContenidoVer, LineamientosYNosotros)
{
    revisar(LINEAMIENTOS_SISTEMA);
    // Titles and icons are parallel to the guidelines, so both arrays need an entry for each card,
    // in the same order.
    const char* titulos[] = {"Mi recomendación honesta",
                             "¿Qué es CFDI y por qué le aplica a tu negocio?",
                             "Qué necesitas antes de poder implementarlo",
                             "Lo que el sistema sí puede hacer por ti",
                             "Cómo conseguir tu Access Token real de Mercado Pago",
                             "Stripe Terminal: solo funciona con ciertos lectores"};
    const char* iconos[] = {"permisos", "caja", "permisos", "destello", "caja", "caja"};
    for (std::size_t n = 0; n < LINEAMIENTOS_SISTEMA.size(); ++n) {
        EXPECT_STREQ(LINEAMIENTOS_SISTEMA[n].titulo, titulos[n]);
        EXPECT_STREQ(LINEAMIENTOS_SISTEMA[n].icono, iconos[n]);
    }
    for (const char* p : NOSOTROS.parrafos) {
        revisar_parrafo(p, "nosotros");
    }
    revisar_parrafo(NOSOTROS.mision_texto, "misión");
    // Looks for the plain ASCII hyphen. A typographic dash is encoded in UTF-8 with other bytes
    // and would not match.
    EXPECT_NE(std::string(NOSOTROS.marca).find('-'), std::string::npos);
}

} // namespace
} // namespace velmora::contenido_ver
