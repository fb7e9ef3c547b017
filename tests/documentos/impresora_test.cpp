// Printing through fake `lp` and `lpstat` commands put first on PATH: every outcome of the
// command path, and the pure pieces shared with the Win32 path.
#include "comun/nombre_de_caso.h"
#include "documentos/impresora.h"
#include "plataforma/impresion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace velmora {
namespace {

// Runs the real printing code against shell scripts in a private folder. Environment and time
// limits belong to the whole process, so SetUp saves them and TearDown puts them back for the
// following tests.
class Impresion : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bin.isValid());
        ASSERT_TRUE(m_tmp.isValid());
        m_path = qgetenv("PATH");
        m_tmpdir = qgetenv("TMPDIR");
        // Only the fake commands can be found; the scripts call what they need by full path.
        qputenv("PATH", m_bin.path().toLocal8Bit());
        // The temporary images go to a folder of their own, apart from the scripts and their
        // output, so any file found there after printing is a leftover.
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        // The scripts inherit these variables and learn from them where to write what they saw.
        qputenv("FALSO_REGISTRO", registro().toLocal8Bit());
        qputenv("FALSO_COPIA", m_bin.filePath("copia.png").toLocal8Bit());
        qputenv("FALSO_PID", m_bin.filePath("pid").toLocal8Bit());
        // The limits are shared by reference and some tests shorten them, so the originals are
        // kept.
        m_lp_ms = plataforma::limites_de_impresion().lp_ms;
        m_lpstat_ms = plataforma::limites_de_impresion().lpstat_ms;
    }

    void TearDown() override
    {
        qputenv("PATH", m_path);
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. Testing for null restores each case as it was.
        if (m_tmpdir.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", m_tmpdir);
        }
        plataforma::limites_de_impresion().lp_ms = m_lp_ms;
        plataforma::limites_de_impresion().lpstat_ms = m_lpstat_ms;
    }

    // Writes an executable script into the only folder on PATH. It is closed before use so that
    // its content is on disk, and because Linux refuses to run a file still open for writing.
    void guion(const QString& nombre, const QByteArray& cuerpo)
    {
        QFile f(m_bin.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + cuerpo);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // An lp that writes each argument on its own line, notes whether the file was there and
    // keeps a copy of it, then does what `fin` says.
    void lp_falso(const QByteArray& fin)
    {
        // Printing with a name leaves four lines: -d, the name, the path and `existe`. Without a
        // name only the path and `existe` remain. The script appends, so a test that prints twice
        // must remove the record in between.
        guion("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FALSO_REGISTRO\"; last=\"$a\"; done\n"
                    "if [ -f \"$last\" ]; then echo existe >> \"$FALSO_REGISTRO\"; /bin/cp \"$last\" "
                    "\"$FALSO_COPIA\"; fi\n" +
                        fin);
    }

    QString registro() const { return m_bin.filePath("registro.txt"); }
    // A missing file gives an empty list, which is how a command that never ran looks. Empty lines
    // are dropped, so an empty argument would not show up.
    QStringList lineas_del_registro() const
    {
        QFile f(registro());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList temporales_que_quedan() const { return QDir(m_tmp.path()).entryList(QDir::Files); }

    // A small page with one black pixel at (5, 5), by which the copy made by the fake lp can be
    // recognised.
    static ImagenDocumento papel()
    {
        ImagenDocumento img(120, 40);
        img.qimage().setPixelColor(5, 5, QColor(0, 0, 0));
        return img;
    }

    QTemporaryDir m_bin;
    QTemporaryDir m_tmp;

  private:
    QByteArray m_path;
    QByteArray m_tmpdir;
    int m_lp_ms = 0;
    int m_lpstat_ms = 0;
};

TEST_F(Impresion, ConNombreUsaMenosDYBorraElTemporal)
{
    lp_falso("echo 'request id is Cocina-1 (1 file(s))'\nexit 0\n");
    const ResultadoEnvio r = imprimir_imagen(papel(), std::string("Cocina"));
    EXPECT_TRUE(r.exito);
    EXPECT_EQ(r.mensaje, "Ticket enviado a la impresora.");
    const QStringList args = lineas_del_registro();
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args[0], "-d");
    EXPECT_EQ(args[1], "Cocina");
    EXPECT_TRUE(args[2].endsWith(".png"));
    EXPECT_TRUE(args[2].startsWith(m_tmp.path()));
    EXPECT_EQ(args[3], "existe");
    // Together with `existe` this fixes the life of the temporary image: present while lp runs,
    // gone once the call returns.
    EXPECT_TRUE(temporales_que_quedan().isEmpty());
    const QImage copia(m_bin.filePath("copia.png"));
    EXPECT_EQ(copia.size(), QSize(120, 40));
    EXPECT_EQ(copia.pixelColor(5, 5), QColor(0, 0, 0));
}

