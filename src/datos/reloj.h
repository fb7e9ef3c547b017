#pragma once
// The one clock every rule reads local time from; tests replace it.
// Any thread may read it; replacing it is for tests, before the threads start.
#include <QDateTime>

#include <functional>
#include <string>

namespace velmora::reloj {

QDateTime ahora();
// "%Y-%m-%d %H:%M:%S" of now, the stored form of every timestamp.
std::string ahora_texto();
// "%Y-%m-%d" of today.
std::string hoy_texto();

std::string texto_de(const QDateTime& momento); // "%Y-%m-%d %H:%M:%S"
std::string fecha_de(const QDate& fecha);       // "%Y-%m-%d"
QDate leer_fecha(const std::string& texto);

// Replaces the clock; an empty function puts back the system's local time.
void fijar(std::function<QDateTime()> fuente);

// For tests: a clock that stands still at a given moment until moved.
class RelojFijo
{
  public:
    explicit RelojFijo(const QDateTime& momento);
    ~RelojFijo();
    RelojFijo(const RelojFijo&) = delete;
    RelojFijo& operator=(const RelojFijo&) = delete;
    void poner(const QDateTime& momento);
    void avanzar_segundos(qint64 segundos);

  private:
    struct Estado;
    std::shared_ptr<Estado> m_estado;
};

} // namespace velmora::reloj
