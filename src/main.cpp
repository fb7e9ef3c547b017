// The desktop program: everything happens in the start-up of the interface.
#include "qt_ui/ventana/app_qt.h"

int main(int argc, char** argv) { return velmora::app_qt::main(argc, argv); }
