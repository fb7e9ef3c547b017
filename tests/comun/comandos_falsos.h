#pragma once
// Fake `lp` and `lpstat` put first on PATH for the life of the object: the only commands
// found are these scripts, which call what they need by full path.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmora::pruebas {

class ComandosFalsos
{
  public:
    ComandosFalsos()
        : m_path(qgetenv("PATH"))
    {
        qputenv("PATH", m_bin.path().toLocal8Bit());
        qputenv("FALSO_REGISTRO", registro().toLocal8Bit());
    }
    ~ComandosFalsos() { qputenv("PATH", m_path); }
    ComandosFalsos(const ComandosFalsos&) = delete;
    ComandosFalsos& operator=(const ComandosFalsos&) = delete;

    void guion(const QString& nombre, const QByteArray& cuerpo)
    {
        QFile f(m_bin.filePath(nombre));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + cuerpo);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Each argument on its own line of the record, then `fin`.
    void lp(const QByteArray& fin)
    {
        guion("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FALSO_REGISTRO\"; done\n" + fin);
    }
    QString registro() const { return m_bin.filePath("registro.txt"); }
    QStringList lineas() const
    {
        QFile f(registro());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

  private:
    QTemporaryDir m_bin;
    QByteArray m_path;
};

} // namespace velmora::pruebas
