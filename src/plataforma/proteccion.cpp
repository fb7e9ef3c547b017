/*
 * Turns small byte strings into sealed blobs and back, through one of two implementations picked
 * at compile time. On Windows each direction hands a private copy of the input to the
 * data-protection API and copies the answer out of memory Windows allocated. Elsewhere each call
 * reads the key file afresh, after checking the owner and mode of its folder and of the file
 * itself, and the first sealing creates both. Sealing reports failure by throwing, while opening
 * turns every failure into nullopt. Both directions must agree on the byte layout and on the
 * authenticated version byte.
 */
#include "plataforma/proteccion.h"

#include "plataforma/carpetas.h"

#include <climits>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <dpapi.h>
#ifdef _MSC_VER
#pragma comment(lib, "crypt32.lib")
#endif
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <memory>
#endif

namespace velmora::plataforma {

#ifdef _WIN32

namespace {

// A DATA_BLOB over a private copy of the bytes, which `copia` keeps alive.
DATA_BLOB _bytes_a_blob(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& copia)
{
    copia.assign(bytes.begin(), bytes.end());
    if (copia.empty()) {
        copia.push_back(0); // a valid pointer even for no bytes; cbData stays 0
        return DATA_BLOB{0, copia.data()};
    }
    // The blob points into `copia`, so that vector must outlive the Windows call and must not be
    // resized meanwhile. The cast to DWORD loses nothing because both callers refuse more than
    // 0x7fffffff bytes first.
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), copia.data()};
}

// A copy of a blob Windows filled; its memory goes back with LocalFree whatever happens.
std::vector<std::uint8_t> _blob_a_bytes(DATA_BLOB& blob)
{
    // A guard object, because building the returned vector may throw for lack of memory. Its
    // destructor runs after the copy is complete, so wiping the source does not touch the result.
    struct Liberar
    {
        DATA_BLOB& b;
        ~Liberar()
        {
            if (b.pbData) {
                SecureZeroMemory(b.pbData, b.cbData);
                LocalFree(b.pbData);
                b.pbData = nullptr;
            }
        }
    } liberar{blob};
    return std::vector<std::uint8_t>(blob.pbData, blob.pbData + blob.cbData);
}

} // namespace

std::vector<std::uint8_t> proteger(std::span<const std::uint8_t> datos)
{
    if (datos.size() > 0x7fffffffu) {
        throw ErrorDeProteccion("No se pudo proteger el dato secreto: es demasiado grande.");
    }
    std::vector<std::uint8_t> copia;
    DATA_BLOB entrada = _bytes_a_blob(datos, copia);
    DATA_BLOB salida{0, nullptr};
    // No extra entropy is given, so desproteger passes none either; adding some on one side alone
    // would make the blobs impossible to open. Flags of 0 tie the blob to the current user rather
    // than to the whole machine.
    if (!CryptProtectData(&entrada, nullptr, nullptr, nullptr, nullptr, 0, &salida)) {
        // The copy holds the plain secret and a vector's destructor only frees memory, so it is
        // wiped on the failing path here and on the good one below.
        SecureZeroMemory(copia.data(), copia.size());
        throw ErrorDeProteccion("No se pudo proteger el dato secreto: Windows rechazó la protección.");
    }
    SecureZeroMemory(copia.data(), copia.size());
    return _blob_a_bytes(salida);
}

std::optional<std::vector<std::uint8_t>> desproteger(std::span<const std::uint8_t> sellado) noexcept
{
    try {
        if (sellado.size() > 0x7fffffffu) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> copia;
        DATA_BLOB entrada = _bytes_a_blob(sellado, copia);
        DATA_BLOB salida{0, nullptr};
        if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, 0, &salida)) {
            return std::nullopt;
        }
        return _blob_a_bytes(salida);
    } catch (...) {
        // The function is noexcept: a bad_alloc leaving it would end the program, so it becomes
        // "nothing" like any other failure.
        return std::nullopt;
    }
}

