// Every known cause of the libraries reaches the user as Spanish words, the library's own text
// goes to the log, and an unknown cause keeps its original text.
#include "plataforma/causas.h"
#include "plataforma/registro_errores.h"

#include "comun/servidor_falso.h"
#include "plataforma/http.h"

#include <curl/curl.h>
#include <sqlite3.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora::causas {
namespace {

enum class Biblioteca { sqlite, curl, zip };

struct CasoCodigo
{
    // Serves as the test's name suffix and as part of the original text, so it must be unique and
    // hold only letters, digits and underscores.
    const char* nombre;
    // Needed beside the number because the libraries reuse values: 7 is SQLITE_FULL and also
    // CURLE_COULDNT_CONNECT.
    Biblioteca biblioteca;
    int codigo;
    const char* frase;
};

// The log sink replaced by a list, so each test sees what reached the log.
class ConRegistro : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Installing a sink returns the one it replaces, which is kept for TearDown. The third
        // argument of the sink is ignored by these tests.
        m_previo = registro_errores::fijar_destino(
            [this](const std::string& fuente, const std::string& original, const std::string&) {
                anotados.emplace_back(fuente, original);
            });
    }
    // The installed lambda captures this, so it has to be removed before the fixture is destroyed;
    // otherwise a later log entry would write into a dead object.
    void TearDown() override { registro_errores::fijar_destino(std::move(m_previo)); }

    // Source and original text of each log entry, in order of arrival. GoogleTest builds a new
    // fixture per test, so the list starts empty.
    std::vector<std::pair<std::string, std::string>> anotados;

  private:
    registro_errores::Destino m_previo;
};

class CausaConocida : public ConRegistro, public ::testing::WithParamInterface<CasoCodigo>
{
};

// Runs once per table row. The row picks the translating function, and the result is checked on
// both sides: the phrase returned to the caller and the single entry left in the log.
TEST_P(CausaConocida, FraseEnEspanolYElOriginalAlRegistro)
{
    const auto& c = GetParam();
    // An invented text that no library would produce, so finding it in the log proves the argument
    // was passed through unchanged.
    const std::string original = std::string("original de ") + c.nombre;
    std::string texto;
    std::string fuente;
    // Each branch also builds the source label the log must carry, the library's name plus the
    // number received. SQLITE_BUSY, for example, is 5 and must be logged as "SQLite 5".
    switch (c.biblioteca) {
    case Biblioteca::sqlite:
        texto = de_sqlite(c.codigo, original);
        fuente = "SQLite " + std::to_string(c.codigo);
        break;
    case Biblioteca::curl:
        texto = de_curl(c.codigo, original);
        fuente = "libcurl " + std::to_string(c.codigo);
        break;
    case Biblioteca::zip:
        texto = de_zip(c.codigo, original);
        fuente = "libzip " + std::to_string(c.codigo);
        break;
    }
    EXPECT_EQ(texto, c.frase);
    // Stops the test here when nothing was logged, since the next lines index the first entry.
    ASSERT_EQ(anotados.size(), 1u);
    EXPECT_EQ(anotados[0].first, fuente);
    EXPECT_EQ(anotados[0].second, original);
}

