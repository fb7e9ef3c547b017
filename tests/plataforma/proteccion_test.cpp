/*
 * Checks sealing and opening of byte strings with a key kept in a file under XDG_CONFIG_HOME. The
 * fixture gives a test an empty configuration folder; the first call to proteger creates folder
 * and key there, and the tests then alter the key, its folder or the sealed bytes and look at the
 * outcome. Failure has two shapes: proteger throws ErrorDeProteccion, while desproteger returns an
 * empty optional. The environment variable belongs to the whole process, so these tests cannot
 * share a process with others running in parallel.
 */
#include "comun/nombre_de_caso.h"
#include "plataforma/proteccion.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::plataforma {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_de(const std::string& s) { return Bytes(s.begin(), s.end()); }

unsigned modo_de(const fs::path& p)
{
    // The empty braces zero the struct, so a failed stat gives mode 0 and not leftover memory. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    struct stat st
    {
    };
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: a folder's
    // 040700 comes back as 0700.
    return st.st_mode & 07777;
}

// Points the user's configuration folder at a fresh temporary one for each test.
class ProteccionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The text is copied before apuntar_a() runs, because setenv may invalidate the pointer
        // getenv gave. An empty optional means the variable was unset, which is different from set
        // but empty.
        if (const char* previo = std::getenv("XDG_CONFIG_HOME")) {
            m_previo = previo;
        }
        apuntar_a(raiz());
    }
    void TearDown() override
    {
        if (m_previo) {
            ::setenv("XDG_CONFIG_HOME", m_previo->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    fs::path raiz() const { return fs::path(m_dir.path().toStdString()); }
    void apuntar_a(const fs::path& carpeta) { ::setenv("XDG_CONFIG_HOME", carpeta.c_str(), 1); }
    // Follows the variable's current value, so it moves when a test calls apuntar_a() again.
    fs::path carpeta() const { return ruta_de_la_clave().parent_path(); }

  private:
    QTemporaryDir m_dir;
    std::optional<std::string> m_previo;
};

TEST_F(ProteccionTest, IdaYVueltaConClaveNuevaPrivada)
{
    // With no key beforehand, the file examined below can only come from the call to proteger.
    ASSERT_FALSE(fs::exists(ruta_de_la_clave()));
    const Bytes claro = bytes_de("contraseña 🍕 del correo");
    const Bytes sellado = proteger(claro);

    EXPECT_EQ(ruta_de_la_clave(), raiz() / "velmora" / "clave_secretos");
    EXPECT_EQ(modo_de(carpeta()), 0700u);
    EXPECT_EQ(modo_de(ruta_de_la_clave()), 0600u);
    EXPECT_EQ(fs::file_size(ruta_de_la_clave()), 32u);
    EXPECT_EQ(std::string(sellado.begin(), sellado.end()).find("contraseña"), std::string::npos);

    // Checked with ASSERT first, since reading an empty optional on the next line would be
    // undefined.
    const auto abierto = desproteger(sellado);
    ASSERT_TRUE(abierto.has_value());
    EXPECT_EQ(*abierto, claro);
}

TEST_F(ProteccionTest, CadaValorLlevaSuPropioNonceYLaClaveSeConserva)
{
    const Bytes claro = bytes_de("abc!123");
    const Bytes primero = proteger(claro);
    // The write time stands in for the key's identity: if the second seal rewrote the file, the
    // comparison below would differ.
    const auto clave = fs::last_write_time(ruta_de_la_clave());
    const Bytes segundo = proteger(claro);
    EXPECT_NE(primero, segundo);
    EXPECT_EQ(fs::last_write_time(ruta_de_la_clave()), clave);
    // Compares an optional with plain bytes; an empty optional is unequal to any value, so a
    // failed opening also fails here.
    EXPECT_EQ(desproteger(primero), claro);
    EXPECT_EQ(desproteger(segundo), claro);
}

TEST_F(ProteccionTest, PrimerUsoSimultaneoDejaUnaSolaClave)
{
    // Threads that find no key at once must all end up sealing with the one that stays.
    std::vector<Bytes> sellados(8);
    std::vector<std::thread> hilos;
    for (std::size_t i = 0; i < sellados.size(); ++i) {
        // Each thread writes its own element and the vector keeps its size, so no lock is needed.
        // The index is captured by copy because the loop goes on changing it.
        hilos.emplace_back(
            [&sellados, i] { sellados[i] = proteger(bytes_de("valor " + std::to_string(i))); });
    }
    for (auto& h : hilos) {
        h.join();
    }
    // A thread that sealed with a key later replaced by another thread's would leave a value that
    // does not open here.
    for (std::size_t i = 0; i < sellados.size(); ++i) {
        EXPECT_EQ(desproteger(sellados[i]), bytes_de("valor " + std::to_string(i))) << i;
    }
    std::size_t archivos = 0;
    // The key alone makes one entry; a temporary file left by a thread that lost the race would
    // make it two.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(carpeta())) {
        ++archivos;
    }
    EXPECT_EQ(archivos, 1u) << "no quedan archivos temporales";
}

TEST_F(ProteccionTest, CualquierByteAlteradoNoAbre)
{
    const Bytes sellado = proteger(bytes_de("token-secreto"));
    // Flips the lowest bit of one byte at a time, so every position of the sealed value is covered
    // without the test knowing its layout.
    for (std::size_t i = 0; i < sellado.size(); ++i) {
        Bytes alterado = sellado;
        alterado[i] ^= 0x01;
        EXPECT_FALSE(desproteger(alterado).has_value()) << "byte " << i;
    }
    // Two lengths that must be refused without an exception: one byte short, and nothing at all.
    Bytes corto(sellado.begin(), sellado.end() - 1);
    EXPECT_FALSE(desproteger(corto).has_value());
    EXPECT_FALSE(desproteger(Bytes{}).has_value());
}

TEST_F(ProteccionTest, SelladoConOtraClaveNoAbre)
{
    const Bytes sellado = proteger(bytes_de("token"));
    // Another user's or computer's key: same place, other bytes.
    fs::remove(ruta_de_la_clave());
    (void)proteger(bytes_de("otro"));
    // The second seal had to make a new key because the first was removed, so the old value meets
    // a key that did not seal it.
    EXPECT_FALSE(desproteger(sellado).has_value());
}

TEST_F(ProteccionTest, CarpetaFaltanteSeCreaAlSellarPeroNoAlAbrir)
{
    // Two missing levels, so creating just the last folder would not be enough. Opening is tried
    // before sealing, because sealing creates the path.
    const fs::path anidada = raiz() / "no" / "existe";
    apuntar_a(anidada);
    EXPECT_FALSE(desproteger(Bytes(40, 1)).has_value());
    EXPECT_FALSE(fs::exists(anidada)) << "abrir no debe crear la carpeta";

    const Bytes sellado = proteger(bytes_de("x"));
    EXPECT_EQ(modo_de(anidada / "velmora"), 0700u);
    EXPECT_EQ(desproteger(sellado), bytes_de("x"));

    // The key gone since: what it sealed cannot be opened, and opening makes no new key.
    fs::remove_all(anidada / "velmora");
    EXPECT_FALSE(desproteger(sellado).has_value());
    EXPECT_FALSE(fs::exists(anidada / "velmora"));
}

TEST_F(ProteccionTest, CarpetaQueNoSePuedeCrearFalla)
{
    // The temporary stream closes at the end of the statement. A regular file in the folder's
    // place stops creation even for root, which a mere lack of permission would not.
    std::ofstream(raiz() / "archivo") << "no soy carpeta";
    apuntar_a(raiz() / "archivo");
    EXPECT_THROW(proteger(bytes_de("x")), ErrorDeProteccion);
}

struct CasoPermisos
{
    const char* que; // "carpeta" or "clave"
    unsigned modo;
};

class PermisosDeLaClave : public ProteccionTest, public ::testing::WithParamInterface<CasoPermisos>
{
};

TEST_P(PermisosDeLaClave, AbiertaAOtrosSeRechaza)
{
    const auto [que, modo] = GetParam();
    // Sealing comes before chmod, as it creates the private folder and key whose mode is then
    // loosened.
    const Bytes sellado = proteger(bytes_de("secreto"));
    const fs::path objetivo = std::string(que) == "carpeta" ? carpeta() : ruta_de_la_clave();
    ASSERT_EQ(::chmod(objetivo.c_str(), modo), 0);

    // Caught by hand and not with EXPECT_THROW, because the message must also mention the
    // permissions.
    try {
        (void)proteger(bytes_de("otro"));
        ADD_FAILURE() << "selló con " << que << " en modo " << std::oct << modo;
    } catch (const ErrorDeProteccion& e) {
        EXPECT_NE(std::string(e.what()).find("permisos"), std::string::npos) << e.what();
    }
    // The key's bytes are still the right ones, so the mode is what makes the opening fail.
    EXPECT_FALSE(desproteger(sellado).has_value());
    // Never repaired behind the user's back.
    EXPECT_EQ(modo_de(objetivo), modo);
}

// Each mode grants something beyond the owner. For the key: 0644 lets group and others read, 0640
// the group alone, 0606 others alone. For the folder, 0701 gives others nothing but the right to
// pass through.
INSTANTIATE_TEST_SUITE_P(Proteccion, PermisosDeLaClave,
                         ::testing::Values(CasoPermisos{"clave", 0644}, CasoPermisos{"clave", 0640},
                                           CasoPermisos{"clave", 0606}, CasoPermisos{"carpeta", 0755},
                                           CasoPermisos{"carpeta", 0770}, CasoPermisos{"carpeta", 0701}),
                         pruebas::NombrePor<&CasoPermisos::que>{});

TEST_F(ProteccionTest, ClaveDeOtroDuenoSeRechaza)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "cambiar el dueño de un archivo requiere root";
    }
    const Bytes sellado = proteger(bytes_de("secreto"));
    ASSERT_EQ(::chown(ruta_de_la_clave().c_str(), 65534, 65534), 0);
    EXPECT_THROW(proteger(bytes_de("otro")), ErrorDeProteccion);
    EXPECT_FALSE(desproteger(sellado).has_value());
    // The key goes back to root before the folder is given away, so the next failure can only be
    // due to the folder's owner.
    ASSERT_EQ(::chown(ruta_de_la_clave().c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(carpeta().c_str(), 65534, 65534), 0);
    EXPECT_THROW(proteger(bytes_de("otro")), ErrorDeProteccion);
}

TEST_F(ProteccionTest, ClaveDanadaOEnlazadaSeRechaza)
{
    (void)proteger(bytes_de("x"));
    // Leaves 5 bytes where 32 are expected; truncating keeps the mode at 0600, so the length is
    // what is wrong.
    std::ofstream(ruta_de_la_clave(), std::ios::trunc) << "corta";
    EXPECT_THROW(proteger(bytes_de("x")), ErrorDeProteccion);

    fs::remove(ruta_de_la_clave());
    const fs::path ajena = raiz() / "ajena";
    // The link's target has 32 bytes and mode 0600, so size and permissions give no cause for
    // refusal and the link itself is left as the reason.
    std::ofstream(ajena) << std::string(32, 'k');
    fs::permissions(ajena, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(ajena, ruta_de_la_clave());
    EXPECT_THROW(proteger(bytes_de("x")), ErrorDeProteccion);
}

} // namespace
} // namespace velmora::plataforma
