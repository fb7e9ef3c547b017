// Widgets need an application object; the tests run offscreen unless a display is chosen.
#include "plataforma/fuentes.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velmora::fuentes::mapear_fuentes_de_interfaz();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
