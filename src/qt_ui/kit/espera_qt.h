#pragma once
// The wait cursor over work that blocks the interface thread (opening the file, the sample
// data, a password check), restored however that work ends. Interface thread only.
#include <QGuiApplication>

namespace velmora {

class CursorDeEspera
{
  public:
    CursorDeEspera() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorDeEspera() { QGuiApplication::restoreOverrideCursor(); }
    CursorDeEspera(const CursorDeEspera&) = delete;
    CursorDeEspera& operator=(const CursorDeEspera&) = delete;
};

} // namespace velmora