// SQLite's extended codes hold the primary code in their low byte. SQLITE_READONLY_DIRECTORY is
// 1544, whose low byte is 8, SQLITE_READONLY, and both share a phrase. SQLITE_CANTOPEN_ISDIR is
// 526, with low byte 14, but needs its own phrase rather than that of SQLITE_CANTOPEN. A lookup
// must therefore try the full code before falling back to the primary one, and the log label keeps
// the full number.
INSTANTIATE_TEST_SUITE_P(
    Codigos, CausaConocida,
    ::testing::Values(
        CasoCodigo{"sqlite_ocupada", Biblioteca::sqlite, SQLITE_BUSY,
                   "la base de datos está en uso por otro programa; espera un momento y vuelve a intentarlo"},
        CasoCodigo{"sqlite_bloqueada", Biblioteca::sqlite, SQLITE_LOCKED,
                   "la base de datos está en uso por otro programa; espera un momento y vuelve a intentarlo"},
        CasoCodigo{"sqlite_disco_lleno", Biblioteca::sqlite, SQLITE_FULL,
                   "el disco está lleno; libera espacio y vuelve a intentarlo"},
        CasoCodigo{"sqlite_solo_lectura", Biblioteca::sqlite, SQLITE_READONLY,
                   "el archivo es de solo lectura y no se puede guardar nada en él"},
        CasoCodigo{"sqlite_carpeta_de_solo_lectura", Biblioteca::sqlite, SQLITE_READONLY_DIRECTORY,
                   "el archivo es de solo lectura y no se puede guardar nada en él"},
        CasoCodigo{"sqlite_sin_permiso", Biblioteca::sqlite, SQLITE_PERM,
                   "no hay permiso para usar el archivo"},
        CasoCodigo{"sqlite_danada", Biblioteca::sqlite, SQLITE_CORRUPT, "el archivo está dañado"},
        CasoCodigo{"sqlite_indice_danado", Biblioteca::sqlite, SQLITE_CORRUPT_INDEX,
                   "el archivo está dañado"},
        CasoCodigo{"sqlite_no_es_base", Biblioteca::sqlite, SQLITE_NOTADB,
                   "el archivo no es una base de datos"},
        CasoCodigo{"sqlite_no_abre", Biblioteca::sqlite, SQLITE_CANTOPEN,
                   "no se pudo abrir el archivo (no existe, es una carpeta o no hay permiso para usarlo)"},
        CasoCodigo{"sqlite_carpeta", Biblioteca::sqlite, SQLITE_CANTOPEN_ISDIR,
                   "la ruta es una carpeta, no un archivo"},
        CasoCodigo{"sqlite_lectura_del_disco", Biblioteca::sqlite, SQLITE_IOERR_READ,
                   "no se pudo leer el archivo (es una carpeta o el disco tiene fallas)"},
        CasoCodigo{"sqlite_escritura_del_disco", Biblioteca::sqlite, SQLITE_IOERR_WRITE,
                   "no se pudo escribir en el disco"},
        CasoCodigo{"curl_sin_nombre", Biblioteca::curl, CURLE_COULDNT_RESOLVE_HOST,
                   "no se encontró el servidor; revisa la conexión a internet"},
        CasoCodigo{"curl_rechazada", Biblioteca::curl, CURLE_COULDNT_CONNECT,
                   "el servidor no aceptó la conexión; revisa la conexión a internet y que el servicio esté "
                   "disponible"},
        CasoCodigo{"curl_tiempo", Biblioteca::curl, CURLE_OPERATION_TIMEDOUT,
                   "el servidor no respondió a tiempo"},
        CasoCodigo{"curl_tls", Biblioteca::curl, CURLE_SSL_CONNECT_ERROR,
                   "no se pudo establecer una conexión segura con el servidor"},
        CasoCodigo{"curl_certificado", Biblioteca::curl, CURLE_PEER_FAILED_VERIFICATION,
                   "el certificado de seguridad del servidor no es válido"},
        CasoCodigo{"curl_starttls", Biblioteca::curl, CURLE_USE_SSL_FAILED,
                   "el servidor no acepta conexiones cifradas (STARTTLS)"},
        CasoCodigo{"curl_clave", Biblioteca::curl, CURLE_LOGIN_DENIED,
                   "el servidor rechazó el usuario o la contraseña"},
        CasoCodigo{"curl_cortada", Biblioteca::curl, CURLE_RECV_ERROR,
                   "la conexión con el servidor se cortó"},
        CasoCodigo{"zip_no_es_excel", Biblioteca::zip, ZIP_ER_NOZIP, "el archivo no es un libro de Excel"},
        CasoCodigo{"zip_no_existe", Biblioteca::zip, ZIP_ER_NOENT, "el archivo no existe"},
        CasoCodigo{"zip_no_abre", Biblioteca::zip, ZIP_ER_OPEN,
                   "no se pudo abrir el archivo (es una carpeta o no hay permiso para leerlo)"},
        CasoCodigo{"zip_no_lee", Biblioteca::zip, ZIP_ER_READ, "no se pudo leer el archivo"},
        CasoCodigo{"zip_danado", Biblioteca::zip, ZIP_ER_INCONS, "el archivo está dañado"},
        CasoCodigo{"zip_con_clave", Biblioteca::zip, ZIP_ER_NOPASSWD,
                   "el archivo está protegido con contraseña"}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// The original text is already what the user sees in these cases, so no log entry is expected.
TEST_F(ConRegistro, LaCausaDesconocidaConservaSuTextoYNoSeAnota)
{
    EXPECT_EQ(de_sqlite(SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: x.y"),
              "UNIQUE constraint failed: x.y");
    // The plain SQLITE_IOERR has no phrase although its read and write variants do. Here the text
    // is a Spanish message with its own detail, which a general phrase would hide.
    EXPECT_EQ(de_sqlite(SQLITE_IOERR, "No se pudo crear la carpeta x: Permission denied"),
              "No se pudo crear la carpeta x: Permission denied");
    EXPECT_EQ(de_curl(CURLE_TOO_MANY_REDIRECTS, "Maximum (5) redirects followed"),
              "Maximum (5) redirects followed");
    EXPECT_EQ(de_zip(ZIP_ER_MEMORY, "Malloc failure"), "Malloc failure");
    EXPECT_EQ(de_impresion("lp: algo raro", "Caja"), "lp: algo raro");
    // Checked once at the end, so it covers all five calls above.
    EXPECT_TRUE(anotados.empty());
}

struct CasoImpresion
{
    const char* nombre;
    const char* salida;
    // Empty when no printer was named, which changes the wording of the phrase for an unknown
    // printer.
    const char* impresora;
    // A whole sentence with capital and full stop, unlike the code phrases above, which are
    // fragments to be embedded in other texts.
    const char* frase;
};

class SalidaDeImpresion : public ConRegistro, public ::testing::WithParamInterface<CasoImpresion>
{
};

// Printing has no error number to look up, so the cause is recognised from the words of the
// command's output.
TEST_P(SalidaDeImpresion, FraseYSalidaAlRegistro)
{
    const auto& c = GetParam();
    EXPECT_EQ(de_impresion(c.salida, c.impresora), c.frase);
    ASSERT_EQ(anotados.size(), 1u);
    // The source is "lp" in every row, even where the output came from lpstat.
    EXPECT_EQ(anotados[0], (std::pair<std::string, std::string>("lp", c.salida)));
}

// Two rows carry the same complaint with and without "Error - ", and another starts with a full
// program path, so recognition cannot depend on the whole line or on its beginning. The same two
// rows show the printer's name quoted when given and replaced by "elegida" when empty.
INSTANTIATE_TEST_SUITE_P(
    LpYLpstat, SalidaDeImpresion,
    ::testing::Values(
        CasoImpresion{"sin_predeterminada", "/usr/bin/lp: Error - No default destination.", "",
                      "No hay una impresora predeterminada en este equipo: elige una impresora o define una "
                      "predeterminada en el sistema."},
        CasoImpresion{"desconocida", "lp: The printer or class does not exist.", "Cocina",
                      "La impresora «Cocina» no existe en este equipo."},
        CasoImpresion{"desconocida_sin_nombre", "lp: Error - The printer or class does not exist.", "",
                      "La impresora elegida no existe en este equipo."},
        CasoImpresion{"destino_desconocido", "lpstat: Unknown destination \"Bar\".", "Bar",
                      "La impresora «Bar» no existe en este equipo."},
        CasoImpresion{"sin_impresoras", "lpstat: No destinations added.", "",
                      "Este equipo no tiene ninguna impresora instalada."},
        CasoImpresion{"sin_servicio", "lpstat: Scheduler is not running.", "",
                      "El servicio de impresión de este equipo no está encendido."}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// The HTTPS client's failures as the terminal, invoicing and update texts embed them.
TEST_F(ConRegistro, HttpAUnPuertoCerradoOUnNombreInexistenteEnEspanol)
{
    int puerto = 0;
    {
        pruebas::ServidorFalso cerrado;
        // The port is read while the server lives; leaving the block destroys it, so the number
        // belongs to a port that was just free and now refuses connections.
        puerto = cerrado.puerto();
    }
    http::Peticion p;
    p.url = "http://127.0.0.1:" + std::to_string(puerto) + "/v1";
    const auto r = http::enviar(p);
    EXPECT_EQ(r.falla, http::Falla::sin_conexion);
    EXPECT_EQ(r.mensaje,
              "el servidor no aceptó la conexión; revisa la conexión a internet y que el servicio esté "
              "disponible");
    // The .invalid domain is reserved and never resolves, so the lookup fails with or without a
    // network. The rest of the request is reused as it was.
    p.url = "http://nadie.invalid/v1";
    const auto sin_nombre = http::enviar(p);
    // Both failures share one kind, sin_conexion; only the message tells a refused connection from
    // an unknown name.
    EXPECT_EQ(sin_nombre.falla, http::Falla::sin_conexion);
    EXPECT_EQ(sin_nombre.mensaje, "no se encontró el servidor; revisa la conexión a internet");
    // One entry per failed request, in the order they were sent, which the indexes below rely on.
    ASSERT_EQ(anotados.size(), 2u);
    EXPECT_EQ(anotados[0].first, "libcurl 7");
    // The log keeps the address, a detail the user's phrase leaves out.
    EXPECT_NE(anotados[0].second.find("127.0.0.1"), std::string::npos) << anotados[0].second;
    EXPECT_EQ(anotados[1].first, "libcurl 6");
}

TEST(OracionDeCausa, MayusculaInicialYPuntoFinal)
{
    EXPECT_EQ(oracion("el archivo está dañado"), "El archivo está dañado.");
    // A text that already ends in a full stop does not get a second one.
    EXPECT_EQ(oracion("ya tiene punto."), "Ya tiene punto.");
    // Empty input stays empty instead of becoming a lone full stop.
    EXPECT_EQ(oracion(""), "");
}

} // namespace
} // namespace velmora::causas