#else

namespace {

// First byte of every sealed value, checked on opening. A change of layout or cipher needs another
// number, or old blobs would be read with the wrong rules.
constexpr std::uint8_t VERSION_SELLO = 1;
constexpr std::size_t LARGO_CLAVE = 32;
constexpr std::size_t LARGO_NONCE = 12;
constexpr std::size_t LARGO_ETIQUETA = 16;
constexpr const char* NOMBRE_CLAVE = "clave_secretos";

// The key lives in memory only while one value is sealed or opened.
struct Clave
{
    std::array<unsigned char, LARGO_CLAVE> bytes{};
    Clave() = default;
    // Copying is forbidden so that the destructor's wipe leaves no second Clave holding the same
    // bytes.
    Clave(const Clave&) = delete;
    Clave& operator=(const Clave&) = delete;
    ~Clave() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Owns a file descriptor and closes it on every way out, including the exceptions fallar throws. A
// negative value from a failed open can be held and is not closed.
class Descriptor
{
  public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

struct LiberarContexto
{
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using Contexto = std::unique_ptr<EVP_CIPHER_CTX, LiberarContexto>;

// Never returns, so callers carry on after a check without an else. When leer_clave ends here
// during an opening, desproteger catches the exception and returns nullopt.
[[noreturn]] void fallar(const std::string& motivo)
{
    throw ErrorDeProteccion("No se pudo proteger el dato secreto: " + motivo);
}

// Only the user may own, enter or read the key's folder and file: anything else means
// someone else could have read or planted the key.
bool es_privado(const struct stat& st) { return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0; }

// Only checks and repairs nothing: mode 0755 is refused because 0755 & 077 leaves 055, while 0700
// leaves 0.
void revisar_carpeta(const std::filesystem::path& carpeta)
{
    struct stat st
    {
    };
    if (::stat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fallar("no se encontró la carpeta de la clave " + carpeta.string() + ".");
    }
    if (!es_privado(st)) {
        fallar("la carpeta de la clave " + carpeta.string() +
               " debe pertenecer al usuario y tener permisos 0700.");
    }
}

// Makes the folder (mode 0700) when it is missing.
void preparar_carpeta(const std::filesystem::path& carpeta)
{
    struct stat st
    {
    };
    // Whatever already exists is left untouched, wrong mode included; leer_clave calls
    // revisar_carpeta next, and that one judges it.
    if (::stat(carpeta.c_str(), &st) == 0) {
        return;
    }
    std::error_code ec;
    // The error is dropped here because a parent that is still missing makes the mkdir below fail,
    // and that failure is reported.
    std::filesystem::create_directories(carpeta.parent_path(), ec);
    if (::mkdir(carpeta.c_str(), 0700) == 0) {
        // The umask may have narrowed it; the user must still be able to enter it.
        ::chmod(carpeta.c_str(), 0700);
    } else if (errno != EEXIST) {
        fallar("no se pudo crear la carpeta de la clave " + carpeta.string() + ".");
    }
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped: if the first
// call takes 20 of 32, the next one starts 20 bytes further with 12 left. An interrupted call is
// repeated; any other error gives false.
bool escribir_todo(int fd, const unsigned char* datos, std::size_t largo)
{
    while (largo > 0) {
        const ssize_t n = ::write(fd, datos, largo);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        datos += n;
        largo -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new random key, written beside the final name and then linked into place, so two
// programs starting at once never see a half-written key nor overwrite each other's.
void crear_clave(const std::filesystem::path& ruta)
{
    Clave nueva;
    if (RAND_bytes(nueva.bytes.data(), static_cast<int>(nueva.bytes.size())) != 1) {
        fallar("el generador de números aleatorios falló.");
    }
    // Process and thread number keep simultaneous creators apart. The unlink that follows removes
    // a leftover with the same numbers, which would otherwise make O_EXCL fail.
    const std::filesystem::path temporal =
        ruta.string() + ".nueva-" + std::to_string(::getpid()) + "-" + std::to_string(::gettid());
    ::unlink(temporal.c_str());
    {
        Descriptor fd(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            fallar("no se pudo crear el archivo de la clave " + ruta.string() + ".");
        }
        // fchmod restores 0600 if the umask took bits away. fsync comes before the link, so the
        // bytes are flushed before the final name exists.
        const bool escrito = ::fchmod(fd.get(), 0600) == 0 &&
                             escribir_todo(fd.get(), nueva.bytes.data(), nueva.bytes.size()) &&
                             ::fsync(fd.get()) == 0;
        if (!escrito) {
            ::unlink(temporal.c_str());
            fallar("no se pudo escribir el archivo de la clave " + ruta.string() + ".");
        }
    }
    // link fails when the name is taken, where rename would replace it. EEXIST therefore counts as
    // success: another program's key got there first and this one is dropped. errno must be read
    // before the unlink below can change it.
    const bool enlazado = ::link(temporal.c_str(), ruta.c_str()) == 0 || errno == EEXIST;
    ::unlink(temporal.c_str());
    if (!enlazado) {
        fallar("no se pudo guardar el archivo de la clave " + ruta.string() + ".");
    }
}

// Reads the user's key; with `crear`, makes the folder and the key when they are missing.
void leer_clave(Clave& clave, bool crear)
{
    const std::filesystem::path ruta = ruta_de_la_clave();
    const std::filesystem::path carpeta = ruta.parent_path();
    if (crear) {
        preparar_carpeta(carpeta);
    }
    revisar_carpeta(carpeta);

    int fd_crudo = ::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_crudo < 0 && errno == ENOENT && crear) {
        crear_clave(ruta);
        // The file is opened again instead of using the key just generated, since the one in place
        // may be another program's.
        fd_crudo = ::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    Descriptor fd(fd_crudo);
    if (fd.get() < 0) {
        fallar("no se pudo abrir el archivo de la clave " + ruta.string() + ".");
    }
    struct stat st
    {
    };
    // fstat looks at the open descriptor, so these checks apply to the very file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fallar("el archivo de la clave " + ruta.string() + " no es un archivo normal.");
    }
    if (!es_privado(st)) {
        fallar("el archivo de la clave " + ruta.string() +
               " debe pertenecer al usuario y tener permisos 0600.");
    }
    // A key of the wrong length is reported and not replaced: a new one could not open what the
    // old one sealed.
    if (st.st_size != static_cast<off_t>(LARGO_CLAVE)) {
        fallar("el archivo de la clave " + ruta.string() + " está dañado.");
    }
    std::size_t leidos = 0;
    while (leidos < LARGO_CLAVE) {
        const ssize_t n = ::read(fd.get(), clave.bytes.data() + leidos, LARGO_CLAVE - leidos);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended early, for instance because it shrank after the size check; a
        // partial key is never used.
        if (n <= 0) {
            fallar("no se pudo leer el archivo de la clave " + ruta.string() + ".");
        }
        leidos += static_cast<std::size_t>(n);
    }
}

} // namespace

std::filesystem::path ruta_de_la_clave() { return carpeta_de_configuracion() / NOMBRE_CLAVE; }

// Sealed form: version byte, 12-byte nonce, ciphertext, 16-byte tag; the version byte is
// authenticated too.
std::vector<std::uint8_t> proteger(std::span<const std::uint8_t> datos)
{
    // OpenSSL takes lengths as int. The margin of 64 covers the 29 bytes added by sealing, so the
    // result also stays within the limit desproteger checks.
    if (datos.size() > static_cast<std::size_t>(INT_MAX) - 64) {
        fallar("es demasiado grande.");
    }
    Clave clave;
    leer_clave(clave, true);

    // Twenty bytes of data give 49: the version at 0, the nonce at 1 to 12, the ciphertext at 13
    // to 32 and the tag at 33 to 48.
    std::vector<std::uint8_t> sellado(1 + LARGO_NONCE + datos.size() + LARGO_ETIQUETA);
    sellado[0] = VERSION_SELLO;
    unsigned char* nonce = sellado.data() + 1;
    unsigned char* cifrado = nonce + LARGO_NONCE;
    unsigned char* etiqueta = cifrado + datos.size();
    // Each sealing needs a fresh nonce, because GCM loses its protection when one repeats under
    // the same key.
    if (RAND_bytes(nonce, static_cast<int>(LARGO_NONCE)) != 1) {
        fallar("el generador de números aleatorios falló.");
    }
    // An empty span may carry a null pointer, which OpenSSL does not treat as ordinary input; a
    // real address with length 0 avoids that.
    static const unsigned char vacio = 0;
    const unsigned char* entrada = datos.empty() ? &vacio : datos.data();

    Contexto ctx(EVP_CIPHER_CTX_new());
    int largo = 0;
    // The order matters: cipher, nonce length, key and nonce, the version byte as authenticated
    // data (null output), the data, and the tag only after the final step. The first failure stops
    // the chain.
    const bool bien =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(LARGO_NONCE), nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, clave.bytes.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &largo, sellado.data(), 1) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cifrado, &largo, entrada, static_cast<int>(datos.size())) == 1 &&
        static_cast<std::size_t>(largo) == datos.size() &&
        EVP_EncryptFinal_ex(ctx.get(), cifrado + largo, &largo) == 1 && largo == 0 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(LARGO_ETIQUETA), etiqueta) == 1;
    if (!bien) {
        fallar("el cifrado falló.");
    }
    return sellado;
}

std::optional<std::vector<std::uint8_t>> desproteger(std::span<const std::uint8_t> sellado) noexcept
{
    try {
        // The minimum is 1 + 12 + 16 = 29 bytes, which is a sealed empty value. This test also
        // keeps the subtraction for the ciphertext length from wrapping below zero.
        if (sellado.size() < 1 + LARGO_NONCE + LARGO_ETIQUETA || sellado[0] != VERSION_SELLO ||
            sellado.size() > static_cast<std::size_t>(INT_MAX)) {
            return std::nullopt;
        }
        Clave clave;
        leer_clave(clave, false); // opening never makes a key: none could have sealed this
        const std::size_t largo_cifrado = sellado.size() - 1 - LARGO_NONCE - LARGO_ETIQUETA;
        const unsigned char* nonce = sellado.data() + 1;
        const unsigned char* cifrado = nonce + LARGO_NONCE;
        std::array<unsigned char, LARGO_ETIQUETA> etiqueta{};
        std::memcpy(etiqueta.data(), cifrado + largo_cifrado, LARGO_ETIQUETA);

        std::vector<std::uint8_t> claro(largo_cifrado + 1); // never zero-sized for OpenSSL
        Contexto ctx(EVP_CIPHER_CTX_new());
        int largo = 0;
        int final = 0;
        // The tag must be set before the final step, which compares it. Until that step succeeds,
        // the bytes in `claro` are unverified and must not be returned.
        const bool bien =
            ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(LARGO_NONCE), nullptr) ==
                1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, clave.bytes.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &largo, sellado.data(), 1) == 1 &&
            EVP_DecryptUpdate(ctx.get(), claro.data(), &largo, cifrado, static_cast<int>(largo_cifrado)) ==
                1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(LARGO_ETIQUETA),
                                etiqueta.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), claro.data() + largo, &final) == 1;
        if (!bien) {
            OPENSSL_cleanse(claro.data(), claro.size());
            return std::nullopt;
        }
        // Drops the spare byte: GCM output is as long as its input, so 20 bytes of ciphertext
        // shrink the 21-byte buffer to 20.
        claro.resize(static_cast<std::size_t>(largo + final));
        return claro;
    } catch (...) {
        return std::nullopt;
    }
}

#endif

} // namespace velmora::plataforma
