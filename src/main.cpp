// Until the desktop shell stands: opens (creating and upgrading) the database and says so.
#include "datos/database.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string archivo = argc > 1 ? argv[1] : "restaurante.db";
    try {
        velmora::Database db(archivo);
        std::printf("Base de datos lista: %s\n", archivo.c_str());
        return 0;
    } catch (const velmora::ErrorDeRegla& e) {
        // Already a whole sentence for the user.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "No se pudo abrir la base de datos %s: %s\n", archivo.c_str(), e.what());
        return 1;
    }
}
