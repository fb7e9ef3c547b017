/*
 * Runs openssl and a Python mail server as child processes and talks to them through files and
 * standard output. Certificados builds its chain in a temporary folder, and ServidorSmtp can take
 * those paths to offer TLS. The server prints its port on its first line and leaves each message
 * as a numbered JSON file in the mailbox folder, where mensaje() and recibidos() look.
 */
#pragma once
// A local SMTP server for tests (Debian's python3-aiosmtpd) on 127.0.0.1 and a free port, and
// a certificate authority with a server certificate made by openssl for the run.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace velmora::pruebas {

inline constexpr const char* USUARIO_SMTP = "caja@restaurante.mx";
inline constexpr const char* CLAVE_SMTP = "s3creta-Ñ";

inline bool correr(const QString& programa, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(programa, args);
    // False on a failed start, after 30 seconds, on a crash or on a nonzero exit. The exit code
    // means something only after a normal exit, so that is tested first.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A certificate authority and a server certificate for 127.0.0.1 and localhost.
struct Certificados
{
    QTemporaryDir dir;
    QString ca;
    QString cert;
    QString llave;
    bool listos = false;

    Certificados()
    {
        const QString d = dir.path();
        QFile ext(dir.filePath("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly)) {
            return;
        }
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        // Three steps, each needing the files of the one before: the authority, the server's key
        // and request, then the request signed by the authority. The first failure skips the rest.
        // File names are relative because correr() runs in the folder.
        listos = correr("openssl",
                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                         "ca.pem", "-days", "2", "-subj", "/CN=Velmora CA de pruebas"},
                        d) &&
                 correr("openssl",
                        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr",
                         "-subj", "/CN=localhost"},
                        d) &&
                 correr("openssl",
                        {"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "srv.pem", "-days", "2", "-extfile", "ext.cnf"},
                        d);
        // The paths are set even if openssl failed, so listos is what tells whether the files can
        // be used.
        ca = dir.filePath("ca.pem");
        cert = dir.filePath("srv.pem");
        llave = dir.filePath("srv.key");
    }
};

class ServidorSmtp
{
  public:
    explicit ServidorSmtp(const Certificados* tls)
    {
        QStringList args{QString(VELMORA_FUENTE_PRUEBAS) + "/documentos/servidor_smtp.py", m_buzon.path(),
                         USUARIO_SMTP, QString::fromUtf8(CLAVE_SMTP)};
        if (tls) {
            // These files live in the temporary folder of `tls`, so that object must still exist
            // when the script opens them.
            args << tls->cert << tls->llave;
        }
        // Debian's own interpreter, which has python3-aiosmtpd.
        m_proceso.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", args);
        // Waiting for the first output also waits for the server to be up. If nothing comes in 15
        // seconds, or the line is no number, puerto() stays 0.
        if (m_proceso.waitForReadyRead(15000)) {
            m_puerto = m_proceso.readLine().trimmed().toInt();
        }
    }
    ~ServidorSmtp()
    {
        m_proceso.kill();
        // Waits for the killed process to end before the members, the mailbox folder among them,
        // are destroyed.
        m_proceso.waitForFinished(5000);
    }
    int puerto() const { return m_puerto; }
    // The first message received, parsed by the server; empty when none arrived.
    QJsonObject mensaje(int n = 1) const
    {
        QFile f(QDir(m_buzon.path()).filePath(QString("mensaje_%1.json").arg(n)));
        // Delivery happens in another process, so the file gets up to 50 waits of 20 ms, one
        // second in all, to appear.
        for (int i = 0; i < 50 && !f.exists(); ++i) {
            QThread::msleep(20);
        }
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    int recibidos() const
    {
        // Counts what is there now, without waiting as mensaje() does.
        return static_cast<int>(QDir(m_buzon.path()).entryList({"mensaje_*.json"}).size());
    }

  private:
    QTemporaryDir m_buzon;
    QProcess m_proceso;
    int m_puerto = 0;
};

} // namespace velmora::pruebas
