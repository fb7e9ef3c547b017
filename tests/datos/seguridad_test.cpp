/*
 * Checks that text sealed by cifrar_texto comes back through descifrar_texto, and that a value
 * which cannot be opened as sealed text is handed back exactly as stored. The fixture points
 * XDG_CONFIG_HOME at a temporary folder, so tests that need an existing key first seal a throwaway
 * text. The Base64 suite at the end exercises de_base64 and a_base64 directly, with neither
 * fixture nor key.
 */
#include "comun/nombre_de_caso.h"
#include "datos/errores.h"
#include "datos/seguridad.h"
#include "plataforma/proteccion.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::seguridad {
namespace {

// Keeps the sealing key in a temporary configuration folder, never the user's own.
class SeguridadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The value is copied into a std::string before setenv runs, because setenv may invalidate
        // the pointer getenv returned.
        if (const char* previo = std::getenv("XDG_CONFIG_HOME")) {
            m_previo = previo;
        }
        ::setenv("XDG_CONFIG_HOME", m_dir.path().toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        if (m_previo) {
            ::setenv("XDG_CONFIG_HOME", m_previo->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

  private:
    QTemporaryDir m_dir;
    // Empty means the variable did not exist, which differs from existing with an empty value;
    // TearDown unsets it in the first case and restores it in the second.
    std::optional<std::string> m_previo;
};

// Decodes only to learn whether the text is valid and drops the bytes. The empty string needs its
// own check because de_base64 accepts it.
bool es_base64_ascii(const std::string& s)
{
    std::string bytes;
    return !s.empty() && de_base64(s, bytes);
}

TEST_F(SeguridadTest, TextoVacioNoSeProtege)
{
    EXPECT_EQ(cifrar_texto(""), "");
    EXPECT_EQ(descifrar_texto(""), "");
    EXPECT_FALSE(std::filesystem::exists(plataforma::ruta_de_la_clave()))
        << "nada que proteger, nada que crear";
}

// Uses WithParamInterface instead of TestWithParam because SeguridadTest already derives from
// ::testing::Test, and a second Test base would be ambiguous.
class IdaYVuelta : public SeguridadTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(IdaYVuelta, ElMismoTextoRegresa)
{
    const std::string claro = GetParam();
    const std::string guardado = cifrar_texto(claro);
    EXPECT_TRUE(es_base64_ascii(guardado)) << guardado;
    EXPECT_NE(guardado, claro);
    EXPECT_EQ(descifrar_texto(guardado), claro);
}

INSTANTIATE_TEST_SUITE_P(Seguridad, IdaYVuelta,
                         ::testing::Values("abc!123", "contraseña", "🔑 clave con emoji", "x",
                                           "APP_USR-1234567890abcdef-token-largo"),
                         pruebas::NombrePorValor{});

TEST_F(SeguridadTest, ValoresQueNoSonProtegidosRegresanIgual)
{
    (void)cifrar_texto("hace que exista la clave");
    // A password saved in clear before protection existed, and one that happens to be Base64.
    for (const char* legado :
         {"abc!123", "YWJjZA==", "Zm9vYmFy", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}) {
        // The Base64 entries decode without error, "Zm9vYmFy" to "foobar" for instance, so valid
        // Base64 alone must not be taken as proof that a value was sealed.
        EXPECT_EQ(descifrar_texto(legado), legado);
    }
}

TEST_F(SeguridadTest, ProtegidoAlteradoRegresaComoEstaGuardado)
{
    std::string guardado = cifrar_texto("secreto");
    // Replaces the middle character with a different letter of the alphabet: 'A' becomes 'B' and
    // anything else becomes 'A'. The length and padding stay as they were, so the refusal has to
    // come from the seal and not from malformed Base64.
    guardado[guardado.size() / 2] = guardado[guardado.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(descifrar_texto(guardado), guardado);
}

TEST_F(SeguridadTest, BytesQueNoSonUtf8RegresanComoEstaGuardado)
{
    // 0xFF and 0xFE never occur in UTF-8. The bytes are sealed properly with proteger, so what is
    // tested is the result after opening, not a broken seal.
    const std::vector<std::uint8_t> raros{0xFF, 0xFE, 0x41};
    const auto sellado = plataforma::proteger(raros);
    const std::string guardado = a_base64(std::string(sellado.begin(), sellado.end()));
    EXPECT_EQ(descifrar_texto(guardado), guardado);
}

TEST_F(SeguridadTest, SinProteccionFallaSinDarElTextoClaro)
{
    (void)cifrar_texto("crea la clave");
    const auto clave = plataforma::ruta_de_la_clave();
    // Mode 0644 lets group and others read the key file, and sealing is then expected to throw.
    ASSERT_EQ(::chmod(clave.c_str(), 0644), 0);
    try {
        const std::string r = cifrar_texto("contraseña del correo");
        ADD_FAILURE() << "devolvió " << r;
    } catch (const ErrorDeRegla&) {
        ADD_FAILURE() << "no es una regla rechazada";
    } catch (const plataforma::ErrorDeProteccion& e) {
        // The error text may end up in front of someone, so it must not carry the password being
        // sealed.
        EXPECT_EQ(std::string(e.what()).find("contraseña del correo"), std::string::npos);
    }
}

struct CasoBase64
{
    const char* texto;
    const char* bytes; // nullptr = refused
};

class Base64Estricto : public ::testing::TestWithParam<CasoBase64>
{
};

TEST_P(Base64Estricto, SoloElAlfabetoYGruposCompletos)
{
    const auto [texto, esperado] = GetParam();
    std::string bytes;
    const bool ok = de_base64(texto, bytes);
    if (esperado) {
        ASSERT_TRUE(ok) << texto;
        // Compares up to the first NUL of the C string, so an expected value in the table cannot
        // contain a zero byte.
        EXPECT_EQ(bytes, esperado);
        // Encoding again must give the very same text, so each accepted value has a single
        // spelling.
        EXPECT_EQ(a_base64(bytes), texto);
    } else {
        EXPECT_FALSE(ok) << texto;
    }
}

// "Zg==" and "Zh==" would both yield "f", but 'h' is 33 (100001) and leaves non-zero bits after
// the first byte, so only "Zg==" is accepted. Missing or misplaced padding, blanks, line breaks,
// the URL alphabet and two joined encodings are refused too.
INSTANTIATE_TEST_SUITE_P(Seguridad, Base64Estricto,
                         ::testing::Values(CasoBase64{"", ""}, CasoBase64{"Zg==", "f"},
                                           CasoBase64{"Zm8=", "fo"}, CasoBase64{"Zm9v", "foo"},
                                           CasoBase64{"Zm9vYg==", "foob"}, CasoBase64{"+/+/", "\xfb\xff\xbf"},
                                           CasoBase64{"Zm9", nullptr}, CasoBase64{"Zg=", nullptr},
                                           CasoBase64{"Zg", nullptr}, CasoBase64{"Z===", nullptr},
                                           CasoBase64{"Zg=a", nullptr}, CasoBase64{"Zh==", nullptr},
                                           CasoBase64{"Zm9v\n", nullptr}, CasoBase64{"Zm 9", nullptr},
                                           CasoBase64{"Zg==Zg==", nullptr}, CasoBase64{"Zm-_", nullptr},
                                           CasoBase64{"abc!123", nullptr}),
                         pruebas::NombrePor<&CasoBase64::texto>{});

} // namespace
} // namespace velmora::seguridad
