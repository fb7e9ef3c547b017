/*
 * Supplies local time from one replaceable source, falling back to the system clock when none is
 * set, and formats or parses it as text. A mutex guards the source, while RelojFijo installs one
 * that reads a shared moment under a mutex of its own.
 */
#include "datos/reloj.h"

#include <memory>
#include <mutex>

namespace velmora::reloj {

namespace {

std::mutex& candado()
{
    static std::mutex m;
    return m;
}

std::function<QDateTime()>& fuente_actual()
{
    static std::function<QDateTime()> f;
    return f;
}

} // namespace

QDateTime ahora()
{
    std::function<QDateTime()> f;
    {
        std::lock_guard lock(candado());
        // Copied out so that the source runs without the lock held.
        f = fuente_actual();
    }
    return f ? f() : QDateTime::currentDateTime();
}

std::string texto_de(const QDateTime& momento)
{
    return momento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

std::string fecha_de(const QDate& fecha)
{
    return fecha.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::string ahora_texto() { return texto_de(ahora()); }

std::string hoy_texto() { return fecha_de(ahora().date()); }

QDate leer_fecha(const std::string& texto)
{
    // Only the first ten characters count: "2024-03-05 14:30:00" gives 2024-03-05, and unparsable
    // text gives an invalid date.
    const QString t = QString::fromStdString(texto).trimmed();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

void fijar(std::function<QDateTime()> fuente)
{
    std::lock_guard lock(candado());
    fuente_actual() = std::move(fuente);
}

struct RelojFijo::Estado
{
    std::mutex m;
    QDateTime momento;
};

RelojFijo::RelojFijo(const QDateTime& momento)
    : m_estado(std::make_shared<Estado>())
{
    m_estado->momento = momento;
    // A copy of the source taken by ahora() may outlive this object; the weak pointer then fails
    // to lock and system time is returned.
    std::weak_ptr<Estado> debil = m_estado;
    fijar([debil] {
        auto e = debil.lock();
        if (!e) {
            return QDateTime::currentDateTime();
        }
        std::lock_guard lock(e->m);
        return e->momento;
    });
}

// Goes back to system time, not to a source set earlier.
RelojFijo::~RelojFijo() { fijar({}); }

void RelojFijo::poner(const QDateTime& momento)
{
    std::lock_guard lock(m_estado->m);
    m_estado->momento = momento;
}

void RelojFijo::avanzar_segundos(qint64 segundos)
{
    std::lock_guard lock(m_estado->m);
    m_estado->momento = m_estado->momento.addSecs(segundos);
}

} // namespace velmora::reloj