TEST_F(Impresion, SinNombreNoPasaMenosD)
{
    lp_falso("exit 0\n");
    // No name and an empty name both leave the choice to the system's default printer.
    for (const auto& nombre : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        // Without this the second round would find the first one's two lines as well and count
        // four.
        QFile::remove(registro());
        EXPECT_TRUE(imprimir_imagen(papel(), nombre).exito);
        const QStringList args = lineas_del_registro();
        ASSERT_EQ(args.size(), 2);
        EXPECT_TRUE(args[0].endsWith(".png"));
    }
}

TEST_F(Impresion, ElNombreEsUnSoloArgumentoSinShell)
{
    lp_falso("exit 0\n");
    const std::string nombre = "a; touch x $(touch y) `touch z`";
    EXPECT_TRUE(imprimir_imagen(papel(), nombre).exito);
    const QStringList args = lineas_del_registro();
    ASSERT_EQ(args.size(), 4);
    // A shell would have split the text at the semicolon and run the substitutions, so its arrival
    // in one piece shows that it was passed as a plain argument.
    EXPECT_EQ(args[1].toStdString(), nombre);
    for (const char* f : {"x", "y", "z"}) {
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(f)));
        EXPECT_FALSE(QFile::exists(m_bin.filePath(f)));
    }
}

// One ending for the fake lp script and the message the user should get from it.
struct CasoSalida
{
    const char* fin;
    const char* mensaje;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo(const CasoSalida& c, std::ostream* os) { *os << c.mensaje; }
class ImpresionFallida : public Impresion, public ::testing::WithParamInterface<CasoSalida>
{
};

TEST_P(ImpresionFallida, ElMensajeDelComando)
{
    lp_falso(GetParam().fin);
    const ResultadoEnvio r = imprimir_imagen(papel(), std::string("Cocina"));
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.mensaje, GetParam().mensaje);
    EXPECT_TRUE(temporales_que_quedan().isEmpty());
}

// The cases cover where the message comes from. Text on stderr wins over stdout, and known lp
// errors are put into Spanish, with the printer's name where it matters. If stderr is empty, the
// trimmed stdout is used as it is. If only blanks remain, a general message takes its place.
INSTANTIATE_TEST_SUITE_P(
    Salidas, ImpresionFallida,
    ::testing::Values(
        CasoSalida{
            "echo 'ruido en stdout'\necho '  lp: The printer or class does not exist.  ' >&2\nexit 1\n",
            "La impresora «Cocina» no existe en este equipo."},
        CasoSalida{"echo '/usr/bin/lp: Error - No default destination.' >&2\nexit 1\n",
                   "No hay una impresora predeterminada en este equipo: elige una impresora o define una "
                   "predeterminada en el sistema."},
        CasoSalida{"echo '  lp: solo en stdout '\nexit 2\n", "lp: solo en stdout"},
        CasoSalida{"echo '   ' >&2\nexit 1\n", "No se pudo enviar a la impresora seleccionada."}),
    pruebas::NombrePorImpresion{});

// No lp script is written, so the command cannot start. The temporary image has to be removed on
// that path too.
TEST_F(Impresion, SinLpNoQuedaTemporal)
{
    const ResultadoEnvio r = imprimir_imagen(papel(), std::string("Cocina"));
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.mensaje, "Este sistema no tiene un comando de impresión de imágenes disponible.");
    EXPECT_TRUE(temporales_que_quedan().isEmpty());
}

TEST_F(Impresion, TiempoAgotadoMataAlComando)
{
    plataforma::limites_de_impresion().lp_ms = 300;
    // `exec` keeps the process id, so the number written by `$$` is also that of the sleep.
    // Without it, stopping the shell could leave the sleep running.
    lp_falso("echo $$ > \"$FALSO_PID\"\nexec /bin/sleep 30\n");
    const ResultadoEnvio r = imprimir_imagen(papel(), std::string("Cocina"));
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.mensaje, "La impresora tardó demasiado en responder.");
    EXPECT_TRUE(temporales_que_quedan().isEmpty());
    QFile f(m_bin.filePath("pid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t pid = static_cast<pid_t>(f.readAll().trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    errno = 0;
    // Signal 0 sends nothing and only asks whether the process exists. A finished child that
    // nobody has waited for would still be found, so ESRCH shows it was stopped and also
    // collected.
    EXPECT_EQ(::kill(pid, 0), -1) << "sigue vivo";
    EXPECT_EQ(errno, ESRCH);
}

// There is no fake lp here either, yet the message speaks of the image, so the image is checked
// before the command is looked for.
TEST_F(Impresion, UnaImagenVaciaEsUnError)
{
    const ResultadoEnvio r = imprimir_imagen(ImagenDocumento{}, std::nullopt);
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.mensaje, "Error al imprimir: la imagen está vacía.");
}

// ---- detection ----

TEST_F(Impresion, DeteccionLeeLasLineasPrinterEnLocaleC)
{
    // Only lines with `printer` and a name count, and a disabled printer is listed as well. The
    // indented reason, the bare `printer` and the scheduler line are passed over. LC_ALL must be C
    // because the words of the output are matched in English.
    guion("lpstat", "echo \"$LC_ALL\" > \"$FALSO_REGISTRO\"\n"
                    "echo 'printer Cocina is idle.  enabled since Mon 01 Jan'\n"
                    "echo 'printer Barra disabled since Mon 01 Jan -'\n"
                    "echo '\treason unknown'\n"
                    "echo 'printer'\n"
                    "echo 'scheduler is running'\n"
                    "exit 1\n"); // the exit status is not examined
    EXPECT_EQ(detectar_impresoras_sistema(), (std::vector<std::string>{"Cocina", "Barra"}));
    EXPECT_EQ(motivo_de_no_detectar(), "");
    EXPECT_EQ(lineas_del_registro(), QStringList{"C"});
}

TEST_F(Impresion, SinLpstatDaElMotivoYLaSiguienteDeteccionLoBorra)
{
    // The reason is kept from the latest detection, so it is read after the call. An empty list
    // alone does not tell a failure from a system without printers.
    EXPECT_TRUE(detectar_impresoras_sistema().empty());
    EXPECT_EQ(motivo_de_no_detectar(),
              "No se pudo consultar el sistema de impresión (no se encontró el programa lpstat).");
    guion("lpstat", "exit 0\n");
    EXPECT_TRUE(detectar_impresoras_sistema().empty());
    EXPECT_EQ(motivo_de_no_detectar(), ""); // no printer installed, and no failure
}

TEST_F(Impresion, LpstatQueNoContestaSeCorta)
{
    // 300 ms against a script that sleeps 30 s: the list is empty as when lpstat is missing, but
    // the reason tells the two apart.
    plataforma::limites_de_impresion().lpstat_ms = 300;
    guion("lpstat", "exec /bin/sleep 30\n");
    EXPECT_TRUE(detectar_impresoras_sistema().empty());
    EXPECT_EQ(motivo_de_no_detectar(),
              "No se pudo consultar el sistema de impresión (se agotó el tiempo de espera).");
}

// ---- pure pieces ----

TEST(AjusteAlArea, LaDimensionQueLimitaManda)
{
    // The smaller ratio wins: 8 * 576 / 576 = 8 in width, 7 * 900 / 900 = 7 in height, so the
    // scale is 7.
    auto a = plataforma::ajustar_al_area(576, 900, 8 * 576, 7 * 900);
    EXPECT_EQ(a.escala, 7.0);
    EXPECT_EQ(a.ancho, 7 * 576);
    EXPECT_EQ(a.alto, 7 * 900);
    // Now the height would allow 6300 / 100 = 63, so the width limits at 8 and the height becomes
    // 100 * 8 = 800.
    a = plataforma::ajustar_al_area(576, 100, 8 * 576, 7 * 900);
    EXPECT_EQ(a.escala, 8.0);
    EXPECT_EQ(a.ancho, 8 * 576);
    EXPECT_EQ(a.alto, 800);
    // 6600 / 100000 = 0.066, and 576 * 0.066 = 38.016, which gives a width of 38.
    a = plataforma::ajustar_al_area(576, 100000, 4800, 6600); // a long paper shrinks onto one page
    EXPECT_EQ(a.alto, 6600);
    EXPECT_EQ(a.ancho, 38);
    // The scale is 10 / 1000000 = 0.00001, so the width would be 0.00576 and is raised to 1.
    a = plataforma::ajustar_al_area(576, 1000000, 10, 10); // never below one pixel
    EXPECT_EQ(a.ancho, 1);
    EXPECT_EQ(a.alto, 10);
}

struct CasoVirtual
{
    std::optional<std::string> nombre;
    bool virtual_;
};
// A case without a name gets a label of its own, since there is no string to read from the
// optional.
void PrintTo(const CasoVirtual& c, std::ostream* os)
{
    *os << (c.nombre ? *c.nombre : std::string("(sin nombre)"));
}
class EsVirtual : public ::testing::TestWithParam<CasoVirtual>
{
};

TEST_P(EsVirtual, PorFragmentoSinMayusculasNiBlancos)
{
    EXPECT_EQ(es_virtual(GetParam().nombre), GetParam().virtual_);
}

// The names cover surrounding blanks, capitals and a fragment inside a longer name. A missing or
// empty name is not virtual, and neither is an ordinary receipt printer.
INSTANTIATE_TEST_SUITE_P(Nombres, EsVirtual,
                         ::testing::Values(CasoVirtual{"  Microsoft Print to PDF  ", true},
                                           CasoVirtual{"EPSON TM-T20II Receipt", false},
                                           CasoVirtual{std::nullopt, false}, CasoVirtual{"", false},
                                           CasoVirtual{"Fax", true}, CasoVirtual{"GUARDAR COMO PDF", true},
                                           CasoVirtual{"OneNote for Windows 10", true}),
                         pruebas::NombrePorImpresion{});

} // namespace
} // namespace velmora
